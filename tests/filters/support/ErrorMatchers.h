#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <string>
#include <typeinfo>

namespace Orvo::FilterTest {

// Passes when `action` throws exactly an Exception (not merely something derived from a base of
// it) whose what() is `message`.
template <typename Exception>
::testing::AssertionResult throwsWith(const std::function<void()>& action,
                                      const std::string& message)
{
    try
    {
        action();
    }
    catch (const Exception& error)
    {
        if (typeid(error) != typeid(Exception))
        {
            return ::testing::AssertionFailure() << "threw a subclass: " << typeid(error).name();
        }
        if (message != error.what())
        {
            return ::testing::AssertionFailure() << "message \"" << error.what() << "\"";
        }
        return ::testing::AssertionSuccess();
    }
    catch (const std::exception& error)
    {
        return ::testing::AssertionFailure()
               << "threw another type " << typeid(error).name() << ": " << error.what();
    }
    return ::testing::AssertionFailure() << "did not throw";
}

} // namespace Orvo::FilterTest
