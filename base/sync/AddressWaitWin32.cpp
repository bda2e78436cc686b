#include "base/sync/AddressWait.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <synchapi.h>

namespace orvo::sync
{

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

namespace
{

volatile void* wordAddress(const std::atomic<std::uint32_t>& word)
{
    // WaitOnAddress takes a non-const pointer but only reads the word.
    return const_cast<std::atomic<std::uint32_t>*>(&word);
}

} // namespace

void waitWhileEqual(const std::atomic<std::uint32_t>& word, std::uint32_t expected) noexcept
{
    // WaitOnAddress compares the word with *compare and sleeps as one step; it returns at once
    // when they already differ, and may return spuriously.
    std::uint32_t compare = expected;
    WaitOnAddress(wordAddress(word), &compare, sizeof(compare), INFINITE);
}

void wakeAll(const std::atomic<std::uint32_t>& word) noexcept
{
    WakeByAddressAll(const_cast<void*>(wordAddress(word)));
}

} // namespace orvo::sync
