/*
 * Instantiates the gain curve for double, as the header's extern template requires.
 */
#include "filters/dynamic/GainVedidizOredevodurFilter.h"

namespace Orvo {

template class GainVedidizOredevodurFilter<double>;

} // namespace Orvo
