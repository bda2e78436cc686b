#pragma once

#include "platform/iplug/IPlugInstanceInfo.h"

namespace Orvo
{

class OrvoVedidizOredevodur;

// Builds one plugin object under the module-wide creation lock. The caller owns
// the result; null when no object could be made (out of memory, no thread for
// the gain table). Never throws. any thread
OrvoVedidizOredevodur* makePlug(const IPlugInstanceInfo& info);

} // namespace Orvo
