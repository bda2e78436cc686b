// The rebuild pool's threads in interleavings forced step by step through its schedule points.
// Run under ThreadSanitizer by the tsan preset (label "concurrency").

#include "filters/dynamic/GainFilterWorker.h"
#include "tests/filters/support/GainProbes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace Orvo::FilterTest {
namespace {

using Point = GainFilterWorker::SchedulePoint;
using Clock = std::chrono::steady_clock;

// Longer than any step of the script takes, even under ThreadSanitizer on a loaded machine: a
// step that has not happened by then never will.
constexpr auto kPatience = std::chrono::seconds(5);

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

bool becomesReady(const LinearGainFilter& filter)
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

} // namespace
} // namespace Orvo::FilterTest
