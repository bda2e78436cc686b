/*
 * Provides the double instantiation that the header's extern template declaration leaves to one
 * translation unit.
 */
#include "filters/core/TypedBaseFilter.h"

namespace Orvo {

template class TypedBaseFilter<double>;

} // namespace Orvo
