#pragma once

#include <cstdint>
#include <vector>

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include "platform/iplug/IPlugBase.h"

namespace Orvo
{

class IParam;

// The LV2 face of a plugin: its ports, run, the state interface, and, for the
// instance an LV2 UI makes for its editor, the UI's side of the parameters.
// The plugin derives from it and sees only the three callbacks of IPlugBase.
//
// Ports, in index order: mono audio in, mono audio out, one control input per
// plugin parameter in plain units, and the lv2:enabled port (1 runs, 0 passes
// the input through).
class IPlugLV2 : public IPlugBase
{
public:
    static constexpr std::uint32_t kAudioIn = 0;
    static constexpr std::uint32_t kAudioOut = 1;
    static constexpr std::uint32_t kFirstControl = 2;
    // Samples processed in one piece; longer runs go through in pieces.
    static constexpr int kMaxPieceFrames = 4096;

    IPlugLV2(const IPlugInstanceInfo& info, const IPlugConfig& config);
    ~IPlugLV2() override;

    std::uint32_t enabledPort() const
    {
        return kFirstControl + static_cast<std::uint32_t>(numParams());
    }
    std::uint32_t numPorts() const { return enabledPort() + 1; }

    // ===== the plugin instance (host entry points call these) ================
    // features: the host's list; urid:map is used for state. main thread
    void bindFeatures(const LV2_Feature* const* features);
    void connectPort(std::uint32_t port, void* data); // any time, audio thread included
    // Starts on the ports' values; the work they start is finished before
    // the first run, so a render does not depend on timing. main thread
    void activate();
    void run(std::uint32_t frames); // audio thread
    // The state interface for LV2_STATE__interface, else null. any thread
    static const void* stateInterface(const char* uri);

    // State: the 84-byte chunk as one property. main thread
    LV2_State_Status saveState(LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restoreState(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    // ===== the UI's instance ==================================================
    using PortWriter = void (*)(void* controller, std::uint32_t port, float value);
    // Editor edits go to the host through writer, each parameter at its
    // last value, when flushPortWrites is called (outside the plugin lock,
    // which is held while an edit is made). main thread
    void setPortWriter(PortWriter writer, void* controller);
    void flushPortWrites();
    // A control port's value from the host: the knob follows. main thread
    void portEvent(std::uint32_t port, float value);

    void informHostOfParamChange(int idx, double normalized) override;

    // The plain value a float control value stands for: the parameter's
    // decimal of its display precision when the float is that decimal's
    // nearest float (so "0.01" in a host runs as 0.01, as in the other
    // formats), else the float itself.
    static double plainFromPort(const IParam& param, float value);

private:
    void applyControl(int index, float value);
    void applyPorts();

    LV2_URID_Map* map_ = nullptr;
    LV2_URID chunkKey_ = 0;
    LV2_URID chunkType_ = 0;
    const float* audioIn_ = nullptr;
    float* audioOut_ = nullptr;
    std::vector<const float*> controls_;
    const float* enabled_ = nullptr;
    // The last value of each control port that was applied (bit pattern).
    std::vector<float> applied_;
    std::vector<unsigned char> hasApplied_;
    std::vector<double> inputScratch_;
    std::vector<double> outputScratch_;

    PortWriter writer_ = nullptr;
    void* controller_ = nullptr;
    std::vector<float> pendingWrites_;
    std::vector<unsigned char> hasPendingWrite_;
};

} // namespace Orvo
