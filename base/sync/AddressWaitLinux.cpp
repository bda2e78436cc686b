#include "base/sync/AddressWait.h"

#include <climits>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace orvo::sync
{

// The kernel reads the word itself, so the atomic must be exactly the 32-bit integer.
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

namespace
{

std::uint32_t* wordAddress(const std::atomic<std::uint32_t>& word)
{
    // The futex calls take a non-const pointer but only read the word.
    return reinterpret_cast<std::uint32_t*>(const_cast<std::atomic<std::uint32_t>*>(&word));
}

} // namespace

void waitWhileEqual(const std::atomic<std::uint32_t>& word, std::uint32_t expected) noexcept
{
    // EAGAIN (the word already differs) and EINTR both return: callers loop on the word.
    // FUTEX_PRIVATE: the word is never shared between processes.
    syscall(SYS_futex, wordAddress(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void wakeAll(const std::atomic<std::uint32_t>& word) noexcept
{
    syscall(SYS_futex, wordAddress(word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

} // namespace orvo::sync
