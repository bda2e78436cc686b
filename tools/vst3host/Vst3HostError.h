#pragma once

#include <stdexcept>
#include <string>

namespace Orvo::Vst3Host
{

// A module or instance that cannot be used: it did not load, lacks an entry
// point, or refused a call a host cannot do without. The message is one line.
class Vst3HostError : public std::runtime_error
{
public:
    explicit Vst3HostError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace Orvo::Vst3Host
