// The processor role: bus arrangements, set-up, and the block: parameter
// changes, channel binding, sample conversion, bypass.
#include "platform/vst3plug/IPlugVST3.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <type_traits>

#include "platform/iplug/DenormalGuard.h"
#include "platform/vst3plug/IPlugVST3Internal.h"
#include "filters/core/BlockMath.h"

namespace Orvo
{

using namespace Vst;
using namespace vst3detail;

namespace
{

template <typename Sample>
Sample** channelsOf(const AudioBusBuffers& bus)
{
    if constexpr (std::is_same_v<Sample, float>)
        return bus.channelBuffers32;
    else
        return bus.channelBuffers64;
}

// Channel c of host bus b, or null wherever the host left something out.
template <typename Sample>
Sample* hostChannel(const AudioBusBuffers* buses, int32 numBuses, int b, int c)
{
    if (buses == nullptr || b >= numBuses || c >= buses[b].numChannels)
        return nullptr;
    Sample** channels = channelsOf<Sample>(buses[b]);
    return channels == nullptr ? nullptr : channels[c];
}

} // namespace

// ===== semantic layer ==========================================================

bool IPlugVST3::applyParameterChanges(IParameterChanges& changes)
{
    bool presetApplied = false;
    const int32 queueCount = changes.getParameterCount();
    for (int32 q = 0; q < queueCount; ++q)
    {
        IParamValueQueue* queue = changes.getParameterData(q);
        if (queue == nullptr)
            continue;
        // A block's changes take effect before its first sample, at the value
        // the host reaches by its end.
        const int32 pointCount = queue->getPointCount();
        int32 sampleOffset = 0;
        ParamValue value = 0.0;
        if (pointCount <= 0 || queue->getPoint(pointCount - 1, sampleOffset, value) != kResultOk)
            continue;
        if (std::isnan(value))
            continue;
        presetApplied |= applyHostValue(queue->getParameterId(), clampUnit(value));
    }
    return presetApplied;
}

bool IPlugVST3::applyHostValue(ParamID id, double normalized)
{
    switch (kindOf(id))
    {
    case HostParam::Bypass:
        setBypassed(bypassFromNormalized(normalized));
        break;
    case HostParam::Preset: {
        const int preset = presetFromNormalized(normalized);
        // The host did not send these values: it re-reads them when told,
        // later from its run loop (never from here).
        if (preset >= 0 && restorePreset(preset))
        {
            valuesChangedPending_.store(true, std::memory_order_release);
            return true;
        }
        break;
    }
    case HostParam::Plugin: {
        const int index = static_cast<int>(id);
        pluginParam(id)->setNormalized(normalized);
        if (IPlugEditor* editor = getGUI())
            editor->setParameterFromPlug(index, normalized);
        parameterChanged(index);
        break;
    }
    case HostParam::None:
        break;
    }
    return false;
}

void IPlugVST3::reportValues(IParameterChanges* changes)
{
    if (changes == nullptr)
        return;
    for (int i = 0; i < numParams(); ++i)
    {
        int32 queueIndex = 0;
        int32 pointIndex = 0;
        if (IParamValueQueue* queue = changes->addParameterData(static_cast<ParamID>(i), queueIndex))
            queue->addPoint(0, getParam(i)->getNormalized(), pointIndex);
    }
}

bool IPlugVST3::outputBusActive(int32 b) const
{
    return b >= 0 && static_cast<size_t>(b) < outputBuses_.size() &&
           outputBuses_[static_cast<size_t>(b)].active.load(std::memory_order_relaxed);
}

template <typename Sample>
void IPlugVST3::bindChannels(ProcessData& data, int offset, int frameCount, bool convertInputs)
{
    for (int c = 0; c < numInputChannels_; ++c)
    {
        double* scratch = inputScratch_[static_cast<size_t>(c)].data();
        const Sample* host = hostChannel<Sample>(data.inputs, data.numInputs, 0, c);
        if (host == nullptr)
        {
            std::fill_n(scratch, frameCount, 0.0);
            inputChannels_[static_cast<size_t>(c)] = scratch;
        }
        else if constexpr (std::is_same_v<Sample, double>)
        {
            inputChannels_[static_cast<size_t>(c)] = const_cast<double*>(host) + offset;
        }
        else
        {
            if (convertInputs)
                BlockMath::widen(host + offset, scratch, frameCount);
            inputChannels_[static_cast<size_t>(c)] = scratch;
        }
    }

    // Output channels count on across the host's buses; a channel is written
    // only when its bus is active and the host gave it memory.
    auto assign = [&](int k, Sample* host) {
        double* scratch = outputScratch_[static_cast<size_t>(k)].data();
        hostOutputs_[static_cast<size_t>(k)] = nullptr;
        if (host == nullptr)
            outputChannels_[static_cast<size_t>(k)] = scratch;
        else if constexpr (std::is_same_v<Sample, double>)
            outputChannels_[static_cast<size_t>(k)] = host + offset;
        else
        {
            outputChannels_[static_cast<size_t>(k)] = scratch;
            hostOutputs_[static_cast<size_t>(k)] = host + offset;
        }
    };
    int k = 0;
    const int32 hostBuses = data.outputs == nullptr ? 0 : data.numOutputs;
    for (int32 b = 0; b < hostBuses && k < numOutputChannels_; ++b)
    {
        const AudioBusBuffers& bus = data.outputs[b];
        const bool active = outputBusActive(b);
        Sample** channels = channelsOf<Sample>(bus);
        for (int32 c = 0; c < bus.numChannels && k < numOutputChannels_; ++c, ++k)
            assign(k, active && channels != nullptr ? channels[c] : nullptr);
    }
    for (; k < numOutputChannels_; ++k)
        assign(k, nullptr);
}

bool IPlugVST3::bindHostFloats(ProcessData& data, int offset)
{
    for (int c = 0; c < numInputChannels_; ++c)
    {
        const float* host = hostChannel<float>(data.inputs, data.numInputs, 0, c);
        if (host == nullptr)
            return false;
        hostFloatInputs_[static_cast<size_t>(c)] = host + offset;
    }
    // The output channels count on across the host's buses, as bindChannels counts them;
    // each must be in an active bus with memory.
    int k = 0;
    const int32 hostBuses = data.outputs == nullptr ? 0 : data.numOutputs;
    for (int32 b = 0; b < hostBuses && k < numOutputChannels_; ++b)
    {
        const AudioBusBuffers& bus = data.outputs[b];
        const bool active = outputBusActive(b);
        float** channels = bus.channelBuffers32;
        for (int32 c = 0; c < bus.numChannels && k < numOutputChannels_; ++c, ++k)
        {
            if (!active || channels == nullptr || channels[c] == nullptr)
                return false;
            hostFloatOutputs_[static_cast<size_t>(k)] = channels[c] + offset;
        }
    }
    return k == numOutputChannels_;
}

template <typename Sample>
void IPlugVST3::writeBackChannels(int frameCount)
{
    if constexpr (std::is_same_v<Sample, float>)
    {
        for (int k = 0; k < numOutputChannels_; ++k)
        {
            auto* host = static_cast<float*>(hostOutputs_[static_cast<size_t>(k)]);
            if (host != nullptr)
                BlockMath::narrow(outputScratch_[static_cast<size_t>(k)].data(), host, frameCount);
        }
    }
    else
    {
        (void)frameCount;
    }
}

void IPlugVST3::runBlock(int frameCount, bool bypassed)
{
    if (!bypassed)
    {
        processBlock(inputChannels_.data(), outputChannels_.data(), frameCount);
        return;
    }
    // Bypassed: with no latency there is nothing to delay, the input passes as
    // it is (in place when the host gave one buffer for both).
    for (int k = 0; k < numOutputChannels_; ++k)
    {
        double* out = outputChannels_[static_cast<size_t>(k)];
        if (k < numInputChannels_)
            std::memmove(out, inputChannels_[static_cast<size_t>(k)],
                         static_cast<size_t>(frameCount) * sizeof(double));
        else
            std::fill_n(out, frameCount, 0.0);
    }
}

void IPlugVST3::passFloatsThrough(ProcessData& data, int offset, int frameCount)
{
    // Host floats straight to host floats: bit for bit, denormals included,
    // which a round trip through doubles under denormals-are-zero would not keep.
    for (int k = 0; k < numOutputChannels_; ++k)
    {
        auto* out = static_cast<float*>(hostOutputs_[static_cast<size_t>(k)]);
        if (out == nullptr)
            continue;
        const float* in = k < numInputChannels_
                              ? hostChannel<float>(data.inputs, data.numInputs, 0, k)
                              : nullptr;
        if (in != nullptr)
            std::memmove(out, in + offset, static_cast<size_t>(frameCount) * sizeof(float));
        else
            std::fill_n(out, frameCount, 0.0f);
    }
}

template <typename Sample>
void IPlugVST3::processAudio(ProcessData& data, int frameCount)
{
    if (frameCount == 0)
    {
        // A flush: the plugin still sees a block, of no samples, on our own
        // buffers, whatever the host passed.
        for (int c = 0; c < numInputChannels_; ++c)
            inputChannels_[static_cast<size_t>(c)] = inputScratch_[static_cast<size_t>(c)].data();
        for (int k = 0; k < numOutputChannels_; ++k)
            outputChannels_[static_cast<size_t>(k)] = outputScratch_[static_cast<size_t>(k)].data();
        if (!isBypassed())
            processBlock(inputChannels_.data(), outputChannels_.data(), 0);
        return;
    }
    // A block longer than the set-up promised goes through in pieces that fit
    // the scratch buffers; the graph carries its history across them.
    const bool bypassed = isBypassed();
    constexpr bool hostFloats = std::is_same_v<Sample, float>;
    for (int offset = 0; offset < frameCount; offset += scratchFrames_)
    {
        const int pieceFrames = std::min(scratchFrames_, frameCount - offset);
        if constexpr (hostFloats)
        {
            // Every channel in host memory: the plugin may take the floats as they are.
            if (!bypassed && bindHostFloats(data, offset) &&
                processFloatBlock(hostFloatInputs_.data(), hostFloatOutputs_.data(), pieceFrames))
                continue;
        }
        bindChannels<Sample>(data, offset, pieceFrames, !(bypassed && hostFloats));
        if (bypassed && hostFloats)
        {
            passFloatsThrough(data, offset, pieceFrames);
            continue;
        }
        runBlock(pieceFrames, bypassed);
        writeBackChannels<Sample>(pieceFrames);
    }
}

void IPlugVST3::writeSilence(ProcessData& data, int frameCount)
{
    if (data.outputs == nullptr || frameCount <= 0)
        return;
    for (int32 b = 0; b < data.numOutputs; ++b)
    {
        if (!outputBusActive(b))
            continue;
        for (int32 c = 0; c < data.outputs[b].numChannels; ++c)
        {
            if (data.symbolicSampleSize == kSample32)
            {
                if (float* out = hostChannel<float>(data.outputs, data.numOutputs, b, c))
                    std::fill_n(out, frameCount, 0.0f);
            }
            else if (data.symbolicSampleSize == kSample64)
            {
                if (double* out = hostChannel<double>(data.outputs, data.numOutputs, b, c))
                    std::fill_n(out, frameCount, 0.0);
            }
        }
    }
}

// ===== host entry points: validate, forward, answer a result code ==============

tresult IPlugVST3::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                      SpeakerArrangement* outputs, int32 numOuts)
{
    // Both first arrangements are read, so both must exist.
    if (inputs == nullptr || numIns < 1 || outputs == nullptr || numOuts < 1)
        return kResultFalse;
    const int inChannels = SpeakerArr::getChannelCount(inputs[0]);
    const int outChannels = SpeakerArr::getChannelCount(outputs[0]);
    if (!channelIOs_.isLegal(inChannels, outChannels))
        return kResultFalse;

    auto rebuild = [](AudioBus& bus, const char* name, int channels) {
        bus.name = name;
        bus.arrangement = arrangementForChannels(channels);
        bus.busType = kMain;
        bus.flags = BusInfo::kDefaultActive;
        bus.active.store(false, std::memory_order_relaxed);
    };
    return guarded([&] {
        if (!inputBuses_.empty() &&
            SpeakerArr::getChannelCount(inputBuses_.front().arrangement) != inChannels)
            rebuild(inputBuses_.front(), "Input", inChannels);
        if (!outputBuses_.empty() &&
            SpeakerArr::getChannelCount(outputBuses_.front().arrangement) != outChannels)
            rebuild(outputBuses_.front(), "Output", outChannels);
        const int32 expectedIns = config().sidechainChannels > 0 ? 2 : 1;
        return numIns == expectedIns ? kResultOk : kResultFalse;
    });
}

