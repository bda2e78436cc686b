#pragma once

#include "filters/core/InputConnection.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Orvo {

template <typename SampleType>
class TypedBaseFilter;

// Root of every filter: numbered ports, non-owning input connections, sampling rates, history
// lengths and the pull-based processing pass. Sample buffers live in TypedBaseFilter.
//
// One graph is used from one thread at a time; the library takes no lock (the owner serialises
// connecting, setting rates, setters and passes).
class BaseFilter
{
public:
    // Port counts must not be negative (std::runtime_error otherwise).
    BaseFilter(std::int32_t inputPortCount, std::int32_t outputPortCount);
    virtual ~BaseFilter();

    BaseFilter(const BaseFilter&) = delete;
    BaseFilter& operator=(const BaseFilter&) = delete;

    // main thread. Connects input port `inputPort` of this filter to output port `sourceOutputPort` of
    // `source`, replacing any earlier connection of that port. Throws std::runtime_error; a rate
    // mismatch is reported after the connection has been made.
    void connectInput(std::int32_t inputPort, BaseFilter* source, std::int32_t sourceOutputPort);

    // Any thread, never during a pass of the same graph. Rates in samples per second. Both
    // setters discard the filter's buffered history, also
    // when the value does not change. The first input rate also becomes the output rate while
    // that is still 0.
    void setInputSamplingRate(std::int32_t rate);
    void setOutputSamplingRate(std::int32_t rate);
    std::int32_t getOutputSamplingRate() const { return outputSamplingRate; }
    std::int32_t getOutputHistoryLength() const
    {
        return static_cast<std::int32_t>(outputHistoryLength);
    }

    // audio thread. Runs one pass: computes `size` samples of this filter after everything upstream of it,
    // each upstream filter once, sources first. Throws std::runtime_error on a graph that cannot
    // be computed and std::bad_alloc when a buffer cannot grow.
    void process(std::int64_t size);

    // The virtual operations below are declared in the order of their slots.

    // Keeps the connections of the remaining ports; added ports are unconnected.
    virtual void setInputPortCount(std::int32_t count);
    virtual void setOutputPortCount(std::int32_t count);
    // 0 int16, 1 int32, 2 int64, 3 float, 4 double; anything else is never converted.
    virtual std::int32_t sampleTypeIndex() const = 0;
    // Any thread, never during a pass. Clears the filter's memory: the next pass starts from
    // zero history.
    virtual void reinitialize();

protected:
    // Computes `size` samples of every output port from the prepared inputs. Called by the pass
    // only.
    virtual void computeBlock(std::int64_t size) = 0;
    // Makes `size` samples of every input port readable.
    virtual void gatherInputs(std::int64_t size) = 0;
    // Makes room for `size` samples on every output port.
    virtual void prepareOutputBuffers(std::int64_t size) = 0;
    // Hook for a filter whose state depends on the rates; runs at the end of reinitialize().
    virtual void recomputeState();
    // One filter's share of a recorded pass, in which every request is `size`: gatherInputs,
    // prepareOutputBuffers and computeBlock, in that order. One call instead of three; a typed
    // filter runs its own two steps inline.
    virtual void runPassStep(std::int64_t size);

    // Advances whenever an output array of any filter may have moved or changed its length, a
    // connection, port count or rate changed, or a filter was reinitialised, constructed or
    // destroyed: a filter that saw no advance since its last full gather may reuse its input
    // pointers. Relaxed: a graph's own changes are ordered with its passes by the owner, and
    // another graph's only costs one full gather.
    static void advanceBufferGeneration() noexcept
    {
        bufferGenerationCounter.fetch_add(1, std::memory_order_relaxed);
    }
    static std::uint64_t bufferGeneration() noexcept
    {
        return bufferGenerationCounter.load(std::memory_order_relaxed);
    }

    bool needsProcessing = true;
    std::int32_t inputPortCount;
    std::int32_t outputPortCount;
    std::int32_t inputSamplingRate = 0;
    std::int32_t outputSamplingRate = 0;
    std::vector<InputConnection> inputConnections;
    std::int64_t inputHistoryLength = 0;
    std::int64_t outputHistoryLength = 0;

private:
    template <typename SampleType>
    friend class TypedBaseFilter;

    static std::atomic<std::uint64_t> bufferGenerationCounter;

    // Advances the graph epoch (and with it the buffer generation); see BaseFilter.cpp.
    static void advanceGraphEpoch() noexcept;

    struct PassRecord;

    void markForPass();
    void processInPass(std::int64_t size);
    // The order in which the last successful pass computed the filters upstream of this one,
    // kept while no filter anywhere changed its connections, port counts or rates.
    void runRecordedPass(std::int64_t size);
    void recordPass(std::uint64_t epoch);
    bool appendToRecord(PassRecord& into, BaseFilter& filter);

    // Kept apart from the fields every pass reads, which then share fewer cache lines.
    std::unique_ptr<PassRecord> record;
    // Set while recordPass visits this filter.
    bool onRecord = false;

    // Set while the marking walks through this filter, so that a cycle in the connections is
    // reported instead of recursing without end.
    bool onMarkingPath = false;
    // Set by TypedBaseFilter only, to what its final sampleTypeIndex() returns: this object
    // really is a TypedBaseFilter of that type, so its output arrays may be read as that type.
    // -1 for any other filter. Read by the pass instead of a virtual call per port.
    std::int32_t typedSampleIndex = -1;
};

} // namespace Orvo
