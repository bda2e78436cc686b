#pragma once

#include "filters/core/BaseFilter.h"
#include "filters/core/SampleConversion.h"
#include "filters/core/SampleStorage.h"

#include <boost/lexical_cast.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace Orvo {

// A filter with sample buffers of type SampleType behind its ports. Before computeBlock runs,
// inputs[p][-inputHistoryLength .. block) and outputs[p][-outputHistoryLength .. size) are
// valid; the negative indices hold the end of the previous block of that buffer, or zeros after
// the buffers were discarded.
//
// Own arrays keep their allocated size apart from the last block length, so after a
// reinitialize() or a shorter block a pass no longer than an earlier one allocates nothing.
template <typename SampleType>
class TypedBaseFilter : public BaseFilter
{
public:
    using DataType = SampleType;

    TypedBaseFilter(std::int32_t inputPortCount, std::int32_t outputPortCount);
    ~TypedBaseFilter() override = default;

    // main thread: both may allocate; every array of that side is dropped when the count
    // changes.
    void setInputPortCount(std::int32_t count) override;
    void setOutputPortCount(std::int32_t count) override;
    std::int32_t sampleTypeIndex() const final { return sampleTypeIndexOf<SampleType>(); }
    void reinitialize() override;

protected:
    void computeBlock(std::int64_t /*size*/) override {}
    // Final: the recorded pass runs them inline, beside computeBlock (runPassStep).
    void gatherInputs(std::int64_t size) final { (void)gatherAll(size); }
    void prepareOutputBuffers(std::int64_t size) final { prepareAll(size); }

    // How many input samples a filter that maps input sample n to output sample n may read in
    // a block of `size` outputs. Equal to `size` whenever input and output rates agree; smaller
    // only in a graph whose rates make this filter ask for fewer inputs than it outputs.
    std::int64_t readableInputSize(std::int64_t size) const
    {
        return std::min(size, inputBlockSize);
    }
    // Full gathers of the inputs so far (the others reused the pointers of the last one): what
    // a change costs, for tests.
    std::uint64_t fullGatherCount() const noexcept { return fullGathers; }

    // Sets outputs[p][from .. size) of every output port to zero.
    void clearOutputs(std::int64_t from, std::int64_t size)
    {
        if (from < size) [[unlikely]]
        {
            clearOutputsFrom(from, size);
        }
    }

    std::vector<SampleStorage<SampleType>> inputStorage;
    std::vector<const SampleType*> inputs;
    std::vector<std::int64_t> inputBufferLengths;
    std::vector<SampleStorage<SampleType>> outputStorage;
    std::vector<SampleType*> outputs;
    std::vector<std::int64_t> outputBufferLengths;
    // Samples readable on every input port in the current pass (the input block size).
    std::int64_t inputBlockSize = 0;

private:
    template <typename Other>
    friend class TypedBaseFilter;

    struct SourceBlock
    {
        const void* samples = nullptr;
        std::int64_t length = 0;
        std::int32_t typeIndex = -1; // -1: unknown type, not converted
    };

    void runPassStep(std::int64_t size) final;
    // The steady work of every port inline; what the steady case does not cover (a source of
    // another type, an input history longer than the source's, an array that must grow) out of
    // line. gatherAll answers whether every input is its source's own array.
    bool gatherAll(std::int64_t size);
    void prepareAll(std::int64_t size);
    [[gnu::noinline]] void gatherConverted(std::int32_t port, std::int64_t size);
    [[gnu::noinline]] void prepareOutput(std::size_t port, std::int64_t size);
    [[gnu::noinline]] static void moveHistory(SampleType* data, std::int64_t history,
                                              std::int64_t size);
    [[gnu::noinline]] void clearOutputsFrom(std::int64_t from, std::int64_t size);

    static SourceBlock sourceBlock(const BaseFilter& source, std::int32_t port);

    // What runPassStep's last full gather found: its block size (-1: the next step gathers in
    // full), the buffer generation after it and the output history it prepared.
    std::int64_t steadySize = -1;
    std::uint64_t steadyGeneration = 0;
    std::int64_t steadyHistory = 0;
    std::uint64_t fullGathers = 0;
    static SampleType* prepareArray(SampleStorage<SampleType>& storage, std::int64_t& lastLength,
                                    std::int64_t history, std::int64_t size);
    static void checkSourceLength(std::int32_t port, std::int64_t available, std::int64_t size);
    [[noreturn, gnu::noinline, gnu::cold]] static void throwSourceTooShort(std::int32_t port);
};

