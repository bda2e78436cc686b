#include "base/thread/UsableCores.h"

#include <algorithm>
#include <sched.h>
#include <thread>

namespace orvo::thread
{

unsigned usableCoreCount() noexcept
{
    // A machine of more than CPU_SETSIZE (1024) cores makes the call fail: then all of them.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
    {
        const int count = CPU_COUNT(&set);
        if (count > 0)
        {
            return static_cast<unsigned>(count);
        }
    }
    return std::max(std::thread::hardware_concurrency(), 1u);
}

} // namespace orvo::thread
