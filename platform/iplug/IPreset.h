#pragma once

#include "platform/iplug/ByteChunk.h"

#include <string>

namespace Orvo
{

// One preset slot: empty until the plugin fills it with a name and a
// parameter block of plain values.
struct IPreset
{
    bool initialized = false;
    std::string name;
    ByteChunk chunk;
};

} // namespace Orvo
