/*
 * Replaces the global operator new and delete so that a test can count the heap allocations made
 * between start() and stop(). The new forms go through allocate() or allocateAligned(), which bump
 * a per-thread counter while counting is on. The delete forms hand memory back to the matching C
 * runtime function and leave the counter alone.
 */
#include "tests/filters/support/CountingAllocator.h"

#include <algorithm>
#include <cstdlib>
#if defined(_WIN32)
#include <malloc.h>
#endif
#include <new>

namespace {

// Both variables are per thread, so start() and stop() have to be called on the thread being
// measured, and no locking is needed.
thread_local bool counting = false;
thread_local std::uint64_t allocations = 0;

void* allocate(std::size_t size)
{
    if (counting)
    {
        ++allocations;
    }
    // malloc(0) may return null, which orThrow would turn into std::bad_alloc, although a
    // zero-size new must succeed with a real pointer; hence at least 1 byte.
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    if (counting)
    {
        ++allocations;
    }
    // posix_memalign requires at least pointer alignment: with 8-byte pointers, a request for 4 is
    // raised to 8.
    const auto align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
#if defined(_WIN32)
    // The C runtime's aligned blocks, which only _aligned_free may free (freeAligned).
    return _aligned_malloc(size == 0 ? 1 : size, align);
#else
    void* p = nullptr;
    // Failure is reported by the return code, not through p, so null is returned explicitly.
    return posix_memalign(&p, align, size == 0 ? 1 : size) == 0 ? p : nullptr;
#endif
}

void freeAligned(void* p)
{
#if defined(_WIN32)
    _aligned_free(p);
#else
    std::free(p);
#endif
}

// Turns null into the exception that the throwing forms of new owe their callers; the nothrow
// forms skip this step and return the null itself.
template <typename Result>
Result orThrow(Result p)
{
    if (p == nullptr)
    {
        throw std::bad_alloc();
    }
    return p;
}

} // namespace

namespace Orvo::FilterTest {

void CountingAllocator::start()
{
    // The count restarts at zero, so a second start() discards what was counted before it.
    allocations = 0;
    counting = true;
}

std::uint64_t CountingAllocator::stop()
{
    counting = false;
    return allocations;
}

} // namespace Orvo::FilterTest

void* operator new(std::size_t size) { return orThrow(allocate(size)); }
void* operator new[](std::size_t size) { return orThrow(allocate(size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return orThrow(allocateAligned(size, a)); }
void* operator new[](std::size_t size, std::align_val_t a)
{
    return orThrow(allocateAligned(size, a));
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateAligned(size, a);
}

// Plain blocks go to free and aligned ones to freeAligned; the two must not be mixed, because on
// Windows they come from different allocators.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { freeAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { freeAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { freeAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { freeAligned(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { freeAligned(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    freeAligned(p);
}
