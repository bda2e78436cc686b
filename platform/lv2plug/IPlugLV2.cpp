#include "platform/lv2plug/IPlugLV2.h"

#include <lv2/atom/atom.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "filters/core/BlockMath.h"
#include "platform/iplug/DenormalGuard.h"
#include "platform/iplug/StateChunk.h"
#include "platform/lv2plug/Lv2Identity.h"

namespace Orvo
{

IPlugLV2::IPlugLV2(const IPlugInstanceInfo& info, const IPlugConfig& config)
    : IPlugBase(info, config), controls_(static_cast<std::size_t>(config.numParams), nullptr),
      applied_(static_cast<std::size_t>(config.numParams), 0.0f),
      hasApplied_(static_cast<std::size_t>(config.numParams), 0),
      inputScratch_(kMaxPieceFrames, 0.0), outputScratch_(kMaxPieceFrames, 0.0),
      pendingWrites_(static_cast<std::size_t>(config.numParams), 0.0f),
      hasPendingWrite_(static_cast<std::size_t>(config.numParams), 0)
{
}

IPlugLV2::~IPlugLV2() = default;

void IPlugLV2::bindFeatures(const LV2_Feature* const* features)
{
    for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp((*f)->URI, LV2_URID__map) == 0)
            map_ = static_cast<LV2_URID_Map*>((*f)->data);
    if (map_ != nullptr)
    {
        chunkKey_ = map_->map(map_->handle, kLv2StateChunkUri);
        chunkType_ = map_->map(map_->handle, LV2_ATOM__Chunk);
    }
}

void IPlugLV2::connectPort(std::uint32_t port, void* data)
{
    if (port == kAudioIn)
        audioIn_ = static_cast<const float*>(data);
    else if (port == kAudioOut)
        audioOut_ = static_cast<float*>(data);
    else if (port == enabledPort())
        enabled_ = static_cast<const float*>(data);
    else if (port >= kFirstControl && port < enabledPort())
        controls_[port - kFirstControl] = static_cast<const float*>(data);
}

double IPlugLV2::plainFromPort(const IParam& param, float value)
{
    const double v = value;
    const double scale = std::pow(10.0, param.displayPrecision());
    const double decimal = std::round(v * scale) / scale;
    return static_cast<float>(decimal) == value ? decimal : v;
}

void IPlugLV2::applyControl(int index, float value)
{
    const std::size_t i = static_cast<std::size_t>(index);
    if (hasApplied_[i] && std::memcmp(&applied_[i], &value, sizeof value) == 0)
        return;
    applied_[i] = value;
    hasApplied_[i] = 1;
    if (std::isnan(value))
        return;
    IParam* param = getParam(index);
    // A port that holds the float of the value already running changes nothing:
    // a preset or a saved state set the exact double.
    if (static_cast<float>(param->value()) == value)
        return;
    // The same relation as every other format: plain to position, and the
    // position's value is what runs.
    const double normalized = param->toNormalized(plainFromPort(*param, value));
    param->setNormalized(normalized);
    if (IPlugEditor* editor = getGUI())
        editor->setParameterFromPlug(index, normalized);
    parameterChanged(index);
}

void IPlugLV2::applyPorts()
{
    for (int i = 0; i < numParams(); ++i)
        if (const float* port = controls_[static_cast<std::size_t>(i)])
            applyControl(i, *port);
    if (enabled_ != nullptr && !std::isnan(*enabled_))
        setBypassed(!(*enabled_ > 0.0f));
}

void IPlugLV2::activate()
{
    {
        std::lock_guard<std::recursive_mutex> lock(mutex());
        setBlockSize(kMaxPieceFrames);
        reset();
        applyPorts();
    }
    // Outside the lock: nobody waits while holding it.
    waitForSettledState();
}

