/*
 * Runs the plugin session behind LV2's port-based calls. The host hands over bare pointers, which
 * are kept by kind of port and read when the session is activated and at the start of each run,
 * where changes become parameter values, bypass and offline mode before audio is processed.
 * Control values are remembered between runs, so a port that stands still does not undo a preset
 * or a restored state. State saving and restoring go through two C functions that turn exceptions
 * into status codes, and both need the URID map found in instantiate.
 */
#include "platform/lv2plug/IPlugLV2.h"

#include <lv2/atom/atom.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/lv2plug/Lv2Identity.h"

namespace Orvo
{

// The base is constructed first, so the channel and parameter counts are valid when they size
// these members. Every port pointer starts null, meaning not connected.
IPlugLV2::IPlugLV2(const IPlugInstanceInfo& info, const IPlugConfig& config)
    : PluginSession(info, config),
      ports_(numInputChannels(), numOutputChannels(), numParams()),
      audioIn_(static_cast<std::size_t>(numInputChannels()), nullptr),
      audioOut_(static_cast<std::size_t>(numOutputChannels()), nullptr),
      controls_(static_cast<std::size_t>(numParams()), nullptr),
      applied_(static_cast<std::size_t>(numParams()), 0.0f),
      hasApplied_(static_cast<std::size_t>(numParams()), 0)
{
}

IPlugLV2::~IPlugLV2() = default;

bool IPlugLV2::instantiate(double sampleRate, const LV2_Feature* const* features)
{
    if (!acceptsSampleRate(sampleRate))
        return false;
    // The map feature is optional here: without it the plugin still runs, but saving and restoring
    // answer LV2_STATE_ERR_NO_FEATURE.
    for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp((*f)->URI, LV2_URID__map) == 0)
            map_ = static_cast<LV2_URID_Map*>((*f)->data);
    if (map_ != nullptr)
    {
        chunkKey_ = map_->map(map_->handle, kLv2StateChunkUri);
        chunkType_ = map_->map(map_->handle, LV2_ATOM__Chunk);
    }
    // The start values take the host's rate, which the set-up then gives the graph.
    setSampleRate(sampleRate);
    applyStartValues();
    return setUp(sampleRate, kMaxPieceFrames) == SetUpResult::Done;
}

// Stores the address only; no sample or control value is read here. The lookups answer a negative
// number for a port that is not of their kind, so an unknown index falls through and is ignored. A
// null pointer disconnects the port.
void IPlugLV2::connectPort(std::uint32_t port, void* data)
{
    if (const int c = ports_.audioInputAt(port); c >= 0)
        audioIn_[static_cast<std::size_t>(c)] = static_cast<const float*>(data);
    else if (const int k = ports_.audioOutputAt(port); k >= 0)
        audioOut_[static_cast<std::size_t>(k)] = static_cast<float*>(data);
    else if (const int i = ports_.controlAt(port); i >= 0)
        controls_[static_cast<std::size_t>(i)] = static_cast<const float*>(data);
    else if (const int d = ports_.designatedAt(port); d >= 0)
        designated_[d] = static_cast<const float*>(data);
    else if (const int o = ports_.outputAt(port); o >= 0)
        outputs_[o] = static_cast<float*>(data);
}

void IPlugLV2::applyControl(int index, float value)
{
    const std::size_t i = static_cast<std::size_t>(index);
    // Compared bit by bit, so a NaN that stays on the port equals itself and is handled once. If
    // the port rests at 0.5 while a preset sets 0.8, this return keeps the 0.8. hasApplied_ is
    // needed because applied_ starts at 0, which a port's first value may also be.
    if (hasApplied_[i] && std::memcmp(&applied_[i], &value, sizeof value) == 0)
        return;
    applied_[i] = value;
    hasApplied_[i] = 1;
    if (std::isnan(value))
        return;
    // The test below is made in float: 0.1f widened to double is about 0.10000000149, which would
    // never equal a stored 0.1.
    const IParam* param = getParam(index);
    // A port that holds the float of the value already running changes nothing:
    // a preset or a saved state set the exact double.
    if (static_cast<float>(param->value()) == value)
        return;
    applyPlain(index, Lv2PortLayout::plainFromPort(*param, value));
}

