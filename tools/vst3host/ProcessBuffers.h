#pragma once

#include "platform/vst3/IAudioProcessor.h"

#include <vector>

namespace Orvo::Vst3Host
{

// The buffers and the ProcessData of blocks for one input and one output bus,
// in 32-bit or 64-bit samples. Everything is allocated by the constructor
// (main thread); prepare() only fills in fields, so it is safe on the audio
// thread. The ProcessData stays writable for tests that send odd blocks.
class ProcessBuffers
{
public:
    ProcessBuffers(Vst::int32 symbolicSampleSize, Vst::int32 maxSamples,
                   Vst::int32 inputChannels = 1, Vst::int32 outputChannels = 1);
    ProcessBuffers(const ProcessBuffers&) = delete;
    ProcessBuffers& operator=(const ProcessBuffers&) = delete;

    Vst::int32 sampleSize() const { return sampleSize_; }
    Vst::int32 maxSamples() const { return maxSamples_; }
    bool is64() const { return sampleSize_ == Vst::kSample64; }

    // The ProcessSetup that matches these buffers.
    Vst::ProcessSetup setup(Vst::SampleRate sampleRate,
                            Vst::int32 processMode = Vst::kRealtime) const;

    // The output bus points at the input samples: the plug-in processes in place.
    void setInPlace(bool inPlace);

    // Fills the block for numSamples (at most maxSamples) and the given
    // parameter changes, with both buses present and every pointer set.
    Vst::ProcessData& prepare(Vst::int32 numSamples, Vst::IParameterChanges* changes = nullptr,
                              Vst::int32 processMode = Vst::kRealtime);
    Vst::ProcessData& data() { return data_; }
    Vst::AudioBusBuffers& inputBus() { return inputBus_; }
    Vst::AudioBusBuffers& outputBus() { return outputBus_; }

    // Sample access in either size; the 64-bit view converts for 32-bit buffers.
    float* input32(int channel) { return in32_[channel].data(); }
    double* input64(int channel) { return in64_[channel].data(); }
    float* output32(int channel)
    {
        return inPlace_ ? in32_[channel].data() : out32_[channel].data();
    }
    double* output64(int channel)
    {
        return inPlace_ ? in64_[channel].data() : out64_[channel].data();
    }
    void setInput(int channel, int index, double value);
    double output(int channel, int index) const;
    // Every output sample of every channel set to `value` (to see what a call
    // leaves untouched).
    void fillOutputs(double value);

private:
    void bindPointers();

    Vst::int32 sampleSize_;
    Vst::int32 maxSamples_;
    bool inPlace_ = false;
    std::vector<std::vector<float>> in32_, out32_;
    std::vector<std::vector<double>> in64_, out64_;
    std::vector<float*> inPointers32_, outPointers32_;
    std::vector<double*> inPointers64_, outPointers64_;
    Vst::AudioBusBuffers inputBus_{};
    Vst::AudioBusBuffers outputBus_{};
    Vst::ProcessData data_{};
};

} // namespace Orvo::Vst3Host
