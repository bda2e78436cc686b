#pragma once

#include <atomic>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/vst3/IAudioProcessor.h"
#include "platform/vst3/IConnectionPoint.h"
#include "platform/vst3/IEditController2.h"
#include "platform/vst3/IParameterChanges.h"
#include "platform/vst3/IProcessContextRequirements.h"
#include "platform/vst3/IRunLoop.h"
#include "platform/vst3/IUnitInfo.h"
#include "platform/session/PluginSession.h"
#include "platform/vst3plug/ComponentStateForwarder.h"
#include "platform/vst3plug/ControllerStateForwarder.h"

namespace Orvo
{

namespace Vst
{
class IComponentHandler;
}

class IPlugVST3RefreshTimer;
class IPlugVST3View;
class Win32MessageTimer;

// The VST3 face of a plugin: one reference-counted object that is component,
// processor and controller at once, on the plugin session (set-up, bypass, the
// block, state and edits are the session's). The plugin derives from it and
// sees only the three callbacks of IPlugBase.
//
// Two layers: the semantic one speaks in plugin terms (buses, host parameters,
// blocks, the state chunk); the host entry points (the interface overrides)
// validate every argument, forward, and turn every exception into a result
// code, so that nothing is ever thrown across the binary interface.
//
// The definitions live in one file per host-facing role: IPlugVST3Component.cpp
// (identity, lifecycle, buses, connection point), IPlugVST3Processor.cpp (set-up
// and the block), IPlugVST3Controller.cpp (parameters, texts, handler, view),
// IPlugVST3State.cpp (the state chunk) and IPlugVST3Units.cpp (units, programs).
class IPlugVST3 : public PluginSession,
                  public ComponentStateForwarder,
                  public Vst::IAudioProcessor,
                  public ControllerStateForwarder,
                  public Vst::IEditController2,
                  public Vst::IUnitInfo,
                  public Vst::IConnectionPoint,
                  public Vst::IProcessContextRequirements,
                  private EditSink
{
public:
    // Host IDs of the two parameters the framework adds to the plugin's own
    // (which keep their indices as IDs).
    static constexpr Vst::ParamID kPresetParamId = 0x70727374; // "prst"
    static constexpr Vst::ParamID kBypassParamId = 0x62706173; // "bpas"
    // Index in the host's list of the first plugin parameter.
    static constexpr int kFirstPluginParamIndex = 2;

    // The class ID is these two words followed by the manufacturer and the
    // plugin code of the configuration.
    static constexpr uint32_t kClassIdWord1 = 0xF2AEE70D;
    static constexpr uint32_t kClassIdWord2 = 0x00DE4F4E;
    static Vst::Tuid classIdFor(const IPlugConfig& config);

    // The interface generation this adapter implements, as class records say it.
    static constexpr const char* kSdkVersion = "VST 3.6.0";

    // The reference count starts at 1: the creator owns the first reference. The last
    // release stops every timer before the plugin's destructors run; an object deleted
    // directly stops them only in this class's destructor, after the plugin's.
    IPlugVST3(const IPlugInstanceInfo& info, const IPlugConfig& config);
    ~IPlugVST3() override;

    // Hooks for the plugin, empty by default. main thread
    virtual void onActivate(bool active) { (void)active; }
    virtual void onEditorOpened() {}
    virtual void onEditorClosed() {}

    // The host's last process context, or null before the first block that
    // carried one. audio thread
    const Vst::ProcessContext* transport() const { return hasTransport_ ? &transport_ : nullptr; }

    // Views created by createView and not yet destroyed. main thread
    int numViews() const { return static_cast<int>(views_.size()); }
    void viewCreated(IPlugVST3View* view); // may throw std::bad_alloc
    void viewDestroyed(IPlugVST3View* view);

    // The host is told to re-read every value (restartComponent with
    // kParamValuesChanged) after changes it did not send: a restore, a preset
    // a block applied. While processing is active the news waits for a timer
    // that delivers it on the host's UI thread outside every host call:
    // around the calls that change a running plugin's state a host may hold
    // locks its restartComponent needs (Ardour does, around setState and its
    // preset selection). On Linux that is a timer on the host context's run
    // loop, when it offers one, and the editor's timer on the run loop of the
    // view's frame while the editor is open; on Windows the timer of a
    // message-only window made on the thread that initialised the instance,
    // which the host's message loop on that thread dispatches. An inactive
    // instance, which no audio thread can race, tells a restore's host at
    // once, on the thread that initialised it. main thread
    void deliverPendingValuesChanged();
    // The timer runs on the first run loop offered (the host context's, at
    // initialize); stopRefreshTimer stops it only if it runs on that loop.
    // main thread
    void startRefreshTimer(Vst::Linux::IRunLoop* runLoop);
    void stopRefreshTimer(Vst::Linux::IRunLoop* runLoop);

    // ===== host entry points ===================================================
    // FUnknown
    Vst::tresult ORVO_VST_CALL queryInterface(const char* iid, void** obj) override;
    Vst::uint32 ORVO_VST_CALL addRef() override;
    Vst::uint32 ORVO_VST_CALL release() override;

    // IPluginBase, shared by the component and the controller. main thread
    Vst::tresult ORVO_VST_CALL initialize(Vst::FUnknown* context) override;
    Vst::tresult ORVO_VST_CALL terminate() override;

    // IComponent. main thread
    Vst::tresult ORVO_VST_CALL getControllerClassId(char* classId) override;
    Vst::tresult ORVO_VST_CALL setIoMode(Vst::IoMode mode) override;
    Vst::int32 ORVO_VST_CALL getBusCount(Vst::MediaType type, Vst::BusDirection dir) override;
    Vst::tresult ORVO_VST_CALL getBusInfo(Vst::MediaType type, Vst::BusDirection dir,
                                          Vst::int32 index, Vst::BusInfo& bus) override;
    Vst::tresult ORVO_VST_CALL getRoutingInfo(Vst::RoutingInfo& inInfo,
                                              Vst::RoutingInfo& outInfo) override;
    Vst::tresult ORVO_VST_CALL activateBus(Vst::MediaType type, Vst::BusDirection dir,
                                           Vst::int32 index, Vst::TBool state) override;
    Vst::tresult ORVO_VST_CALL setActive(Vst::TBool state) override;

    // IAudioProcessor. main thread, except process (audio thread)
    Vst::tresult ORVO_VST_CALL setBusArrangements(Vst::SpeakerArrangement* inputs,
                                                  Vst::int32 numIns,
                                                  Vst::SpeakerArrangement* outputs,
                                                  Vst::int32 numOuts) override;
    Vst::tresult ORVO_VST_CALL getBusArrangement(Vst::BusDirection dir, Vst::int32 index,
                                                 Vst::SpeakerArrangement& arr) override;
    Vst::tresult ORVO_VST_CALL canProcessSampleSize(Vst::int32 symbolicSampleSize) override;
    Vst::uint32 ORVO_VST_CALL getLatencySamples() override;
    Vst::tresult ORVO_VST_CALL setupProcessing(Vst::ProcessSetup& setup) override;
    Vst::tresult ORVO_VST_CALL setProcessing(Vst::TBool state) override;
    Vst::tresult ORVO_VST_CALL process(Vst::ProcessData& data) override;
    Vst::uint32 ORVO_VST_CALL getTailSamples() override;

    // IProcessContextRequirements. main thread
    Vst::uint32 ORVO_VST_CALL getProcessContextRequirements() override;

    // IEditController. main thread
    Vst::tresult ORVO_VST_CALL setComponentState(Vst::IBStream* state) override;
    Vst::int32 ORVO_VST_CALL getParameterCount() override;
    Vst::tresult ORVO_VST_CALL getParameterInfo(Vst::int32 paramIndex,
                                                Vst::ParameterInfo& info) override;
    Vst::tresult ORVO_VST_CALL getParamStringByValue(Vst::ParamID id,
                                                     Vst::ParamValue valueNormalized,
                                                     Vst::TChar* string) override;
    Vst::tresult ORVO_VST_CALL getParamValueByString(Vst::ParamID id, Vst::TChar* string,
                                                     Vst::ParamValue& valueNormalized) override;
    Vst::ParamValue ORVO_VST_CALL normalizedParamToPlain(Vst::ParamID id,
                                                         Vst::ParamValue valueNormalized) override;
    Vst::ParamValue ORVO_VST_CALL plainParamToNormalized(Vst::ParamID id,
                                                         Vst::ParamValue plainValue) override;
    Vst::ParamValue ORVO_VST_CALL getParamNormalized(Vst::ParamID id) override;
    Vst::tresult ORVO_VST_CALL setParamNormalized(Vst::ParamID id, Vst::ParamValue value) override;
    Vst::tresult ORVO_VST_CALL setComponentHandler(Vst::IComponentHandler* handler) override;
    Vst::IPlugView* ORVO_VST_CALL createView(Vst::FIDString name) override;

    // IEditController2. main thread
    Vst::tresult ORVO_VST_CALL setKnobMode(Vst::KnobMode mode) override;
    Vst::tresult ORVO_VST_CALL openHelp(Vst::TBool onlyCheck) override;
    Vst::tresult ORVO_VST_CALL openAboutBox(Vst::TBool onlyCheck) override;

    // IUnitInfo. main thread
    Vst::int32 ORVO_VST_CALL getUnitCount() override;
    Vst::tresult ORVO_VST_CALL getUnitInfo(Vst::int32 unitIndex, Vst::UnitInfo& info) override;
    Vst::int32 ORVO_VST_CALL getProgramListCount() override;
    Vst::tresult ORVO_VST_CALL getProgramListInfo(Vst::int32 listIndex,
                                                  Vst::ProgramListInfo& info) override;
    Vst::tresult ORVO_VST_CALL getProgramName(Vst::ProgramListID listId, Vst::int32 programIndex,
                                              Vst::TChar* name) override;
    Vst::tresult ORVO_VST_CALL getProgramInfo(Vst::ProgramListID listId, Vst::int32 programIndex,
                                              Vst::CString attributeId,
                                              Vst::TChar* attributeValue) override;
    Vst::tresult ORVO_VST_CALL hasProgramPitchNames(Vst::ProgramListID listId,
                                                    Vst::int32 programIndex) override;
    Vst::tresult ORVO_VST_CALL getProgramPitchName(Vst::ProgramListID listId,
                                                   Vst::int32 programIndex, Vst::int16 midiPitch,
                                                   Vst::TChar* name) override;
    Vst::UnitID ORVO_VST_CALL getSelectedUnit() override;
    Vst::tresult ORVO_VST_CALL selectUnit(Vst::UnitID unitId) override;
    Vst::tresult ORVO_VST_CALL getUnitByBus(Vst::MediaType type, Vst::BusDirection dir,
                                            Vst::int32 busIndex, Vst::int32 channel,
                                            Vst::UnitID& unitId) override;
    Vst::tresult ORVO_VST_CALL setUnitProgramData(Vst::int32 listOrUnitId, Vst::int32 programIndex,
                                                  Vst::IBStream* data) override;

    // IConnectionPoint. main thread
    Vst::tresult ORVO_VST_CALL connect(Vst::IConnectionPoint* other) override;
    Vst::tresult ORVO_VST_CALL disconnect(Vst::IConnectionPoint* other) override;
    Vst::tresult ORVO_VST_CALL notify(Vst::IMessage* message) override;

protected:
    // Component state: the same chunk as the controller's, with the same
    // reader and writer. main thread (some hosts: another non-audio thread)
    Vst::tresult setComponentSideState(Vst::IBStream* state) override;
    Vst::tresult getComponentSideState(Vst::IBStream* state) override;
    // Controller state: the parameter block and the bypass flag. main thread
    Vst::tresult setControllerState(Vst::IBStream* state) override;
    Vst::tresult getControllerState(Vst::IBStream* state) override;
    // ===== end of host entry points ============================================

private:
    enum class HostParam
    {
        None,
        Preset,
        Bypass,
        Plugin, // the ID is the plugin parameter's index
    };

    struct AudioBus
    {
        std::string name;
        Vst::SpeakerArrangement arrangement;
        Vst::BusType busType;
        Vst::uint32 flags;
        std::atomic<bool> active{false}; // read by the audio thread
    };

    // Lifecycle.
    void createBuses();
    void createHostParameters();
    static Vst::SpeakerArrangement arrangementForChannels(int channelCount);

    // Host parameters.
    HostParam kindOf(Vst::ParamID id) const;
    IParam* pluginParam(Vst::ParamID id);
    // The Preset parameter's values: preset k from k / numPresets on, the
    // last one up to 1.0; -1 for a value outside 0 to 1 or without presets.
    int presetFromNormalized(double normalized) const;
    double presetToNormalized(int preset) const;
    // The Bypass parameter: a block is bypassed above 0.5.
    static bool bypassFromNormalized(double normalized) { return normalized > 0.5; }
    // What the controller shows of Bypass and Preset (below). A block that runs another
    // bypass state or another preset than the host's value says lets that value go. audio
    // thread
    void bypassRuns(bool bypassed);
    void presetRuns(int preset);
    // After a restore or an initialize: the controller shows what the processor runs.
    // main thread
    void controllerShowsWhatRuns();
    // Distinct non-empty group names of the plugin parameters, in order: units 1, 2, ...
    std::vector<std::string> groupNames() const;
    std::deque<AudioBus>* busList(Vst::MediaType type, Vst::BusDirection dir);

    // Processing. audio thread, plugin lock held
    // Both answer whether a preset was applied.
    bool applyParameterChanges(Vst::IParameterChanges& changes);
    bool applyHostValue(Vst::ParamID id, double normalized);
    // Every plugin parameter's value as a change at the block's start, into
    // the host's output changes (null: none).
    void reportValues(Vst::IParameterChanges* changes);
    // The host's channels of one sample type, one pointer per plugin channel (null where
    // the host gave none); sized at construction.
    template <typename Sample>
    struct HostChannels
    {
        std::vector<const Sample*> inputs;
        std::vector<Sample*> outputs;
    };
    template <typename Sample>
    void processAudio(Vst::ProcessData& data, int frameCount, HostChannels<Sample>& host);
    // Output bus b exists and the host has activated it.
    bool outputBusActive(Vst::int32 b) const;
    void writeSilence(Vst::ProcessData& data, int frameCount);

    // Editor edits, passed on to the host's component handler (dropped without one).
    // main thread
    void editBegan(int index) override;
    void editPerformed(int index, double normalized, double plain) override;
    void editEnded(int index) override;

    // State chunk: the stream is read and written outside the plugin lock,
    // which is held only to copy values. main thread, plugin lock not held
    bool writeStateChunk(Vst::IBStream& stream);
    bool readStateChunk(Vst::IBStream& stream);
    // After a restore: tells the host now, or leaves the news pending (above).
    void restoredValues();
    // The Windows message timer and the run loop's: no tick comes into this object once
    // this has returned (one running on another thread is waited for, on Windows).
    // main thread, or the thread of the last release
    void stopTimers();

    std::atomic<Vst::uint32> refCount_{1};

    std::atomic<bool> initialized_{false};
    // Set by a restore or by a block that applied a preset, cleared when the
    // host has been told. any thread
    std::atomic<bool> valuesChangedPending_{false};
    std::atomic<bool> processingActive_{false}; // between setActive(true) and (false)
    // The value the host last set on the controller for Bypass and for Preset, which the
    // controller answers until a block runs something else or a restore replaces it; NaN
    // while the controller shows what the processor runs (the bypass state, the current
    // preset as k / numPresets). The processor switches only on changes that arrive
    // through process. any thread
    std::atomic<double> controllerBypass_{std::numeric_limits<double>::quiet_NaN()};
    std::atomic<double> controllerPreset_{std::numeric_limits<double>::quiet_NaN()};
    static_assert(std::atomic<double>::is_always_lock_free, "read and written by the audio thread");
    std::atomic<std::thread::id> initThread_{};
    IPlugVST3RefreshTimer* refreshTimer_ = nullptr;
    Vst::Linux::IRunLoop* refreshRunLoop_ = nullptr;
#if defined(_WIN32)
    // From initialize to terminate, on the initialising thread.
    std::unique_ptr<Win32MessageTimer> messageTimer_;
#endif
    Vst::FUnknown* hostContext_ = nullptr;
    Vst::IComponentHandler* componentHandler_ = nullptr;
    std::deque<AudioBus> inputBuses_;
    std::deque<AudioBus> outputBuses_;
    std::vector<Vst::ParameterInfo> hostParams_;

    // The host's last successful set-up.
    Vst::ProcessSetup setup_{Vst::kRealtime, Vst::kSample32, 1024, 44100.0};
    HostChannels<float> host32_;
    HostChannels<double> host64_;

    Vst::ProcessContext transport_{};
    bool hasTransport_ = false;

    std::vector<IPlugVST3View*> views_;
};

} // namespace Orvo
