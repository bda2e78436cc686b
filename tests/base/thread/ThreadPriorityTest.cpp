// The calling thread's priority, read back with the system's own calls from the thread itself.

#include "base/thread/ThreadPriority.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace
{

using orvo::thread::lowerToBackground;
using orvo::thread::runsInBackground;

// What the system says of the calling thread: its policy and nice value (Linux), its priority
// (Windows).
struct Reading
{
    int policy = 0;
    int level = 0;
    bool operator==(const Reading&) const = default;
};

Reading systemReading()
{
#ifdef _WIN32
    return {0, GetThreadPriority(GetCurrentThread())};
#else
    return {sched_getscheduler(0), getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()))};
#endif
}

#ifdef _WIN32
const Reading kBackground{0, THREAD_PRIORITY_LOWEST};
#else
const Reading kBackground{SCHED_IDLE, 0};
#endif

// Runs body on a new thread and waits for it.
void onNewThread(const std::function<void()>& body)
{
    std::thread(body).join();
}

TEST(ThreadPriority, LowersTheCallingThreadAloneToTheSystemsBackgroundPriority)
{
    const Reading creator = systemReading();
    if (runsInBackground())
    {
        GTEST_SKIP() << "the tests themselves run at background priority";
    }
    Reading before;
    Reading after;
    bool readBefore = true;
    bool lowered = false;
    bool readAfter = false;
    onNewThread(
        [&]
        {
            before = systemReading();
            readBefore = runsInBackground();
            lowered = lowerToBackground();
            after = systemReading();
            readAfter = runsInBackground();
        });
    EXPECT_EQ(before, creator) << "a new thread starts at its creator's priority";
    EXPECT_FALSE(readBefore);
    EXPECT_TRUE(lowered);
    EXPECT_EQ(after, kBackground);
    EXPECT_TRUE(readAfter);
    // Per thread: the process's other threads keep theirs.
    EXPECT_EQ(systemReading(), creator);
    EXPECT_FALSE(runsInBackground());
}

TEST(ThreadPriority, ReadsBackgroundForTheLowestPrioritiesOnly)
{
    if (runsInBackground())
    {
        GTEST_SKIP() << "the tests themselves run at background priority";
    }
    struct Case
    {
        const char* name;
        bool (*set)();
        bool background;
    };
#ifdef _WIN32
    const Case cases[] = {
        {"idle", [] { return SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE) != 0; },
         true},
        {"lowest",
         [] { return SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST) != 0; }, true},
        {"below normal",
         [] { return SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL) != 0; },
         false},
        {"normal", [] { return true; }, false},
    };
#else
    // The fallback where SCHED_IDLE is refused, nice 19, counts; a nice value above 0 that is
    // not the lowest, or another normal policy, does not.
    const Case cases[] = {
        {"SCHED_IDLE",
         []
         {
             const sched_param none{};
             return pthread_setschedparam(pthread_self(), SCHED_IDLE, &none) == 0;
         },
         true},
        {"nice 19", [] { return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19) == 0; },
         true},
        {"nice 10", [] { return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10) == 0; },
         false},
        {"SCHED_BATCH",
         []
         {
             const sched_param none{};
             return pthread_setschedparam(pthread_self(), SCHED_BATCH, &none) == 0;
         },
         false},
        {"normal", [] { return true; }, false},
    };
#endif
    for (const Case& c : cases)
    {
        bool set = false;
        bool background = !c.background;
        onNewThread(
            [&]
            {
                set = c.set();
                background = runsInBackground();
            });
        ASSERT_TRUE(set) << c.name;
        EXPECT_EQ(background, c.background) << c.name;
    }
}

} // namespace