tresult IPlugVST3::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr)
{
    const std::deque<AudioBus>* list = busList(kAudio, dir);
    if (list == nullptr || index < 0 || static_cast<size_t>(index) >= list->size())
        return kInvalidArgument;
    arr = (*list)[static_cast<size_t>(index)].arrangement;
    return kResultOk;
}

tresult IPlugVST3::canProcessSampleSize(int32 symbolicSampleSize)
{
    return static_cast<uint32>(symbolicSampleSize) <= kSample64 ? kResultTrue : kResultFalse;
}

uint32 IPlugVST3::getLatencySamples()
{
    return static_cast<uint32>(std::max(0, config().latency));
}

uint32 IPlugVST3::getTailSamples()
{
    return static_cast<uint32>(std::max(0, config().tail));
}

tresult IPlugVST3::setupProcessing(ProcessSetup& setup)
{
    if (static_cast<uint32>(setup.symbolicSampleSize) > kSample64)
        return kResultFalse;
    // The plugin needs a rate it can truncate to a positive 32-bit integer,
    // and the scratch buffers need a size.
    if (setup.maxSamplesPerBlock < 1 || !(setup.sampleRate >= 1.0 && setup.sampleRate <= 2147483647.0))
        return kInvalidArgument;
    return guarded([&] {
        // Hosts call this only while inactive; the lock costs nothing then and
        // keeps a misbehaving host's running block off the buffers being resized.
        std::lock_guard<std::recursive_mutex> lock(mutex());
        // Every buffer for the new size is had first, beside the old ones: a
        // size whose memory cannot be had is refused, and the plugin goes on
        // at its previous set-up, reset as by any set-up. So no block ever
        // allocates, whatever the size.
        const auto frames = static_cast<size_t>(setup.maxSamplesPerBlock);
        std::vector<std::vector<double>> inputs;
        std::vector<std::vector<double>> outputs;
        if (setup.maxSamplesPerBlock != scratchFrames_)
        {
            try
            {
                inputs.assign(inputScratch_.size(), std::vector<double>());
                outputs.assign(outputScratch_.size(), std::vector<double>());
                for (std::vector<double>& scratch : inputs)
                    scratch.assign(frames, 0.0);
                for (std::vector<double>& scratch : outputs)
                    scratch.assign(frames, 0.0);
            }
            catch (const std::exception&) // bad_alloc, or a size beyond any vector
            {
                reset();
                return kOutOfMemory;
            }
        }
        if (!prepareBlockSize(setup.maxSamplesPerBlock))
        {
            reset();
            return kOutOfMemory;
        }

        // From here on nothing allocates.
        setSampleRate(setup.sampleRate);
        setBypassed(false);
        if (setup.maxSamplesPerBlock != scratchFrames_)
        {
            inputScratch_.swap(inputs);
            outputScratch_.swap(outputs);
            scratchFrames_ = setup.maxSamplesPerBlock;
        }
        setBlockSize(setup.maxSamplesPerBlock);
        reset();
        setup_ = setup;
        return kResultOk;
    });
}

