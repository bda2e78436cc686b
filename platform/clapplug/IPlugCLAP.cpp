// The plugin and its lifecycle: the clap_plugin object, binding to the host, init, activation
// (the session's set-up), reset, the extension table, and latency.
#include "platform/clapplug/IPlugCLAP.h"

#include <cstring>

#include "platform/clapplug/IPlugCLAPInternal.h"

#if !defined(_WIN32)
#include "platform/clapplug/ClapEditorEmbedding.h" // the editor member's destructor
#endif

namespace Orvo
{

using namespace clapdetail;

// The session base is built first, so its channel counts can size the pointer arrays here, before
// any audio runs. The edit ring covers the plugin's own parameters; Bypass, which paramCount()
// adds on top, is outside its index range.
IPlugCLAP::IPlugCLAP(const IPlugInstanceInfo& info, const IPlugConfig& config)
    : PluginSession(info, config),
      inputs32_(static_cast<std::size_t>(numInputChannels()), nullptr),
      outputs32_(static_cast<std::size_t>(numOutputChannels()), nullptr),
      inputs64_(static_cast<std::size_t>(numInputChannels()), nullptr),
      outputs64_(static_cast<std::size_t>(numOutputChannels()), nullptr),
      edits_(numParams())
{
    clapPlugin_.desc = nullptr;
    // Stored as an IPlugCLAP*, the very type self() casts back to; storing a base pointer would
    // break that cast. It also ties the object to its address, so it must not be moved.
    clapPlugin_.plugin_data = this;
    clapPlugin_.init = &clapInit;
    clapPlugin_.destroy = &clapDestroy;
    clapPlugin_.activate = &clapActivate;
    clapPlugin_.deactivate = &clapDeactivate;
    clapPlugin_.start_processing = &clapStartProcessing;
    clapPlugin_.stop_processing = &clapStopProcessing;
    clapPlugin_.reset = &clapReset;
    clapPlugin_.process = &clapProcess;
    clapPlugin_.get_extension = &clapGetExtension;
    clapPlugin_.on_main_thread = &clapOnMainThread;
    // Comes after the ring exists, since the editor's edits reach this object through the sink.
    setEditSink(this);
}

IPlugCLAP::~IPlugCLAP() = default;

// Only stores the pointers. The host's extensions are not asked for until init().
void IPlugCLAP::bindHost(const clap_host_t* host, const clap_plugin_descriptor_t* descriptor)
{
    host_ = host;
    clapPlugin_.desc = descriptor;
}

// ===== semantic layer =========================================================

bool IPlugCLAP::init()
{
    if (host_ != nullptr && host_->get_extension != nullptr)
    {
        // The id decides which table the void pointer leads to, so id and cast must change
        // together. Each result may be null, and stays null without a host.
        hostParams_ =
            static_cast<const clap_host_params_t*>(host_->get_extension(host_, CLAP_EXT_PARAMS));
        hostTimer_ = static_cast<const clap_host_timer_support_t*>(
            host_->get_extension(host_, CLAP_EXT_TIMER_SUPPORT));
        hostFd_ = static_cast<const clap_host_posix_fd_support_t*>(
            host_->get_extension(host_, CLAP_EXT_POSIX_FD_SUPPORT));
        hostGui_ = static_cast<const clap_host_gui_t*>(host_->get_extension(host_, CLAP_EXT_GUI));
    }
    // Runs with or without a host, so a missing extension never makes init() fail.
    applyStartValues();
    return true;
}

bool IPlugCLAP::activate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames)
{
    // A second activate without a deactivate between is refused, and so is a range such as 512 to
    // 256. minFrames is used for this check alone; the set-up needs just the rate and the maximum.
    if (active_ || minFrames > maxFrames)
        return false;
    // Refused rates and sizes change nothing; short of memory the host hears it.
    if (setUp(sampleRate, maxFrames) != SetUpResult::Done)
        return false;
    // Set only once the set-up is done, so after a refusal isActive() stays false and
    // start_processing is refused too.
    active_ = true;
    settleOnActivation();
    return true;
}

