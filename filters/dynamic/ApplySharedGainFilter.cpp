/*
 * Compiles the one-gain, many-channel multiplier for double; other sample types instantiate
 * implicitly from the header.
 */
#include "filters/dynamic/ApplySharedGainFilter.h"

namespace Orvo {

template class ApplySharedGainFilter<double>;

} // namespace Orvo
