#include "platform/iplug/IParam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace Orvo
{
namespace
{

// The host's main thread writes a parameter while the audio thread reads it
// without the plugin lock; every read must be one of the values written.
TEST(IParamConcurrencyTest, ReadsDuringWritesSeeWholeValues)
{
    IParam param;
    param.initDouble("Power", 10.0, 0.0, 100.0, 0.1, "ms");
    const double a = 1.0000000000000002; // differs from b in every byte
    const double b = 99.99999999999999;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 200000; ++i)
            param.setClamped((i & 1) != 0 ? a : b);
        done.store(true);
    });
    long torn = 0;
    while (!done.load())
    {
        const double v = param.value();
        if (v != a && v != b && v != 10.0)
            ++torn;
    }
    writer.join();
    EXPECT_EQ(torn, 0);
}

} // namespace
} // namespace Orvo
