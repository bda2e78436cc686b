#pragma once

#include "filters/core/TypedBaseFilter.h"
#include "platform/sync/AddressWait.h"

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

namespace Orvo {

// Gain computer base: turns a level into a gain through a static curve (computeGain, supplied by
// a concrete class) looked up in a table of tableSize entries, tableResolution per unit of
// level / threshold. A curve setter stores its value and requests a rebuild; until the new
// table is complete the audio thread evaluates the curve directly, so gains are never taken
// from a half-built table and the setter never waits.
//
// A concrete class fills the table in its constructor (rebuildTable) and must call
// stopTableWorker() first thing in its destructor, because the worker calls computeGain through
// the object's vtable pointer, which every destructor rewrites. The same holds for any class
// derived further, even one that overrides nothing.
template <typename SampleType>
class GainFilter : public TypedBaseFilter<SampleType>
{
public:
    // main thread: starts the table worker. Throws std::out_of_range unless
    // 1 <= tableSize <= 2^31 - 1 and tableResolution >= 1.
    GainFilter(std::int32_t channelCount, std::uint64_t tableSize,
               std::uint64_t tableResolution);
    ~GainFilter() override;

    // Setters: any thread, serialised with the passes by the owner (the plugin lock); they never
    // wait and never allocate, so the audio thread may call them.
    // Threshold in the units of the input (> 0); takes effect in the next block, no rebuild.
    void setThreshold(double threshold);
    // Ratio > 0; requests a table rebuild.
    void setRatio(double ratio);

    // Ready (false) or Rebuilding / Restart pending (true). any thread.
    bool isRebuilding() const;
    // Blocks until the table matches the current settings (state Ready). For offline renders
    // and tests: never call it on a real-time thread.
    void waitForTable() const;

protected:
    void computeBlock(std::int64_t size) override;

    // Fills gainTable with computeGain(i / tableResolution) on the calling thread, starting
    // over whenever a request arrives, and publishes Ready after the last entry.
    virtual void rebuildTable();

public:
    // The curve: gain for x = input / threshold. Called from the worker and the audio thread at
    // the same time, so it reads the settings from atomics and writes nothing.
    virtual SampleType computeGain(SampleType x) const = 0;

protected:
    // For setters, after the new setting is stored. Lock-free, allocation-free, never waits:
    // safe on the audio thread.
    void requestTableRebuild();
    // Stops and joins the worker; idempotent. main thread.
    void stopTableWorker();

    // One state word holds both rebuild flags so that the worker's last step (no request
    // pending -> Ready) is one compare-and-swap against requestTableRebuild.
    static constexpr std::uint32_t kRebuilding = 1;
    static constexpr std::uint32_t kRestartRequested = 2;
    static constexpr std::uint32_t kStopWorker = 4;

