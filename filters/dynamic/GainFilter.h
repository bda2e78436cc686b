#pragma once

#include "filters/core/BlockMath.h"
#include "filters/core/TypedBaseFilter.h"
#include "filters/dynamic/GainFilterWorker.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace Orvo {

// Gain computer base: turns a level into a gain through a static curve (computeGain, supplied by
// a concrete class) looked up in a table of tableSize entries, tableResolution per unit of
// level / threshold. A curve setter stores its value and requests a rebuild; until the new
// table is complete the audio thread evaluates the curve directly, so gains are never taken
// from a half-built table and the setter never waits.
//
// The rebuilds of all gain computers of the module run on one small shared pool (GainFilterWorker),
// at background priority, which starts a rebuild once the curve settings have been left alone
// for a short while: while a curve setting is automated the table is not rebuilt over and over,
// the curve is computed directly, and the table takes over shortly after the last change. A
// thread that waits for a table (waitForTable, the offline hand-over) builds it itself.
//
// A concrete class must call stopTableWorker() first thing in its destructor, because the worker
// calls computeGain through the object's vtable pointer, which every destructor rewrites. The
// same holds for any class derived further, even one that overrides nothing.
template <typename SampleType>
class GainFilter : public TypedBaseFilter<SampleType>
{
public:
    // Offline: samples of unchanged curve settings after which the table takes over from the
    // direct curve (settleDeterministically).
    static constexpr std::int64_t kOfflineHandoverSamples = 16384;

    // main thread: registers with the module's worker. Every entry of the table starts as
    // initialEntry, and the table counts as ready. Throws std::out_of_range unless
    // 1 <= tableSize <= 2^31 - 1 and tableResolution >= 1.
    GainFilter(std::int32_t channelCount, std::uint64_t tableSize,
               std::uint64_t tableResolution, SampleType initialEntry = SampleType(0));
    ~GainFilter() override;

    // Setters: any thread, serialised with the passes by the owner (the plugin lock); they never
    // wait and never allocate, so the audio thread may call them. A curve setter given the value
    // it already holds changes nothing and requests no rebuild.
    // Threshold in the units of the input (> 0); takes effect in the next block, no rebuild.
    void setThreshold(double threshold);
    // Ratio > 0; requests a table rebuild.
    void setRatio(double ratio);

    // Ready (false) or Rebuilding / Restart pending (true). any thread.
    bool isRebuilding() const;
    // Returns once the table matches the current settings (state Ready), having built it on the
    // calling thread if it did not: the pool's threads run at background priority and may not
    // get a core while others keep them busy. A pass the pool is running gives way first. For
    // offline renders and tests: never on a real-time thread.
    void waitForTable();

    // Offline renders, before each block, by the owner: decides from the history of curve
    // changes and processed samples alone, never from the worker's progress, whether the next
    // block takes the direct curve or the table, so the output is the same however fast the
    // machine is. A change that comes after kOfflineHandoverSamples of unchanged settings (or
    // the first one) waits for the table at once, so a render whose settings are all given
    // before its first block uses the table throughout; changes that follow each other closer
    // than that run on the direct curve until the settings have stood still for
    // kOfflineHandoverSamples, and then the table is waited for. Every table an offline render
    // uses is built by waitForTable on the owner's thread, so from the first call on the pool
    // leaves this gain computer alone, until a block comes without this call before it (the
    // owner processes in real time again). Never on a real-time thread.
    void settleDeterministically();

protected:
    void computeBlock(std::int64_t size) override;

    // Fills gainTable with computeGain(i / tableResolution) on the calling thread, starting
    // over whenever a request arrives, and publishes Ready after the last entry. For a concrete
    // class's constructor, before any request reaches the pool.
    void rebuildTable();

public:
    // The curve: gain for x = input / threshold. Called from the worker and the audio thread at
    // the same time, so it reads the settings from atomics and writes nothing.
    virtual SampleType computeGain(SampleType x) const = 0;

