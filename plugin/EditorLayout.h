#pragma once

#include "platform/iplug/GainReductionReadout.h"
#include "platform/iplug/IPlugBase.h"
#include "platform/iplug/IPlugEditor.h"

#include <memory>

namespace Orvo
{

// Which plugin the editor belongs to: the stereo one shows "Stereo" beside the title.
enum class EditorTitle
{
    Mono,
    Stereo,
};

// The stereo title's place on the panel, right of the product title (which ends at x 215)
// and left of the meter. Layout pixels.
inline constexpr int kStereoTitleLeft = 222;
inline constexpr int kStereoTitleTop = 4;

// Builds the plugin's editor: the panel, the knob strips, the ten knobs
// bound to the parameters of plug and the gain-reduction meter reading
// gainReduction (none without), and for the stereo plugin the stereo title
// over the panel (the last control, so the others keep their places). Null
// when this build has no editor. main thread, during the plugin's construction
std::unique_ptr<IPlugEditor> makeEditor(IPlugBase& plug,
                                        GainReductionReadout* gainReduction = nullptr,
                                        EditorTitle title = EditorTitle::Mono);

} // namespace Orvo
