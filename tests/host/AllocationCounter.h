#pragma once

#include <cstddef>
#include <cstdint>

namespace Orvo::HostTest
{

// Counts heap operations and thread creations made by the calling thread while
// counting is switched on. The test executable replaces malloc, calloc,
// realloc, free, the aligned allocators, every form of operator new and
// delete, and pthread_create; a dlopen'ed module resolves those symbols to the
// executable first, so its calls are counted too. Other threads (the plugin's
// table worker, for example) are never counted.
class AllocationCounter
{
public:
    struct Counts
    {
        std::uint64_t allocations = 0; // malloc, calloc, realloc, aligned forms, operator new
        std::uint64_t frees = 0;       // free, operator delete of a non-null pointer
        std::uint64_t threads = 0;     // pthread_create
    };

    // False in sanitizer builds, where the sanitizer owns the allocator.
    static bool isActive();

    // Counting is per thread; start() clears the calling thread's counts.
    static void start();
    static Counts stop();

    // Every thread: a request for more than `bytes` fails from now on, as when memory runs out
    // (SIZE_MAX: none fails). Counted builds only.
    static void refuseAbove(std::size_t bytes);

    // RAII form: counts the enclosing scope and adds its result to `total`.
    class Scope
    {
    public:
        explicit Scope(Counts& total) : total_(total) { start(); }
        ~Scope()
        {
            const Counts c = stop();
            total_.allocations += c.allocations;
            total_.frees += c.frees;
            total_.threads += c.threads;
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Counts& total_;
    };
};

} // namespace Orvo::HostTest
