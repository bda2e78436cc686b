#include "base/thread/ThreadPriority.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace orvo::thread
{

bool lowerToBackground() noexcept
{
    // Relative to the process's priority class: in the normal class base priority 6, below the
    // 8 of every normal thread, which preempt it whenever they are ready. THREAD_PRIORITY_IDLE
    // would also put it below the threads of idle-class processes (indexers and the like), and
    // the host's audio thread computes the curve directly for as long as a table waits.
    return SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST) != 0;
}

bool runsInBackground() noexcept
{
    const int priority = GetThreadPriority(GetCurrentThread());
    return priority != THREAD_PRIORITY_ERROR_RETURN && priority <= THREAD_PRIORITY_LOWEST;
}

} // namespace orvo::thread