    std::atomic<double> inverseThreshold{1.0};
    std::atomic<double> ratio{1.0};
    const std::uint64_t tableSize;
    const std::uint64_t tableResolution;
    std::vector<SampleType> gainTable;
    std::atomic<std::uint32_t> rebuildState{0};
    // One long-lived worker per gain computer instead of a task per request: a setter runs on
    // the audio thread, where starting a task (thread creation, allocation of its shared state)
    // is not allowed. The worker sleeps on rebuildState (orvo::sync::waitWhileEqual, not
    // std::atomic::wait, which loses wake-ups with MinGW's libstdc++) and is woken by wakeAll.
    std::thread rebuildWorker;

private:
    void workerLoop();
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

} // namespace GainFilterDetail

template <typename SampleType>
GainFilter<SampleType>::GainFilter(std::int32_t channelCount, std::uint64_t tableSize,
                                   std::uint64_t tableResolution)
    : TypedBaseFilter<SampleType>(channelCount, channelCount),
      tableSize(GainFilterDetail::checkedTableSize(tableSize)),
      tableResolution(GainFilterDetail::checkedTableResolution(tableResolution)),
      gainTable(static_cast<std::size_t>(tableSize), SampleType(0))
{
    rebuildWorker = std::thread([this] { workerLoop(); });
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
    this->ratio.store(ratio, std::memory_order_relaxed);
    requestTableRebuild();
}

template <typename SampleType>
bool GainFilter<SampleType>::isRebuilding() const
{
    return (rebuildState.load(std::memory_order_acquire) & kRebuilding) != 0;
}

template <typename SampleType>
void GainFilter<SampleType>::waitForTable() const
{
    std::uint32_t state = rebuildState.load(std::memory_order_acquire);
    while ((state & kRebuilding) != 0 && (state & kStopWorker) == 0)
    {
        orvo::sync::waitWhileEqual(rebuildState, state);
        state = rebuildState.load(std::memory_order_acquire);
    }
}

template <typename SampleType>
void GainFilter<SampleType>::computeBlock(std::int64_t size)
{
    // Read once: a rebuild can only be requested between blocks (the owner serialises setters
    // and blocks), and seeing Ready with acquire makes the whole finished table visible.
    const bool direct = (rebuildState.load(std::memory_order_acquire) & kRebuilding) != 0;
    const SampleType inverse =
        static_cast<SampleType>(inverseThreshold.load(std::memory_order_relaxed));
    const std::int64_t readable = this->readableInputSize(size);

    for (std::int32_t c = 0; c < this->outputPortCount; ++c)
    {
        const SampleType* x = this->inputs[static_cast<std::size_t>(c)];
        SampleType* y = this->outputs[static_cast<std::size_t>(c)];
        if (direct)
        {
            for (std::int64_t n = 0; n < readable; ++n)
            {
                y[n] = computeGain(inverse * x[n]);
            }
            continue;
        }

        const SampleType* table = gainTable.data();
        const double resolution = static_cast<double>(tableResolution);
        const double entries = static_cast<double>(tableSize);
        const auto last = static_cast<std::int32_t>(tableSize - 1);
        for (std::int64_t n = 0; n < readable; ++n)
        {
            const double p = static_cast<double>(inverse * x[n]) * resolution;
            // Truncation toward zero maps (-1, entries) onto valid entries, including the
            // small negative levels that truncate to 0; everything else, NaN included, is
            // the last entry.
            const std::int32_t position = (p > -1.0 && p < entries) ? static_cast<std::int32_t>(p)
                                                                    : last;
            y[n] = table[position];
        }
    }
    this->clearOutputs(readable, size);
}

template <typename SampleType>
void GainFilter<SampleType>::rebuildTable()
{
    const double resolution = static_cast<double>(tableResolution);
    std::uint64_t i = 0;
    for (;;)
    {
        while (i < tableSize)
        {
            // Acquire: a request seen here makes the settings stored before it visible.
            const std::uint32_t state = rebuildState.load(std::memory_order_acquire);
            if ((state & kStopWorker) != 0)
            {
                return;
            }
            if ((state & kRestartRequested) != 0)
            {
                rebuildState.fetch_and(~kRestartRequested, std::memory_order_acq_rel);
                i = 0;
            }
            gainTable[static_cast<std::size_t>(i)] = computeGain(
                static_cast<SampleType>(static_cast<double>(i) / resolution));
            ++i;
        }

        // The last step, atomic with respect to requestTableRebuild: a request that slipped in
        // after the last look above makes the compare-and-swap fail and the pass start over;
        // otherwise Ready is published (release) together with every entry written.
        std::uint32_t state = rebuildState.load(std::memory_order_relaxed);
        for (;;)
        {
            if ((state & kStopWorker) != 0)
            {
                return;
            }
            if ((state & kRestartRequested) != 0)
            {
                if (rebuildState.compare_exchange_weak(state, state & ~kRestartRequested,
                                                       std::memory_order_acq_rel,
                                                       std::memory_order_relaxed))
                {
                    i = 0;
                    break;
                }
            }
            else if (rebuildState.compare_exchange_weak(state, state & ~kRebuilding,
                                                        std::memory_order_release,
                                                        std::memory_order_relaxed))
            {
                orvo::sync::wakeAll(rebuildState); // wakes waitForTable
                return;
            }
        }
    }
}

template <typename SampleType>
void GainFilter<SampleType>::requestTableRebuild()
{
    std::uint32_t state = rebuildState.load(std::memory_order_relaxed);
    std::uint32_t desired = 0;
    do
    {
        // A running worker is asked to start over; an idle one is woken with Rebuilding set,
        // so the next block already takes the direct path.
        desired = (state & kRebuilding) != 0 ? (state | kRestartRequested) : (state | kRebuilding);
    } while (!rebuildState.compare_exchange_weak(state, desired, std::memory_order_release,
                                                 std::memory_order_relaxed));
    if ((state & kRebuilding) == 0)
    {
        // A kernel address wake: no lock, no allocation. All sleepers, because waitForTable may
        // wait on the same word as the worker.
        orvo::sync::wakeAll(rebuildState);
    }
}

template <typename SampleType>
void GainFilter<SampleType>::stopTableWorker()
{
    if (!rebuildWorker.joinable())
    {
        return;
    }
    rebuildState.fetch_or(kStopWorker, std::memory_order_acq_rel);
    orvo::sync::wakeAll(rebuildState);
    rebuildWorker.join();
}

template <typename SampleType>
void GainFilter<SampleType>::workerLoop()
{
    for (;;)
    {
        std::uint32_t state = rebuildState.load(std::memory_order_acquire);
        while ((state & (kRebuilding | kStopWorker)) == 0)
        {
            orvo::sync::waitWhileEqual(rebuildState, state);
            state = rebuildState.load(std::memory_order_acquire);
        }
        if ((state & kStopWorker) != 0)
        {
            return;
        }
        rebuildTable();
    }
}

extern template class GainFilter<double>;

} // namespace Orvo
