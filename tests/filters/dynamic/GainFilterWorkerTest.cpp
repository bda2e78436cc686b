// The rebuild pool's threads in interleavings forced step by step through its schedule points,
// their priority, and the owners that build their tables themselves rather than wait for them.
// Run under ThreadSanitizer by the tsan preset (label "concurrency").

#include "filters/dynamic/GainFilterWorker.h"
#include "base/thread/ThreadPriority.h"
#include "tests/filters/support/FilterRunner.h"
#include "tests/filters/support/GainProbes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace Orvo::FilterTest {
namespace {

using Point = GainFilterWorker::SchedulePoint;
using Clock = std::chrono::steady_clock;

// Longer than any step of the script takes, even under ThreadSanitizer on a loaded machine,
// where the pool's threads, at background priority, get a core only now and then: a step that
// has not happened by then never will.
constexpr auto kPatience = std::chrono::seconds(30);

// The interleaving of the lost wake-up, for a pool of two threads A and B and one gain computer
// C, in stages the test moves through one after the other:
//   1. C asks for a rebuild; A takes the poller's role and is held before its poll sleep. Once
//      C's quiet period has passed, B is woken and takes C's pass, held inside it by C's gate.
//   2. A polls again, finds C busy and nothing else waiting, and is held just before it gives
//      the poller's role up.
//   3. A request on C overtakes B's pass (C is pending, so the request wakes nobody). B finds C
//      waiting again but cannot take the role, which A still holds, and goes to sleep.
//   4. A gives the role up. Someone must still watch C's quiet period.
class LostWakeUpScript
{
public:
    static void reached(void* context, Point point)
    {
        static_cast<LostWakeUpScript*>(context)->at(point);
    }

    void moveTo(int next)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stage = next;
        }
        changed.notify_all();
    }

    // Waits until `condition` holds (under the script's lock); false after kPatience.
    template <typename Condition>
    bool awaitStep(Condition condition)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kPatience, [&] { return condition(*this); });
    }

    std::optional<std::thread::id> poller; // A
    bool pollerHeldAtRelease = false;
    bool otherAsleep = false;

