/*
 * Emits the DryWetFilter<double> code that the header's extern template leaves out.
 */
#include "filters/tools/DryWetFilter.h"

namespace Orvo {

template class DryWetFilter<double>;

} // namespace Orvo
