/*
 * Emits the VolumeFilter<double> code that the header's extern template leaves out.
 */
#include "filters/tools/VolumeFilter.h"

namespace Orvo {

template class VolumeFilter<double>;

} // namespace Orvo
