#pragma once

#include <cstdint>
#include <vector>

#include "platform/lv2plug/Lv2PortLayout.h"
#include "platform/session/PluginSession.h"

namespace Orvo
{

// What an LV2 UI runs its editor on: the plugin's parameter records, presets and editor in a
// session of their own, with no filters and no audio (the plugin instance is the host's, in
// the DSP binary). The editor's knobs follow the host's port events, and its edits go out as
// port writes, each parameter at its last value, when flushPortWrites is called (outside the
// plugin lock, which is held while an edit is made). Its meter shows the plugin's
// gain_reduction output as the host passes it on. main thread
class Lv2UiSession : public PluginSession, private EditSink
{
public:
    using PortWriter = void (*)(void* controller, std::uint32_t port, float value);

    // The records are declared by the caller (the plugin's declarations), then the editor.
    Lv2UiSession(const IPlugInstanceInfo& info, const IPlugConfig& config);
    ~Lv2UiSession() override;

    const Lv2PortLayout& ports() const { return ports_; }

    void setPortWriter(PortWriter writer, void* controller);
    void flushPortWrites();
    // A control port's value from the host: the knob follows. The gain_reduction output's
    // value (dB) is held for the meter.
    void portEvent(std::uint32_t port, float value);
    // Before each tick of the editor's timer: the meter gets the gain reduction the host last
    // sent, as if a block had just published it. Hosts pass an output on when it changes
    // (Ardour) or every cycle (jalv): either way the last value stands until the next.
    void refreshMeter();
    // The gain reduction last sent, in dB (0 before any).
    float heldGainReductionDb() const { return gainReductionDb_; }

    // The UI computes no audio.
    void processBlock(double** inputs, double** outputs, int frameCount) override;

private:
    void editBegan(int index) override;
    void editPerformed(int index, double normalized, double plain) override;
    void editEnded(int index) override;

    Lv2PortLayout ports_;
    PortWriter writer_ = nullptr;
    void* controller_ = nullptr;
    float gainReductionDb_ = 0.0f;
    std::vector<float> pendingWrites_;
    std::vector<unsigned char> hasPendingWrite_;
};

} // namespace Orvo
