#include "filters/core/BaseFilter.h"

#include <boost/lexical_cast.hpp>

#include <array>
#include <atomic>
#include <limits>
#include <stdexcept>
#include <string>

namespace Orvo {

namespace {

// Advances with every change of a connection, a port count or a rate of any filter, and with
// every filter constructed or destroyed. A recorded pass is used only while the epoch it was
// recorded in lasts. Atomic: graphs of different owners are set up on different threads.
std::atomic<std::uint64_t> graphEpoch{1};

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

std::atomic<std::uint64_t> BaseFilter::bufferGenerationCounter{1};

void BaseFilter::advanceGraphEpoch() noexcept
{
    graphEpoch.fetch_add(1, std::memory_order_relaxed);
    // Connections, ports and rates say where a filter's inputs are: every filter gathers again.
    advanceBufferGeneration();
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
      record(std::make_unique<PassRecord>())
{
    advanceGraphEpoch();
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
    // Relaxed: this graph's own changes happen before the pass through the owner's
    // serialisation; another graph's change only makes the record look stale.
    const std::uint64_t epoch = graphEpoch.load(std::memory_order_relaxed);
    if (size > 0 && record->epoch == epoch && record->length > 0)
    {
        runRecordedPass(size);
        return;
    }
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
