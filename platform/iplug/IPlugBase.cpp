/*
 * Holds the plugin's parameters, preset slots and editor, and moves values between them. Presets
 * and saved states share one route: a block of doubles goes through UnserializeParams, which
 * stores clamped values and then tells the plugin through parameterChanged. Editor edits take
 * their own route in setParameterFromGUI. The recursive mutex covers these changes, while single
 * values and the set-up numbers are atomics.
 */
#include "platform/iplug/IPlugBase.h"

#include <cmath>

namespace Orvo
{

IPlugBase::IPlugBase(const IPlugInstanceInfo& info, const IPlugConfig& config)
    : config_(config), info_(info)
{
    // Negative counts become 0 before the arrays are sized: cast to size_t, -1 would ask for an
    // enormous array. numParams() and numPresets() read these same fields, so index checks match
    // the array lengths.
    if (config_.numParams < 0)
        config_.numParams = 0;
    if (config_.numPresets < 0)
        config_.numPresets = 0;
    params_ = std::make_unique<IParam[]>(static_cast<std::size_t>(config_.numParams));
    presets_ = std::make_unique<IPreset[]>(static_cast<std::size_t>(config_.numPresets));
}

IPlugBase::~IPlugBase() = default;

IParam* IPlugBase::getParam(int idx)
{
    return idx >= 0 && idx < numParams() ? &params_[idx] : nullptr;
}

const IParam* IPlugBase::getParam(int idx) const
{
    return idx >= 0 && idx < numParams() ? &params_[idx] : nullptr;
}

void IPlugBase::setSampleRate(double sampleRate)
{
    // A rate of zero, a negative one or a non-number would reach every time
    // constant of the plugin; keeping the last good rate keeps them defined.
    if (std::isfinite(sampleRate) && sampleRate > 0.0)
        sampleRate_.store(sampleRate, std::memory_order_relaxed);
}

void IPlugBase::setBlockSize(int blockSize)
{
    if (blockSize >= 0)
        blockSize_.store(blockSize, std::memory_order_relaxed);
}

bool IPlugBase::makePreset(const char* name, std::initializer_list<double> values)
{
    for (int i = 0; i < numPresets(); ++i)
    {
        IPreset& preset = presets_[i];
        if (preset.initialized)
            continue;
        preset.initialized = true;
        preset.name = name != nullptr ? name : "";
        preset.chunk.clear();
        preset.chunk.reserve(static_cast<int>(values.size()) * 8);
        for (double v : values)
            preset.chunk.putDouble(v);
        return true;
    }
    return false;
}

const char* IPlugBase::presetName(int idx) const
{
    return idx >= 0 && idx < numPresets() ? presets_[idx].name.c_str() : "";
}

bool IPlugBase::restorePreset(int idx)
{
    if (idx < 0 || idx >= numPresets() || !presets_[idx].initialized)
        return false;
    // The mutex has to be recursive: UnserializeParams and redrawParamControls lock it again
    // inside this scope.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    UnserializeParams(presets_[idx].chunk, 0);
    currentPreset_.store(idx, std::memory_order_relaxed);
    redrawParamControls();
    return true;
}

bool IPlugBase::SerializeParams(ByteChunk& chunk) const
{
    chunk.reserve(chunk.size() + numParams() * 8);
    for (int i = 0; i < numParams(); ++i)
        chunk.putDouble(params_[i].value());
    return true;
}

int IPlugBase::UnserializeParams(const ByteChunk& chunk, int startPos)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    int pos = startPos;
    for (int i = 0; i < numParams(); ++i)
    {
        double v = 0.0;
        const int next = chunk.getDouble(&v, pos);
        if (next < 0)
        {
            // With a range of 20 to 20000 this stores 20. A preset given three values for five
            // parameters sets 0 to 2, puts the clamped 0.0 in 3 and leaves 4 alone.
            params_[i].setClamped(0.0);
            pos = -1;
            break;
        }
        params_[i].setClamped(v);
        pos = next;
    }
    // Callbacks wait until the whole block is stored, so one that reads several parameters finds
    // the new set rather than a mix.
    for (int i = 0; i < numParams(); ++i)
        parameterChanged(i);
    return pos;
}

void IPlugBase::attachGraphics(std::unique_ptr<IPlugEditor> editor)
{
    editor_ = std::move(editor);
    redrawParamControls();
}

void IPlugBase::setParameterFromGUI(int idx, double normalized)
{
    IParam* param = getParam(idx);
    // setNormalized ignores a NaN by itself, but without this test the callback and the host would
    // still be told of a change.
    if (param == nullptr || std::isnan(normalized))
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        param->setNormalized(normalized);
        parameterChanged(idx);
    }
    // The host hears of the edit once the lock is free: its handler may take
    // locks of its own or wait for its audio thread, which waits for this lock.
    informHostOfParamChange(idx, normalized);
}

void IPlugBase::redrawParamControls()
{
    if (!editor_)
        return;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (int i = 0; i < numParams(); ++i)
        editor_->setParameterFromPlug(i, params_[i].getNormalized());
}

} // namespace Orvo