void IPlugCLAP::deactivate()
{
    active_ = false;
    // clapStopProcessing makes the same call, so a host that stops and then deactivates runs it
    // twice in a row; it has to bear repetition.
    processingStopped();
}

void IPlugCLAP::resetProcessing()
{
    restart();
}

// Matches the id by content and returns a static table, so the pointer does not depend on this
// object's lifetime.
const void* IPlugCLAP::extension(const char* id) const
{
    if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0)
        return &kAudioPorts;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0)
        return &kParams;
    if (std::strcmp(id, CLAP_EXT_STATE) == 0)
        return &kState;
    if (std::strcmp(id, CLAP_EXT_LATENCY) == 0)
        return &kLatency;
    if (std::strcmp(id, CLAP_EXT_RENDER) == 0)
        return &kRender;
#if !defined(_WIN32)
    // Timer and descriptor support serve the editor alone, so a plugin without one reports none of
    // the three.
    if (getGUI() != nullptr)
    {
        if (std::strcmp(id, CLAP_EXT_GUI) == 0)
            return &kGui;
        if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0)
            return &kTimerSupport;
        if (std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0)
            return &kPosixFdSupport;
    }
#endif
    return nullptr;
}

// ===== host entry points =====================================================

IPlugCLAP* IPlugCLAP::self(const clap_plugin_t* plugin)
{
    // Null for a null plugin and for null plugin_data alike, so one test in each entry point
    // covers both.
    return plugin != nullptr ? static_cast<IPlugCLAP*>(plugin->plugin_data) : nullptr;
}

bool IPlugCLAP::clapInit(const clap_plugin_t* plugin)
{
    IPlugCLAP* p = self(plugin);
    // The null test short-circuits, so p is not touched when there is no object; an exception in
    // init() turns into false.
    return p != nullptr && guarded(false, [&] { return p->init(); });
}

void IPlugCLAP::clapDestroy(const clap_plugin_t* plugin)
{
    if (IPlugCLAP* p = self(plugin))
        guardedVoid([&] {
            // The editor goes first, while the session and the host pointers it relies on are
            // still whole. The clap_plugin is a member of *p, so the host's pointer dies with the
            // delete.
            p->guiDestroy();
            delete p;
        });
}

bool IPlugCLAP::clapActivate(const clap_plugin_t* plugin, double sampleRate,
                             std::uint32_t minFrames, std::uint32_t maxFrames)
{
    IPlugCLAP* p = self(plugin);
    return p != nullptr &&
           guarded(false, [&] { return p->activate(sampleRate, minFrames, maxFrames); });
}

void IPlugCLAP::clapDeactivate(const clap_plugin_t* plugin)
{
    if (IPlugCLAP* p = self(plugin))
        p->deactivate();
}

bool IPlugCLAP::clapStartProcessing(const clap_plugin_t* plugin)
{
    IPlugCLAP* p = self(plugin);
    // Does no work of its own: it only refuses a host that has not activated the plugin.
    return p != nullptr && p->isActive();
}

void IPlugCLAP::clapStopProcessing(const clap_plugin_t* plugin)
{
    if (IPlugCLAP* p = self(plugin))
        p->processingStopped();
}

void IPlugCLAP::clapReset(const clap_plugin_t* plugin)
{
    if (IPlugCLAP* p = self(plugin))
        guardedVoid([&] { p->resetProcessing(); });
}

const void* IPlugCLAP::clapGetExtension(const clap_plugin_t* plugin, const char* id)
{
    IPlugCLAP* p = self(plugin);
    // The id is tested here because extension() hands it straight to strcmp, which must not get a
    // null pointer.
    return p != nullptr && id != nullptr ? p->extension(id) : nullptr;
}

void IPlugCLAP::clapOnMainThread(const clap_plugin_t*) {}

std::uint32_t IPlugCLAP::latencyGet(const clap_plugin_t* plugin)
{
    IPlugCLAP* p = self(plugin);
    // Read from the configuration, so the answer is the same whether or not the plugin is active.
    // Zero also stands for a missing object.
    return p != nullptr ? static_cast<std::uint32_t>(p->config().latency) : 0u;
}

const clap_plugin_latency_t IPlugCLAP::kLatency{&latencyGet};

} // namespace Orvo
