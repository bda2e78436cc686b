/*
 * Emits the PowerFilter<double> code that the header's extern template leaves out.
 */
#include "filters/dynamic/PowerFilter.h"

namespace Orvo {

template class PowerFilter<double>;

} // namespace Orvo
