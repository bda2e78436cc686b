#pragma once

#include "RenderOptions.h"
#include "platform/vst3/Platform.h"
#include "tools/vst3host/PluginInstance.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Orvo::Render
{

// The user's settings turned into what a host sends: an optional state chunk
// and parameter changes in normalised values, resolved against the
// plug-in's own parameter descriptions (titles, ranges, conversions).
class PluginSettings
{
public:
    struct Change
    {
        Vst::ParamID id;
        double normalized;
    };

    static constexpr std::size_t kStateSize = 84;

    // Throws RenderError for an unknown parameter or preset, a value that is
    // not a number or is outside the parameter's range, or a state file that
    // cannot be read or is not the plug-in's 84-byte chunk.
    static PluginSettings resolve(Vst3Host::PluginInstance& probe, const RenderOptions& options);

    std::optional<std::vector<std::uint8_t>> state;
    // The preset's change first (it resets every parameter), then each --set.
    std::vector<Change> changes;

    // Prints every parameter with its range, default and unit, and the presets.
    static std::string describe(Vst3Host::PluginInstance& instance);
};

} // namespace Orvo::Render
