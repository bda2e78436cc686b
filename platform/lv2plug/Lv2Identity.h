#pragma once

namespace Orvo
{

// The plugin's LV2 URI: stable for ever, hosts file sessions under it.
inline constexpr const char kLv2PluginUri[] =
    "https://orvo-audio.example/plugins/OrvoVedidizOredevodur";
inline constexpr const char kLv2UiUri[] =
    "https://orvo-audio.example/plugins/OrvoVedidizOredevodur#ui";
// The state property holding the 84-byte chunk (type atom:Chunk).
inline constexpr const char kLv2StateChunkUri[] =
    "https://orvo-audio.example/plugins/OrvoVedidizOredevodur#state";
inline constexpr const char kLv2PresetPrefix[] =
    "https://orvo-audio.example/plugins/OrvoVedidizOredevodur#preset";

} // namespace Orvo
