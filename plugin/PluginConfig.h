#pragma once

#include "platform/iplug/IPlugConfig.h"
#include "plugin/ProjectVersion.h"

namespace Orvo
{

// The identity of OrvoVedidizOredevodur as the plugin base and every format
// adapter see it.
inline constexpr IPlugConfig kPluginConfig{
    .effectName = "OrvoVedidizOredevodur",
    .productName = "",
    .manufacturerName = "Orvo Audio",
    .vendorUrl = "https://orvo-audio.example",
    .vendorEmail = "support@orvo-audio.example",
    .manufacturerCode = fourCharCode('Q', 'r', 'i', 'x'),
    .pluginCode = fourCharCode('3', 't', 'p', 'x'),
    .vendorVersion = (kVersionMajor << 16) | (kVersionMinor << 8) | kVersionPatch,
    .channelIOs = "1-1",
    .latency = 0,
    .tail = 0,
    .isInstrument = false,
    .doesMidi = false,
    .sidechainChannels = 0,
    .numParams = 10,
    .numPresets = 2,
};

static_assert(kPluginConfig.manufacturerCode == 0x51726978);
static_assert(kPluginConfig.pluginCode == 0x33747078);

// The linked stereo compressor beside it: the same vendor, version, parameters and presets,
// a plugin code of its own, one stereo bus each way, and mono to mono for a host that asks.
inline constexpr IPlugConfig kStereoPluginConfig{
    .effectName = "OrvoVedidizOredevodur Stereo",
    .productName = kPluginConfig.productName,
    .manufacturerName = kPluginConfig.manufacturerName,
    .vendorUrl = kPluginConfig.vendorUrl,
    .vendorEmail = kPluginConfig.vendorEmail,
    .manufacturerCode = kPluginConfig.manufacturerCode,
    .pluginCode = fourCharCode('3', 't', 'p', 's'),
    .vendorVersion = kPluginConfig.vendorVersion,
    .channelIOs = "2-2 1-1",
    .latency = kPluginConfig.latency,
    .tail = kPluginConfig.tail,
    .isInstrument = false,
    .doesMidi = false,
    .sidechainChannels = 0,
    .numParams = kPluginConfig.numParams,
    .numPresets = kPluginConfig.numPresets,
};

} // namespace Orvo
