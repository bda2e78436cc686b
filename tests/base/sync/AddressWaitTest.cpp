#include "base/sync/AddressWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

// A lost wake-up shows as a test that never ends: ctest's time limit on these tests turns it
// into a failure.

namespace
{

using orvo::sync::waitWhileEqual;
using orvo::sync::wakeAll;

// Blocks until word differs from expected, the way every caller uses the primitive.
void waitUntilChanged(const std::atomic<std::uint32_t>& word, std::uint32_t expected)
{
    while (word.load(std::memory_order_acquire) == expected)
    {
        waitWhileEqual(word, expected);
    }
}

TEST(AddressWait, ReturnsAtOnceWhenTheWordAlreadyDiffers)
{
    std::atomic<std::uint32_t> word{7};
    waitWhileEqual(word, 6);
    waitWhileEqual(word, 0);
    EXPECT_EQ(word.load(), 7u);
}

TEST(AddressWait, WakeWithoutWaiterReturns)
{
    std::atomic<std::uint32_t> word{0};
    wakeAll(word);
    word.store(1, std::memory_order_release);
    wakeAll(word);
    EXPECT_EQ(word.load(), 1u);
}

TEST(AddressWait, SleepingWaiterIsWokenByAnotherThread)
{
    std::atomic<std::uint32_t> word{0};
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    std::thread waiter(
        [&]
        {
            started.store(true, std::memory_order_release);
            waitUntilChanged(word, 0);
            finished.store(true, std::memory_order_release);
        });
    while (!started.load(std::memory_order_acquire))
    {
        std::this_thread::yield();
    }
    // Long enough for the waiter to be asleep in the kernel, not still spinning on its check.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(finished.load(std::memory_order_acquire));
    word.store(1, std::memory_order_release);
    wakeAll(word);
    waiter.join();
    EXPECT_TRUE(finished.load());
}

TEST(AddressWait, OneWakeReachesEveryWaiter)
{
    std::atomic<std::uint32_t> word{0};
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
    {
        waiters.emplace_back(
            [&]
            {
                waitUntilChanged(word, 0);
                woken.fetch_add(1, std::memory_order_relaxed);
            });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    word.store(1, std::memory_order_release);
    wakeAll(word);
    for (std::thread& t : waiters)
    {
        t.join();
    }
    EXPECT_EQ(woken.load(), 4);
}

// Two threads hand a counter back and forth many times, each sleeping until the other's step:
// a wake that falls between a waiter's check and its sleep and is lost stops the exchange.
TEST(AddressWait, PingPongLosesNoWakeUp)
{
    constexpr std::uint32_t kRounds = 20000;
    std::atomic<std::uint32_t> word{0};
    auto player = [&](std::uint32_t parity)
    {
        for (;;)
        {
            std::uint32_t value = word.load(std::memory_order_acquire);
            while (value < kRounds && value % 2 != parity)
            {
                waitWhileEqual(word, value);
                value = word.load(std::memory_order_acquire);
            }
            if (value >= kRounds)
            {
                return;
            }
            word.store(value + 1, std::memory_order_release);
            wakeAll(word);
        }
    };
    std::thread odd(player, 1u);
    player(0u);
    odd.join();
    EXPECT_EQ(word.load(), kRounds);
}

} // namespace
