#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace Orvo {

// The table rebuilds of every gain computer of the module, on a small pool of threads shared by
// all of them (a quarter of the cores the process may run on, 1 to 4, whatever the number of
// instances: poolSize). The
// pool starts with the first gain computer and is joined when the last one goes, so the module
// never leaves a thread running once its instances are gone. Each gain computer is rebuilt by
// one thread at a time.
//
// The pool's threads run at the system's background priority (orvo::thread::lowerToBackground):
// they only ever take time the host's threads leave idle, even where a host runs its audio
// threads without real-time scheduling. Such a thread can be kept off the cores for seconds
// while other threads keep them busy, so no thread that must go on waits for a rebuild of the
// pool: a thread that needs a table builds it itself (Claim), at its own priority, and a pass
// the pool is running on that gain computer gives way within one entry.
//
// When a rebuild starts: a gain computer asks for one whenever a curve setting changes; the
// worker starts it once the settings have been left alone for kQuietPeriod (so automation that
// changes a curve setting every block costs no rebuild at all until it stops). A pass that a
// new request overtakes is abandoned and waits for the next quiet period. Gain computers whose
// quiet period has passed are served oldest change first; one whose owner builds its tables
// itself (kUrgent or kHeld set) is left alone.
class GainFilterWorker
{
public:
    // What the worker sees of one gain computer: plain pointers, no virtual call, so the worker
    // reads nothing that the gain computer's constructors and destructors rewrite.
    struct Client
    {
        // The state word: kPending set while a rebuild is wanted; kUrgent while a thread that
        // waits for the table builds it, kHeld while the owner builds every table it uses.
        const std::atomic<std::uint32_t>* flags = nullptr;
        // Counts requests; a change tells the worker that the settings moved again.
        const std::atomic<std::uint32_t>* requests = nullptr;
        // One pass over the table with the current settings; returns early when a new request,
        // a stop, kUrgent or kHeld arrives (the table then stays unpublished).
        void (*runPass)(void* owner) = nullptr;
        void* owner = nullptr;

        // The worker's own fields, under its mutex.
        Client* next = nullptr;
        Client* previous = nullptr;
        bool busy = false; // a pass runs, on the pool or under a Claim
        std::uint32_t seenCount = 0;
        std::chrono::steady_clock::time_point changedAt{};
    };

    static constexpr std::uint32_t kPending = 1;
    static constexpr std::uint32_t kUrgent = 8;
    static constexpr std::uint32_t kHeld = 16;
    static constexpr auto kQuietPeriod = std::chrono::milliseconds(20);
    static constexpr auto kPollInterval = std::chrono::milliseconds(3);

    // The module's worker.
    static GainFilterWorker& instance();

    // Threads of the pool, for a pool the calling thread starts.
    static unsigned poolSize();

    // main thread: registers a gain computer, starting the pool if it is the first.
    void attach(Client& client);
    // main thread: unregisters it; returns once no pass of it runs. The caller has already set
    // its stop flag, so a running pass ends within one entry. Joins the pool after the last.
    void detach(Client& client);
    // Any thread, the audio thread included: no lock, no allocation, a single wake.
    void wake() noexcept;

    // The owner's thread, once kUrgent or kHeld is set in the client's flags: construction
    // blocks until no pass of the client runs on the pool (a running one gives way within one
    // entry, once its thread gets a core), and until destruction the pool stays off it, so the
    // owner may run passes itself. Takes the worker's mutex: never on a real-time thread.
    class Claim
    {
    public:
        Claim(GainFilterWorker& worker, Client& client);
        ~Claim();
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;

    private:
        GainFilterWorker& worker;
        Client& client;
    };

    // For tests that force one interleaving of the pool's threads. The points of a pool
    // thread's loop at which a schedule, while one is set, is called by the thread that
    // reaches it (and may hold it there).
    enum class SchedulePoint : std::uint8_t
    {
        BeforePollSleep,     // holds the poller's role, about to sleep kPollInterval
        BeforePollerRelease, // holds the role, found no client waiting, about to give it up
        BeforeSleep,         // about to sleep on the wake word
    };
    struct Schedule
    {
        unsigned threadCount = 2; // the pool's size while the schedule is set
        void (*reached)(void* context, SchedulePoint point) = nullptr;
        void* context = nullptr;
    };
    // main thread, only while no gain computer exists (the pool is not running): the next pool
    // runs with `schedule` (null: none). Returns false, changing nothing, while the pool runs.
    bool setSchedule(const Schedule* schedule);

    ~GainFilterWorker();

private:
    GainFilterWorker() = default;
    void run();
    // The client to rebuild now, or null; waiting: some client's quiet period is still running
    // (worker mutex held).
    Client* pick(std::chrono::steady_clock::time_point now, bool& waiting);
    void reach(SchedulePoint point) const
    {
        if (schedule != nullptr) [[unlikely]]
        {
            schedule->reached(schedule->context, point);
        }
    }

    std::mutex lifecycle; // serialises attach and detach, so a join never races a start
    std::mutex mutex;     // the client list and the clients' worker fields
    std::condition_variable passEnded;
    Client* first = nullptr;
    std::atomic<std::uint32_t> wakeWord{0};
    std::atomic<bool> stopRequested{false};
    // Held by the one pool thread that looks at the quiet periods every kPollInterval.
    std::atomic<bool> pollerTaken{false};
    std::vector<std::thread> threads;
    // Written only while no pool thread exists, under `lifecycle`; the threads started after
    // it read it.
    const Schedule* schedule = nullptr;
};

} // namespace Orvo
