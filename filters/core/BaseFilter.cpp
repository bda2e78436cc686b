#include "filters/core/BaseFilter.h"

#include <boost/lexical_cast.hpp>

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

BaseFilter::BaseFilter(std::int32_t inputPortCount, std::int32_t outputPortCount)
    : inputPortCount(checkedPortCount(inputPortCount)),
      outputPortCount(checkedPortCount(outputPortCount)),
      inputConnections(static_cast<std::size_t>(inputPortCount))
{
}

BaseFilter::~BaseFilter() = default;

void BaseFilter::connectInput(std::int32_t inputPort, BaseFilter* source,
                              std::int32_t sourceOutputPort)
{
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
    inputSamplingRate = rate;
    if (outputSamplingRate == 0)
    {
        outputSamplingRate = rate;
    }
    reinitialize();
}

void BaseFilter::setOutputSamplingRate(std::int32_t rate)
{
    outputSamplingRate = rate;
    reinitialize();
}

void BaseFilter::process(std::int64_t size)
{
    markForPass();
    processInPass(size);
}

void BaseFilter::setInputPortCount(std::int32_t count)
{
    inputConnections.resize(static_cast<std::size_t>(checkedPortCount(count)));
    inputPortCount = count;
}

void BaseFilter::setOutputPortCount(std::int32_t count)
{
    outputPortCount = checkedPortCount(count);
}

void BaseFilter::reinitialize()
{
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
