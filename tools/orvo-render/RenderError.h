#pragma once

#include <stdexcept>
#include <string>

namespace Orvo::Render
{

// A failure the user can act on. The message is one line, printed as
// "orvo-render: <message>", and the program exits non-zero.
class RenderError : public std::runtime_error
{
public:
    explicit RenderError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace Orvo::Render