private:
    void at(Point point)
    {
        std::unique_lock<std::mutex> lock(mutex);
        const std::thread::id self = std::this_thread::get_id();
        if (point == Point::BeforePollSleep && stage == 1 && !poller)
        {
            poller = self;
            changed.notify_all();
            changed.wait(lock, [&] { return stage >= 2; });
        }
        else if (point == Point::BeforePollerRelease && stage == 2 && poller == self)
        {
            pollerHeldAtRelease = true;
            changed.notify_all();
            changed.wait(lock, [&] { return stage >= 4; });
        }
        else if (point == Point::BeforeSleep && stage == 3 && poller && poller != self)
        {
            otherAsleep = true;
            changed.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    int stage = 0;
};

// Sets a schedule for the pools started during one test, and the normal pool back after it.
class ScheduledPool
{
public:
    explicit ScheduledPool(const GainFilterWorker::Schedule& schedule) : schedule(schedule)
    {
        set = GainFilterWorker::instance().setSchedule(&this->schedule);
    }
    ~ScheduledPool() { GainFilterWorker::instance().setSchedule(nullptr); }
    ScheduledPool(const ScheduledPool&) = delete;
    ScheduledPool& operator=(const ScheduledPool&) = delete;

    bool set = false;

private:
    GainFilterWorker::Schedule schedule;
};

bool becomesReady(const GainFilter<double>& filter)
{
    const auto end = Clock::now() + kPatience;
    while (filter.isRebuilding() && Clock::now() < end)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return !filter.isRebuilding();
}

TEST(GainFilterWorker, ARequestThatOvertakesAPassWhileAnotherThreadGivesUpPollingIsStillServed)
{
    LostWakeUpScript script;
    const ScheduledPool pool({2, &LostWakeUpScript::reached, &script});
    ASSERT_TRUE(pool.set) << "a gain computer of another test is still alive";

    constexpr std::uint64_t kEntries = 64;
    auto filter = std::make_unique<LinearGainFilter>(1, kEntries, 1);
    LinearGainFilter& c = *filter;
    // Whatever step fails, no pool thread stays held: the filter's end joins them.
    struct ReleaseAll
    {
        LostWakeUpScript& script;
        ~ReleaseAll() { script.moveTo(100); }
    } releaseAll{script};

    // 1.
    c.gate.close();
    script.moveTo(1);
    c.setRatio(2.0);
    ASSERT_TRUE(script.awaitStep([](const LostWakeUpScript& s) { return s.poller.has_value(); }));
    std::this_thread::sleep_for(GainFilterWorker::kQuietPeriod + std::chrono::milliseconds(5));
    GainFilterWorker::instance().wake();
    {
        const auto end = Clock::now() + kPatience;
        while (c.gate.evaluations() == 0 && Clock::now() < end)
        {
            std::this_thread::yield();
        }
        ASSERT_GT(c.gate.evaluations(), 0u) << "the other thread never took the pass";
    }

    // 2.
    script.moveTo(2);
    ASSERT_TRUE(
        script.awaitStep([](const LostWakeUpScript& s) { return s.pollerHeldAtRelease; }));

    // 3.
    script.moveTo(3);
    c.setRatio(3.0);
    ASSERT_TRUE(c.restartPending());
    c.gate.open();
    ASSERT_TRUE(script.awaitStep([](const LostWakeUpScript& s) { return s.otherAsleep; }));

    // 4.
    script.moveTo(4);
    EXPECT_TRUE(becomesReady(c)) << "the table was never rebuilt: nobody watches the quiet period";
    if (!c.isRebuilding())
    {
        for (std::uint64_t i = 0; i < kEntries; ++i)
        {
            ASSERT_EQ(c.table()[i], 3.0 * static_cast<double>(i) + 1.0) << "entry " << i;
        }
    }
}

#ifdef __linux__
// On a machine of 8 cores or more the pool would have more than one thread.
TEST(GainFilterWorker, APoolStartedFromAThreadPinnedToOneCoreHasOneThread)
{
    unsigned size = 0;
    std::thread([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        size = GainFilterWorker::poolSize();
    }).join();
    EXPECT_EQ(size, 1u);
}
#endif

// A gain computer that counts the entries the pool computes, and those of them computed on a
// thread that does not run at background priority.
class PriorityProbe : public GainFilter<double>
{
public:
    PriorityProbe() : GainFilter<double>(1, 64, 1) {}
    ~PriorityProbe() override { stopTableWorker(); }

    double computeGain(double x) const override
    {
        if (std::this_thread::get_id() != owner)
        {
            poolEntries.fetch_add(1, std::memory_order_relaxed);
            if (!orvo::thread::runsInBackground())
            {
                normalEntries.fetch_add(1, std::memory_order_relaxed);
            }
        }
        return ratio.load(std::memory_order_relaxed) * x + 1.0;
    }

    const std::thread::id owner = std::this_thread::get_id();
    mutable std::atomic<int> poolEntries{0};
    mutable std::atomic<int> normalEntries{0};
};

TEST(GainFilterWorker, ThePoolRebuildsAtBackgroundPriority)
{
    PriorityProbe probe;
    probe.setRatio(2.0);
    ASSERT_TRUE(becomesReady(probe));
    EXPECT_GT(probe.poolEntries.load(), 0) << "the table was not built on the pool";
    EXPECT_EQ(probe.normalEntries.load(), 0) << "entries computed at normal priority";
}

// Holds every thread of the pool at the first schedule point it reaches, until released: a
// pool that gets no core.
class HeldPool
{
public:
    static void reached(void* context, Point) { static_cast<HeldPool*>(context)->hold(); }

    bool awaitHeld(unsigned count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kPatience, [&] { return held >= count; });
    }
    void release()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            released = true;
        }
        changed.notify_all();
    }

