#pragma once

#include <memory>
#include <vector>

#include "platform/clap/AudioPorts.h"
#include "platform/clap/Clap.h"
#include "platform/clap/Gui.h"
#include "platform/clap/Latency.h"
#include "platform/clap/Params.h"
#include "platform/clap/PosixFdSupport.h"
#include "platform/clap/Render.h"
#include "platform/clap/State.h"
#include "platform/clap/TimerSupport.h"
#include "platform/clapplug/ClapEditRing.h"
#include "platform/session/PluginSession.h"

namespace Orvo
{

class ClapEditorEmbedding;

// The CLAP face of a plugin: the clap_plugin object and its extensions
// (audio-ports, params, state, gui, timer and descriptor support, latency,
// render) on the plugin session, which owns set-up, bypass, the block, state
// and edits. The plugin derives from it and sees only the three callbacks of
// IPlugBase.
//
// Two layers, as the VST3 adapter: the semantic one speaks in plugin terms;
// the static thunks recover the object from plugin_data, check every host
// argument and catch everything, so nothing is thrown into the host.
//
// One file per role: IPlugCLAP.cpp (plugin and lifecycle), IPlugCLAPAudio.cpp
// (audio ports, process, events, render), IPlugCLAPParams.cpp (parameters and
// the editor's edits), IPlugCLAPState.cpp, IPlugCLAPGui.cpp, IPlugCLAPTimerFd.cpp.
class IPlugCLAP : public PluginSession, private EditSink
{
public:
    // Parameter ids: the plugin's parameters keep their indices; Bypass is
    // the VST3 adapter's "bpas" code, the only other parameter.
    static constexpr clap_id kBypassParamId = 0x62706173;
    static constexpr std::uint32_t kRedrawIntervalMs = 16;

    IPlugCLAP(const IPlugInstanceInfo& info, const IPlugConfig& config);
    ~IPlugCLAP() override;

    // Binds the object to the host and the descriptor it was created for;
    // the module calls it once, right after construction. any thread
    void bindHost(const clap_host_t* host, const clap_plugin_descriptor_t* descriptor);
    // The object the host calls; valid until destroy.
    const clap_plugin_t* clapPlugin() const { return &clapPlugin_; }

    // ===== semantic layer ======================================================
    bool init(); // main thread
    bool activate(double sampleRate, std::uint32_t minFrames,
                  std::uint32_t maxFrames);                     // main thread
    void deactivate();                                          // main thread
    void resetProcessing();                                     // audio thread
    clap_process_status process(const clap_process_t& process); // audio thread
    const void* extension(const char* id) const;                // any thread

    // Parameters, by CLAP index and id, in plain values. main thread
    std::uint32_t paramCount() const { return static_cast<std::uint32_t>(numParams()) + 1; }
    bool paramInfo(std::uint32_t index, clap_param_info_t& info) const;
    bool paramValue(clap_id id, double& value) const;
    bool valueToText(clap_id id, double value, char* buffer, std::uint32_t capacity) const;
    bool textToValue(clap_id id, const char* text, double& value) const;
    // [active ? audio thread : main thread]
    void flush(const clap_input_events_t* in, const clap_output_events_t* out);

    // State: the session's chunk through the host's streams. main thread
    bool saveStateTo(const clap_ostream_t& stream) const;
    bool loadStateFrom(const clap_istream_t& stream);

    // Editor (X11 embedding). main thread
    bool guiCreate(const char* api, bool isFloating);
    void guiDestroy();
    // The host's display scale (the session's EditorScale); an open window takes the new size
    // and the host is asked for it. False for a factor that is no number above 0.
    bool guiSetScale(double scale);
    // The editor's size now, in physical pixels, as the host hears it.
    bool guiSize(std::uint32_t& width, std::uint32_t& height);
    bool guiSetParent(const clap_window_t& window);
    bool guiShow();
    void onTimer(clap_id timerId);
    void onFd(int fd);

    bool isActive() const { return active_; }

private:
    // The session's slot for a parameter id (Bypass included), or -1.
    int slotOf(clap_id id) const;
    // The block's parameter events, noted in the session (true when there was one).
    bool gatherEvents(const clap_input_events_t* in);
    void pushEditorEvents(const clap_output_events_t* out);
    // Editor edits, into the ring for the host's next process or flush. main thread
    void editBegan(int index) override;
    void editPerformed(int index, double normalized, double plain) override;
    void editEnded(int index) override;
    // Asks the host for a flush of the queued edits; the editor's calls come
    // without the plugin lock held. main thread
    void requestFlush();
    template <typename Sample>
    void processAudio(const clap_process_t& process);

    const clap_host_t* host_ = nullptr;
    const clap_host_params_t* hostParams_ = nullptr;
    const clap_host_timer_support_t* hostTimer_ = nullptr;
    const clap_host_posix_fd_support_t* hostFd_ = nullptr;
    const clap_host_gui_t* hostGui_ = nullptr;
    clap_plugin_t clapPlugin_{};

    bool active_ = false;
    // The host's channels of port 0, one pointer per plugin channel (null where missing).
    std::vector<const float*> inputs32_;
    std::vector<float*> outputs32_;
    std::vector<const double*> inputs64_;
    std::vector<double*> outputs64_;

    ClapEditRing edits_;

    bool guiCreated_ = false;
    // The editor's size the host last heard of (get_size, a granted request_resize).
    std::uint32_t knownWidth_ = 0;
    std::uint32_t knownHeight_ = 0;
#if !defined(_WIN32)
    std::unique_ptr<ClapEditorEmbedding> embedding_; // the X11 editor, Linux only
#endif

