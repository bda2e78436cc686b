#pragma once

#include "platform/iplug/GainReductionReadout.h"
#include "platform/iplug/IPlugBase.h"
#include "platform/iplug/IPlugEditor.h"

#include <memory>

namespace Orvo
{

// Builds the plugin's editor: the panel, the knob strips, the ten knobs
// bound to the parameters of plug and the gain-reduction meter reading
// gainReduction (none without). Null when this build has no editor.
// main thread, during the plugin's construction
std::unique_ptr<IPlugEditor> makeEditor(IPlugBase& plug,
                                        GainReductionReadout* gainReduction = nullptr);

} // namespace Orvo
