// The message-only window's timer under a real window system (Wine in CI): ticks on the thread
// that made it, whenever that thread dispatches its messages, and none once it is gone,
// however and from wherever it goes.

#include "platform/win32/Win32MessageTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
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

} // namespace
} // namespace Orvo::Testing
