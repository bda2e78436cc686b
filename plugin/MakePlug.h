#pragma once

#include "platform/iplug/IPlugInstanceInfo.h"

namespace Orvo
{

class OrvoVedidizOredevodur;
class OrvoVedidizOredevodurStereo;

// Builds one plugin object under the module-wide creation lock. The caller owns
// the result; null when no object could be made (out of memory, no thread for
// the gain table). Never throws. any thread
OrvoVedidizOredevodur* makePlug(const IPlugInstanceInfo& info);
// The same for the stereo plugin, under the same lock.
OrvoVedidizOredevodurStereo* makeStereoPlug(const IPlugInstanceInfo& info);

} // namespace Orvo
