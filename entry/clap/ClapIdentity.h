#pragma once

namespace Orvo
{

// The plugin's CLAP id: stable for ever, hosts file projects under it.
inline constexpr const char kClapPluginId[] = "example.orvo-audio.OrvoVedidizOredevodur";

} // namespace Orvo
