#pragma once

#include "filters/core/InputConnection.h"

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

    // The buffer generation of this filter's graph (the filters joined to it by connections,
    // directly or through others). Advances whenever an output array of one of them may have
    // moved or changed its length, a connection, port count or rate of one of them changed, or
    // one was reinitialised or destroyed: a filter that saw no advance since its last full
    // gather may reuse its input pointers. Another graph's changes never show here, so a
    // change in one plugin instance costs the others nothing. A plain count: one graph is used
    // from one thread at a time.
    void advanceBufferGeneration() noexcept { ++graph().bufferGeneration; }
    std::uint64_t bufferGeneration() const noexcept { return graph().bufferGeneration; }

    // Passes of this filter that marked and walked the graph instead of running the recorded
    // order: what a change costs, for tests.
    std::uint64_t walkedPassCount() const noexcept { return walkedPasses; }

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

    // What the filters of one graph share. Each filter starts with a graph of its own; a
    // connection between two graphs joins the smaller into the larger, whose clock then counts
    // for both. No connection is ever undone, so graphs only grow.
    struct GraphClock : std::enable_shared_from_this<GraphClock>
    {
        // Advances with every change of a connection, a port count or a rate, and with every
        // filter destroyed: a recorded pass is used only while the epoch it was recorded in
        // lasts.
        std::uint64_t epoch = 1;
        std::uint64_t bufferGeneration = 1;
        // Filters that have joined this graph, for joining the smaller graph into the larger:
        // the way from any filter to its graph's clock then stays a few steps long.
        std::uint64_t joinedFilters = 1;
        // Set once this graph has been joined to another; keeps that graph's clock alive.
        std::shared_ptr<GraphClock> joinedInto;
    };

    // The clock of this filter's graph: the last of the chain of joins from ownClock.
    GraphClock& graph() const noexcept
    {
        GraphClock* c = clock;
        if (c->joinedInto != nullptr) [[unlikely]]
        {
            c = followJoins();
        }
        return *c;
    }
    // Follows the joins and keeps where they end: no allocation, no reference count changes,
    // so the first pass after a join may run on the audio thread.
    [[gnu::noinline]] GraphClock* followJoins() const noexcept;
    // Makes this filter's graph and source's one: both continue beyond every count either had.
    void joinGraph(BaseFilter& source);

    // Advances the graph epoch and with it the buffer generation.
    void advanceGraphEpoch() noexcept
    {
        GraphClock& g = graph();
        ++g.epoch;
        ++g.bufferGeneration;
    }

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
    // The clock this filter was built with; through its joins it keeps alive every clock that
    // `clock` may point to.
    std::shared_ptr<GraphClock> ownClock;
    // Somewhere on the chain of joins from ownClock; moved to its end by graph().
    mutable GraphClock* clock = nullptr;
    std::uint64_t walkedPasses = 0;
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
