/*
 * Compiles the table-driven gain computer for double; computeGain stays pure, so derived classes
 * supply the curve.
 */
#include "filters/dynamic/GainFilter.h"

namespace Orvo {

template class GainFilter<double>;

} // namespace Orvo
