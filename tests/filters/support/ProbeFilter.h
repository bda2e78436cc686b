#pragma once

#include "filters/core/TypedBaseFilter.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Orvo::FilterTest {

// A filter whose insides the tests can see: it counts and logs every computation, records the
// block sizes the pass gave it, exposes its buffers and connections, and either runs a hook or
// writes a running count (1, 2, 3, ... per port, plus 1000 * port) to its outputs.
template <typename SampleType>
class ProbeFilter : public TypedBaseFilter<SampleType>
{
public:
    using Hook = std::function<void(ProbeFilter&, std::int64_t size)>;

    // The log is borrowed and may be null; it has to outlive the filter's passes. Several probes
    // can share one log, which then shows the order in which they computed.
    ProbeFilter(std::int32_t inputPorts, std::int32_t outputPorts, std::string name = {},
                std::vector<std::string>* log = nullptr)
        : TypedBaseFilter<SampleType>(inputPorts, outputPorts), name(std::move(name)), log(log)
    {
    }

    void setHistoryLengths(std::int64_t inputHistory, std::int64_t outputHistory)
    {
        this->inputHistoryLength = inputHistory;
        this->outputHistoryLength = outputHistory;
    }

    bool isMarked() const { return this->needsProcessing; }
    std::int32_t inputRate() const { return this->inputSamplingRate; }
    std::int32_t inputPorts() const { return this->inputPortCount; }
    std::int32_t outputPorts() const { return this->outputPortCount; }
    const InputConnection& connection(std::int32_t port) const
    {
        // at() makes a wrong port number throw std::out_of_range instead of reading past the end.
        return this->inputConnections.at(static_cast<std::size_t>(port));
    }
    const SampleType* input(std::int32_t port) const
    {
        return this->inputs.at(static_cast<std::size_t>(port));
    }
    SampleType* output(std::int32_t port) const
    {
        return this->outputs.at(static_cast<std::size_t>(port));
    }
    std::int64_t inputBlock() const { return this->inputBlockSize; }
    std::uint64_t fullGathers() const { return this->fullGatherCount(); }
    std::uint64_t walkedPasses() const { return this->walkedPassCount(); }

    std::string name;
    std::vector<std::string>* log;
    Hook onCompute;
    int computeCount = 0;
    std::vector<std::int64_t> requestedSizes;
    std::vector<std::int64_t> inputSizes;
    std::int64_t produced = 0;

protected:
    void computeBlock(std::int64_t size) override
    {
        // The record is updated before the hook runs, so a hook sees its own call already counted,
        // while produced still holds the total from earlier blocks.
        ++computeCount;
        requestedSizes.push_back(size);
        inputSizes.push_back(this->inputBlockSize);
        if (log != nullptr)
        {
            log->push_back(name);
        }
        if (onCompute)
        {
            onCompute(*this, size);
        }
        else
        {
            for (std::int32_t p = 0; p < this->outputPortCount; ++p)
            {
                for (std::int64_t n = 0; n < size; ++n)
                {
                    // After 4 samples, a block of 3 on port 1 gets 1005, 1006, 1007. Ports stay
                    // distinguishable for the first 1000 samples; port 0 then reaches 1001, the
                    // first value of port 1.
                    output(p)[n] = static_cast<SampleType>(1000 * p + produced + n + 1);
                }
            }
        }
        // Advances after a hook as well, so the count carries on from block to block whichever
        // branch ran.
        produced += size;
    }
};

} // namespace Orvo::FilterTest
