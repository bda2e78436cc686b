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
// plugin lock, which is held while an edit is made). main thread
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
    // A control port's value from the host: the knob follows.
    void portEvent(std::uint32_t port, float value);

    // The UI computes no audio.
    void processBlock(double** inputs, double** outputs, int frameCount) override;

private:
    void editBegan(int index) override;
    void editPerformed(int index, double normalized, double plain) override;
    void editEnded(int index) override;

    Lv2PortLayout ports_;
    PortWriter writer_ = nullptr;
    void* controller_ = nullptr;
    std::vector<float> pendingWrites_;
    std::vector<unsigned char> hasPendingWrite_;
};

} // namespace Orvo
