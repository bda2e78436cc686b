/*
 * Emits the double sink filter's members once; includers of the header link against them.
 */
#include "filters/core/OutPointerFilter.h"

namespace Orvo {

template class OutPointerFilter<double>;

} // namespace Orvo
