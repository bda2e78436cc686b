/*
 * Compiles the two-speed smoother for double once, instead of in every including file.
 */
#include "filters/dynamic/AttackReleaseFilter.h"

namespace Orvo {

template class AttackReleaseFilter<double>;

} // namespace Orvo
