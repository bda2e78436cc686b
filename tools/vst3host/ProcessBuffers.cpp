/*
 * Owns the sample storage for test blocks and wires it into the structures a plug-in's process
 * call takes. Samples live in per-channel vectors, and separate pointer arrays, filled by
 * bindPointers(), are what the buses refer to. The usual order is setup() for the plug-in,
 * setInput(), prepare() for the block, then output() to read the result. setInPlace() changes
 * which samples the output pointers lead to.
 */
#include "tools/vst3host/ProcessBuffers.h"

#include <algorithm>

namespace Orvo::Vst3Host
{

ProcessBuffers::ProcessBuffers(Vst::int32 symbolicSampleSize, Vst::int32 maxSamples,
                               Vst::int32 inputChannels, Vst::int32 outputChannels)
    : sampleSize_(symbolicSampleSize), maxSamples_(std::max<Vst::int32>(maxSamples, 0))
{
    // Negative counts become zero, since a cast to size_t would otherwise turn -1 into a huge
    // size.
    const auto samples = static_cast<std::size_t>(maxSamples_);
    const auto ins = static_cast<std::size_t>(std::max<Vst::int32>(inputChannels, 0));
    const auto outs = static_cast<std::size_t>(std::max<Vst::int32>(outputChannels, 0));
    // Both widths are allocated whatever the sample size, which lets setInput() write to both
    // without a check.
    in32_.assign(ins, std::vector<float>(samples, 0.0f));
    in64_.assign(ins, std::vector<double>(samples, 0.0));
    out32_.assign(outs, std::vector<float>(samples, 0.0f));
    out64_.assign(outs, std::vector<double>(samples, 0.0));
    inPointers32_.resize(ins);
    inPointers64_.resize(ins);
    outPointers32_.resize(outs);
    outPointers64_.resize(outs);
    bindPointers();
}

void ProcessBuffers::bindPointers()
{
    for (std::size_t c = 0; c < in32_.size(); ++c)
    {
        inPointers32_[c] = in32_[c].data();
        inPointers64_[c] = in64_[c].data();
    }
    for (std::size_t c = 0; c < out32_.size(); ++c)
    {
        // Only outputs with a matching input are shared. With one input and two outputs, output 0
        // uses the samples of input 0 and output 1 keeps its own.
        const bool shared = inPlace_ && c < in32_.size();
        outPointers32_[c] = shared ? in32_[c].data() : out32_[c].data();
        outPointers64_[c] = shared ? in64_[c].data() : out64_[c].data();
    }
}

Vst::ProcessSetup ProcessBuffers::setup(Vst::SampleRate sampleRate, Vst::int32 processMode) const
{
    Vst::ProcessSetup s{};
    s.processMode = processMode;
    s.symbolicSampleSize = sampleSize_;
    s.maxSamplesPerBlock = maxSamples_;
    s.sampleRate = sampleRate;
    return s;
}

void ProcessBuffers::setInPlace(bool inPlace)
{
    inPlace_ = inPlace;
    bindPointers();
}

Vst::ProcessData& ProcessBuffers::prepare(Vst::int32 numSamples, Vst::IParameterChanges* changes,
                                          Vst::int32 processMode)
{
    // Restores pointers that a caller or plug-in may have overwritten since the last block.
    bindPointers();
    inputBus_ = {};
    inputBus_.numChannels = static_cast<Vst::int32>(in32_.size());
    outputBus_ = {};
    outputBus_.numChannels = static_cast<Vst::int32>(out32_.size());
    // Only the pointer array of the chosen sample size is handed over.
    if (is64())
    {
        inputBus_.channelBuffers64 = inPointers64_.data();
        outputBus_.channelBuffers64 = outPointers64_.data();
    }
    else
    {
        inputBus_.channelBuffers32 = inPointers32_.data();
        outputBus_.channelBuffers32 = outPointers32_.data();
    }
    // Starting from an empty struct keeps edits made through data() from leaking into this block.
    data_ = {};
    data_.processMode = processMode;
    data_.symbolicSampleSize = sampleSize_;
    // Capped at the allocated length: asking for 600 samples with a maximum of 512 gives 512.
    data_.numSamples = std::min(numSamples, maxSamples_);
    data_.numInputs = 1;
    data_.numOutputs = 1;
    data_.inputs = &inputBus_;
    data_.outputs = &outputBus_;
    data_.inputParameterChanges = changes;
    return data_;
}

void ProcessBuffers::setInput(int channel, int index, double value)
{
    // The caller must keep channel and index in range; neither is checked.
    in64_[channel][index] = value;
    in32_[channel][index] = static_cast<float>(value);
}

double ProcessBuffers::output(int channel, int index) const
{
    // The same sharing rule as in bindPointers(); the two must agree, or this would read samples
    // the plug-in never wrote.
    const bool shared = inPlace_ && static_cast<std::size_t>(channel) < in32_.size();
    if (is64())
        return shared ? in64_[channel][index] : out64_[channel][index];
    return shared ? in32_[channel][index] : out32_[channel][index];
}

void ProcessBuffers::fillOutputs(double value)
{
    for (auto& channel : out32_)
        std::fill(channel.begin(), channel.end(), static_cast<float>(value));
    for (auto& channel : out64_)
        std::fill(channel.begin(), channel.end(), value);
}

} // namespace Orvo::Vst3Host
