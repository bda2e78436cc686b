/*
 * Emits the double source filter's code, which the header's extern template suppresses elsewhere.
 */
#include "filters/core/InPointerFilter.h"

namespace Orvo {

template class InPointerFilter<double>;

} // namespace Orvo
