#pragma once

namespace Orvo
{

// The plugins' CLAP ids: stable for ever, hosts file projects under them.
inline constexpr const char kClapPluginId[] = "example.orvo-audio.OrvoVedidizOredevodur";
inline constexpr const char kClapStereoPluginId[] =
    "example.orvo-audio.OrvoVedidizOredevodurStereo";

} // namespace Orvo
