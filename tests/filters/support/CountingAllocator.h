#pragma once

#include <cstdint>

namespace Orvo::FilterTest {

// Counts the calling thread's heap allocations through the global operator new (every form),
// which support/CountingAllocator.cpp replaces for the executable it is linked into. Other
// threads, the gain computer's table worker among them, are not counted.
class CountingAllocator
{
public:
    static void start();
    static std::uint64_t stop();
};

} // namespace Orvo::FilterTest
