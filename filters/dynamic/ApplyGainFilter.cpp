/*
 * Compiles the per-channel gain multiplier for double; without it, includers would fail to link.
 */
#include "filters/dynamic/ApplyGainFilter.h"

namespace Orvo {

template class ApplyGainFilter<double>;

} // namespace Orvo
