#pragma once

#include "platform/vst3plug/IPlugVST3Factory.h"

namespace Orvo
{

// The one class of this module as its factory describes it: the plugin's
// configuration, its sub-categories and its creation function.
const IPlugVST3ClassDescription& pluginClass();

} // namespace Orvo
