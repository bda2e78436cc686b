#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/iplug/DenormalGuard.h"
#include "platform/iplug/GainReductionReadout.h"
#include "platform/iplug/IPlugBase.h"
#include "platform/session/ChannelIOList.h"
#include "platform/session/EditorScale.h"
#include "platform/session/EditSink.h"

namespace Orvo
{

// What every plugin format shares, between the plugin base and the format adapters (VST3,
// CLAP, LV2): the set-up and its refusals, bypass and its pass-through, the block's parameter
// changes at their last value, the start values, the state chunk, the offline hand-over of
// background work, and the editor's edits towards an EditSink. An adapter derives from it and
// only translates its binary interface into these calls; the plugin derives from the adapter
// and still sees only the callbacks of IPlugBase. Knows no plugin format.
//
// The channel counts come from the configuration's channel list (its largest pair): each
// adapter hands the session as many host channels as that.
class PluginSession : public IPlugBase
{
public:
    PluginSession(const IPlugInstanceInfo& info, const IPlugConfig& config);
    ~PluginSession() override;

    const ChannelIOList& channelIOs() const { return channelIOs_; }
    int numInputChannels() const { return numInputChannels_; }
    int numOutputChannels() const { return numOutputChannels_; }

    // ===== channel layout ========================================================
    // The layout the host chose among the configuration's pairs (VST3 setBusArrangements):
    // how many of the channels carry audio from now on; all of them until a host chooses. The
    // plugin's blocks get null for the channels beyond, whatever the host passes there (a
    // missing input reads as silence, a missing output is not written), and bypass leaves
    // them alone. False, and nothing changes, for a layout the configuration does not have.
    // main thread, the instance inactive; takes the plugin lock
    bool setActiveChannels(int inputs, int outputs);
    int activeInputChannels() const { return activeInputs_; }
    int activeOutputChannels() const { return activeOutputs_; }

    // ===== set-up ================================================================
    enum class SetUpResult
    {
        Done,
        Refused,     // a rate or a block size the plugin cannot run
        OutOfMemory, // the buffers for that size could not be had; the previous set-up stands
    };
    // A rate the plugin can truncate to a positive 32-bit integer: 1 Hz to 2^31 - 1 Hz.
    static bool acceptsSampleRate(double sampleRate);
    // 1 to 2^31 - 1 samples.
    static bool acceptsMaxBlockSize(std::int64_t maxBlockSize);

    // Stores the host's rate and largest block, sizes the scratch buffers (zero-filled, had
    // before the plugin lock is taken), grows the plugin's own buffers (prepareBlockSize) and
    // calls reset(). Refused changes nothing; short of memory the plugin is reset at its
    // previous set-up. The bypass state stays as it is: hosts restore a project's state
    // before they set up, and any later change of rate or block size is no reason to start
    // compressing. main thread, the instance inactive
    SetUpResult setUp(double sampleRate, std::int64_t maxBlockSize);
    // 0 until the first set-up; no block may hold more (processChannels splits longer ones).
    int maxBlockSize() const { return scratchFrames_; }
    bool isSetUp() const { return scratchFrames_ > 0; }
    // The plugin's reset() under the plugin lock, set-up unchanged: a host's reset or
    // re-activation. main or audio thread, never during a block
    void restart();
    // The host stopped processing (deactivated, or stopped its blocks): nothing published
    // before stands any more. any thread but the audio thread during a block
    void processingStopped() { gainReduction_.clear(); }
    // The host activated the instance (LV2 activate, VST3 setActive, CLAP activate): the
    // background work a change left pending is finished here (waitForSettledState), so the
    // first blocks are the same however soon it would have been done beside them, on a busy
    // machine too. main thread, the plugin lock not held
    void settleOnActivation() { waitForSettledState(); }

    // ===== offline ===============================================================
    // The host renders offline (VST3 process mode, CLAP render mode, LV2 freeWheeling port).
    // any thread
    void setOffline(bool offline) { offline_.store(offline, std::memory_order_relaxed); }
    bool isOffline() const { return offline_.load(std::memory_order_relaxed); }
    // Offline, before the block's audio and after its changes: the plugin's deterministic
    // hand-over of background work (settleForOfflineBlock), so a render is the same bytes
    // however fast the machine is. In real time nothing. audio thread, plugin lock held
    void settleIfOffline()
    {
        if (isOffline())
            settleForOfflineBlock();
    }

    // ===== the block ============================================================
    // Holds what one block needs around it: denormals flushed to zero and the plugin lock,
    // from the first parameter change to the last sample. audio thread
    class BlockScope
    {
    public:
        explicit BlockScope(PluginSession& session) : lock_(session.mutex()) {}

    private:
        DenormalGuard denormals_;
        std::lock_guard<std::recursive_mutex> lock_;
    };

