#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/clap/AudioPorts.h"
#include "platform/clap/Clap.h"
#include "platform/clap/Gui.h"
#include "platform/clap/Params.h"
#include "platform/clap/PosixFdSupport.h"
#include "platform/clap/Render.h"
#include "platform/clap/State.h"
#include "platform/clap/TimerSupport.h"

namespace Orvo::ClapTest
{

// The built .clap file, opened with the system's loader and entered through
// clap_entry alone, as a host does. init on construction, deinit and close after.
class ClapModule
{
public:
    explicit ClapModule(const std::string& path);
    ~ClapModule();
    ClapModule(const ClapModule&) = delete;
    ClapModule& operator=(const ClapModule&) = delete;

    const clap_plugin_entry_t& entry() const { return *entry_; }
    const clap_plugin_factory_t& factory() const { return *factory_; }

private:
    void* handle_ = nullptr;
    const clap_plugin_entry_t* entry_ = nullptr;
    const clap_plugin_factory_t* factory_ = nullptr;
};

// Parameter events for one block, kept in a fixed buffer so that filling
// them allocates nothing once reserved.
class InputEvents
{
public:
    InputEvents();
    void clear() { events_.clear(); }
    // A PARAM_VALUE event; space and type may be changed to test filtering.
    void add(clap_id id, double value, std::uint32_t time = 0, std::uint16_t space = 0,
             std::uint16_t type = CLAP_EVENT_PARAM_VALUE);
    const clap_input_events_t* list() const { return &list_; }

private:
    static std::uint32_t ORVO_CLAP_ABI size(const clap_input_events_t* list);
    static const clap_event_header_t* ORVO_CLAP_ABI get(const clap_input_events_t* list,
                                                        std::uint32_t i);
    std::vector<clap_event_param_value_t> events_;
    clap_input_events_t list_{};
};

// Collects what the plugin pushes.
class OutputEvents
{
public:
    struct Event
    {
        std::uint16_t type;
        clap_id paramId;
        double value;
    };
    OutputEvents();
    const clap_output_events_t* list() const { return &list_; }
    std::vector<Event> events;

private:
    static bool ORVO_CLAP_ABI tryPush(const clap_output_events_t* list,
                                      const clap_event_header_t* e);
    clap_output_events_t list_{};
};

// The host object handed to the plugin: params, timer, posix-fd and state
// support that record what the plugin asks for.
class TestHost
{
public:
    TestHost();
    const clap_host_t* host() const { return &host_; }

    int flushRequests = 0;
    int rescans = 0;
    std::vector<clap_id> timers; // registered, not yet unregistered
    std::vector<int> fds;        // registered, not yet unregistered
    bool offerGuiSupport = true; // timer-support and posix-fd-support
    // The host's gui extension: every request_resize, granted unless refused.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> resizeRequests;
    bool refusesResize = false;

private:
    static const TestHost& self(const clap_host_t* host);
    static TestHost& mut(const clap_host_t* host);
    static const void* ORVO_CLAP_ABI getExtension(const clap_host_t* host, const char* id);
    static void ORVO_CLAP_ABI noop(const clap_host_t*) {}
    static void ORVO_CLAP_ABI rescan(const clap_host_t* host, clap_param_rescan_flags);
    static void ORVO_CLAP_ABI clear(const clap_host_t*, clap_id, clap_param_clear_flags) {}
    static void ORVO_CLAP_ABI requestFlush(const clap_host_t* host);
    static bool ORVO_CLAP_ABI registerTimer(const clap_host_t* host, std::uint32_t ms, clap_id* id);
    static bool ORVO_CLAP_ABI unregisterTimer(const clap_host_t* host, clap_id id);
    static bool ORVO_CLAP_ABI registerFd(const clap_host_t* host, int fd, clap_posix_fd_flags_t);
    static bool ORVO_CLAP_ABI modifyFd(const clap_host_t*, int, clap_posix_fd_flags_t)
    {
        return true;
    }
    static bool ORVO_CLAP_ABI unregisterFd(const clap_host_t* host, int fd);
    static bool ORVO_CLAP_ABI requestResize(const clap_host_t* host, std::uint32_t width,
                                            std::uint32_t height);
    static bool ORVO_CLAP_ABI requestShowOrHide(const clap_host_t*) { return false; }
    static void ORVO_CLAP_ABI closed(const clap_host_t*, bool) {}

    clap_host_t host_{};
    clap_host_params_t params_{};
    clap_host_timer_support_t timerSupport_{};
    clap_host_posix_fd_support_t fdSupport_{};
    clap_host_gui_t gui_{};
    clap_id nextTimer_ = 7;
};

// One plugin instance with its extensions, and audio buffers for one port in
// each direction (one channel, or as many as activate asks for), in floats or
// doubles.
class ClapInstance
{
public:
    ClapInstance(const ClapModule& module, TestHost& host, const char* pluginId);
    ~ClapInstance(); // deactivates, destroys
    ClapInstance(const ClapInstance&) = delete;
    ClapInstance& operator=(const ClapInstance&) = delete;

    const clap_plugin_t* plugin() const { return plugin_; }
    template <typename Ext> const Ext* extension(const char* id) const
    {
        return static_cast<const Ext*>(plugin_->get_extension(plugin_, id));
    }
    const clap_plugin_params_t& params() const { return *params_; }
    const clap_plugin_state_t& state() const { return *state_; }

    // channels: of the one port each way the blocks carry.
    bool activate(double rate, std::uint32_t maxFrames, bool doubles, bool offline = true,
                  std::uint32_t channels = 1);
    void deactivate();

    // One block of n samples from in to out (sized n), with the events.
    clap_process_status process(const double* in, double* out, std::uint32_t n,
                                const InputEvents& events, OutputEvents* output = nullptr);
    // The same for every channel: in[c] to out[c].
    clap_process_status processChannels(const double* const* in, double* const* out,
                                        std::uint32_t n, const InputEvents& events,
                                        OutputEvents* output = nullptr);
    // in through in blocks of the given sizes (cycled); events go with the first block.
    std::vector<double> render(const std::vector<double>& in, const std::vector<int>& blockSizes,
                               const InputEvents& firstBlockEvents);
    // The same for every channel the instance was activated with, in[c] into channel c.
    std::vector<std::vector<double>> renderChannels(const std::vector<std::vector<double>>& in,
                                                    const std::vector<int>& blockSizes,
                                                    const InputEvents& firstBlockEvents);

    double value(clap_id id) const;
    std::vector<std::uint8_t> save() const;
    // Loads bytes through a stream that hands out at most `chunk` bytes per
    // read; `failAt` makes the read at that position answer -1.
    bool load(const std::vector<std::uint8_t>& bytes, std::size_t chunk = 1 << 20,
              std::int64_t failAt = -1, std::size_t* bytesRead = nullptr) const;

private:
    const clap_plugin_t* plugin_ = nullptr;
    const clap_plugin_params_t* params_ = nullptr;
    const clap_plugin_state_t* state_ = nullptr;
    bool active_ = false;
    bool doubles_ = false;
    std::uint32_t channels_ = 1;
    std::vector<std::vector<float>> in32_, out32_;
    std::vector<std::vector<double>> in64_, out64_;
    std::vector<float*> in32Pointers_, out32Pointers_;
    std::vector<double*> in64Pointers_, out64Pointers_;
    OutputEvents sink_; // events nobody asked for
};

} // namespace Orvo::ClapTest
