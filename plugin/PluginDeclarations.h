#pragma once

#include "platform/iplug/IPlugBase.h"

namespace Orvo
{

// What the plugin declares to its base besides its filters: the ten parameters (name, default,
// range, step, unit, shape) and the two factory presets. Kept apart from the plugin object so
// that an editor can run on the same records without the filters, the gain table and the
// rebuild pool (the LV2 UI does). main thread, while the base is being built
void declareParameters(IPlugBase& plug);
void declarePresets(IPlugBase& plug);

} // namespace Orvo