    // One block of frameCount samples from and to the host's channels: numInputChannels()
    // input and numOutputChannels() output pointers, any of them null where the host gave
    // none (a missing input reads silence, a missing output is not written); only the active
    // channels are read or written. Bypassed, each output gets its input of the same index as
    // it is, sample for sample (the others silence) and the plugin computes nothing; else the
    // plugin's processFloatBlock takes the host's floats as they are when every active
    // channel is there, or processBlock runs on doubles (the host's own, or the scratch
    // buffers' with floats widened and rounded back). A block of 0 samples still reaches processBlock, on the scratch buffers. Blocks
    // longer than maxBlockSize() go through in pieces. Needs a set-up. Inlined into each
    // adapter's block, whose hot path it is (PluginSessionBlock.h). audio thread, plugin lock
    // held (BlockScope)
    template <typename Sample>
    [[gnu::always_inline]] inline void processChannels(const Sample* const* inputs,
                                                       Sample* const* outputs, int frameCount);

    // ===== parameter changes ======================================================
    // A host's change of parameter index, before the block's first sample: the value of
    // position normalized (0 to 1) runs, the editor's control follows, and parameterChanged
    // tells the plugin. An index that is no parameter does nothing. audio thread with the
    // plugin lock held, or main thread
    void applyNormalized(int index, double normalized);
    // The same for a value in the parameter's own units: the value of its position runs
    // (as in every format). A NaN changes nothing.
    void applyPlain(int index, double plain);

    // Formats whose changes arrive as a list of events (CLAP): each parameter's value is
    // noted, the last one of the block counts, and applyNotedChanges applies them in index
    // order, Bypass last. bypassSlot() is Bypass's slot; bypass values are plain switch
    // values (on from 1). Noting allocates nothing and takes no lock; false for a slot that
    // is none. audio or main thread (one at a time)
    int bypassSlot() const { return numParams(); }
    bool noteChange(int slot, double value);
    // plugin lock held
    void applyNotedChanges();

    // The value of parameter index a new instance runs, which hosts show as its default:
    // factory preset 0's value, or the parameter's default without presets. any thread
    double startValue(int index) const;
    // Every new instance starts on factory preset 0, in every format. main thread
    void applyStartValues() { restorePreset(0); }

    // ===== bypass ================================================================
    // The texts of the bypass switch, and back: "off" and "on".
    static const char* bypassText(bool bypassed) { return bypassed ? "on" : "off"; }
    static bool bypassFromText(const char* text, bool& bypassed);

    // ===== state =================================================================
    // The state chunk (StateChunk): written under the plugin lock, the host's stream
    // outside it. Allocates: main thread
    void saveState(ByteChunk& chunk) const;
    // size bytes of a saved chunk, applied as StateChunk::read does; true when whole.
    bool loadState(const std::uint8_t* bytes, std::size_t size);
    // A chunk read in two pieces (the VST3 stream): the parameter block's first delivered
    // bytes (the other bytes take the values current when it is applied) and the bypass
    // flag, or null when it did not arrive whole. True with the flag.
    bool loadState(const std::uint8_t* block, std::size_t delivered, const std::uint8_t* flag);

    // ===== the gain reduction ====================================================
    // What the plugin publishes per block for meters (the editor's, a format's meter output).
    // The session clears it where no block stands for what was published: a set-up, a host
    // that stops processing, a bypassed block. any thread
    GainReductionReadout& gainReduction() { return gainReduction_; }

    // ===== the editor's display scale ==============================================
    EditorScale& editorScale() { return editorScale_; }

    // ===== the editor's edits ======================================================
    // Where edits go; null drops them (the local change still happens). main thread
    void setEditSink(EditSink* sink) { editSink_ = sink; }
    void beginInformHostOfParamChange(int idx) final;
    void informHostOfParamChange(int idx, double normalized) final;
    void endInformHostOfParamChange(int idx) final;

private:
    template <typename Sample>
    void passThrough(const Sample* const* inputs, Sample* const* outputs, int frameCount);
    // floats: every channel is in host memory and the plugin may be offered them.
    template <typename Sample>
    [[gnu::always_inline]] inline void processPiece(const Sample* const* inputs,
                                                    Sample* const* outputs, int offset,
                                                    int frameCount, bool floats);

    ChannelIOList channelIOs_;
    int numInputChannels_;
    int numOutputChannels_;
    // Read by the block; changed under the plugin lock.
    int activeInputs_;
    int activeOutputs_;

    std::atomic<bool> offline_{false};
    GainReductionReadout gainReduction_;
    EditorScale editorScale_;

    // Set-up; scratchFrames_ is 0 until the first one.
    int scratchFrames_ = 0;
    std::vector<std::vector<double>> inputScratch_;
    std::vector<std::vector<double>> outputScratch_;
    // Per piece: the channel each plugin channel reads or writes.
    std::vector<double*> inputChannels_;
    std::vector<double*> outputChannels_;
    std::vector<const float*> floatInputs_;
    std::vector<float*> floatOutputs_;

    // Noted changes, per slot (parameters, then Bypass).
    std::vector<double> notedValues_;
    std::vector<unsigned char> noted_;

    EditSink* editSink_ = nullptr;
};

} // namespace Orvo

// The block's templates.
#include "platform/session/PluginSessionBlock.h"