template <typename SampleType>
TypedBaseFilter<SampleType>::TypedBaseFilter(std::int32_t inputPortCount,
                                             std::int32_t outputPortCount)
    : BaseFilter(inputPortCount, outputPortCount),
      inputStorage(static_cast<std::size_t>(this->inputPortCount)),
      inputs(static_cast<std::size_t>(this->inputPortCount), nullptr),
      inputBufferLengths(static_cast<std::size_t>(this->inputPortCount), 0),
      outputStorage(static_cast<std::size_t>(this->outputPortCount)),
      outputs(static_cast<std::size_t>(this->outputPortCount), nullptr),
      outputBufferLengths(static_cast<std::size_t>(this->outputPortCount), 0)
{
    typedSampleIndex = sampleTypeIndexOf<SampleType>();
}

template <typename SampleType>
void TypedBaseFilter<SampleType>::setInputPortCount(std::int32_t count)
{
    if (count == inputPortCount)
    {
        return;
    }
    // Build the new sequences first: an allocation failure then leaves the filter as it was.
    // A negative count builds empty ones and is refused by the base before anything changes.
    const auto entries = static_cast<std::size_t>(std::max(count, std::int32_t{0}));
    std::vector<SampleStorage<SampleType>> storage(entries);
    std::vector<const SampleType*> pointers(entries, nullptr);
    std::vector<std::int64_t> lengths(entries, 0);
    BaseFilter::setInputPortCount(count);
    inputStorage.swap(storage);
    inputs.swap(pointers);
    inputBufferLengths.swap(lengths);
}

template <typename SampleType>
void TypedBaseFilter<SampleType>::setOutputPortCount(std::int32_t count)
{
    if (count == outputPortCount)
    {
        return;
    }
    const auto entries = static_cast<std::size_t>(std::max(count, std::int32_t{0}));
    std::vector<SampleStorage<SampleType>> storage(entries);
    std::vector<SampleType*> pointers(entries, nullptr);
    std::vector<std::int64_t> lengths(entries, 0);
    BaseFilter::setOutputPortCount(count);
    outputStorage.swap(storage);
    outputs.swap(pointers);
    outputBufferLengths.swap(lengths);
}

template <typename SampleType>
void TypedBaseFilter<SampleType>::reinitialize()
{
    // Length 0 makes the next pass start every own array with zero history; the arrays
    // themselves are kept so that the next pass does not have to allocate again.
    std::fill(inputs.begin(), inputs.end(), nullptr);
    std::fill(inputBufferLengths.begin(), inputBufferLengths.end(), 0);
    std::fill(outputs.begin(), outputs.end(), nullptr);
    std::fill(outputBufferLengths.begin(), outputBufferLengths.end(), 0);
    inputBlockSize = 0;
    BaseFilter::reinitialize();
}

template <typename SampleType>
void TypedBaseFilter<SampleType>::runPassStep(std::int64_t size)
{
    // A block as long as the last one, with no array of any filter moved or resized since this
    // filter's last full gather (which then found every input in its source's array): the
    // input pointers are still right, every output array holds the block, only the histories
    // move, as prepareAll would move them.
    if (size == steadySize && bufferGeneration() == steadyGeneration &&
        outputHistoryLength == steadyHistory && inputHistoryLength == 0) [[likely]]
    {
        const std::int64_t history = outputHistoryLength;
        if (history == 1)
        {
            for (SampleType* output : outputs)
            {
                output[-1] = output[size - 1];
            }
        }
        else if (history > 1)
        {
            for (SampleType* output : outputs)
            {
                moveHistory(output - history, history, size);
            }
        }
        computeBlock(size);
        return;
    }
    const bool shared = gatherAll(size);
    prepareAll(size);
    if (outputHistoryLength != steadyHistory)
    {
        // Another history moves the start of every output in place, without prepareOutput.
        advanceBufferGeneration();
    }
    const bool steady = shared && size > 0 && inputHistoryLength == 0;
    steadySize = steady ? size : -1;
    steadyGeneration = bufferGeneration();
    steadyHistory = outputHistoryLength;
    computeBlock(size);
}