    // ===== host entry points (thunks) ==========================================
    static IPlugCLAP* self(const clap_plugin_t* plugin);
    static bool ORVO_CLAP_ABI clapInit(const clap_plugin_t* plugin);
    static void ORVO_CLAP_ABI clapDestroy(const clap_plugin_t* plugin);
    static bool ORVO_CLAP_ABI clapActivate(const clap_plugin_t* plugin, double sampleRate,
                                           std::uint32_t minFrames, std::uint32_t maxFrames);
    static void ORVO_CLAP_ABI clapDeactivate(const clap_plugin_t* plugin);
    static bool ORVO_CLAP_ABI clapStartProcessing(const clap_plugin_t* plugin);
    static void ORVO_CLAP_ABI clapStopProcessing(const clap_plugin_t* plugin);
    static void ORVO_CLAP_ABI clapReset(const clap_plugin_t* plugin);
    static clap_process_status ORVO_CLAP_ABI clapProcess(const clap_plugin_t* plugin,
                                                         const clap_process_t* process);
    static const void* ORVO_CLAP_ABI clapGetExtension(const clap_plugin_t* plugin, const char* id);
    static void ORVO_CLAP_ABI clapOnMainThread(const clap_plugin_t* plugin);

    static std::uint32_t ORVO_CLAP_ABI portsCount(const clap_plugin_t* plugin, bool isInput);
    static bool ORVO_CLAP_ABI portsGet(const clap_plugin_t* plugin, std::uint32_t index,
                                       bool isInput, clap_audio_port_info_t* info);

    static std::uint32_t ORVO_CLAP_ABI paramsCount(const clap_plugin_t* plugin);
    static bool ORVO_CLAP_ABI paramsGetInfo(const clap_plugin_t* plugin, std::uint32_t index,
                                            clap_param_info_t* info);
    static bool ORVO_CLAP_ABI paramsGetValue(const clap_plugin_t* plugin, clap_id id,
                                             double* value);
    static bool ORVO_CLAP_ABI paramsValueToText(const clap_plugin_t* plugin, clap_id id,
                                                double value, char* buffer, std::uint32_t capacity);
    static bool ORVO_CLAP_ABI paramsTextToValue(const clap_plugin_t* plugin, clap_id id,
                                                const char* text, double* value);
    static void ORVO_CLAP_ABI paramsFlush(const clap_plugin_t* plugin,
                                          const clap_input_events_t* in,
                                          const clap_output_events_t* out);

    static bool ORVO_CLAP_ABI stateSave(const clap_plugin_t* plugin, const clap_ostream_t* stream);
    static bool ORVO_CLAP_ABI stateLoad(const clap_plugin_t* plugin, const clap_istream_t* stream);

    static std::uint32_t ORVO_CLAP_ABI latencyGet(const clap_plugin_t* plugin);

    static bool ORVO_CLAP_ABI renderHasHardRealtimeRequirement(const clap_plugin_t* plugin);
    static bool ORVO_CLAP_ABI renderSet(const clap_plugin_t* plugin, clap_plugin_render_mode mode);

    static bool ORVO_CLAP_ABI guiIsApiSupported(const clap_plugin_t* plugin, const char* api,
                                                bool isFloating);
    static bool ORVO_CLAP_ABI guiGetPreferredApi(const clap_plugin_t* plugin, const char** api,
                                                 bool* isFloating);
    static bool ORVO_CLAP_ABI guiCreateThunk(const clap_plugin_t* plugin, const char* api,
                                             bool isFloating);
    static void ORVO_CLAP_ABI guiDestroyThunk(const clap_plugin_t* plugin);
    static bool ORVO_CLAP_ABI guiSetScaleThunk(const clap_plugin_t* plugin, double scale);
    static bool ORVO_CLAP_ABI guiGetSize(const clap_plugin_t* plugin, std::uint32_t* width,
                                         std::uint32_t* height);
    static bool ORVO_CLAP_ABI guiCanResize(const clap_plugin_t* plugin);
    static bool ORVO_CLAP_ABI guiGetResizeHints(const clap_plugin_t* plugin,
                                                clap_gui_resize_hints_t* hints);
    static bool ORVO_CLAP_ABI guiAdjustSize(const clap_plugin_t* plugin, std::uint32_t* width,
                                            std::uint32_t* height);
    static bool ORVO_CLAP_ABI guiSetSize(const clap_plugin_t* plugin, std::uint32_t width,
                                         std::uint32_t height);
    static bool ORVO_CLAP_ABI guiSetParentThunk(const clap_plugin_t* plugin,
                                                const clap_window_t* window);
    static bool ORVO_CLAP_ABI guiSetTransient(const clap_plugin_t* plugin,
                                              const clap_window_t* window);
    static void ORVO_CLAP_ABI guiSuggestTitle(const clap_plugin_t* plugin, const char* title);
    static bool ORVO_CLAP_ABI guiShowThunk(const clap_plugin_t* plugin);
    static bool ORVO_CLAP_ABI guiHide(const clap_plugin_t* plugin);

    static void ORVO_CLAP_ABI timerOnTimer(const clap_plugin_t* plugin, clap_id timerId);
    static void ORVO_CLAP_ABI fdOnFd(const clap_plugin_t* plugin, int fd,
                                     clap_posix_fd_flags_t flags);

    static const clap_plugin_audio_ports_t kAudioPorts;
    static const clap_plugin_params_t kParams;
    static const clap_plugin_state_t kState;
    static const clap_plugin_latency_t kLatency;
    static const clap_plugin_render_t kRender;
    static const clap_plugin_gui_t kGui;
    static const clap_plugin_timer_support_t kTimerSupport;
    static const clap_plugin_posix_fd_support_t kPosixFdSupport;
};

} // namespace Orvo
