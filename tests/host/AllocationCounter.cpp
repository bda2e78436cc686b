/*
 * Replaces the process's heap entry points and pthread_create so that a test can count what one
 * thread does between start and stop, or make large requests fail. Each replacement first notes
 * the call in thread-local counters, then compares the size with a process-wide limit where it
 * applies one, and only then hands over to glibc. The C++ operators go through a few helpers that
 * call glibc directly rather than the replaced malloc and free, so one new or delete is counted
 * once. Without ORVO_COUNT_ALLOCATIONS only the counter's own methods remain.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#ifdef ORVO_COUNT_ALLOCATIONS
#include <dlfcn.h>
#include <pthread.h>
#endif

namespace
{

// Constant-initialised thread-locals of the executable use the local-exec TLS
// model: reading them never allocates, so they are safe inside malloc itself.
thread_local bool tCounting = false;
// Plain integers are enough, since a thread only ever touches its own copy.
thread_local Orvo::HostTest::AllocationCounter::Counts tCounts;

inline void noteAllocation()
{
    if (tCounting)
        ++tCounts.allocations;
}

// Freeing null is a no-op, so it is not counted.
inline void noteFree(const void* ptr)
{
    if (tCounting && ptr != nullptr)
        ++tCounts.frees;
}

// Any thread: requests above this many bytes fail as if memory had run out.
std::atomic<std::size_t> gRefuseAbove{SIZE_MAX};

// The limit itself still passes: with a limit of 1000, a request for 1000 bytes succeeds and one
// for 1001 fails. The initial SIZE_MAX refuses nothing, as no size exceeds it.
inline bool refused(std::size_t size)
{
    // Relaxed order is enough because the limit stands alone and publishes no other data.
    return size > gRefuseAbove.load(std::memory_order_relaxed);
}

} // namespace

namespace Orvo::HostTest
{

// When this is false, start and stop still run but nothing increments the counts, so zeros from
// stop prove nothing.
bool AllocationCounter::isActive()
{
#ifdef ORVO_COUNT_ALLOCATIONS
    return true;
#else
    return false;
#endif
}

// Counting does not nest: a second start on the same thread discards what was counted so far, and
// the first stop ends counting for both.
void AllocationCounter::start()
{
    tCounts = Counts{};
    tCounting = true;
}

AllocationCounter::Counts AllocationCounter::stop()
{
    tCounting = false;
    return tCounts;
}

// The limit stays in force until the next call; start and stop do not reset it.
void AllocationCounter::refuseAbove(std::size_t bytes)
{
    gRefuseAbove.store(bytes, std::memory_order_relaxed);
}

} // namespace Orvo::HostTest

#ifdef ORVO_COUNT_ALLOCATIONS

// glibc's own entry points: calling them avoids any dlsym lookup (which
// itself may allocate) on the allocation path.
extern "C"
{
    void* __libc_malloc(std::size_t size);
    void* __libc_calloc(std::size_t count, std::size_t size);
    void* __libc_realloc(void* ptr, std::size_t size);
    void* __libc_memalign(std::size_t alignment, std::size_t size);
    void __libc_free(void* ptr);
}

extern "C"
{

    void* malloc(std::size_t size)
    {
        // Noted before the refusal check, so a refused request counts as an allocation too.
        noteAllocation();
        if (refused(size))
            return nullptr;
        return __libc_malloc(size);
    }

    void* calloc(std::size_t count, std::size_t size)
    {
        noteAllocation();
        if (count != 0 && refused(count * size))
            return nullptr;
        return __libc_calloc(count, size);
    }

    // Counts as one allocation and no free, even if the block moves. On refusal the old block is
    // untouched and still belongs to the caller.
    void* realloc(void* ptr, std::size_t size)
    {
        noteAllocation();
        if (refused(size))
            return nullptr;
        return __libc_realloc(ptr, size);
    }

    void free(void* ptr)
    {
        noteFree(ptr);
        __libc_free(ptr);
    }

    // A module with its own C++ runtime (the Linux release links libstdc++ in) gets aligned
    // operator new from it, which calls these: they are refused as malloc is.
    void* aligned_alloc(std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        if (refused(size))
            return nullptr;
        return __libc_memalign(alignment, size);
    }

    void* memalign(std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        if (refused(size))
            return nullptr;
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** out, std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        // A power of two shares no bit with the number below it: 16 & 15 is 0, while 24 & 23 is 16
        // and is rejected. The error is returned, and *out is written only on success.
        if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
            return 22; // EINVAL
        if (refused(size))
            return 12; // ENOMEM
        void* p = __libc_memalign(alignment, size);
        if (p == nullptr)
            return 12; // ENOMEM
        *out = p;
        return 0;
    }

    using PthreadCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

    int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                       void* arg)
    {
        // Charged to the creating thread, and before the real call, so a failed creation counts as
        // well.
        if (tCounting)
            ++tCounts.threads;
        // Looked up outside the counted region on first use by the runtime
        // itself; dlsym's own allocations are therefore not charged to a test.
        static const PthreadCreate real =
            reinterpret_cast<PthreadCreate>(dlsym(RTLD_NEXT, "pthread_create"));
        return real(thread, attr, start, arg);
    }

} // extern "C"

namespace
{

void* allocateOrThrow(std::size_t size)
{
    noteAllocation();
    if (refused(size))
        throw std::bad_alloc();
    // A zero-size new must still yield a non-null pointer, so it asks for one byte.
    void* p = __libc_malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void* allocateAlignedOrThrow(std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    if (refused(size))
        throw std::bad_alloc();
    void* p = __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void* allocateNoThrow(std::size_t size) noexcept
{
    noteAllocation();
    if (refused(size))
        return nullptr;
    return __libc_malloc(size == 0 ? 1 : size);
}

void* allocateAlignedNoThrow(std::size_t size, std::align_val_t alignment) noexcept
{
    noteAllocation();
    return __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
}

// Serves plain and aligned blocks alike, because glibc's free also takes what its memalign
// returned.
void release(void* ptr) noexcept
{
    noteFree(ptr);
    __libc_free(ptr);
}

} // namespace

void* operator new(std::size_t size)
{
    return allocateOrThrow(size);
}
void* operator new[](std::size_t size)
{
    return allocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateNoThrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateNoThrow(size);
}
void* operator new(std::size_t size, std::align_val_t a)
{
    return allocateAlignedOrThrow(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a)
{
    return allocateAlignedOrThrow(size, a);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateAlignedNoThrow(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateAlignedNoThrow(size, a);
}

// The delete forms drop any size or alignment they are given, as release needs only the pointer.
void operator delete(void* p) noexcept
{
    release(p);
}
void operator delete[](void* p) noexcept
{
    release(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    release(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    release(p);
}

#endif // ORVO_COUNT_ALLOCATIONS
