/*
 * Presents the plugin to a VST3 host as one object that is component, audio processor and edit
 * controller at once. initialize builds the buses and the host's parameter list, setupProcessing
 * sizes the scratch buffers, and process applies parameter changes before it computes audio.
 * Inside processAudio a block is cut into pieces: bindChannels points the channel arrays at host
 * or scratch memory, runBlock computes, and writeBackChannels returns float output. Set-up,
 * processing and the controller's state calls share one recursive mutex, so a block does not meet
 * buffers being resized or a state being read.
 */
#include "platform/vst3plug/IPlugVST3.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>

#include "platform/vst3/IComponentHandler.h"
#include "platform/vst3plug/DenormalGuard.h"
#include "platform/vst3plug/IPlugVST3View.h"
#include "platform/vst3plug/SampleConversion.h"
#include "platform/vst3plug/Utf16Text.h"

namespace Orvo
{

using namespace Vst;

namespace
{

// Length of the interface's fixed text buffers in UTF-16 units, closing NUL included, so at most
// 127 units of text fit.
constexpr int kString128Size = 128;
// Texts of values are short: "%.*f" of a parameter value with up to 6 decimals.
constexpr int kValueTextSize = 32;
// Size in bytes of the bypass flag that follows the parameter block in a saved state.
// writeStateChunk and readStateChunk both rely on it, so saved projects depend on this number.
constexpr int kStateFlagSize = 4;

// Callers have ruled out NaN.
double clampUnit(double n)
{
    // A NaN fails both comparisons and would come out unchanged, which is why it has to be ruled
    // out first. Infinities need no such care: they end at 0 or 1.
    return n < 0.0 ? 0.0 : (n > 1.0 ? 1.0 : n);
}

// NaN counts as 0: a conversion must answer something finite.
double clampUnitOrZero(double n)
{
    // The test must come before the clamp, which would hand a NaN straight through.
    return std::isnan(n) ? 0.0 : clampUnit(n);
}

// Picks the channel array that matches Sample. In the VST3 layout both pointers share storage, so
// Sample has to be the type the host declared for this block; the other member would read the same
// address as samples of the wrong width.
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
    // The tests run from the outside in, since buses[b] may be read only once the array and the
    // index are known to exist. Neither b nor c is checked for being negative: the callers count
    // up from 0.
    if (buses == nullptr || b >= numBuses || c >= buses[b].numChannels)
        return nullptr;
    Sample** channels = channelsOf<Sample>(buses[b]);
    return channels == nullptr ? nullptr : channels[c];
}

// A decimal number at the start of text (after blanks), as strtod reads it;
// anything after it (a unit, say) is ignored. Rejects text that does not start
// with a number, hexadecimal, "nan", "inf" and values too large for a double.
bool parseDecimal(const char* text, double& value)
{
    // "  -3.5 dB" gives -3.5: the blanks are skipped, digits points past the sign at the 3, and
    // strtod, started at the sign, stops before the unit. "-.5" passes through the second half of
    // the test below. On failure value keeps what it held.
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    // Only a look-ahead: p itself stays on the sign, because strtod has to see it.
    const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
    // isdigit is undefined for negative arguments other than EOF, and char may be signed, hence
    // the casts. digits[1] can be read safely here because digits[0] is then '.', not the closing
    // NUL.
    const bool startsWithNumber = std::isdigit(static_cast<unsigned char>(digits[0])) ||
                                  (digits[0] == '.' && std::isdigit(static_cast<unsigned char>(digits[1])));
    // strtod on its own would accept "0x10" and answer 16, and would also read "nan" and "inf";
    // the words fail the digit test and the hexadecimal prefix is caught here, with or without a
    // sign.
    if (!startsWithNumber || (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')))
        return false;
    char* end = nullptr;
    const double parsed = std::strtod(p, &end);
    // A number such as "1e999" starts like a valid one but overflows to infinity, so finiteness
    // can be judged only after the conversion.
    if (end == p || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

// One IBStream transfer of exactly n bytes. The count is asked back because
// common host streams answer kResultOk for a short read or write: judged by the
// result alone, half a bypass flag would pass as a whole one and a state cut
// short by a full disk as saved. A stream that leaves the count untouched is
// judged by its result alone.
bool readExactly(IBStream& stream, void* buffer, int32 n)
{
    // -1 cannot be a real count, so finding it afterwards means the stream did not report one.
    // With n = 4, a count of 2 fails even beside kResultOk, while 4 or -1 passes.
    int32 count = -1;
    const tresult result = stream.read(buffer, n, &count);
    return result == kResultOk && (count == n || count == -1);
}

bool writeExactly(IBStream& stream, const void* buffer, int32 n)
{
    int32 count = -1;
    // The interface takes a non-const pointer even for writing, so the cast only meets its
    // signature.
    const tresult result = stream.write(const_cast<void*>(buffer), n, &count);
    return result == kResultOk && (count == n || count == -1);
}

// Runs a host entry point; an exception becomes a result code.
template <typename Body>
tresult guarded(Body&& body) noexcept
{
    // Exceptions must not travel into the host, which may be built with another compiler or
    // runtime. Since the function is noexcept, whatever is not caught here would end the process.
    // Work done by body before the throw is not undone; each body has to leave its own state
    // consistent.
    try
    {
        return body();
    }
    catch (const std::bad_alloc&)
    {
        return kOutOfMemory;
    }
    catch (...)
    {
        return kInternalError;
    }
}

} // namespace

// ===== semantic layer ==========================================================

IPlugVST3::IPlugVST3(const IPlugInstanceInfo& info, const IPlugConfig& config)
    : IPlugBase(info, config),
      channelIOs_(config.channelIOs),
      numInputChannels_(channelIOs_.maxInputs()),
      numOutputChannels_(channelIOs_.maxOutputs()),
      inputScratch_(static_cast<size_t>(numInputChannels_)),
      outputScratch_(static_cast<size_t>(numOutputChannels_)),
      inputChannels_(static_cast<size_t>(numInputChannels_)),
      outputChannels_(static_cast<size_t>(numOutputChannels_)),
      hostOutputs_(static_cast<size_t>(numOutputChannels_))
{
}

IPlugVST3::~IPlugVST3()
{
    // A host that never called terminate still gets its objects back.
    if (componentHandler_ != nullptr)
        componentHandler_->release();
    if (hostContext_ != nullptr)
        hostContext_->release();
}

Tuid IPlugVST3::classIdFor(const IPlugConfig& config)
{
    // The first two words are fixed and the last two come from the config, so plugins with
    // different code pairs get different IDs. Hosts store the class ID in projects: after a change
    // of either code they look for a plugin that no longer answers to it.
    return makeTuid(kClassIdWord1, kClassIdWord2, static_cast<uint32_t>(config.manufacturerCode),
                    static_cast<uint32_t>(config.pluginCode));
}

SpeakerArrangement IPlugVST3::arrangementForChannels(int channelCount)
{
    // Each literal has as many bits set as there are channels: 0x103 has 3, 0xF00000 has 4, 0x37
    // has 5 and 0x3F has 6. That lets getBusInfo recover the channel count from the arrangement
    // alone. Counts outside 1 to 6 give the empty arrangement.
    switch (channelCount)
    {
    case 1:
        return SpeakerArr::kMono;
    case 2:
        return SpeakerArr::kStereo;
    case 3:
        return 0x103;
    case 4:
        return 0xF00000;
    case 5:
        return 0x37;
    case 6:
        return 0x3F;
    default:
        return SpeakerArr::kEmpty;
    }
}

void IPlugVST3::createBuses()
{
    auto addBus = [](std::deque<AudioBus>& list, const char* name, int channels, BusType type,
                     uint32 flags) {
        // A deque constructs the bus in place and leaves existing elements where they are when it
        // grows, which suits a struct holding an atomic flag that cannot be moved.
        AudioBus& bus = list.emplace_back();
        bus.name = name;
        bus.arrangement = arrangementForChannels(channels);
        bus.busType = type;
        bus.flags = flags;
    };
    // The input total includes the sidechain. With 4 inputs of which 2 are sidechain, the host
    // sees a stereo main bus at index 0 and a stereo auxiliary bus at index 1.
    const int sidechainChannels = config().sidechainChannels;
    const int mainInputs = numInputChannels_ - sidechainChannels;
    if (mainInputs >= 1 && mainInputs <= 6)
        addBus(inputBuses_, "Main Input", mainInputs, kMain, BusInfo::kDefaultActive);
    // No default-active flag: the host is told that this bus starts inactive and has to switch it
    // on itself.
    if (sidechainChannels > 0)
        addBus(inputBuses_, "Sidechain Input", sidechainChannels, kAux, 0);
    if (numOutputChannels_ > 0)
        addBus(outputBuses_, "Output", numOutputChannels_, kMain, BusInfo::kDefaultActive);
}

void IPlugVST3::createHostParameters()
{
    // Reserves the whole list at once, the host-only entries in front included, so the large
    // ParameterInfo records are not copied while it grows.
    hostParams_.reserve(static_cast<size_t>(kFirstPluginParamIndex + numParams()));
    auto add = [this](ParamID id, const char* title, const char* units, int32 stepCount,
                      double defaultNormalized, int32 flags) {
        ParameterInfo& info = hostParams_.emplace_back();
        // Clears the fields that are not set below, so the host does not read leftover memory from
        // them.
        std::memset(&info, 0, sizeof info);
        info.id = id;
        copyToUtf16(title, info.title, kString128Size);
        copyToUtf16(units, info.units, kString128Size);
        info.stepCount = stepCount;
        info.defaultNormalizedValue = defaultNormalized;
        info.unitId = kRootUnitId;
        info.flags = flags;
    };
    // One step more than presets: 1.0 selects none, so that every preset owns
    // an equal share of the range below it.
    add(kPresetParamId, "Preset", "", numPresets(), 0.0, ParameterInfo::kIsProgramChange);
    add(kBypassParamId, "Bypass", "", 1, 0.0,
        ParameterInfo::kCanAutomate | ParameterInfo::kIsList | ParameterInfo::kIsBypass);
    // A plugin parameter's ID is its own index, but its place in the host's list comes after
    // Preset and Bypass: parameter 0 has ID 0 and list index 2. Code that gets a list index must
    // not use it as an ID.
    for (int i = 0; i < numParams(); ++i)
    {
        const IParam* param = getParam(i);
        // A step count of 0 declares the parameter continuous. The default is kept in plain units
        // by the plugin and has to be normalized for the host.
        add(static_cast<ParamID>(i), param->name(), param->label(), 0,
            param->toNormalized(param->defaultValue()), ParameterInfo::kCanAutomate);
    }
}

// Sorts an ID into the kinds that the conversion and value methods switch on. The two host-only
// IDs are tested before the range of plugin indices.
IPlugVST3::HostParam IPlugVST3::kindOf(ParamID id) const
{
    // The acquire pairs with the release store in initialize: a thread that sees true also sees
    // everything built before it. Before initialize and after terminate every ID is None, so the
    // callers fall to their neutral answers.
    if (!initialized_.load(std::memory_order_acquire))
        return HostParam::None;
    if (id == kPresetParamId)
        return HostParam::Preset;
    if (id == kBypassParamId)
        return HostParam::Bypass;
    // ParamID is unsigned, so this single comparison covers both ends of the range and makes the
    // cast to int in pluginParam harmless.
    if (id < static_cast<ParamID>(numParams()))
        return HostParam::Plugin;
    return HostParam::None;
}

IParam* IPlugVST3::pluginParam(ParamID id)
{
    // Makes no check of its own: call it only for an ID that kindOf has answered with
    // HostParam::Plugin.
    return getParam(static_cast<int>(id));
}

std::deque<IPlugVST3::AudioBus>* IPlugVST3::busList(MediaType type, BusDirection dir)
{
    // Only audio buses exist, so event buses and unknown directions give null. getBusCount turns
    // that into 0, the other callers into kInvalidArgument.
    if (type != kAudio)
        return nullptr;
    if (dir == kInput)
        return &inputBuses_;
    if (dir == kOutput)
        return &outputBuses_;
    return nullptr;
}

void IPlugVST3::applyParameterChanges(IParameterChanges& changes)
{
    const int32 queueCount = changes.getParameterCount();
    for (int32 q = 0; q < queueCount; ++q)
    {
        IParamValueQueue* queue = changes.getParameterData(q);
        if (queue == nullptr)
            continue;
        // A block's changes take effect before its first sample, at the value
        // the host reaches by its end.
        const int32 pointCount = queue->getPointCount();
        // Receives the position of the last point because getPoint demands a place for it; the
        // value is not used afterwards. With points 0.2 at sample 0 and 0.8 at sample 63, the
        // whole block runs with 0.8.
        int32 sampleOffset = 0;
        ParamValue value = 0.0;
        if (pointCount <= 0 || queue->getPoint(pointCount - 1, sampleOffset, value) != kResultOk)
            continue;
        // clampUnit cannot repair a NaN, and for the preset parameter it would reach a cast to
        // int, which is undefined for NaN.
        if (std::isnan(value))
            continue;
        applyHostValue(queue->getParameterId(), clampUnit(value));
    }
}

// Brings a change from the host's queues into force, unlike setParamNormalized, which only stores
// the value. It runs inside process with the mutex held and expects normalized to lie in 0..1.
void IPlugVST3::applyHostValue(ParamID id, double normalized)
{
    switch (kindOf(id))
    {
    case HostParam::Bypass:
        setBypassed(normalized > 0.5);
        break;
    case HostParam::Preset: {
        // With 4 presets, 0.0 up to just below 0.25 selects preset 0, 0.5 selects 2 and 0.99
        // selects 3. A value of 1.0 gives 4, which fails the range test, so the current settings
        // stay.
        const int preset = static_cast<int>(normalized * numPresets());
        if (preset >= 0 && preset < numPresets())
            restorePreset(preset);
        break;
    }
    case HostParam::Plugin: {
        const int index = static_cast<int>(id);
        // The value is stored before parameterChanged runs, so that whatever it recomputes can
        // read the new one. The editor, if there is one, is told in between.
        pluginParam(id)->setNormalized(normalized);
        if (IPlugEditor* editor = getGUI())
            editor->setParameterFromPlug(index, normalized);
        parameterChanged(index);
        break;
    }
    case HostParam::None:
        break;
    }
}

// Fills inputChannels_ and outputChannels_ for one piece of the block. Doubles are used in place,
// offset into the host's memory; floats go through the scratch buffers, and hostOutputs_ remembers
// where the results belong. frameCount must not exceed scratchFrames_, the size of each scratch
// buffer.
template <typename Sample>
void IPlugVST3::bindChannels(ProcessData& data, int offset, int frameCount, bool convertInputs)
{
    for (int c = 0; c < numInputChannels_; ++c)
    {
        double* scratch = inputScratch_[static_cast<size_t>(c)].data();
        const Sample* host = hostChannel<Sample>(data.inputs, data.numInputs, 0, c);
        if (host == nullptr)
        {
            // The plugin expects a valid pointer for every input, so a channel the host left out
            // is replaced by silence. It is cleared for each piece because scratch still holds
            // earlier samples.
            std::fill_n(scratch, frameCount, 0.0);
            inputChannels_[static_cast<size_t>(c)] = scratch;
        }
        else if constexpr (std::is_same_v<Sample, double>)
        {
            inputChannels_[static_cast<size_t>(c)] = const_cast<double*>(host) + offset;
        }
        else
        {
            // Without conversion the scratch keeps old samples, so convertInputs may be false only
            // if nobody reads inputChannels_ afterwards. That holds for bypassed float audio,
            // which passFloatsThrough copies from the host directly.
            if (convertInputs)
                convertToDouble(host + offset, scratch, frameCount);
            inputChannels_[static_cast<size_t>(c)] = scratch;
        }
    }

    // Output channels count on across the host's buses; a channel is written
    // only when its bus is active and the host gave it memory.
    auto assign = [&](int k, Sample* host) {
        double* scratch = outputScratch_[static_cast<size_t>(k)].data();
        // Clears the entry of the previous piece or block. A stale pointer here would make
        // writeBackChannels write into memory the host may have freed since.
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
    // k numbers the plugin's outputs and b the host's buses: two stereo buses supply outputs 0, 1
    // and 2, 3. Channels of an inactive bus still use up their numbers, so switching a bus off
    // does not shift the ones behind it.
    int k = 0;
    const int32 hostBuses = data.outputs == nullptr ? 0 : data.numOutputs;
    for (int32 b = 0; b < hostBuses && k < numOutputChannels_; ++b)
    {
        const AudioBusBuffers& bus = data.outputs[b];
        const bool active = static_cast<size_t>(b) < outputBuses_.size() &&
                            outputBuses_[static_cast<size_t>(b)].active.load(std::memory_order_relaxed);
        Sample** channels = channelsOf<Sample>(bus);
        for (int32 c = 0; c < bus.numChannels && k < numOutputChannels_; ++c, ++k)
            assign(k, active && channels != nullptr ? channels[c] : nullptr);
    }
    // Outputs beyond what the host supplied are computed into scratch and dropped, because the
    // plugin writes all of its outputs regardless.
    for (; k < numOutputChannels_; ++k)
        assign(k, nullptr);
}

// Counterpart of bindChannels for float hosts. Outputs without host memory have a null entry and
// are skipped; doubles need no copy, since the plugin already wrote into the host's buffers.
template <typename Sample>
void IPlugVST3::writeBackChannels(int frameCount)
{
    if constexpr (std::is_same_v<Sample, float>)
    {
        for (int k = 0; k < numOutputChannels_; ++k)
        {
            auto* host = static_cast<float*>(hostOutputs_[static_cast<size_t>(k)]);
            if (host != nullptr)
                convertToFloat(outputScratch_[static_cast<size_t>(k)].data(), host, frameCount);
        }
    }
    else
    {
        (void)frameCount;
    }
}

// Computes one piece on the pointers set by bindChannels, so it must follow that call with the
// same frame count. In bypass, output k takes input k and outputs without a matching input fall
// silent.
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

// Needs a preceding bindChannels for the same piece: it takes the outputs from hostOutputs_, where
// missing and inactive channels are already null.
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
        // The input pointer still needs the offset, while out had it added in bindChannels.
        // memmove allows the host to pass one buffer as both input and output.
        if (in != nullptr)
            std::memmove(out, in + offset, static_cast<size_t>(frameCount) * sizeof(float));
        else
            std::fill_n(out, frameCount, 0.0f);
    }
}

// Runs one host block of any length. scratchFrames_ must be above 0, which process has checked: at
// 0 the loop below would not advance.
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
    // With room for 512 frames, a block of 1000 runs as 512 frames at offset 0 and 488 at offset
    // 512.
    for (int offset = 0; offset < frameCount; offset += scratchFrames_)
    {
        const int pieceFrames = std::min(scratchFrames_, frameCount - offset);
        // The bypass state was read once before the loop, so binding, copying and all pieces of
        // this block agree on it.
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

// Answers a block that cannot be computed. It writes to the host's memory directly and goes by the
// sample size in data, since without a set-up there is neither scratch space nor an agreed format.
// Inactive buses are left alone.
void IPlugVST3::writeSilence(ProcessData& data, int frameCount)
{
    if (data.outputs == nullptr || frameCount <= 0)
        return;
    for (int32 b = 0; b < data.numOutputs; ++b)
    {
        if (static_cast<size_t>(b) >= outputBuses_.size() ||
            !outputBuses_[static_cast<size_t>(b)].active.load(std::memory_order_relaxed))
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

// A write the stream refuses is reported (kResultFalse from getState) rather
// than passed over: the host would otherwise keep a project without settings
// and never say so.
bool IPlugVST3::writeStateChunk(IBStream& stream)
{
    ByteChunk chunk;
    SerializeParams(chunk);
    // Taken before the flag is appended, so it marks the border between the parameters and the
    // flag. The two parts are written separately, and the flag is not attempted once the first
    // write has failed.
    const int blockBytes = chunk.size();
    chunk.putInt32(isBypassed() ? 1 : 0);
    return writeExactly(stream, chunk.data(), blockBytes) &&
           writeExactly(stream, chunk.data() + blockBytes, kStateFlagSize);
}

// Reads what writeStateChunk wrote: the parameter block, then the bypass flag. A missing or
// incomplete flag answers false and leaves the bypass state as it was. The caller holds the mutex,
// so no audio block runs between the two parts.
bool IPlugVST3::readStateChunk(IBStream& stream)
{
    // The current block is the background: whatever the stream does not
    // deliver keeps its present value.
    ByteChunk block;
    SerializeParams(block);
    // The count does not matter here: the read overwrites the front of block, and the bytes behind
    // it still describe the present parameters. If 16 of 24 bytes arrive, the last 8 keep their
    // current content.
    int32 ignoredCount = 0;
    stream.read(block.data(), block.size(), &ignoredCount);
    UnserializeParams(block, 0);

    uint8_t flag[kStateFlagSize] = {};
    if (!readExactly(stream, flag, kStateFlagSize))
        return false;
    // Assembled from the low byte up, so the result does not depend on the machine's byte order:
    // 01 00 00 00 gives 1. Any value other than 0 means bypassed.
    const uint32_t bypass = static_cast<uint32_t>(flag[0]) | static_cast<uint32_t>(flag[1]) << 8 |
                            static_cast<uint32_t>(flag[2]) << 16 |
                            static_cast<uint32_t>(flag[3]) << 24;
    setBypassed(bypass != 0);
    redrawParamControls();
    return true;
}

void IPlugVST3::viewDestroyed(IPlugVST3View* view)
{
    // Removes the view's pointer without deleting the view. A view that is not listed leaves the
    // list unchanged.
    views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
}

void IPlugVST3::viewCreated(IPlugVST3View* view)
{
    views_.push_back(view);
}

void IPlugVST3::beginInformHostOfParamChange(int idx)
{
    // Parameter indices serve directly as host IDs. Without a handler, before the host sets one or
    // after terminate, the edit stays inside the plugin; the same test guards all three calls, so
    // beginEdit, performEdit and endEdit are sent or dropped alike.
    if (componentHandler_ != nullptr && idx >= 0 && idx < numParams())
        componentHandler_->beginEdit(static_cast<ParamID>(idx));
}

void IPlugVST3::informHostOfParamChange(int idx, double normalized)
{
    if (componentHandler_ != nullptr && idx >= 0 && idx < numParams())
        componentHandler_->performEdit(static_cast<ParamID>(idx), normalized);
}

void IPlugVST3::endInformHostOfParamChange(int idx)
{
    if (componentHandler_ != nullptr && idx >= 0 && idx < numParams())
        componentHandler_->endEdit(static_cast<ParamID>(idx));
}

// ===== host entry points: validate, forward, answer a result code ==============

tresult IPlugVST3::queryInterface(const char* iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    if (iid == nullptr)
        return kInvalidArgument;

    // FUnknown and IPluginBase exist twice in this object (under the component
    // and the controller): always answer them through the component.
    IComponent* component = static_cast<ComponentStateForwarder*>(this);
    // Each interface has its own address within the object, and the host casts the void pointer
    // straight back to the type it asked for. So every case must convert to exactly that interface
    // before the assignment; storing this would lead the host to the wrong vtable.
    void* found = nullptr;
    if (sameTuid(iid, FUnknown::iid))
        found = static_cast<FUnknown*>(component);
    else if (sameTuid(iid, IPluginBase::iid))
        found = static_cast<IPluginBase*>(component);
    else if (sameTuid(iid, IComponent::iid))
        found = component;
    else if (sameTuid(iid, IAudioProcessor::iid))
        found = static_cast<IAudioProcessor*>(this);
    else if (sameTuid(iid, IEditController::iid))
        found = static_cast<IEditController*>(static_cast<ControllerStateForwarder*>(this));
    else if (sameTuid(iid, IEditController2::iid))
        found = static_cast<IEditController2*>(this);
    else if (sameTuid(iid, IUnitInfo::iid))
        found = static_cast<IUnitInfo*>(this);
    else if (sameTuid(iid, IConnectionPoint::iid))
        found = static_cast<IConnectionPoint*>(this);
    else if (sameTuid(iid, IProcessContextRequirements::iid))
        found = static_cast<IProcessContextRequirements*>(this);
    if (found == nullptr)
        return kNoInterface;
    // The reference belongs to the caller, who has to release it. It is taken only on success; a
    // refused request leaves the count alone and obj null.
    addRef();
    *obj = found;
    return kResultOk;
}

uint32 IPlugVST3::addRef()
{
    // Relaxed is enough for counting up: the caller already holds a reference, so the object
    // cannot disappear meanwhile.
    return refCount_.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32 IPlugVST3::release()
{
    // The acq_rel order makes every other owner's earlier writes visible to the thread that
    // deletes. The result is kept in a local variable because no member may be touched after the
    // delete.
    const uint32 remaining = refCount_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (remaining == 0)
        delete this;
    return remaining;
}

tresult IPlugVST3::initialize(FUnknown* context)
{
    return guarded([&] {
        tresult result = kResultFalse;
        if (!initialized_.load(std::memory_order_acquire))
        {
            // If building fails halfway, the lists are emptied again and initialized_ stays false,
            // so a later attempt does not append to leftovers. The rethrown exception becomes a
            // result code in guarded.
            try
            {
                createBuses();
                createHostParameters();
            }
            catch (...)
            {
                inputBuses_.clear();
                outputBuses_.clear();
                hostParams_.clear();
                throw;
            }
            // The context is taken over only after everything that can throw in this branch, so a
            // failed attempt holds no reference to it.
            hostContext_ = context;
            if (hostContext_ != nullptr)
                hostContext_->addRef();
            // Set last, because kindOf treats true as the sign that initialization is complete.
            initialized_.store(true, std::memory_order_release);
            result = kResultOk;
        }
        // Also on a refused second call: every initialize ends on preset 0.
        restorePreset(0);
        return result;
    });
}

tresult IPlugVST3::terminate()
{
    // Comes first, so that kindOf refuses IDs before the lists are emptied. Clearing the pointers
    // after their release keeps the destructor, or a second terminate, from releasing them again;
    // a new initialize may follow.
    initialized_.store(false, std::memory_order_release);
    inputBuses_.clear();
    outputBuses_.clear();
    hostParams_.clear();
    if (componentHandler_ != nullptr)
    {
        componentHandler_->release();
        componentHandler_ = nullptr;
    }
    if (hostContext_ != nullptr)
    {
        hostContext_->release();
        hostContext_ = nullptr;
    }
    return kResultOk;
}

tresult IPlugVST3::getControllerClassId(char* classId)
{
    (void)classId;
    return kNotImplemented; // no separate controller: the host uses this object
}

tresult IPlugVST3::setIoMode(IoMode mode)
{
    (void)mode;
    return kNotImplemented;
}

int32 IPlugVST3::getBusCount(MediaType type, BusDirection dir)
{
    const std::deque<AudioBus>* list = busList(type, dir);
    return list == nullptr ? 0 : static_cast<int32>(list->size());
}

tresult IPlugVST3::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus)
{
    const std::deque<AudioBus>* list = busList(type, dir);
    if (list == nullptr || index < 0 || static_cast<size_t>(index) >= list->size())
        return kInvalidArgument;
    // The record is cleared first, then filled; the channel count is derived from the arrangement,
    // so the two cannot disagree after setBusArrangements.
    const AudioBus& ours = (*list)[static_cast<size_t>(index)];
    std::memset(&bus, 0, sizeof bus);
    bus.mediaType = type;
    bus.direction = dir;
    bus.channelCount = SpeakerArr::getChannelCount(ours.arrangement);
    copyToUtf16(ours.name.c_str(), bus.name, kString128Size);
    bus.busType = ours.busType;
    bus.flags = ours.flags;
    return kResultOk;
}

tresult IPlugVST3::getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo)
{
    (void)inInfo, (void)outInfo;
    return kNotImplemented;
}

tresult IPlugVST3::activateBus(MediaType type, BusDirection dir, int32 index, TBool state)
{
    std::deque<AudioBus>* list = busList(type, dir);
    // Casting to size_t is valid only after the test for negative numbers: -1 would turn into a
    // huge index. The flag carries no other data with it, so a relaxed store is enough for the
    // audio thread to pick it up.
    if (list == nullptr || index < 0 || static_cast<size_t>(index) >= list->size())
        return kInvalidArgument;
    (*list)[static_cast<size_t>(index)].active.store(state != 0, std::memory_order_relaxed);
    return kResultOk;
}

tresult IPlugVST3::setActive(TBool state)
{
    return guarded([&] {
        onActivate(state != 0);
        return kResultOk;
    });
}

// Lets the host propose channel counts. Missing or illegal arrangements are refused before any bus
// is changed, and only the first bus of each direction can be rebuilt.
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

    // A rebuilt bus is inactive even though it is flagged active by default: the host has to call
    // activateBus again before it gets sound from that bus.
    auto rebuild = [](AudioBus& bus, const char* name, int channels) {
        bus.name = name;
        bus.arrangement = arrangementForChannels(channels);
        bus.busType = kMain;
        bus.flags = BusInfo::kDefaultActive;
        bus.active.store(false, std::memory_order_relaxed);
    };
    return guarded([&] {
        // A proposal with the present channel count leaves the bus alone, so its name and active
        // flag survive a host that merely repeats the current layout.
        if (!inputBuses_.empty() &&
            SpeakerArr::getChannelCount(inputBuses_.front().arrangement) != inChannels)
            rebuild(inputBuses_.front(), "Input", inChannels);
        if (!outputBuses_.empty() &&
            SpeakerArr::getChannelCount(outputBuses_.front().arrangement) != outChannels)
            rebuild(outputBuses_.front(), "Output", outChannels);
        // The answer depends on the number of input arrangements: a plugin with a sidechain
        // accepts 2, one without accepts 1. The buses above follow the first arrangements in
        // either case.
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
    // The cast folds two tests into one: a negative number becomes a very large unsigned one and
    // is refused like any other unknown size.
    return static_cast<uint32>(symbolicSampleSize) <= kSample64 ? kResultTrue : kResultFalse;
}

uint32 IPlugVST3::getLatencySamples()
{
    // Without the lower limit a negative setting would wrap: -1 would be reported as 4294967295
    // samples.
    return static_cast<uint32>(std::max(0, config().latency));
}

uint32 IPlugVST3::getTailSamples()
{
    // Limited like the latency; here a wrapped -1 would even be the value by which VST3 marks an
    // endless tail.
    return static_cast<uint32>(std::max(0, config().tail));
}

// Must succeed before process computes anything, since it gives the scratch buffers their size. It
// also fixes the sample type that later blocks are checked against and clears the bypass state.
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
        setSampleRate(setup.sampleRate);
        setBypassed(false);
        if (setup.maxSamplesPerBlock != scratchFrames_)
        {
            scratchFrames_ = 0; // no audio until every buffer has its new size
            // assign may throw when memory is short. scratchFrames_ then remains 0 and process
            // answers with silence until a later set-up succeeds.
            for (std::vector<double>& scratch : inputScratch_)
                scratch.assign(static_cast<size_t>(setup.maxSamplesPerBlock), 0.0);
            for (std::vector<double>& scratch : outputScratch_)
                scratch.assign(static_cast<size_t>(setup.maxSamplesPerBlock), 0.0);
            scratchFrames_ = setup.maxSamplesPerBlock;
        }
        setBlockSize(setup.maxSamplesPerBlock);
        // Follows the new rate and block size, so that whatever it clears or recomputes is based
        // on them.
        reset();
        // Stored only at the end: a set-up that threw leaves the previous sample type and mode in
        // place.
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
    // Inside, the order matters: parameter changes come first so that the block is computed with
    // them, and the offline wait comes after them because they may have started background work.
    // The denormal guard and the lock last until the body returns, whichever way it does.
    return guarded([&] {
        DenormalGuard denormals;
        std::lock_guard<std::recursive_mutex> lock(mutex());
        if (data.processContext != nullptr)
        {
            // A copy, because the host's structure need not outlive this call.
            transport_ = *data.processContext;
            hasTransport_ = true;
        }
        if (data.inputParameterChanges != nullptr)
            applyParameterChanges(*data.inputParameterChanges);
        // Offline, a render must not depend on how fast background work runs.
        if (setup_.processMode == kOffline)
            waitForSettledState();

        // A negative count is treated as 0, which processAudio handles as a flush. Parameter
        // changes have been applied by then, so a host can send them without any audio.
        const int frameCount = data.numSamples > 0 ? data.numSamples : 0;
        if (scratchFrames_ == 0)
        {
            writeSilence(data, frameCount); // never set up: nothing sensible to compute
            return kResultOk;
        }
        // Buffers of another sample type than the set-up's cannot be read safely.
        if (data.symbolicSampleSize != setup_.symbolicSampleSize)
            return kResultOk;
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

tresult IPlugVST3::setComponentSideState(IBStream* state)
{
    (void)state;
    return kNotImplemented; // the state travels through the controller
}

tresult IPlugVST3::getComponentSideState(IBStream* state)
{
    (void)state;
    return kNotImplemented;
}

tresult IPlugVST3::setComponentState(IBStream* state)
{
    (void)state;
    return kNotImplemented;
}

// Holds the mutex for the whole read, so a block sees either the old settings or the new ones and
// not a mixture.
tresult IPlugVST3::setControllerState(IBStream* state)
{
    if (state == nullptr)
        return kInvalidArgument;
    return guarded([&] {
        std::lock_guard<std::recursive_mutex> lock(mutex());
        return readStateChunk(*state) ? kResultOk : kResultFalse;
    });
}

tresult IPlugVST3::getControllerState(IBStream* state)
{
    if (state == nullptr)
        return kInvalidArgument;
    return guarded([&] {
        std::lock_guard<std::recursive_mutex> lock(mutex());
        return writeStateChunk(*state) ? kResultOk : kResultFalse;
    });
}

int32 IPlugVST3::getParameterCount()
{
    return static_cast<int32>(hostParams_.size());
}

tresult IPlugVST3::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
    // The argument is a position in the host's list, not a parameter ID; initialize and terminate
    // fill and empty that list, so outside their span every index is refused.
    if (paramIndex < 0 || static_cast<size_t>(paramIndex) >= hostParams_.size())
        return kResultFalse;
    info = hostParams_[static_cast<size_t>(paramIndex)];
    return kResultOk;
}

tresult IPlugVST3::getParamStringByValue(ParamID id, ParamValue valueNormalized, TChar* string)
{
    if (string == nullptr)
        return kInvalidArgument;
    // Preset and Bypass have no text here and are refused like unknown IDs. The NaN test is needed
    // because the clamp below cannot handle one.
    if (kindOf(id) != HostParam::Plugin || std::isnan(valueNormalized))
        return kResultFalse;
    char text[kValueTextSize] = {};
    pluginParam(id)->getDisplayTextForNormalized(clampUnit(valueNormalized), text, kValueTextSize);
    copyToUtf16(text, string, kString128Size);
    // The host's whole buffer ends in a NUL, whatever it held past the text.
    string[kString128Size - 1] = 0;
    return kResultOk;
}

tresult IPlugVST3::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized)
{
    if (string == nullptr)
        return kInvalidArgument;
    char text[kString128Size];
    // Text that does not convert to ASCII within the buffer is refused before the ID is looked at.
    // valueNormalized is written only on success.
    if (!copyToAscii(string, kString128Size, text, kString128Size))
        return kResultFalse;
    double number = 0.0;
    switch (kindOf(id))
    {
    case HostParam::Plugin:
        if (!parseDecimal(text, number))
            return kResultFalse;
        // The typed number is in the parameter's plain units: "3.5 dB" is read as 3.5 and then
        // converted to the normalized scale.
        valueNormalized = pluginParam(id)->toNormalized(number);
        return kResultOk;
    case HostParam::Bypass:
        if (std::strcmp(text, "off") == 0)
            valueNormalized = 0.0;
        else if (std::strcmp(text, "on") == 0)
            valueNormalized = 1.0;
        else
            return kResultFalse;
        return kResultOk;
    case HostParam::Preset:
        if (!parseDecimal(text, number))
            return kResultFalse;
        // The number is taken as a normalized value, not as a preset index: "0.5" stays 0.5 and
        // "3" is limited to 1. parseDecimal lets no NaN through, so the plain clamp is enough.
        valueNormalized = clampUnit(number);
        return kResultOk;
    case HostParam::None:
        break;
    }
    return kResultFalse;
}

ParamValue IPlugVST3::normalizedParamToPlain(ParamID id, ParamValue valueNormalized)
{
    switch (kindOf(id))
    {
    case HostParam::Plugin:
        return pluginParam(id)->fromNormalized(clampUnitOrZero(valueNormalized));
    case HostParam::Bypass:
        // Rounds the range to a switch: 0.3 gives floor(0.6) = 0 and 0.8 gives floor(1.6) = 1. The
        // upper limit is for 1.0 itself, where floor(2.0) would give 2.
        return std::min(1.0, std::floor(2.0 * clampUnitOrZero(valueNormalized)));
    case HostParam::Preset:
        return clampUnitOrZero(valueNormalized);
    case HostParam::None:
        break;
    }
    // An unknown ID gets its value back unchanged, since a plain return value has no room for an
    // error code; plainParamToNormalized does the same.
    return valueNormalized;
}

ParamValue IPlugVST3::plainParamToNormalized(ParamID id, ParamValue plainValue)
{
    switch (kindOf(id))
    {
    case HostParam::Plugin:
        return pluginParam(id)->toNormalized(plainValue);
    case HostParam::Bypass:
    case HostParam::Preset:
        return clampUnitOrZero(plainValue);
    case HostParam::None:
        break;
    }
    return plainValue;
}

ParamValue IPlugVST3::getParamNormalized(ParamID id)
{
    switch (kindOf(id))
    {
    case HostParam::Plugin:
        return pluginParam(id)->getNormalized();
    case HostParam::Bypass:
        return isBypassed() ? 1.0 : 0.0;
    // Choosing a preset is an action rather than a lasting value, so the parameter reads 0
    // whichever preset was loaded last.
    case HostParam::Preset:
    case HostParam::None:
        break;
    }
    return 0.0;
}

tresult IPlugVST3::setParamNormalized(ParamID id, ParamValue value)
{
    // Only the stored value changes: the filters follow when the same change
    // arrives through processing.
    if (kindOf(id) != HostParam::Plugin || std::isnan(value))
        return kResultFalse;
    pluginParam(id)->setNormalized(clampUnit(value));
    return kResultOk;
}

tresult IPlugVST3::setComponentHandler(IComponentHandler* handler)
{
    // Setting the same handler again is done at once, without touching its reference count.
    // Otherwise the new handler is retained before the old one is released, so releasing the old
    // one cannot take the new one along with it.
    if (handler == componentHandler_)
        return kResultOk;
    if (handler != nullptr)
        handler->addRef();
    if (componentHandler_ != nullptr)
        componentHandler_->release();
    componentHandler_ = handler;
    return kResultOk;
}

IPlugView* IPlugVST3::createView(FIDString name)
{
    // Only the editor view exists; a missing or other name gives null, which tells the host that
    // there is no such view.
    if (name == nullptr || std::strcmp(name, kEditorViewType) != 0)
        return nullptr;
    // The return type is a pointer, so guarded does not fit here: a failed construction is
    // reported as null instead of a result code.
    try
    {
        return new IPlugVST3View(*this);
    }
    catch (...)
    {
        return nullptr;
    }
}

tresult IPlugVST3::setKnobMode(KnobMode mode)
{
    // Every mode the interface defines is accepted (the knobs keep their
    // vertical drag); a number outside them is the host's error.
    return mode >= kCircularMode && mode <= kLinearMode ? kResultOk : kInvalidArgument;
}

tresult IPlugVST3::openHelp(TBool onlyCheck)
{
    (void)onlyCheck;
    return kResultFalse;
}

tresult IPlugVST3::openAboutBox(TBool onlyCheck)
{
    (void)onlyCheck;
    return kResultFalse;
}

int32 IPlugVST3::getUnitCount()
{
    try
    {
        // The root unit comes in addition to one unit per parameter group. If collecting the names
        // fails, the root is still reported, as it needs no list.
        return 1 + static_cast<int32>(groupNames().size());
    }
    catch (...)
    {
        return 1;
    }
}

tresult IPlugVST3::getUnitInfo(int32 unitIndex, UnitInfo& info)
{
    return guarded([&] {
        const std::vector<std::string> groups = groupNames();
        // The comparison is > rather than >= because index 0 is the root and the groups start at
        // 1: with 3 groups, indices 0 to 3 are valid and index 3 reads groups[2].
        if (unitIndex < 0 || static_cast<size_t>(unitIndex) > groups.size())
            return kResultFalse;
        std::memset(&info, 0, sizeof info);
        info.id = unitIndex;
        // The tree has two levels: the root has no parent and each group hangs directly below it.
        // Index and unit ID are the same number.
        info.parentUnitId = unitIndex == kRootUnitId ? kNoParentUnitId : kRootUnitId;
        copyToUtf16(unitIndex == kRootUnitId ? "Root Unit"
                                             : groups[static_cast<size_t>(unitIndex - 1)].c_str(),
                    info.name, kString128Size);
        info.programListId = kNoProgramListId;
        return kResultOk;
    });
}

int32 IPlugVST3::getProgramListCount()
{
    // The presets are reached through the program-change parameter; the list
    // below is described on request but not announced.
    return 0;
}

tresult IPlugVST3::getProgramListInfo(int32 listIndex, ProgramListInfo& info)
{
    if (listIndex != 0)
        return kResultFalse;
    std::memset(&info, 0, sizeof info);
    // The ID of the preset parameter doubles as the ID of the list, and getProgramName accepts
    // only that one.
    info.id = static_cast<ProgramListID>(kPresetParamId);
    copyToUtf16("Factory Presets", info.name, kString128Size);
    info.programCount = numPresets();
    return kResultOk;
}

tresult IPlugVST3::getProgramName(ProgramListID listId, int32 programIndex, TChar* name)
{
    if (name == nullptr)
        return kInvalidArgument;
    if (listId != static_cast<ProgramListID>(kPresetParamId))
        return kResultFalse;
    copyToUtf16(presetName(programIndex), name, kString128Size);
    return kResultOk;
}

tresult IPlugVST3::getProgramInfo(ProgramListID listId, int32 programIndex, CString attributeId,
                                  TChar* attributeValue)
{
    (void)listId, (void)programIndex, (void)attributeId, (void)attributeValue;
    return kNotImplemented;
}

tresult IPlugVST3::hasProgramPitchNames(ProgramListID listId, int32 programIndex)
{
    (void)listId, (void)programIndex;
    return kNotImplemented;
}

tresult IPlugVST3::getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch,
                                       TChar* name)
{
    (void)listId, (void)programIndex, (void)midiPitch, (void)name;
    return kNotImplemented;
}

UnitID IPlugVST3::getSelectedUnit()
{
    return kRootUnitId;
}

tresult IPlugVST3::selectUnit(UnitID unitId)
{
    (void)unitId;
    return kNotImplemented;
}

tresult IPlugVST3::getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                                UnitID& unitId)
{
    (void)type, (void)dir, (void)busIndex, (void)channel, (void)unitId;
    return kNotImplemented;
}

tresult IPlugVST3::setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data)
{
    (void)listOrUnitId, (void)programIndex, (void)data;
    return kNotImplemented;
}

tresult IPlugVST3::connect(IConnectionPoint* other)
{
    // Processor and controller are this one object: there is nothing to
    // exchange, and no reference is kept (it would keep us alive in a cycle).
    return other == nullptr ? kInvalidArgument : kResultOk;
}

tresult IPlugVST3::disconnect(IConnectionPoint* other)
{
    return other == nullptr ? kInvalidArgument : kResultOk;
}

tresult IPlugVST3::notify(IMessage* message)
{
    // Units are numbered by this list, so it has to come out the same for each call; it does as
    // long as the parameters keep their order and groups.
    return message == nullptr ? kInvalidArgument : kResultFalse;
}

// ===== end of host entry points ================================================

std::vector<std::string> IPlugVST3::groupNames() const
{
    // Collects group names in order of first appearance: parameters in "Low", "High", "Low" and ""
    // give Low and High, which become units 1 and 2. Reordering parameters can therefore renumber
    // the units.
    std::vector<std::string> groups;
    for (int i = 0; i < numParams(); ++i)
    {
        const char* group = getParam(i)->group();
        // group() must not be null, as its first character is read at once. find compares the
        // text, not the pointers, so equal names from different literals count as one group.
        if (group[0] != '\0' && std::find(groups.begin(), groups.end(), group) == groups.end())
            groups.emplace_back(group);
    }
    return groups;
}

} // namespace Orvo