private:
    void hold()
    {
        std::unique_lock<std::mutex> lock(mutex);
        ++held;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    unsigned held = 0;
    bool released = false;
};

TEST(GainFilterWorker, AWaiterBuildsItsTableItselfWhileThePoolGetsNoCore)
{
    HeldPool held;
    const ScheduledPool pool({2, &HeldPool::reached, &held});
    ASSERT_TRUE(pool.set) << "a gain computer of another test is still alive";
    constexpr std::uint64_t kEntries = 64;
    auto filter = std::make_unique<LinearGainFilter>(1, kEntries, 1);
    struct ReleaseAll
    {
        HeldPool& held;
        ~ReleaseAll() { held.release(); }
    } releaseAll{held};
    ASSERT_TRUE(held.awaitHeld(2));

    filter->setRatio(3.0);
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::thread waiter([&] {
        filter->waitForTable();
        {
            const std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        changed.notify_all();
    });
    bool built = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        built = changed.wait_for(lock, kPatience, [&] { return done; });
    }
    held.release();
    waiter.join();
    EXPECT_TRUE(built) << "waitForTable waited for a pool that did not run";
    ASSERT_FALSE(filter->isRebuilding());
    for (std::uint64_t i = 0; i < kEntries; ++i)
    {
        ASSERT_EQ(filter->table()[i], 3.0 * static_cast<double>(i) + 1.0) << "entry " << i;
    }
}

TEST(GainFilterWorker, APassOfThePoolGivesWayToAWaiterAtItsNextEntry)
{
    constexpr std::uint64_t kEntries = 64;
    LinearGainFilter c(1, kEntries, 1);
    // The pool takes the pass once the quiet period is over and is held at its first entry.
    c.gate.close();
    c.setRatio(2.0);
    {
        const auto end = Clock::now() + kPatience;
        while (c.gate.evaluations() == 0 && Clock::now() < end)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_GT(c.gate.evaluations(), 0u) << "the pool never took the pass";
    }
    // The pool's pass goes on once this thread waits for the table.
    std::thread opener([&] {
        const auto end = Clock::now() + kPatience;
        while (!c.waiterBuilds() && Clock::now() < end)
        {
            std::this_thread::yield();
        }
        c.gate.open();
    });
    // The gate's own thread: its entries pass the gate and are not counted.
    c.waitForTable();
    opener.join();
    EXPECT_FALSE(c.isRebuilding());
    EXPECT_EQ(c.gate.evaluations(), 1u) << "the pool's pass went on after the waiter came";
    for (std::uint64_t i = 0; i < kEntries; ++i)
    {
        ASSERT_EQ(c.table()[i], 2.0 * static_cast<double>(i) + 1.0) << "entry " << i;
    }
}

TEST(GainFilterWorker, OfflineThePoolLeavesTheTablesToTheOwnerUntilABlockInRealTime)
{
    LinearGainFilter c(1, 64, 1);
    const auto block = [&] { runFilter(c, 1, 1, {{0.5}}, {1}); };
    const auto offlineBlock = [&] {
        c.settleDeterministically();
        block();
    };
    offlineBlock();
    c.setRatio(2.0);
    offlineBlock(); // the first change: its table is built at once, by this thread
    EXPECT_FALSE(c.isRebuilding());
    c.gate.close();
    c.setRatio(3.0);
    offlineBlock(); // a change one sample after the last: the direct curve for now
    ASSERT_TRUE(c.isRebuilding());
    std::this_thread::sleep_for(GainFilterWorker::kQuietPeriod * 3);
    EXPECT_EQ(c.gate.evaluations(), 0u) << "the pool rebuilt a table of an offline render";
    c.gate.open();

    block(); // real time again: the pool takes the rebuild left pending
    EXPECT_TRUE(becomesReady(c));
    EXPECT_GT(c.gate.evaluations(), 0u) << "not built by the pool";
    EXPECT_EQ(c.table()[63], 3.0 * 63.0 + 1.0);
}

} // namespace
} // namespace Orvo::FilterTest