void IPlugLV2::run(std::uint32_t frames)
{
    DenormalGuard denormals;
    std::lock_guard<std::recursive_mutex> lock(mutex());
    applyPorts();
    if (audioOut_ == nullptr)
        return;
    const int total = static_cast<int>(std::min<std::uint32_t>(frames, 0x7fffffff));
    if (isBypassed())
    {
        // Host floats straight to host floats: bit for bit, denormals included.
        if (audioIn_ != nullptr)
            std::memmove(audioOut_, audioIn_, static_cast<std::size_t>(total) * sizeof(float));
        else
            std::fill_n(audioOut_, total, 0.0f);
        return;
    }
    double* in = inputScratch_.data();
    double* out = outputScratch_.data();
    if (total == 0)
    {
        processBlock(&in, &out, 0);
        return;
    }
    // Pieces that fit the scratch buffers; the graph carries its history.
    for (int offset = 0; offset < total; offset += kMaxPieceFrames)
    {
        const int n = std::min(kMaxPieceFrames, total - offset);
        if (audioIn_ != nullptr)
        {
            // A plugin that takes the host's floats needs no conversion of the piece.
            const float* floatIn = audioIn_ + offset;
            float* floatOut = audioOut_ + offset;
            if (processFloatBlock(&floatIn, &floatOut, n))
                continue;
            BlockMath::widen(audioIn_ + offset, in, n);
        }
        else
            std::fill_n(in, n, 0.0);
        processBlock(&in, &out, n);
        BlockMath::narrow(out, audioOut_ + offset, n);
    }
}

namespace
{

LV2_State_Status saveThunk(LV2_Handle instance, LV2_State_Store_Function store,
                           LV2_State_Handle handle, uint32_t, const LV2_Feature* const*)
{
    try
    {
        return static_cast<IPlugLV2*>(instance)->saveState(store, handle);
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
        return static_cast<IPlugLV2*>(instance)->restoreState(retrieve, handle);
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

LV2_State_Status IPlugLV2::saveState(LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (map_ == nullptr || store == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;
    ByteChunk chunk;
    StateChunk::write(*this, chunk); // under the lock; the host's store outside it
    return store(handle, chunkKey_, chunk.data(), static_cast<std::size_t>(chunk.size()),
                 chunkType_, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status IPlugLV2::restoreState(LV2_State_Retrieve_Function retrieve,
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
    if (type != chunkType_)
        return LV2_STATE_ERR_BAD_TYPE;
    const bool whole = StateChunk::read(*this, static_cast<const std::uint8_t*>(value), size);
    return whole ? LV2_STATE_SUCCESS : LV2_STATE_ERR_UNKNOWN;
}

void IPlugLV2::setPortWriter(PortWriter writer, void* controller)
{
    writer_ = writer;
    controller_ = controller;
}

void IPlugLV2::portEvent(std::uint32_t port, float value)
{
    if (port < kFirstControl || port >= enabledPort() || std::isnan(value))
        return;
    const int index = static_cast<int>(port - kFirstControl);
    IParam* param = getParam(index);
    if (static_cast<float>(param->value()) == value)
        return; // our own edit coming back
    std::lock_guard<std::recursive_mutex> lock(mutex());
    const double normalized = param->toNormalized(plainFromPort(*param, value));
    param->setNormalized(normalized);
    if (IPlugEditor* editor = getGUI())
        editor->setParameterFromPlug(index, normalized);
}

void IPlugLV2::informHostOfParamChange(int idx, double normalized)
{
    const IParam* param = getParam(idx);
    if (writer_ == nullptr || param == nullptr)
        return;
    pendingWrites_[static_cast<std::size_t>(idx)] =
        static_cast<float>(param->fromNormalized(normalized));
    hasPendingWrite_[static_cast<std::size_t>(idx)] = 1;
}

void IPlugLV2::flushPortWrites()
{
    if (writer_ == nullptr)
        return;
    for (std::size_t i = 0; i < pendingWrites_.size(); ++i)
    {
        if (!hasPendingWrite_[i])
            continue;
        hasPendingWrite_[i] = 0;
        writer_(controller_, kFirstControl + static_cast<std::uint32_t>(i), pendingWrites_[i]);
    }
}

} // namespace Orvo
