#pragma once

#if defined(__SSE__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 1)
#include <xmmintrin.h>
#define ORVO_HAS_MXCSR 1
#else
#define ORVO_HAS_MXCSR 0
#endif

namespace Orvo
{

// Flushes denormal results to zero and reads denormal inputs as zero while it
// lives, then restores the caller's mode. Denormals in the filters' decaying
// memories would otherwise cost up to a hundred times a normal operation; the
// host's own mode must survive the call. audio thread
class DenormalGuard
{
public:
#if ORVO_HAS_MXCSR
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;

    static constexpr unsigned kMode = kFlushToZero | kDenormalsAreZero;

    // Writing the control register costs far more than reading it: a host that runs its audio
    // thread in this mode already is left as it is on the way in. The way out always writes,
    // which also brings back the host's exception flags.
    DenormalGuard() : saved_(_mm_getcsr())
    {
        if ((saved_ & kMode) != kMode)
        {
            _mm_setcsr(saved_ | kMode);
        }
    }
    ~DenormalGuard() { _mm_setcsr(saved_); }
#else
    DenormalGuard() = default;
#endif
    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

private:
#if ORVO_HAS_MXCSR
    unsigned saved_;
#endif
};

} // namespace Orvo
