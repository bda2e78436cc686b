#pragma once

#include "platform/iplug/IPlugInstanceInfo.h"

#include <cstdint>

namespace Orvo
{

// The plugin's identity and shape, fixed at compile time by the plugin and
// passed to its base once, at construction. The strings must outlive the
// plugin (string literals in practice).
struct IPlugConfig
{
    const char* effectName = "";
    const char* productName = "";
    const char* manufacturerName = "";
    const char* vendorUrl = "";
    const char* vendorEmail = "";
    std::int32_t manufacturerCode = 0; // four characters, first one in the most significant byte
    std::int32_t pluginCode = 0;       // same packing
    std::int32_t vendorVersion = 0;    // 0xMMMMmmbb: major, minor, bug-fix
    const char* channelIOs = "";       // "in-out" pairs separated by single spaces, e.g. "1-1"
    int latency = 0;                   // samples
    int tail = 0;                      // samples
    bool isInstrument = false;
    bool doesMidi = false;
    int sidechainChannels = 0;
    int numParams = 0;
    int numPresets = 0;
};

// Packs four characters into a code, first character in the most significant byte.
constexpr std::int32_t fourCharCode(char a, char b, char c, char d)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(d)));
}

} // namespace Orvo
