#pragma once

#include <cstdint>

namespace Orvo {

class BaseFilter;

// Where one input port takes its samples from. Non-owning: the graph's owner keeps the source
// alive for as long as the connection exists.
struct InputConnection
{
    std::int32_t sourceOutputPort = -1; // -1 while the port is unconnected
    BaseFilter* source = nullptr;       // null while the port is unconnected
};

} // namespace Orvo
