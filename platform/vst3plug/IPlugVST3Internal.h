#pragma once

// Helpers shared by the files of the VST3 adapter (IPlugVST3*.cpp); not part
// of its interface.

#include <cmath>
#include <new>

#include "platform/vst3/FUnknown.h"

namespace Orvo::vst3detail
{

// Length, in UTF-16 units with the NUL, of the interface's fixed text fields.
inline constexpr int kString128Size = 128;

// Callers have ruled out NaN.
inline double clampUnit(double n)
{
    return n < 0.0 ? 0.0 : (n > 1.0 ? 1.0 : n);
}

// NaN counts as 0: a conversion must answer something finite.
inline double clampUnitOrZero(double n)
{
    return std::isnan(n) ? 0.0 : clampUnit(n);
}

// Runs a host entry point; an exception becomes a result code.
template <typename Body>
Vst::tresult guarded(Body&& body) noexcept
{
    try
    {
        return body();
    }
    catch (const std::bad_alloc&)
    {
        return Vst::kOutOfMemory;
    }
    catch (...)
    {
        return Vst::kInternalError;
    }
}

} // namespace Orvo::vst3detail
