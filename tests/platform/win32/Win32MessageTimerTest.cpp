// The message-only window's timer under a real window system (Wine in CI): ticks on the thread
// that made it, whenever that thread dispatches its messages, and none once it is gone,
// however and from wherever it goes.

#include "platform/win32/Win32MessageTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

// Windows headers after ours: their macros clash with our names.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace Orvo::Testing
{
namespace
{

constexpr unsigned kIntervalMs = 10;

// A host's message loop on this thread, until `done` or the time is up.
bool dispatchUntil(const std::function<bool()>& done, int timeoutMs)
{
    const ULONGLONG end = GetTickCount64() + ULONGLONG(timeoutMs);
    for (;;)
    {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (done())
            return true;
        if (GetTickCount64() >= end)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

void dispatchFor(int milliseconds)
{
    dispatchUntil([] { return false; }, milliseconds);
}

struct Ticks
{
    std::atomic<int> count{0};
    std::atomic<DWORD> lastThread{0};
    std::function<void()> also; // what a tick does besides counting
    std::unique_ptr<Win32MessageTimer> timer;

    void start()
    {
        timer = std::make_unique<Win32MessageTimer>(kIntervalMs, &Ticks::tick, this);
    }
    static void tick(void* context)
    {
        auto* self = static_cast<Ticks*>(context);
        self->lastThread = GetCurrentThreadId();
        ++self->count;
        if (self->also)
            self->also();
    }
};

bool isMessageOnlyWindow(HWND window)
{
    for (HWND found = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); found != nullptr;
         found = FindWindowExW(HWND_MESSAGE, found, nullptr, nullptr))
        if (found == window)
            return true;
    return false;
}

TEST(Win32MessageTimerTest, TicksOnItsOwnThreadOnlyWhileThatThreadDispatches)
{
    Ticks ticks;
    ticks.start();
    const HWND window = reinterpret_cast<HWND>(ticks.timer->window());
    ASSERT_TRUE(IsWindow(window));
    EXPECT_TRUE(isMessageOnlyWindow(window));
    EXPECT_FALSE(IsWindowVisible(window));

    // Without dispatching nothing runs, however long.
    std::this_thread::sleep_for(std::chrono::milliseconds(8 * kIntervalMs));
    EXPECT_EQ(ticks.count, 0);
    ASSERT_TRUE(dispatchUntil([&] { return ticks.count >= 3; }, 2000));
    EXPECT_EQ(ticks.lastThread, GetCurrentThreadId());

    // Gone on its thread: the window at once, and no tick after it.
    ticks.timer.reset();
    EXPECT_FALSE(IsWindow(window));
    const int before = ticks.count;
    dispatchFor(10 * kIntervalMs);
    EXPECT_EQ(ticks.count, before);
}

TEST(Win32MessageTimerTest, GoneFromInsideItsOwnTickItTicksNoMore)
{
    Ticks ticks;
    ticks.also = [&] { ticks.timer.reset(); };
    ticks.start();
    const HWND window = reinterpret_cast<HWND>(ticks.timer->window());
    ASSERT_TRUE(dispatchUntil([&] { return ticks.count >= 1; }, 2000));
    EXPECT_EQ(ticks.timer, nullptr);
    EXPECT_FALSE(IsWindow(window));
    dispatchFor(10 * kIntervalMs);
    EXPECT_EQ(ticks.count, 1);
}

// A host that terminates on another thread than the one that initialised: no tick reaches
// the plugin once the timer is gone, and the window goes when its own thread dispatches again.
TEST(Win32MessageTimerTest, GoneFromAnotherThreadItTicksNoMoreAndItsWindowGoesFromItsOwn)
{
    Ticks ticks;
    ticks.start();
    const HWND window = reinterpret_cast<HWND>(ticks.timer->window());
    ASSERT_TRUE(dispatchUntil([&] { return ticks.count >= 1; }, 2000));
    std::thread([&] { ticks.timer.reset(); }).join();
    const int before = ticks.count;
    EXPECT_TRUE(dispatchUntil([&] { return !IsWindow(window); }, 2000));
    dispatchFor(10 * kIntervalMs);
    EXPECT_EQ(ticks.count, before);
}

TEST(Win32MessageTimerTest, GoingFromAnotherThreadWaitsForTheTickThatRuns)
{
    Ticks ticks;
    std::atomic<bool> tickEnded{false};
    std::atomic<bool> tickEndedBeforeItWent{false};
    std::atomic<int> ticksWhenItWent{-1};
    std::thread other;
    ticks.also = [&]
    {
        if (ticks.count != 1)
            return;
        other = std::thread(
            [&]
            {
                ticks.timer.reset();
                tickEndedBeforeItWent = tickEnded.load();
                ticksWhenItWent = ticks.count.load();
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        tickEnded = true;
    };
    ticks.start();
    ASSERT_TRUE(dispatchUntil([&] { return ticksWhenItWent >= 0; }, 2000));
    other.join();
    EXPECT_TRUE(tickEndedBeforeItWent);
    // A tick may still have come between the first one and the lock; none after the return.
    dispatchFor(10 * kIntervalMs);
    EXPECT_EQ(ticks.count, ticksWhenItWent);
}

// A host that pumps messages inside the call a tick makes (restartComponent opening a modal
// dialog or a progress window) for 100 ms: the loop inside dispatches the timer's own
// messages, which must neither wait for the tick (the thread would hang for ever) nor run a
// second tick inside it; the ticks go on afterwards. The timer may also go during that loop,
// from inside it or from another thread, which then waits for the tick to end.
enum class GoesDuring
{
    Nothing,
    ItsOwnThreadsLoop,
    AnotherThread,
};

struct NestedLoopResult
{
    int ticksInsideTheLoop = -1; // the timer's ticks that began inside the first one
    int otherTicksInsideTheLoop = -1;
    bool nested = false;                // a tick ran inside another
    int ticksAfterTheLoop = -1;         // after the first tick ended
    bool windowGone = false;            // once gone, after the loop
    bool goneAfterTheTickEnded = false; // from another thread
};

class Win32MessageTimerNestedLoopTest : public ::testing::TestWithParam<GoesDuring>
{
};

TEST_P(Win32MessageTimerNestedLoopTest, ATickThatPumpsMessagesIsNotEnteredAgainNorStuck)
{
    const GoesDuring goes = GetParam();
    // A hang must fail the test, not the run: the timer's thread is given up on after the time.
    auto result = std::make_shared<NestedLoopResult>();
    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> done = finished->get_future();
    std::thread(
        [goes, result, finished]
        {
            Ticks ticks;
            Ticks other; // another timer of the thread, which shows that the loop dispatches
            std::atomic<int> depth{0};
            std::atomic<bool> firstTickEnded{false};
            std::thread goer;
            bool nested = false;
            other.also = [&]
            {
                if (other.count != 3 || ticks.timer == nullptr)
                    return;
                if (goes == GoesDuring::ItsOwnThreadsLoop)
                    ticks.timer.reset();
                else if (goes == GoesDuring::AnotherThread)
                    goer = std::thread(
                        [&]
                        {
                            ticks.timer.reset();
                            result->goneAfterTheTickEnded = firstTickEnded.load();
                        });
            };
            ticks.also = [&]
            {
                nested = nested || ++depth > 1;
                if (ticks.count == 1)
                {
                    other.start();
                    dispatchFor(100);
                    // However loaded the machine, the other timer has come where it stops
                    // this one.
                    dispatchUntil([&] { return other.count >= 4; }, 2000);
                    result->ticksInsideTheLoop = ticks.count - 1;
                    result->otherTicksInsideTheLoop = other.count;
                    other.timer.reset();
                    firstTickEnded = true;
                }
                --depth;
            };
            ticks.start();
            const HWND window = reinterpret_cast<HWND>(ticks.timer->window());
            dispatchUntil([&] { return firstTickEnded.load(); }, 5000);
            if (goer.joinable())
                goer.join();
            const int before = ticks.count;
            if (goes == GoesDuring::Nothing)
                dispatchUntil([&] { return ticks.count >= before + 2; }, 2000);
            else
                dispatchFor(100);
            result->ticksAfterTheLoop = ticks.count - before;
            result->windowGone = !IsWindow(window);
            result->nested = nested;
            ticks.timer.reset();
            finished->set_value();
        })
        .detach();
    ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "the timer's thread hangs in the loop inside its tick";

    EXPECT_FALSE(result->nested);
    EXPECT_EQ(result->ticksInsideTheLoop, 0);
    EXPECT_GE(result->otherTicksInsideTheLoop, 3) << "the loop inside dispatched no timer";
    if (goes == GoesDuring::Nothing)
    {
        EXPECT_GE(result->ticksAfterTheLoop, 2);
        EXPECT_FALSE(result->windowGone);
    }
    else
    {
        EXPECT_EQ(result->ticksAfterTheLoop, 0);
        EXPECT_TRUE(result->windowGone);
    }
    if (goes == GoesDuring::AnotherThread)
    {
        EXPECT_TRUE(result->goneAfterTheTickEnded);
    }
}

INSTANTIATE_TEST_SUITE_P(Goes, Win32MessageTimerNestedLoopTest,
                         ::testing::Values(GoesDuring::Nothing, GoesDuring::ItsOwnThreadsLoop,
                                           GoesDuring::AnotherThread),
                         [](const auto& info)
                         {
                             switch (info.param)
                             {
                             case GoesDuring::Nothing:
                                 return "Nothing";
                             case GoesDuring::ItsOwnThreadsLoop:
                                 return "ItsOwnThreadsLoop";
                             case GoesDuring::AnotherThread:
                                 return "AnotherThread";
                             }
                             return "Unknown";
                         });

} // namespace
} // namespace Orvo::Testing
