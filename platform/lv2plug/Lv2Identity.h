#pragma once

namespace Orvo
{

// The plugins' LV2 URIs: stable for ever, hosts file sessions under them.
inline constexpr const char kLv2PluginUri[] =
    "https://orvo-audio.example/plugins/OrvoVedidizOredevodur";
inline constexpr const char kLv2UiUri[] =
    "https://orvo-audio.example/plugins/OrvoVedidizOredevodur#ui";
// The state property holding the 84-byte chunk (type atom:Chunk). Both plugins keep the same
// chunk under it.
inline constexpr const char kLv2StateChunkUri[] =
    "https://orvo-audio.example/plugins/OrvoVedidizOredevodur#state";
inline constexpr const char kLv2PresetPrefix[] =
    "https://orvo-audio.example/plugins/OrvoVedidizOredevodur#preset";

// The linked stereo plugin in the same bundle, with its editor and presets.
inline constexpr const char kLv2StereoPluginUri[] =
    "https://orvo-audio.example/plugins/OrvoVedidizOredevodurStereo";
inline constexpr const char kLv2StereoUiUri[] =
    "https://orvo-audio.example/plugins/OrvoVedidizOredevodurStereo#ui";
inline constexpr const char kLv2StereoPresetPrefix[] =
    "https://orvo-audio.example/plugins/OrvoVedidizOredevodurStereo#preset";

} // namespace Orvo