tresult IPlugVST3::setProcessing(TBool state)
{
    (void)state;
    return kNotImplemented; // nothing to start or stop: reset happens in setupProcessing
}

tresult IPlugVST3::process(ProcessData& data)
{
    return guarded([&] {
        DenormalGuard denormals;
        std::lock_guard<std::recursive_mutex> lock(mutex());
        if (data.processContext != nullptr)
        {
            transport_ = *data.processContext;
            hasTransport_ = true;
        }
        // A preset's values are changes the host did not send: they go back to
        // it as this block's output changes, which hosts show at once.
        if (data.inputParameterChanges != nullptr && applyParameterChanges(*data.inputParameterChanges))
            reportValues(data.outputParameterChanges);
        // Offline, a render must not depend on how fast background work runs.
        if (setup_.processMode == kOffline)
            settleForOfflineBlock();

        const int frameCount = data.numSamples > 0 ? data.numSamples : 0;
        if (scratchFrames_ == 0)
        {
            writeSilence(data, frameCount); // never set up: nothing sensible to compute
            return kResultOk;
        }
        // Buffers of another sample type than the set-up's are not processed:
        // their outputs, as the block labels them, get silence rather than
        // whatever the host left there, and the host hears that the block failed.
        if (data.symbolicSampleSize != setup_.symbolicSampleSize)
        {
            writeSilence(data, frameCount);
            return kResultFalse;
        }
        if (setup_.symbolicSampleSize == kSample32)
            processAudio<float>(data, frameCount);
        else if (setup_.symbolicSampleSize == kSample64)
            processAudio<double>(data, frameCount);
        return kResultOk;
    });
}

uint32 IPlugVST3::getProcessContextRequirements()
{
    return 0; // the plugin reads nothing of the transport
}

// ===== end of host entry points ================================================

} // namespace Orvo