void IPlugLV2::applyPorts()
{
    for (int i = 0; i < numParams(); ++i)
        if (const float* port = controls_[static_cast<std::size_t>(i)])
            applyControl(i, *port);
    // The port's sense is the reverse of the flag: 1 means running, 0 or less bypassed. Unlike the
    // controls, it is written on every pass, so a connected port overrides a bypass set elsewhere.
    if (const float* enabled = designated_[Lv2PortLayout::kEnabled];
        enabled != nullptr && !std::isnan(*enabled))
        setBypassed(!(*enabled > 0.0f));
    if (const float* freeWheeling = designated_[Lv2PortLayout::kFreeWheeling];
        freeWheeling != nullptr && !std::isnan(*freeWheeling))
        setOffline(*freeWheeling > 0.0f);
}

void IPlugLV2::activate()
{
    {
        std::lock_guard<std::recursive_mutex> lock(mutex());
        restart();
        applyPorts();
    }
    // Outside the lock: nobody waits while holding it.
    settleOnActivation();
}

void IPlugLV2::deactivate()
{
    processingStopped();
}

void IPlugLV2::run(std::uint32_t frames)
{
    BlockScope block(*this);
    // Ports come before settling, so this run's offline switch and parameter changes already count
    // for it.
    applyPorts();
    settleIfOffline();
    if (!std::all_of(audioOut_.begin(), audioOut_.end(), [](float* out) { return out == nullptr; }))
    {
        // Capped at the largest int, as a greater count would turn negative in the cast.
        const int total = static_cast<int>(std::min<std::uint32_t>(frames, 0x7fffffff));
        processChannels<float>(audioIn_.data(), audioOut_.data(), total);
    }
    // The largest reduction of the run's pieces, 0 when bypassed. A run of no samples leaves
    // the port as the last run left it. This module has no editor that takes the readout: the
    // LV2 UI is a module of its own, which reads the port.
    if (frames == 0)
        return;
    // Taken even when the port is not connected, so old reductions do not pile up until it is.
    const float reductionDb = gainReduction().take();
    if (float* port = outputs_[Lv2PortLayout::kGainReduction])
        *port = reductionDb;
}

namespace
{

LV2_State_Status saveThunk(LV2_Handle instance, LV2_State_Store_Function store,
                           LV2_State_Handle handle, uint32_t, const LV2_Feature* const*)
{
    // An exception must not cross into the host's C code; building the chunk, for one, can run out
    // of memory.
    try
    {
        return static_cast<IPlugLV2*>(instance)->saveStateTo(store, handle);
    }
    catch (...)
    {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

LV2_State_Status restoreThunk(LV2_Handle instance, LV2_State_Retrieve_Function retrieve,
                              LV2_State_Handle handle, uint32_t, const LV2_Feature* const*)
{
    try
    {
        return static_cast<IPlugLV2*>(instance)->restoreStateFrom(retrieve, handle);
    }
    catch (...)
    {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

const LV2_State_Interface kStateInterface{&saveThunk, &restoreThunk};

} // namespace

const void* IPlugLV2::stateInterface(const char* uri)
{
    if (uri != nullptr && std::strcmp(uri, LV2_STATE__interface) == 0)
        return &kStateInterface;
    return nullptr;
}

LV2_State_Status IPlugLV2::saveStateTo(LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (map_ == nullptr || store == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;
    ByteChunk chunk;
    saveState(chunk); // under the lock; the host's store outside it
    return store(handle, chunkKey_, chunk.data(), static_cast<std::size_t>(chunk.size()),
                 chunkType_, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status IPlugLV2::restoreStateFrom(LV2_State_Retrieve_Function retrieve,
                                            LV2_State_Handle handle)
{
    if (map_ == nullptr || retrieve == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;
    std::size_t size = 0;
    std::uint32_t type = 0;
    std::uint32_t flags = 0;
    const void* value = retrieve(handle, chunkKey_, &size, &type, &flags);
    if (value == nullptr)
        return LV2_STATE_ERR_NO_PROPERTY;
    // The type is checked before the bytes are read, so data stored as something else leaves the
    // plugin unchanged.
    if (type != chunkType_)
        return LV2_STATE_ERR_BAD_TYPE;
    const bool whole = loadState(static_cast<const std::uint8_t*>(value), size);
    return whole ? LV2_STATE_SUCCESS : LV2_STATE_ERR_UNKNOWN;
}

} // namespace Orvo