template <typename SampleType>
inline bool TypedBaseFilter<SampleType>::gatherAll(std::int64_t size)
{
    bool shared = true;
    inputBlockSize = size;
    ++fullGathers;
    const InputConnection* const connections = inputConnections.data();
    const SampleType** const pointers = inputs.data();
    std::int64_t* const lengths = inputBufferLengths.data();
    for (std::int32_t port = 0; port < inputPortCount; ++port)
    {
        const InputConnection& connection = connections[port];
        const BaseFilter& source = *connection.source;
        const std::int32_t sourcePort = connection.sourceOutputPort;
        constexpr std::int32_t ownType = sampleTypeIndexOf<SampleType>();
        if (ownType >= 0 && sourcePort < source.outputPortCount &&
            source.typedSampleIndex == ownType &&
            source.outputHistoryLength >= inputHistoryLength) [[likely]]
        {
            const auto& typed = static_cast<const TypedBaseFilter&>(source);
            const auto q = static_cast<std::size_t>(sourcePort);
            checkSourceLength(port, typed.outputBufferLengths[q], size);
            pointers[port] = typed.outputs[q];
            // Should the port ever need its own array again, its history must not be taken
            // from the source's array: start it from zeros.
            lengths[port] = 0;
            continue;
        }
        gatherConverted(port, size);
        shared = false;
    }
    return shared;
}

template <typename SampleType>
void TypedBaseFilter<SampleType>::gatherConverted(std::int32_t port, std::int64_t size)
{
    const auto p = static_cast<std::size_t>(port);
    const InputConnection& connection = inputConnections[p];
    const BaseFilter& source = *connection.source;
    const std::int32_t sourcePort = connection.sourceOutputPort;
    if (sourcePort >= source.outputPortCount)
    {
        // The source lost that port after the connection was made.
        throw std::runtime_error("Output port does not exist for this filter");
    }
    const SourceBlock block = sourceBlock(source, sourcePort);
    if (block.typeIndex >= 0)
    {
        checkSourceLength(port, block.length, size);
    }
    SampleType* destination =
        prepareArray(inputStorage[p], inputBufferLengths[p], inputHistoryLength, size);
    inputs[p] = destination;
    switch (block.typeIndex)
    {
    case 0:
        convertSamples(static_cast<const std::int16_t*>(block.samples), destination, size, 0, 1);
        break;
    case 1:
        convertSamples(static_cast<const std::int32_t*>(block.samples), destination, size, 0, 1);
        break;
    case 2:
        convertSamples(static_cast<const std::int64_t*>(block.samples), destination, size, 0, 1);
        break;
    case 3:
        convertSamples(static_cast<const float*>(block.samples), destination, size, 0, 1);
        break;
    case 4:
        convertSamples(static_cast<const double*>(block.samples), destination, size, 0, 1);
        break;
    default:
        break; // unknown sample type: the array keeps what it held
    }
}

template <typename SampleType>
inline void TypedBaseFilter<SampleType>::prepareAll(std::int64_t size)
{
    const std::int64_t history = outputHistoryLength;
    const std::size_t count = outputs.size();
    for (std::size_t p = 0; p < count; ++p)
    {
        SampleStorage<SampleType>& storage = outputStorage[p];
        // The steady case, a block as long as the last one in an array that holds it: only the
        // history moves, as prepareArray would move it.
        if (size > 0 && outputBufferLengths[p] == size && history >= 0 &&
            static_cast<std::int64_t>(storage.size()) - history >= size) [[likely]]
        {
            SampleType* const data = storage.data();
            if (history == 1)
            {
                data[0] = data[size]; // the one-sample memory of the recursive filters
            }
            else if (history > 1)
            {
                moveHistory(data, history, size);
            }
            outputs[p] = data + history;
            continue;
        }
        prepareOutput(p, size);
    }
}

