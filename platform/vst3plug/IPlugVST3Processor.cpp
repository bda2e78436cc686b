// The processor role: bus arrangements, set-up, and the block: the host's
// parameter queues and channels, handed to the session.
#include "platform/vst3plug/IPlugVST3.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <type_traits>

#include "platform/vst3plug/IPlugVST3Internal.h"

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
    case HostParam::Bypass: {
        const bool bypassed = bypassFromNormalized(normalized);
        setBypassed(bypassed);
        bypassRuns(bypassed);
        break;
    }
    case HostParam::Preset: {
        const int preset = presetFromNormalized(normalized);
        // The host did not send these values: it re-reads them when told,
        // later from its run loop (never from here).
        if (preset >= 0 && restorePreset(preset))
        {
            presetRuns(preset);
            valuesChangedPending_.store(true, std::memory_order_release);
            return true;
        }
        break;
    }
    case HostParam::Plugin:
        applyNormalized(static_cast<int>(id), normalized);
        break;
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
void IPlugVST3::processAudio(ProcessData& data, int frameCount, HostChannels<Sample>& host)
{
    const Sample** inputs = host.inputs.data();
    Sample** outputs = host.outputs.data();
    if (frameCount > 0)
    {
        const int numIn = numInputChannels();
        const int numOut = numOutputChannels();
        for (int c = 0; c < numIn; ++c)
            inputs[c] = hostChannel<Sample>(data.inputs, data.numInputs, 0, c);
        // Output channels count on across the host's buses; a channel is written only when
        // its bus is active and the host gave it memory.
        int k = 0;
        const int32 hostBuses = data.outputs == nullptr ? 0 : data.numOutputs;
        for (int32 b = 0; b < hostBuses && k < numOut; ++b)
        {
            const AudioBusBuffers& bus = data.outputs[b];
            const bool active = outputBusActive(b);
            Sample** channels = channelsOf<Sample>(bus);
            for (int32 c = 0; c < bus.numChannels && k < numOut; ++c, ++k)
                outputs[k] = active && channels != nullptr ? channels[c] : nullptr;
        }
        for (; k < numOut; ++k)
            outputs[k] = nullptr;
    }
    processChannels<Sample>(inputs, outputs, frameCount);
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
    if (!channelIOs().isLegal(inChannels, outChannels))
        return kResultFalse;

    // A new layout changes only the main buses' arrangements: each keeps its name and stays
    // on or off as the host last switched it (a bus already on need not be switched on again).
    auto rearrange = [](AudioBus& bus, int channels) {
        if (SpeakerArr::getChannelCount(bus.arrangement) != channels)
            bus.arrangement = arrangementForChannels(channels);
    };
    return guarded([&] {
        if (!inputBuses_.empty())
            rearrange(inputBuses_.front(), inChannels);
        if (!outputBuses_.empty())
            rearrange(outputBuses_.front(), outChannels);
        // A layout smaller than the largest pair (mono on a stereo plugin): the blocks carry
        // only its channels from now on.
        setActiveChannels(inChannels, outChannels);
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
    return guarded([&] {
        switch (setUp(setup.sampleRate, setup.maxSamplesPerBlock))
        {
        case SetUpResult::Refused:
            return kInvalidArgument;
        case SetUpResult::OutOfMemory:
            return kOutOfMemory;
        case SetUpResult::Done:
            break;
        }
        std::lock_guard<std::recursive_mutex> lock(mutex());
        setup_ = setup;
        setOffline(setup.processMode == kOffline);
        return kResultOk;
    });
}

tresult IPlugVST3::setProcessing(TBool state)
{
    // Nothing to start: reset happens in setupProcessing. What meters were shown of the
    // blocks goes with them.
    if (state == 0)
        processingStopped();
    return kNotImplemented;
}

tresult IPlugVST3::process(ProcessData& data)
{
    return guarded([&] {
        BlockScope block(*this);
        if (data.processContext != nullptr)
        {
            transport_ = *data.processContext;
            hasTransport_ = true;
        }
        // A preset's values are changes the host did not send: they go back to
        // it as this block's output changes, which hosts show at once.
        if (data.inputParameterChanges != nullptr && applyParameterChanges(*data.inputParameterChanges))
            reportValues(data.outputParameterChanges);
        settleIfOffline();

        const int frameCount = data.numSamples > 0 ? data.numSamples : 0;
        if (!isSetUp())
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
            processAudio<float>(data, frameCount, host32_);
        else if (setup_.symbolicSampleSize == kSample64)
            processAudio<double>(data, frameCount, host64_);
        return kResultOk;
    });
}

uint32 IPlugVST3::getProcessContextRequirements()
{
    return 0; // the plugin reads nothing of the transport
}

// ===== end of host entry points ================================================

} // namespace Orvo
