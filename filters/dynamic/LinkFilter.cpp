/*
 * Supplies the double link stage's code, which the header's extern template keeps includers from
 * instantiating.
 */
#include "filters/dynamic/LinkFilter.h"

namespace Orvo {

template class LinkFilter<double>;

} // namespace Orvo
