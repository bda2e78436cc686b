#pragma once

#include "platform/iplug/ByteChunk.h"
#include "platform/iplug/IParam.h"
#include "platform/iplug/IPlugConfig.h"
#include "platform/iplug/IPlugEditor.h"
#include "platform/iplug/IPreset.h"

#include <atomic>
#include <initializer_list>
#include <memory>
#include <mutex>

namespace Orvo
{

// The format-neutral plugin base: the plugin's configuration, its parameter
// list, the plugin lock, the processing set-up, the preset slots, the parameter
// block, the editor slot and the bypass flag. A format adapter (VST3) derives
// from it; the plugin derives from the adapter and implements the three
// callbacks. Knows nothing of any plugin format.
class IPlugBase
{
public:
    // Creates config.numParams placeholder parameters and config.numPresets
    // empty preset slots. main thread
    IPlugBase(const IPlugInstanceInfo& info, const IPlugConfig& config);
    virtual ~IPlugBase();

    IPlugBase(const IPlugBase&) = delete;
    IPlugBase& operator=(const IPlugBase&) = delete;

    const IPlugConfig& config() const { return config_; }
    const IPlugInstanceInfo& instanceInfo() const { return info_; }

    // The three callbacks of the plugin, in this slot order.
    // Processing set-up changed (rate, block size). set-up thread
    virtual void reset() {}
    // Parameter index has a new value; an index out of range must do nothing.
    // audio thread (block's changes) or main thread (editor, preset, state)
    virtual void parameterChanged(int index) { (void)index; }
    // One block; only the channels of the configuration exist, and a channel beyond the
    // layout the host chose is null. audio thread, plugin lock held
    virtual void processBlock(double** inputs, double** outputs, int frameCount) = 0;

    // Blocks until background work started by parameter changes has finished.
    // Never on the audio thread in real-time processing. any thread but audio
    virtual void waitForSettledState() {}
    // Offline processing, before each block (plugin lock held): brings background work to a
    // point that depends only on the blocks and changes so far, never on how fast that work
    // runs, waiting where needed. By default it waits for everything. Never in real time.
    virtual void settleForOfflineBlock() { waitForSettledState(); }

    // Makes the plugin's own buffers ready for blocks of up to maxBlockSize
    // samples, before a set-up with that size takes effect. False when the
    // memory cannot be had: the plugin then stays usable at its previous
    // set-up. set-up thread
    virtual bool prepareBlockSize(int maxBlockSize)
    {
        (void)maxBlockSize;
        return true;
    }

    // One block straight from and to a host's float channels, for a plugin that can read and
    // write them without buffers of doubles in between; every channel of the host's layout is
    // given (those beyond it are null). The samples must be those processBlock gives for the
    // same floats widened to doubles, with its outputs rounded to floats. False (the default)
    // means the plugin does not take floats: the adapter converts and calls processBlock.
    // audio thread, plugin lock held
    virtual bool processFloatBlock(const float* const* inputs, float* const* outputs,
                                   int frameCount)
    {
        (void)inputs, (void)outputs, (void)frameCount;
        return false;
    }

    // Notifications of editor edits to the host; the format adapter overrides
    // them, by default they go nowhere. main thread
    virtual void beginInformHostOfParamChange(int idx) { (void)idx; }
    virtual void informHostOfParamChange(int idx, double normalized) { (void)idx, (void)normalized; }
    virtual void endInformHostOfParamChange(int idx) { (void)idx; }

    // Parameters. any thread
    int numParams() const { return config_.numParams; }
    IParam* getParam(int idx);             // nullptr if out of range
    const IParam* getParam(int idx) const; // nullptr if out of range

    // The plugin lock: held by the framework around a block, a state or preset
    // application and an editor edit; taken again by the plugin's callbacks.
    std::recursive_mutex& mutex() const { return mutex_; }

    // Processing set-up, stored by the adapter before it calls reset().
    // A rate that is not finite and positive is refused (the rate stays as it
    // was), as is a negative block size. any thread
    double sampleRate() const { return sampleRate_.load(std::memory_order_relaxed); }
    void setSampleRate(double sampleRate);
    int blockSize() const { return blockSize_.load(std::memory_order_relaxed); }
    void setBlockSize(int blockSize);

    // Presets. makePreset fills the first empty slot with the name and the
    // plain values in parameter order; false when every slot is filled.
    // main thread, during construction
    bool makePreset(const char* name, std::initializer_list<double> values);
    int numPresets() const { return config_.numPresets; }
    const char* presetName(int idx) const; // "" when out of range
    // The plain value preset idx gives parameter paramIdx (clamped into its
    // range, as applying it would); false for an empty slot or a bad index.
    // any thread
    bool presetValue(int idx, int paramIdx, double& value) const;
    int currentPreset() const { return currentPreset_.load(std::memory_order_relaxed); }
    // Applies the slot's block like a saved state (clamping, parameterChanged
    // for every parameter in order), makes it the current preset and moves the
    // editor's controls; false (nothing changes) for an empty or absent slot.
    // Takes the plugin lock. main or audio thread
    bool restorePreset(int idx);

    // Parameter block: one 8-byte little-endian plain value per parameter, in
    // index order. Appends to chunk; always true. Allocates: main thread.
    bool SerializeParams(ByteChunk& chunk) const;
    // Reads the block at startPos and applies it under the plugin lock: each
    // value is clamped into its parameter's range (+-infinity included) and
    // stored; a NaN keeps the parameter's current value. When the block ends
    // before some parameter's 8 bytes, that parameter takes 0.0 clamped and
    // the later ones keep their values. Then parameterChanged runs for every
    // parameter in order, whatever was read. Returns the position after the
    // last parameter's value, or -1 when the block was short. Allocates nothing.
    // main or audio thread
    int UnserializeParams(const ByteChunk& chunk, int startPos);

    // Editor. attachGraphics takes ownership (null detaches) and moves every
    // control to its parameter's position. main thread, during construction
    void attachGraphics(std::unique_ptr<IPlugEditor> editor);
    IPlugEditor* getGUI() const { return editor_.get(); }
    // A control moved to position n: under the plugin lock the parameter takes
    // the value of n and parameterChanged(idx) runs; then, with the lock
    // released, the host is told. An index out of range does nothing. main thread
    void setParameterFromGUI(int idx, double normalized);
    // Every control to its parameter's current position. any thread
    void redrawParamControls();

    // Bypass as the framework keeps it for the adapter and the state. any thread
    bool isBypassed() const { return bypassed_.load(std::memory_order_relaxed); }
    void setBypassed(bool bypassed) { bypassed_.store(bypassed, std::memory_order_relaxed); }

private:
    IPlugConfig config_;
    IPlugInstanceInfo info_;
    std::unique_ptr<IParam[]> params_;
    std::unique_ptr<IPreset[]> presets_;
    std::unique_ptr<IPlugEditor> editor_;
    mutable std::recursive_mutex mutex_;
    std::atomic<double> sampleRate_{44100.0};
    std::atomic<int> blockSize_{0};
    std::atomic<int> currentPreset_{0};
    std::atomic<bool> bypassed_{false};
};

} // namespace Orvo
