#pragma once

#include <atomic>
#include <cstdint>

// Sleeping on a 32-bit word until another thread changes it and wakes the sleepers: the kernel's
// address wait (futex on Linux, WaitOnAddress on Windows) with nothing in between.
//
// The standard library's std::atomic::wait/notify_all is not used because MinGW's libstdc++ 12
// checks the value outside its mutex and notifies without taking it, so a wake that falls
// between a waiter's check and its sleep is lost and the waiter sleeps for ever. The kernel
// calls here compare the word and go to sleep as one step, so no wake is lost.
namespace orvo::sync
{

// Blocks while word == expected; may return spuriously, so callers re-check the word in a loop.
// Never on a real-time thread. any thread.
void waitWhileEqual(const std::atomic<std::uint32_t>& word, std::uint32_t expected) noexcept;

// Wakes every thread blocked in waitWhileEqual on word. No lock, no allocation: audio-thread
// safe. Call it after the store that changes the word. any thread.
void wakeAll(const std::atomic<std::uint32_t>& word) noexcept;

} // namespace orvo::sync
