// The cores a new thread may run on, against the system's own affinity mask.

#include "base/thread/UsableCores.h"

#include <gtest/gtest.h>

#include <thread>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <bit>
#include <cstdint>
#else
#include <sched.h>
#endif

namespace
{

using orvo::thread::usableCoreCount;

#ifdef _WIN32

TEST(UsableCores, AreTheCoresOfTheProcesssAffinityMask)
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    ASSERT_NE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system), 0);
    EXPECT_EQ(usableCoreCount(),
              static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process))));
}

#else

// The affinity mask of the calling thread, as the system reports it.
cpu_set_t affinity()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    return set;
}

TEST(UsableCores, AreTheCoresOfTheCallingThreadsAffinityNotTheMachines)
{
    const cpu_set_t all = affinity();
    EXPECT_EQ(usableCoreCount(), static_cast<unsigned>(CPU_COUNT(&all)));
    // Pinned to one core, as taskset or a host may start a process: one core, however many the
    // machine has.
    int first = 0;
    while (!CPU_ISSET(first, &all))
    {
        ++first;
    }
    unsigned pinned = 0;
    std::thread(
        [&]
        {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(first, &one);
            ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
            pinned = usableCoreCount();
        })
        .join();
    EXPECT_EQ(pinned, 1u);
    EXPECT_EQ(usableCoreCount(), static_cast<unsigned>(CPU_COUNT(&all))) << "per thread";
}

#endif

} // namespace
