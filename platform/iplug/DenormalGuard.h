#pragma once

#if defined(__SSE__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 1)
#include <xmmintrin.h>
#define ORVO_HAS_FLUSH_MODE 1
#elif defined(__aarch64__)
#include <cstdint>
#define ORVO_HAS_FLUSH_MODE 1
#else
#define ORVO_HAS_FLUSH_MODE 0
#endif

namespace Orvo
{

// Flushes denormal results to zero and reads denormal inputs as zero while it
// lives, then restores the caller's mode. Denormals in the filters' decaying
// memories would otherwise cost up to a hundred times a normal operation; the
// host's own mode must survive the call. The mode is the same on every
// processor, so a block gives the same bits on each: on x86 the MXCSR's
// flush-to-zero and denormals-are-zero bits, on aarch64 the FPCR's FZ bit, which
// does both for scalar and vector arithmetic. audio thread
class DenormalGuard
{
public:
#if defined(__aarch64__)
    using ControlWord = std::uint64_t;
    static constexpr ControlWord kMode = ControlWord{1} << 24; // FPCR.FZ

    static ControlWord controlWord()
    {
        ControlWord word;
        asm volatile("mrs %0, fpcr" : "=r"(word));
        return word;
    }
    static void setControlWord(ControlWord word)
    {
        asm volatile("msr fpcr, %0" : : "r"(word));
    }
#elif ORVO_HAS_FLUSH_MODE
    using ControlWord = unsigned;
    static constexpr ControlWord kFlushToZero = 0x8000;
    static constexpr ControlWord kDenormalsAreZero = 0x0040;
    static constexpr ControlWord kMode = kFlushToZero | kDenormalsAreZero;

    static ControlWord controlWord()
    {
        return _mm_getcsr();
    }
    static void setControlWord(ControlWord word)
    {
        _mm_setcsr(word);
    }
#endif

#if ORVO_HAS_FLUSH_MODE
    // Writing the control register costs far more than reading it: a host that runs its audio
    // thread in this mode already is left as it is on the way in. The way out always writes,
    // which on x86 also brings back the host's exception flags.
    DenormalGuard() : saved_(controlWord())
    {
        if ((saved_ & kMode) != kMode)
        {
            setControlWord(saved_ | kMode);
        }
    }
    ~DenormalGuard()
    {
        setControlWord(saved_);
    }
#else
    DenormalGuard() = default;
#endif
    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

private:
#if ORVO_HAS_FLUSH_MODE
    ControlWord saved_;
#endif
};

} // namespace Orvo