    // The direct path of one block: gains[n] = computeGain(inverseThreshold * levels[n]). A
    // concrete class may compute what depends only on its settings once per call; a class that
    // changes computeGain must override this as well.
    virtual void computeGains(const SampleType* levels, SampleType* gains, std::int64_t count,
                              SampleType inverseThreshold) const;

protected:
    // For setters, after the new setting is stored. Lock-free, allocation-free, never waits:
    // safe on the audio thread.
    void requestTableRebuild();
    // Unregisters from the worker once no pass of this filter runs; idempotent. main thread.
    void stopTableWorker();

    // One state word holds the rebuild flags so that the worker's last step (no request
    // pending -> Ready) is one compare-and-swap against requestTableRebuild.
    static constexpr std::uint32_t kRebuilding = GainFilterWorker::kPending;
    static constexpr std::uint32_t kRestartRequested = 2;
    static constexpr std::uint32_t kStopWorker = 4;
    static constexpr std::uint32_t kUrgent = GainFilterWorker::kUrgent;
    static constexpr std::uint32_t kHeld = GainFilterWorker::kHeld;

    std::atomic<double> inverseThreshold{1.0};
    std::atomic<double> ratio{1.0};
    const std::uint64_t tableSize;
    const std::uint64_t tableResolution;
    std::vector<SampleType> gainTable;
    std::atomic<std::uint32_t> rebuildState{0};
    // Counts rebuild requests: the worker's sign that the settings moved, and the offline
    // bookkeeping's.
    std::atomic<std::uint32_t> requests{0};

private:
    // One pass; abandoned (the table stays unpublished) when a request, the stop or one of the
    // flags in giveWayTo arrives.
    void rebuildPass(std::uint32_t giveWayTo);
    // The pool's pass, which gives way to an owner that builds the table itself.
    static void runPass(void* self)
    {
        static_cast<GainFilter*>(self)->rebuildPass(kUrgent | kHeld);
    }

    GainFilterWorker::Client workerClient;
    bool attached = false;

    // Offline bookkeeping, owner's thread only.
    enum class Path : std::uint8_t { Undecided, Direct, Table };
    Path nextBlockPath = Path::Undecided;
    std::uint32_t nextBlockRequests = 0;  // requests when nextBlockPath was decided
    std::uint32_t settledRequests = 0;    // requests seen by the last settleDeterministically
    bool settledTableCurrent = false;
    std::int64_t samplesSinceChange = kOfflineHandoverSamples;
    bool held = false; // kHeld is set: the owner renders offline
};

