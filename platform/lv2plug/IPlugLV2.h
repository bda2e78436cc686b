#pragma once

#include <cstdint>
#include <vector>

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include "platform/lv2plug/Lv2PortLayout.h"
#include "platform/session/PluginSession.h"

namespace Orvo
{

// The LV2 face of a plugin: its ports (Lv2PortLayout), run and the state interface, on the
// plugin session, which owns set-up, bypass, the block, state and the offline hand-over. The
// plugin derives from it and sees only the three callbacks of IPlugBase. The UI's side of the
// parameters is Lv2UiSession, which needs no plugin.
class IPlugLV2 : public PluginSession
{
public:
    // Samples processed in one piece; longer runs go through in pieces.
    static constexpr int kMaxPieceFrames = 4096;

    IPlugLV2(const IPlugInstanceInfo& info, const IPlugConfig& config);
    ~IPlugLV2() override;

    const Lv2PortLayout& ports() const { return ports_; }

    // ===== the plugin instance (host entry points call these) ================
    // features: the host's list; urid:map is used for state. Starts on factory preset 0 and
    // sets up for runs of any length at sampleRate; false when the rate is refused or the
    // memory cannot be had. main thread
    bool instantiate(double sampleRate, const LV2_Feature* const* features);
    void connectPort(std::uint32_t port, void* data); // any time, audio thread included
    // Starts on the ports' values; the work they start is finished before
    // the first run, so a render does not depend on timing. main thread
    void activate();
    // The host stops running the instance. main thread
    void deactivate();
    // Also writes the control outputs (the run's gain reduction). audio thread
    void run(std::uint32_t frames);
    // The state interface for LV2_STATE__interface, else null. any thread
    static const void* stateInterface(const char* uri);

    // State: the session's chunk as one property. main thread
    LV2_State_Status saveStateTo(LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restoreStateFrom(LV2_State_Retrieve_Function retrieve,
                                      LV2_State_Handle handle);

private:
    void applyControl(int index, float value);
    // The control ports' values, before the block's first sample. audio thread, lock held
    void applyPorts();

    Lv2PortLayout ports_;
    LV2_URID_Map* map_ = nullptr;
    LV2_URID chunkKey_ = 0;
    LV2_URID chunkType_ = 0;
    std::vector<const float*> audioIn_;
    std::vector<float*> audioOut_;
    std::vector<const float*> controls_;
    const float* designated_[Lv2PortLayout::kNumDesignated] = {};
    float* outputs_[Lv2PortLayout::kNumOutputs] = {};
    // The last value of each control port that was applied (bit pattern).
    std::vector<float> applied_;
    std::vector<unsigned char> hasApplied_;
};

} // namespace Orvo
