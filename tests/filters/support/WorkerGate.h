#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace Orvo::FilterTest {

// Holds back curve evaluations made on any thread but the one that built the gate (that is, the
// gain computer's table worker) while it is closed. A test closes it before a curve setter to
// keep the table in Rebuilding for as long as it needs, deterministically.
class WorkerGate
{
public:
    void pass() const
    {
        if (std::this_thread::get_id() == owner)
        {
            return;
        }
        workerEvaluations.fetch_add(1, std::memory_order_relaxed);
        while (!isOpen.load(std::memory_order_acquire))
        {
            isOpen.wait(false, std::memory_order_acquire);
        }
    }
    void close() { isOpen.store(false, std::memory_order_release); }
    void open()
    {
        isOpen.store(true, std::memory_order_release);
        isOpen.notify_all();
    }
    std::uint64_t evaluations() const
    {
        return workerEvaluations.load(std::memory_order_relaxed);
    }

private:
    const std::thread::id owner = std::this_thread::get_id();
    mutable std::atomic<bool> isOpen{true};
    mutable std::atomic<std::uint64_t> workerEvaluations{0};
};

} // namespace Orvo::FilterTest