template <typename SampleType>
void TypedBaseFilter<SampleType>::moveHistory(SampleType* data, std::int64_t history,
                                              std::int64_t size)
{
    // Ascending, as prepareArray moves it: the source index is `size` ahead.
    for (std::int64_t j = 0; j < history; ++j)
    {
        data[j] = data[j + size];
    }
}

template <typename SampleType>
void TypedBaseFilter<SampleType>::prepareOutput(std::size_t port, std::int64_t size)
{
    // The array may move or change its length: consumers gather in full again.
    advanceBufferGeneration();
    outputs[port] =
        prepareArray(outputStorage[port], outputBufferLengths[port], outputHistoryLength, size);
}

template <typename SampleType>
void TypedBaseFilter<SampleType>::clearOutputsFrom(std::int64_t from, std::int64_t size)
{
    for (SampleType* output : outputs)
    {
        std::fill(output + from, output + size, SampleType{});
    }
}

template <typename SampleType>
typename TypedBaseFilter<SampleType>::SourceBlock
TypedBaseFilter<SampleType>::sourceBlock(const BaseFilter& source, std::int32_t port)
{
    // typedSampleIndex guarantees the dynamic type.
    const auto p = static_cast<std::size_t>(port);
    const auto from = [p](const auto* typed, std::int32_t index) {
        return SourceBlock{typed->outputs[p], typed->outputBufferLengths[p], index};
    };
    switch (source.typedSampleIndex)
    {
    case 0:
        return from(static_cast<const TypedBaseFilter<std::int16_t>*>(&source), 0);
    case 1:
        return from(static_cast<const TypedBaseFilter<std::int32_t>*>(&source), 1);
    case 2:
        return from(static_cast<const TypedBaseFilter<std::int64_t>*>(&source), 2);
    case 3:
        return from(static_cast<const TypedBaseFilter<float>*>(&source), 3);
    case 4:
        return from(static_cast<const TypedBaseFilter<double>*>(&source), 4);
    default:
        return {};
    }
}

template <typename SampleType>
SampleType* TypedBaseFilter<SampleType>::prepareArray(SampleStorage<SampleType>& storage,
                                                      std::int64_t& lastLength,
                                                      std::int64_t history, std::int64_t size)
{
    const auto oldSize = static_cast<std::int64_t>(storage.size());
    // Sample j - history of the new block is sample j - history + lastLength of the previous
    // one. Reading ascending is safe in place: the source index is lastLength ahead.
    const auto historyAt = [&](std::int64_t j) {
        const std::int64_t from = j + lastLength;
        return lastLength > 0 && from < oldSize ? storage[static_cast<std::size_t>(from)]
                                                : SampleType{};
    };

    constexpr std::int64_t maxElements =
        std::numeric_limits<std::ptrdiff_t>::max() / static_cast<std::int64_t>(sizeof(SampleType));
    if (history > maxElements || size > maxElements - history)
    {
        throw std::bad_alloc(); // the byte size would not fit: as good as a failed allocation
    }
    const std::int64_t needed = history + size;

    if (oldSize < needed)
    {
        SampleStorage<SampleType> fresh(static_cast<std::size_t>(needed),
                                        static_cast<std::size_t>(history)); // may throw bad_alloc
        for (std::int64_t j = 0; j < history; ++j)
        {
            fresh[static_cast<std::size_t>(j)] = historyAt(j);
        }
        storage.swap(fresh);
    }
    else
    {
        for (std::int64_t j = 0; j < history; ++j)
        {
            storage[static_cast<std::size_t>(j)] = historyAt(j);
        }
    }
    lastLength = size;
    return storage.data() + history;
}

template <typename SampleType>
void TypedBaseFilter<SampleType>::checkSourceLength(std::int32_t port, std::int64_t available,
                                                    std::int64_t size)
{
    // Possible only when rates disagree between two paths to one source: the source was
    // computed for a shorter block by an earlier request of this pass.
    if (size > available) [[unlikely]]
    {
        throwSourceTooShort(port);
    }
}

template <typename SampleType>
void TypedBaseFilter<SampleType>::throwSourceTooShort(std::int32_t port)
{
    throw std::runtime_error("Input port " + boost::lexical_cast<std::string>(port) +
                             " needs more samples than its source computed in this pass");
}

extern template class TypedBaseFilter<double>;

} // namespace Orvo
