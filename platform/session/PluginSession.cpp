#include "platform/session/PluginSession.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "platform/iplug/StateChunk.h"

namespace Orvo
{

PluginSession::PluginSession(const IPlugInstanceInfo& info, const IPlugConfig& config)
    : IPlugBase(info, config),
      channelIOs_(config.channelIOs),
      numInputChannels_(channelIOs_.maxInputs()),
      numOutputChannels_(channelIOs_.maxOutputs()),
      activeInputs_(numInputChannels_),
      activeOutputs_(numOutputChannels_),
      editorScale_(*this),
      inputScratch_(static_cast<std::size_t>(numInputChannels_)),
      outputScratch_(static_cast<std::size_t>(numOutputChannels_)),
      inputChannels_(static_cast<std::size_t>(numInputChannels_)),
      outputChannels_(static_cast<std::size_t>(numOutputChannels_)),
      floatInputs_(static_cast<std::size_t>(numInputChannels_)),
      floatOutputs_(static_cast<std::size_t>(numOutputChannels_)),
      notedValues_(static_cast<std::size_t>(numParams()) + 1, 0.0),
      noted_(static_cast<std::size_t>(numParams()) + 1, 0)
{
}

PluginSession::~PluginSession() = default;

// ===== channel layout ============================================================

bool PluginSession::setActiveChannels(int inputs, int outputs)
{
    if (inputs < 0 || outputs < 0 || !channelIOs_.isLegal(inputs, outputs))
        return false;
    std::lock_guard<std::recursive_mutex> lock(mutex());
    activeInputs_ = inputs;
    activeOutputs_ = outputs;
    return true;
}

// ===== set-up ==================================================================

bool PluginSession::acceptsSampleRate(double sampleRate)
{
    return sampleRate >= 1.0 && sampleRate <= 2147483647.0;
}

bool PluginSession::acceptsMaxBlockSize(std::int64_t maxBlockSize)
{
    return maxBlockSize >= 1 && maxBlockSize <= 2147483647;
}

PluginSession::SetUpResult PluginSession::setUp(double sampleRate, std::int64_t maxBlockSize)
{
    if (!acceptsSampleRate(sampleRate) || !acceptsMaxBlockSize(maxBlockSize))
        return SetUpResult::Refused;
    const int frames = static_cast<int>(maxBlockSize);
    // Every buffer for the new size is had first, beside the old ones and before the lock: a
    // size whose memory cannot be had is refused, and the plugin goes on at its previous
    // set-up, reset as by any set-up. So no block ever allocates, whatever the size.
    std::vector<std::vector<double>> inputs;
    std::vector<std::vector<double>> outputs;
    if (frames != scratchFrames_)
    {
        try
        {
            inputs.assign(inputScratch_.size(), std::vector<double>());
            outputs.assign(outputScratch_.size(), std::vector<double>());
            for (std::vector<double>& scratch : inputs)
                scratch.assign(static_cast<std::size_t>(frames), 0.0);
            for (std::vector<double>& scratch : outputs)
                scratch.assign(static_cast<std::size_t>(frames), 0.0);
        }
        catch (const std::exception&) // bad_alloc, or a size beyond any vector
        {
            restart();
            return SetUpResult::OutOfMemory;
        }
    }
    if (!prepareBlockSize(frames))
    {
        restart();
        return SetUpResult::OutOfMemory;
    }

    // From here on nothing allocates. Hosts set up only while inactive; the lock keeps a
    // misbehaving host's running block off the buffers being swapped.
    std::lock_guard<std::recursive_mutex> lock(mutex());
    setSampleRate(sampleRate);
    if (frames != scratchFrames_)
    {
        inputScratch_.swap(inputs);
        outputScratch_.swap(outputs);
        scratchFrames_ = frames;
    }
    setBlockSize(frames);
    reset();
    gainReduction_.clear();
    return SetUpResult::Done;
}

void PluginSession::restart()
{
    std::lock_guard<std::recursive_mutex> lock(mutex());
    reset();
}

// ===== parameter changes =========================================================

void PluginSession::applyNormalized(int index, double normalized)
{
    IParam* param = getParam(index);
    if (param == nullptr)
        return;
    param->setNormalized(normalized);
    if (IPlugEditor* editor = getGUI())
        editor->setParameterFromPlug(index, normalized);
    parameterChanged(index);
}

void PluginSession::applyPlain(int index, double plain)
{
    const IParam* param = getParam(index);
    if (param == nullptr || std::isnan(plain))
        return;
    // Plain to position, and the position's value is what runs (and what the host reads
    // back): the one relation every format shares.
    applyNormalized(index, param->toNormalized(plain));
}

bool PluginSession::noteChange(int slot, double value)
{
    if (slot < 0 || slot > bypassSlot())
        return false;
    // A block's changes take effect before its first sample, at the value the host reaches
    // by its end.
    notedValues_[static_cast<std::size_t>(slot)] = value;
    noted_[static_cast<std::size_t>(slot)] = 1;
    return true;
}

void PluginSession::applyNotedChanges()
{
    for (int slot = 0; slot <= bypassSlot(); ++slot)
    {
        const std::size_t i = static_cast<std::size_t>(slot);
        if (!noted_[i])
            continue;
        noted_[i] = 0;
        const double value = notedValues_[i];
        if (slot != bypassSlot())
            applyPlain(slot, value);
        else if (!std::isnan(value))
            setBypassed(value >= 1.0); // stepped: the host's double counts by its whole part
    }
}

double PluginSession::startValue(int index) const
{
    const IParam* param = getParam(index);
    if (param == nullptr)
        return 0.0;
    double value = param->defaultValue();
    presetValue(0, index, value);
    return value;
}

// ===== bypass ====================================================================

bool PluginSession::bypassFromText(const char* text, bool& bypassed)
{
    if (text == nullptr)
        return false;
    if (std::strcmp(text, bypassText(false)) == 0)
        bypassed = false;
    else if (std::strcmp(text, bypassText(true)) == 0)
        bypassed = true;
    else
        return false;
    return true;
}

// ===== state =====================================================================

void PluginSession::saveState(ByteChunk& chunk) const
{
    StateChunk::write(*this, chunk);
}

bool PluginSession::loadState(const std::uint8_t* bytes, std::size_t size)
{
    return StateChunk::read(*this, bytes, size);
}

bool PluginSession::loadState(const std::uint8_t* block, std::size_t delivered,
                              const std::uint8_t* flag)
{
    return StateChunk::apply(*this, block, delivered, flag);
}

// ===== the editor's edits ==========================================================

void PluginSession::beginInformHostOfParamChange(int idx)
{
    if (editSink_ != nullptr && getParam(idx) != nullptr)
        editSink_->editBegan(idx);
}

void PluginSession::informHostOfParamChange(int idx, double normalized)
{
    const IParam* param = getParam(idx);
    if (editSink_ != nullptr && param != nullptr)
        editSink_->editPerformed(idx, normalized, param->fromNormalized(normalized));
}

void PluginSession::endInformHostOfParamChange(int idx)
{
    if (editSink_ != nullptr && getParam(idx) != nullptr)
        editSink_->editEnded(idx);
}

} // namespace Orvo
