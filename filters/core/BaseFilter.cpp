#include "filters/core/BaseFilter.h"

#include <boost/lexical_cast.hpp>

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <string>

namespace Orvo {

namespace {

std::int32_t checkedPortCount(std::int32_t count)
{
    if (count < 0)
    {
        throw std::runtime_error("Port count must not be negative");
    }
    return count;
}

// Clears the cycle guard on every way out of the marking, exceptions included.
class MarkingPathGuard
{
public:
    explicit MarkingPathGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~MarkingPathGuard() { flag_ = false; }
    MarkingPathGuard(const MarkingPathGuard&) = delete;
    MarkingPathGuard& operator=(const MarkingPathGuard&) = delete;

private:
    bool& flag_;
};

// size * inputRate / outputRate in 128 bits, so that neither the product nor the quotient of
// odd rates can overflow before the range test.
std::int64_t scaledBlockSize(std::int64_t size, std::int32_t inputRate, std::int32_t outputRate)
{
    const __int128 wide = static_cast<__int128>(size) * inputRate / outputRate;
    if (wide > std::numeric_limits<std::int64_t>::max() ||
        wide < std::numeric_limits<std::int64_t>::min())
    {
        throw std::runtime_error("Input block size does not fit a 64-bit sample count");
    }
    return static_cast<std::int64_t>(wide);
}

} // namespace

BaseFilter::GraphClock* BaseFilter::followJoins() const noexcept
{
    GraphClock* c = clock;
    while (c->joinedInto != nullptr)
    {
        c = c->joinedInto.get();
    }
    clock = c;
    return c;
}

void BaseFilter::joinGraph(BaseFilter& source)
{
    GraphClock& mine = graph();
    GraphClock& theirs = source.graph();
    if (&mine == &theirs)
    {
        return;
    }
    GraphClock& larger = mine.joinedFilters >= theirs.joinedFilters ? mine : theirs;
    GraphClock& smaller = &larger == &mine ? theirs : mine;
    // Every record and every steady gather of either graph holds a value its own clock has
    // had: beyond both, none of them is taken for current.
    larger.epoch = std::max(mine.epoch, theirs.epoch) + 1;
    larger.bufferGeneration = std::max(mine.bufferGeneration, theirs.bufferGeneration) + 1;
    larger.joinedFilters += smaller.joinedFilters;
    smaller.joinedInto = larger.shared_from_this();
    clock = &larger;
    source.clock = &larger;
}

struct BaseFilter::PassRecord
{
    static constexpr std::size_t kMaxFilters = 16;
    std::array<BaseFilter*, kMaxFilters> filters{};
    // Number of entries of filters; 0 while there is no record or the graph does not fit.
    std::uint32_t length = 0;
    // The graph epoch the record belongs to; 0 (never an epoch) when there is none.
    std::uint64_t epoch = 0;
};

BaseFilter::BaseFilter(std::int32_t inputPortCount, std::int32_t outputPortCount)
    : inputPortCount(checkedPortCount(inputPortCount)),
      outputPortCount(checkedPortCount(outputPortCount)),
      inputConnections(static_cast<std::size_t>(inputPortCount)),
      record(std::make_unique<PassRecord>()),
      ownClock(std::make_shared<GraphClock>()),
      clock(ownClock.get())
{
}

BaseFilter::~BaseFilter()
{
    advanceGraphEpoch();
}

void BaseFilter::connectInput(std::int32_t inputPort, BaseFilter* source,
                              std::int32_t sourceOutputPort)
{
    advanceGraphEpoch();
    if (source == nullptr)
    {
        throw std::runtime_error("Input port cannot be connected to a null filter");
    }
    if (sourceOutputPort < 0 || sourceOutputPort >= source->outputPortCount)
    {
        throw std::runtime_error("Output port does not exist for this filter");
    }
    if (inputPort < 0 || inputPort >= inputPortCount)
    {
        throw std::runtime_error("Input port doesn't exist for this filter");
    }
    inputConnections[static_cast<std::size_t>(inputPort)] = {sourceOutputPort, source};
    joinGraph(*source);
    if (source->outputSamplingRate != inputSamplingRate)
    {
        throw std::runtime_error("Input sample rate from this filter must be equal to the output "
                                 "sample rate of the connected filter");
    }
}

void BaseFilter::setInputSamplingRate(std::int32_t rate)
{
    advanceGraphEpoch();
    inputSamplingRate = rate;
    if (outputSamplingRate == 0)
    {
        outputSamplingRate = rate;
    }
    reinitialize();
}

void BaseFilter::setOutputSamplingRate(std::int32_t rate)
{
    advanceGraphEpoch();
    outputSamplingRate = rate;
    reinitialize();
}

void BaseFilter::process(std::int64_t size)
{
    const std::uint64_t epoch = graph().epoch;
    if (size > 0 && record->epoch == epoch && record->length > 0)
    {
        runRecordedPass(size);
        return;
    }
    ++walkedPasses;
    markForPass();
    processInPass(size);
    if (size > 0 && record->epoch != epoch)
    {
        recordPass(epoch);
    }
}

void BaseFilter::runRecordedPass(std::int64_t size)
{
    // The same computations in the same order as the marking and the recursive pass: the record
    // was taken after a pass of this graph, unchanged since, that met no error, asked every
    // filter for `size` samples (all rates agree) and computed each filter once, sources first.
    // What can still fail (a buffer that cannot grow, a filter's own checks) fails in the same
    // place, and the marks are left as the recursive pass would leave them.
    // After a pass without error every mark is clear already; a step that fails marks itself
    // and the filters after it, as the marking would have left them.
    BaseFilter* const* const first = record->filters.data();
    BaseFilter* const* const last = first + record->length;
    BaseFilter* const* f = first;
    try
    {
        for (; f != last; ++f)
        {
            BaseFilter& filter = **f;
            filter.runPassStep(size);
            filter.needsProcessing = false;
        }
    }
    catch (...)
    {
        for (; f != last; ++f)
        {
            (*f)->needsProcessing = true;
        }
        throw;
    }
}

void BaseFilter::runPassStep(std::int64_t size)
{
    gatherInputs(size);
    prepareOutputBuffers(size);
    computeBlock(size);
}

void BaseFilter::recordPass(std::uint64_t epoch)
{
    PassRecord& into = *record;
    into.length = 0;
    const bool fits = appendToRecord(into, *this);
    for (std::uint32_t k = 0; k < into.length; ++k)
    {
        into.filters[k]->onRecord = false;
    }
    if (!fits)
    {
        into.length = 0; // the recursive pass stays in use until the graph changes
    }
    into.epoch = epoch;
}

bool BaseFilter::appendToRecord(PassRecord& into, BaseFilter& filter)
{
    // Called after a pass without error: every port is connected and there is no cycle. A
    // filter whose rates differ asks its sources for other sizes; such graphs keep the
    // recursive pass.
    if (filter.onRecord)
    {
        return true;
    }
    if (filter.inputSamplingRate != filter.outputSamplingRate)
    {
        return false;
    }
    for (const InputConnection& connection : filter.inputConnections)
    {
        if (connection.source == nullptr || !appendToRecord(into, *connection.source))
        {
            return false;
        }
    }
    if (into.length == PassRecord::kMaxFilters)
    {
        return false;
    }
    filter.onRecord = true;
    into.filters[into.length++] = &filter;
    return true;
}

void BaseFilter::setInputPortCount(std::int32_t count)
{
    advanceGraphEpoch();
    inputConnections.resize(static_cast<std::size_t>(checkedPortCount(count)));
    inputPortCount = count;
}

void BaseFilter::setOutputPortCount(std::int32_t count)
{
    advanceGraphEpoch();
    outputPortCount = checkedPortCount(count);
}

void BaseFilter::reinitialize()
{
    advanceBufferGeneration();
    recomputeState();
}

void BaseFilter::recomputeState() {}

void BaseFilter::markForPass()
{
    if (onMarkingPath)
    {
        throw std::runtime_error("Filter connections form a cycle");
    }
    const MarkingPathGuard guard(onMarkingPath);
    for (const InputConnection& connection : inputConnections)
    {
        if (connection.source != nullptr)
        {
            connection.source->markForPass();
        }
    }
    needsProcessing = true;
}

void BaseFilter::processInPass(std::int64_t size)
{
    if (size == 0)
    {
        return;
    }
    if (size < 0)
    {
        throw std::runtime_error("Block size must not be negative");
    }
    if (outputSamplingRate == 0)
    {
        throw std::runtime_error("Output sampling rate is 0, must be non 0 to compute the needed "
                                 "size for filters processing");
    }
    if (!needsProcessing)
    {
        return;
    }

    // The product first, then the quotient truncated toward zero; with equal rates that is the
    // request itself, without the 128-bit division.
    const std::int64_t inputSize = inputSamplingRate == outputSamplingRate
                                       ? size
                                       : scaledBlockSize(size, inputSamplingRate,
                                                         outputSamplingRate);

    for (std::int32_t port = 0; port < inputPortCount; ++port)
    {
        BaseFilter* source = inputConnections[static_cast<std::size_t>(port)].source;
        if (source == nullptr)
        {
            throw std::runtime_error("Input port " + boost::lexical_cast<std::string>(port) +
                                     " is not connected");
        }
        source->processInPass(inputSize);
    }

    gatherInputs(inputSize);
    prepareOutputBuffers(size);
    computeBlock(size);
    needsProcessing = false;
}

} // namespace Orvo