namespace GainFilterDetail {

inline std::uint64_t checkedTableSize(std::uint64_t tableSize)
{
    if (tableSize < 1 || tableSize > 2147483647u)
    {
        throw std::out_of_range("Table size must be between 1 and 2147483647");
    }
    return tableSize;
}

inline std::uint64_t checkedTableResolution(std::uint64_t tableResolution)
{
    if (tableResolution < 1)
    {
        throw std::out_of_range("Table resolution must be at least 1");
    }
    return tableResolution;
}

inline bool sameBits(double a, double b)
{
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

} // namespace GainFilterDetail

template <typename SampleType>
GainFilter<SampleType>::GainFilter(std::int32_t channelCount, std::uint64_t tableSize,
                                   std::uint64_t tableResolution, SampleType initialEntry)
    : TypedBaseFilter<SampleType>(channelCount, channelCount),
      tableSize(GainFilterDetail::checkedTableSize(tableSize)),
      tableResolution(GainFilterDetail::checkedTableResolution(tableResolution)),
      gainTable(static_cast<std::size_t>(tableSize), initialEntry)
{
    workerClient.flags = &rebuildState;
    workerClient.requests = &requests;
    workerClient.runPass = &GainFilter::runPass;
    workerClient.owner = this;
    GainFilterWorker::instance().attach(workerClient);
    attached = true;
}

template <typename SampleType>
GainFilter<SampleType>::~GainFilter()
{
    stopTableWorker();
}

template <typename SampleType>
void GainFilter<SampleType>::setThreshold(double threshold)
{
    if (!(threshold > 0.0))
    {
        throw std::out_of_range("Threshold factor must be strictly positive value");
    }
    inverseThreshold.store(1.0 / threshold, std::memory_order_relaxed);
}

template <typename SampleType>
void GainFilter<SampleType>::setRatio(double ratio)
{
    if (!(ratio > 0.0))
    {
        throw std::out_of_range("Ratio factor must be higher than 0");
    }
    if (GainFilterDetail::sameBits(this->ratio.load(std::memory_order_relaxed), ratio))
    {
        return;
    }
    this->ratio.store(ratio, std::memory_order_relaxed);
    requestTableRebuild();
}

template <typename SampleType>
bool GainFilter<SampleType>::isRebuilding() const
{
    return (rebuildState.load(std::memory_order_acquire) & kRebuilding) != 0;
}

template <typename SampleType>
void GainFilter<SampleType>::waitForTable()
{
    const auto wanted = [this] {
        const std::uint32_t state = rebuildState.load(std::memory_order_acquire);
        return (state & kRebuilding) != 0 && (state & kStopWorker) == 0;
    };
    if (!wanted())
    {
        return;
    }
    // Waiting for the pool would make this thread depend on threads that only run on idle
    // time. kUrgent keeps the pool off, and a pass of the pool that runs gives way at its next
    // entry; after the claim no pass but this thread's touches the table.
    rebuildState.fetch_or(kUrgent, std::memory_order_acq_rel);
    const GainFilterWorker::Claim claim(GainFilterWorker::instance(), workerClient);
    // A pool pass that finished before it saw kUrgent has published the table (and cleared
    // kUrgent): then nothing is left to do. A pass overtaken by a request starts over.
    while (wanted())
    {
        rebuildPass(0);
    }
}

template <typename SampleType>
void GainFilter<SampleType>::settleDeterministically()
{
    if (!held)
    {
        // Offline from here on: the tables are built below, on this thread, and a pass of the
        // pool that runs now gives way at its next entry.
        held = true;
        rebuildState.fetch_or(kHeld, std::memory_order_acq_rel);
    }
    const std::uint32_t current = requests.load(std::memory_order_relaxed);
    if (current != settledRequests)
    {
        const bool afterQuiet = samplesSinceChange >= kOfflineHandoverSamples;
        settledRequests = current;
        samplesSinceChange = 0;
        settledTableCurrent = false;
        if (afterQuiet)
        {
            waitForTable();
            settledTableCurrent = true;
        }
    }
    else if (!settledTableCurrent && samplesSinceChange >= kOfflineHandoverSamples)
    {
        waitForTable();
        settledTableCurrent = true;
    }
    nextBlockPath = settledTableCurrent ? Path::Table : Path::Direct;
    nextBlockRequests = current;
}

template <typename SampleType>
void GainFilter<SampleType>::computeGains(const SampleType* levels, SampleType* gains,
                                          std::int64_t count, SampleType inverse) const
{
    for (std::int64_t n = 0; n < count; ++n)
    {
        gains[n] = computeGain(inverse * levels[n]);
    }
}

template <typename SampleType>
void GainFilter<SampleType>::computeBlock(std::int64_t size)
{
    // Read once: a rebuild can only be requested between blocks (the owner serialises setters
    // and blocks), and seeing Ready with acquire makes the whole finished table visible.
    bool direct = (rebuildState.load(std::memory_order_acquire) & kRebuilding) != 0;
    // An offline decision holds for the one block it was made for, unless the settings
    // changed since (then the worker's state decides, as in real time).
    if (nextBlockPath == Path::Direct &&
        nextBlockRequests == requests.load(std::memory_order_relaxed))
    {
        direct = true;
    }
    if (nextBlockPath == Path::Undecided && held) [[unlikely]]
    {
        // A block without settleDeterministically: real time again, and a rebuild left pending
        // offline goes to the pool. One atomic operation and a wake: audio-thread safe.
        held = false;
        if ((rebuildState.fetch_and(~kHeld, std::memory_order_acq_rel) & kRebuilding) != 0)
        {
            GainFilterWorker::instance().wake();
        }
    }
    nextBlockPath = Path::Undecided;
    samplesSinceChange = size < kOfflineHandoverSamples - samplesSinceChange
                             ? samplesSinceChange + size
                             : kOfflineHandoverSamples;

    const SampleType inverse =
        static_cast<SampleType>(inverseThreshold.load(std::memory_order_relaxed));
    const std::int64_t readable = this->readableInputSize(size);

    for (std::int32_t c = 0; c < this->outputPortCount; ++c)
    {
        const SampleType* __restrict x = this->inputs[static_cast<std::size_t>(c)];
        SampleType* __restrict y = this->outputs[static_cast<std::size_t>(c)];
        if (direct)
        {
            computeGains(x, y, readable, inverse);
            continue;
        }

        const SampleType* __restrict table = gainTable.data();
        const double resolution = static_cast<double>(tableResolution);
        const double entries = static_cast<double>(tableSize);
        const auto last = static_cast<std::int32_t>(tableSize - 1);
        if constexpr (std::is_same_v<SampleType, double>)
        {
            BlockMath::lookup(x, inverse, resolution, entries, last, table, y, readable);
        }
        else
        {
            for (std::int64_t n = 0; n < readable; ++n)
            {
                const double p = static_cast<double>(inverse * x[n]) * resolution;
                // Truncation toward zero maps (-1, entries) onto valid entries, including the
                // small negative levels that truncate to 0; everything else, NaN included, is
                // the last entry.
                const std::int32_t position =
                    (p > -1.0 && p < entries) ? static_cast<std::int32_t>(p) : last;
                y[n] = table[position];
            }
        }
    }
    this->clearOutputs(readable, size);
}

template <typename SampleType>
void GainFilter<SampleType>::rebuildTable()
{
    // A pass overtaken by a request leaves it pending: start over until one is published or
    // the filter stops.
    do
    {
        rebuildPass(0);
    } while ((rebuildState.load(std::memory_order_acquire) & (kStopWorker | kRestartRequested)) ==
             kRestartRequested);
}

template <typename SampleType>
void GainFilter<SampleType>::rebuildPass(std::uint32_t giveWayTo)
{
    // Takes the pending restart: the settings stored before it are visible from here on.
    rebuildState.fetch_and(~kRestartRequested, std::memory_order_acq_rel);
    const double resolution = static_cast<double>(tableResolution);
    const std::uint32_t endPass = kStopWorker | kRestartRequested | giveWayTo;
    for (std::uint64_t i = 0; i < tableSize; ++i)
    {
        if ((rebuildState.load(std::memory_order_acquire) & endPass) != 0)
        {
            // Overtaken: the worker comes back once the settings are quiet again (or the owner
            // builds the table itself).
            return;
        }
        gainTable[static_cast<std::size_t>(i)] =
            computeGain(static_cast<SampleType>(static_cast<double>(i) / resolution));
    }
    // The last step, atomic with respect to requestTableRebuild: a request that slipped in
    // after the last look makes the compare-and-swap fail and leaves the rebuild pending;
    // otherwise Ready is published (release) together with every entry written. A complete
    // table is published even if kUrgent or kHeld came after the last look: the owner then
    // finds it ready.
    std::uint32_t state = rebuildState.load(std::memory_order_relaxed);
    while ((state & (kStopWorker | kRestartRequested)) == 0)
    {
        if (rebuildState.compare_exchange_weak(state, state & ~(kRebuilding | kUrgent),
                                               std::memory_order_release,
                                               std::memory_order_relaxed))
        {
            return;
        }
    }
}

template <typename SampleType>
void GainFilter<SampleType>::requestTableRebuild()
{
    requests.fetch_add(1, std::memory_order_relaxed);
    std::uint32_t state = rebuildState.load(std::memory_order_relaxed);
    std::uint32_t desired = 0;
    do
    {
        // A pending rebuild is asked to start over; a ready table is marked Rebuilding, so the
        // next block already takes the direct path.
        desired = (state & kRebuilding) != 0 ? (state | kRestartRequested) : (state | kRebuilding);
    } while (!rebuildState.compare_exchange_weak(state, desired, std::memory_order_release,
                                                 std::memory_order_relaxed));
    if ((state & kRebuilding) == 0)
    {
        // No lock, no allocation: a single wake of the worker.
        GainFilterWorker::instance().wake();
    }
}

template <typename SampleType>
void GainFilter<SampleType>::stopTableWorker()
{
    if (!attached)
    {
        return;
    }
    rebuildState.fetch_or(kStopWorker, std::memory_order_acq_rel);
    GainFilterWorker::instance().detach(workerClient);
    attached = false;
}

extern template class GainFilter<double>;

} // namespace Orvo
