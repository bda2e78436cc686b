#include "filters/dynamic/GainFilterWorker.h"

#include "base/sync/AddressWait.h"
#include "base/thread/ThreadPriority.h"
#include "base/thread/UsableCores.h"

#include <algorithm>

namespace Orvo {

GainFilterWorker& GainFilterWorker::instance()
{
    // Destroyed when the module is unloaded; by then the last gain computer has joined the
    // thread (the destructor below only matters for instances a host never released).
    static GainFilterWorker worker;
    return worker;
}

unsigned GainFilterWorker::poolSize()
{
    // Counted from the cores the pool's threads may run on, not the machine's: a pool that keeps
    // every core the host has busy, even at background priority, delays the host's threads
    // where they wake one another (64 instances in Ardour pinned to two cores, 100 rebuilds/s:
    // DSP load 44 % with three threads, 28 % with one, 18 % without the changes).
    return std::clamp(orvo::thread::usableCoreCount() / 4, 1u, 4u);
}

GainFilterWorker::~GainFilterWorker()
{
    if (!threads.empty())
    {
        stopRequested.store(true, std::memory_order_release);
        wake();
        for (std::thread& t : threads)
            t.join();
        threads.clear();
    }
}

void GainFilterWorker::attach(Client& client)
{
    std::lock_guard<std::mutex> serial(lifecycle);
    {
        std::lock_guard<std::mutex> lock(mutex);
        client.next = first;
        client.previous = nullptr;
        if (first != nullptr)
        {
            first->previous = &client;
        }
        first = &client;
        client.busy = false;
        client.seenCount = client.requests->load(std::memory_order_relaxed);
        client.changedAt = std::chrono::steady_clock::now();
    }
    if (threads.empty())
    {
        stopRequested.store(false, std::memory_order_relaxed);
        const unsigned count = schedule != nullptr ? schedule->threadCount : poolSize();
        threads.reserve(count);
        for (unsigned i = 0; i < count; ++i)
            threads.emplace_back([this] { run(); });
    }
}

void GainFilterWorker::detach(Client& client)
{
    std::lock_guard<std::mutex> serial(lifecycle);
    bool last = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        passEnded.wait(lock, [&] { return !client.busy; });
        if (client.previous != nullptr)
        {
            client.previous->next = client.next;
        }
        else
        {
            first = client.next;
        }
        if (client.next != nullptr)
        {
            client.next->previous = client.previous;
        }
        client.next = client.previous = nullptr;
        last = first == nullptr;
    }
    if (last && !threads.empty())
    {
        stopRequested.store(true, std::memory_order_release);
        wake();
        for (std::thread& t : threads)
            t.join();
        threads.clear();
    }
}

bool GainFilterWorker::setSchedule(const Schedule* schedule)
{
    std::lock_guard<std::mutex> serial(lifecycle);
    if (!threads.empty())
    {
        return false;
    }
    this->schedule = schedule;
    return true;
}

void GainFilterWorker::wake() noexcept
{
    wakeWord.fetch_add(1, std::memory_order_release);
    orvo::sync::wakeAll(wakeWord);
}

GainFilterWorker::Claim::Claim(GainFilterWorker& worker, Client& client)
    : worker(worker), client(client)
{
    std::unique_lock<std::mutex> lock(worker.mutex);
    // From here on pick() sees the client's kUrgent or kHeld and leaves it alone.
    worker.passEnded.wait(lock, [&] { return !client.busy; });
    client.busy = true;
}

GainFilterWorker::Claim::~Claim()
{
    {
        std::lock_guard<std::mutex> lock(worker.mutex);
        client.busy = false;
    }
    worker.passEnded.notify_all();
}

GainFilterWorker::Client* GainFilterWorker::pick(std::chrono::steady_clock::time_point now,
                                                 bool& waiting)
{
    Client* chosen = nullptr;
    waiting = false;
    for (Client* c = first; c != nullptr; c = c->next)
    {
        const std::uint32_t flags = c->flags->load(std::memory_order_acquire);
        if ((flags & kPending) == 0 || (flags & (kUrgent | kHeld)) != 0 || c->busy)
        {
            continue;
        }
        const std::uint32_t count = c->requests->load(std::memory_order_relaxed);
        if (count != c->seenCount)
        {
            c->seenCount = count;
            c->changedAt = now;
        }
        if (now - c->changedAt < kQuietPeriod)
        {
            waiting = true;
            continue;
        }
        if (chosen == nullptr || c->changedAt < chosen->changedAt)
        {
            chosen = c;
        }
    }
    return chosen;
}

void GainFilterWorker::run()
{
    // Before the first pass. Refused (a system that allows no change), the thread goes on at
    // the priority it was started with.
    orvo::thread::lowerToBackground();
    bool polling = false; // this thread holds the poller's role
    for (;;)
    {
        // Read before looking at the clients: a request made after this changes the word, so
        // the wait below cannot miss it.
        const std::uint32_t seen = wakeWord.load(std::memory_order_acquire);
        if (stopRequested.load(std::memory_order_acquire))
        {
            if (polling)
            {
                pollerTaken.store(false, std::memory_order_release);
            }
            return;
        }
        bool waiting = false;
        Client* chosen = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex);
            chosen = pick(std::chrono::steady_clock::now(), waiting);
            if (chosen != nullptr)
            {
                chosen->busy = true;
            }
        }
        if (chosen != nullptr)
        {
            if (polling)
            {
                // Someone else watches the quiet periods while this thread rebuilds.
                polling = false;
                pollerTaken.store(false, std::memory_order_release);
                wake();
            }
            chosen->runPass(chosen->owner);
            {
                std::lock_guard<std::mutex> lock(mutex);
                chosen->busy = false;
            }
            passEnded.notify_all();
            continue;
        }
        if (waiting && (polling || !pollerTaken.exchange(true, std::memory_order_acq_rel)))
        {
            // Settings still moving somewhere: one thread of the pool looks again shortly (a
            // waiter or a new request is noticed at the next look).
            polling = true;
            reach(SchedulePoint::BeforePollSleep);
            std::this_thread::sleep_for(kPollInterval);
            continue;
        }
        if (polling)
        {
            // Look once more before sleeping: while this thread held the role, another may
            // have found a client waiting (a request that overtook its pass, which wakes
            // nobody), failed to take the role and gone to sleep counting on this one. The
            // look after the release sees that client, or that thread's take of the role
            // follows the release and succeeds: either way someone polls.
            reach(SchedulePoint::BeforePollerRelease);
            polling = false;
            pollerTaken.store(false, std::memory_order_release);
            continue;
        }
        reach(SchedulePoint::BeforeSleep);
        orvo::sync::waitWhileEqual(wakeWord, seen);
    }
}

} // namespace Orvo
