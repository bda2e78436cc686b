#include "base/thread/ThreadPriority.h"

#include <cerrno>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace orvo::thread
{

namespace
{

// PRIO_PROCESS with a thread ID sets and reads that one thread's nice value on Linux.
constexpr int kLowestNice = 19;

} // namespace

bool lowerToBackground() noexcept
{
    // SCHED_IDLE ranks below every nice value: a thread of normal priority that wakes takes
    // the core at once, where a nice 19 thread would keep it for the rest of its time slice.
    const sched_param none{};
    if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &none) == 0)
    {
        return true;
    }
    return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kLowestNice) == 0;
}

bool runsInBackground() noexcept
{
    const int policy = sched_getscheduler(0); // 0: the calling thread
    if (policy == SCHED_IDLE)
    {
        return true;
    }
    if (policy != SCHED_OTHER && policy != SCHED_BATCH)
    {
        return false; // real-time or deadline
    }
    // -1 is a valid nice value: only errno tells an error.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    return errno == 0 && nice >= kLowestNice;
}

} // namespace orvo::thread
