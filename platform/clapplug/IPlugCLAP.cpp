#include "platform/clapplug/IPlugCLAP.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>

#include "platform/graphics/IGraphics.h"
#include "platform/iplug/DenormalGuard.h"
#include "filters/core/BlockMath.h"
#include "platform/iplug/StateChunk.h"
#include "platform/iplug/ValueText.h"

#if !defined(_WIN32)
#include "platform/clapplug/ClapEditorEmbedding.h"
#endif

namespace Orvo
{
namespace
{

constexpr const char* kBypassName = "Bypass";
constexpr std::uint32_t kPortId = 0;

// Like strncpy into a fixed CLAP field, always ending in a NUL.
void copyText(const char* text, char* out, std::size_t capacity)
{
    if (capacity == 0)
        return;
    std::size_t n = 0;
    for (; n + 1 < capacity && text[n] != '\0'; ++n)
        out[n] = text[n];
    out[n] = '\0';
}

// Any exception ends in the host's failure answer.
template <typename Result, typename Body> Result guarded(Result failure, Body&& body) noexcept
{
    try
    {
        return body();
    }
    catch (...)
    {
        return failure;
    }
}

} // namespace

IPlugCLAP::IPlugCLAP(const IPlugInstanceInfo& info, const IPlugConfig& config)
    : IPlugBase(info, config), pendingValues_(static_cast<std::size_t>(config.numParams) + 1, 0.0),
      pending_(static_cast<std::size_t>(config.numParams) + 1, 0)
{
    clapPlugin_.desc = nullptr;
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
}

IPlugCLAP::~IPlugCLAP() = default;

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
        hostParams_ =
            static_cast<const clap_host_params_t*>(host_->get_extension(host_, CLAP_EXT_PARAMS));
        hostTimer_ = static_cast<const clap_host_timer_support_t*>(
            host_->get_extension(host_, CLAP_EXT_TIMER_SUPPORT));
        hostFd_ = static_cast<const clap_host_posix_fd_support_t*>(
            host_->get_extension(host_, CLAP_EXT_POSIX_FD_SUPPORT));
    }
    // Every instance starts on factory preset 0, as in the other formats.
    restorePreset(0);
    return true;
}

bool IPlugCLAP::activate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames)
{
    // The plugin needs a rate it can truncate to a positive 32-bit integer.
    if (active_ || !(sampleRate >= 1.0 && sampleRate <= 2147483647.0) || maxFrames < 1 ||
        maxFrames > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()) ||
        minFrames > maxFrames)
        return false;
    // Inactive, nothing processes: the buffers are sized before the lock is
    // taken, which is never held over an allocation.
    if (maxFrames != maxFrames_)
    {
        inputScratch_.assign(maxFrames, 0.0);
        outputScratch_.assign(maxFrames, 0.0);
        maxFrames_ = maxFrames;
    }
    // The filters' arrays too; short of memory the host hears it and nothing changes.
    if (!prepareBlockSize(static_cast<int>(maxFrames)))
        return false;
    std::lock_guard<std::recursive_mutex> lock(mutex());
    setSampleRate(sampleRate);
    setBlockSize(static_cast<int>(maxFrames));
    reset();
    active_ = true;
    return true;
}

void IPlugCLAP::deactivate()
{
    active_ = false;
}

void IPlugCLAP::resetProcessing()
{
    reset();
}

void IPlugCLAP::applyParamValue(clap_id id, double plain)
{
    if (std::isnan(plain))
        return;
    if (id == kBypassParamId)
    {
        // Stepped: the host's double counts by its whole part.
        setBypassed(plain >= 1.0);
        return;
    }
    IParam* param = getParam(static_cast<int>(id));
    if (param == nullptr || id >= static_cast<clap_id>(numParams()))
        return;
    // The same relation as every other format: plain to position, and the
    // position's value is what runs (and what the host reads back).
    const double normalized = param->toNormalized(plain);
    param->setNormalized(normalized);
    if (IPlugEditor* editor = getGUI())
        editor->setParameterFromPlug(static_cast<int>(id), normalized);
    parameterChanged(static_cast<int>(id));
}

bool IPlugCLAP::gatherEvents(const clap_input_events_t* in)
{
    if (in == nullptr || in->size == nullptr || in->get == nullptr)
        return false;
    const std::uint32_t count = in->size(in);
    const std::size_t bypassSlot = static_cast<std::size_t>(numParams());
    bool any = false;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const clap_event_header_t* header = in->get(in, i);
        if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID ||
            header->type != CLAP_EVENT_PARAM_VALUE ||
            header->size < sizeof(clap_event_param_value_t))
            continue;
        const auto* event = reinterpret_cast<const clap_event_param_value_t*>(header);
        std::size_t slot = 0;
        if (event->param_id == kBypassParamId)
            slot = bypassSlot;
        else if (event->param_id < static_cast<clap_id>(numParams()))
            slot = event->param_id;
        else
            continue;
        // A block's changes take effect before its first sample, at the value
        // the host reaches by its end.
        pendingValues_[slot] = event->value;
        pending_[slot] = 1;
        any = true;
    }
    return any;
}

void IPlugCLAP::applyPending()
{
    const std::size_t bypassSlot = static_cast<std::size_t>(numParams());
    for (std::size_t slot = 0; slot <= bypassSlot; ++slot)
    {
        if (!pending_[slot])
            continue;
        pending_[slot] = 0;
        applyParamValue(slot == bypassSlot ? kBypassParamId : static_cast<clap_id>(slot),
                        pendingValues_[slot]);
    }
}

void IPlugCLAP::queueEditorEvent(std::uint16_t type, int idx, double value)
{
    const std::uint32_t head = outHead_.load(std::memory_order_relaxed);
    const std::uint32_t tail = outTail_.load(std::memory_order_acquire);
    if (head - tail >= static_cast<std::uint32_t>(kNumOutEvents))
        return; // full: the change itself has happened, the host hears of it later by its value
    outEvents_[head % kNumOutEvents] = OutEvent{type, static_cast<clap_id>(idx), value};
    outHead_.store(head + 1, std::memory_order_release);
}

void IPlugCLAP::pushEditorEvents(const clap_output_events_t* out)
{
    std::uint32_t tail = outTail_.load(std::memory_order_relaxed);
    const std::uint32_t head = outHead_.load(std::memory_order_acquire);
    for (; tail != head; ++tail)
    {
        const OutEvent& e = outEvents_[tail % kNumOutEvents];
        if (out == nullptr || out->try_push == nullptr)
            continue;
        if (e.type == CLAP_EVENT_PARAM_VALUE)
        {
            clap_event_param_value_t event{};
            event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
            event.param_id = e.paramId;
            event.note_id = -1;
            event.port_index = -1;
            event.channel = -1;
            event.key = -1;
            event.value = e.value;
            out->try_push(out, &event.header);
        }
        else
        {
            clap_event_param_gesture_t event{};
            event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, e.type, 0};
            event.param_id = e.paramId;
            out->try_push(out, &event.header);
        }
    }
    outTail_.store(tail, std::memory_order_release);
}

void IPlugCLAP::requestFlush()
{
    if (hostParams_ != nullptr && hostParams_->request_flush != nullptr)
        hostParams_->request_flush(host_);
}

void IPlugCLAP::beginInformHostOfParamChange(int idx)
{
    queueEditorEvent(CLAP_EVENT_PARAM_GESTURE_BEGIN, idx, 0.0);
    requestFlush();
}

// After the plugin lock is released (IPlugBase::setParameterFromGUI): the host may be asked
// from here.
void IPlugCLAP::informHostOfParamChange(int idx, double normalized)
{
    const IParam* param = getParam(idx);
    if (param == nullptr)
        return;
    queueEditorEvent(CLAP_EVENT_PARAM_VALUE, idx, param->fromNormalized(normalized));
    requestFlush();
}

void IPlugCLAP::endInformHostOfParamChange(int idx)
{
    queueEditorEvent(CLAP_EVENT_PARAM_GESTURE_END, idx, 0.0);
    requestFlush();
}

template <typename Sample>
void IPlugCLAP::processAudio(const clap_process_t& process, std::uint32_t frames)
{
    auto channel = [](const clap_audio_buffer_t* buffers, std::uint32_t count) -> Sample*
    {
        if (buffers == nullptr || count == 0 || buffers[0].channel_count == 0)
            return nullptr;
        if constexpr (std::is_same_v<Sample, float>)
            return buffers[0].data32 != nullptr ? buffers[0].data32[0] : nullptr;
        else
            return buffers[0].data64 != nullptr ? buffers[0].data64[0] : nullptr;
    };
    const Sample* hostIn = channel(process.audio_inputs, process.audio_inputs_count);
    Sample* hostOut = channel(process.audio_outputs, process.audio_outputs_count);
    const int n = static_cast<int>(frames);
    const bool bypassed = isBypassed();
    double* in = inputScratch_.data();
    double* out = outputScratch_.data();
    if (n == 0)
    {
        // A block of no samples: the plugin still sees it, on the scratch buffers.
        if (!bypassed)
            processBlock(&in, &out, 0);
        return;
    }
    if (bypassed)
    {
        // Host samples straight to host samples: bit for bit, denormals
        // included, which a round trip under denormals-are-zero would not keep.
        if (hostOut == nullptr)
            return;
        if (hostIn != nullptr)
            std::memmove(hostOut, hostIn, frames * sizeof(Sample));
        else
            std::fill_n(hostOut, n, Sample(0));
        return;
    }

    if constexpr (std::is_same_v<Sample, double>)
    {
        if (hostIn != nullptr)
            in = const_cast<double*>(hostIn);
        else
            std::fill_n(in, n, 0.0);
        if (hostOut != nullptr)
            out = hostOut;
    }
    else
    {
        // A plugin that takes the host's floats needs no conversion of the block.
        if (hostIn != nullptr && hostOut != nullptr && processFloatBlock(&hostIn, &hostOut, n))
            return;
        if (hostIn != nullptr)
            BlockMath::widen(hostIn, in, n);
        else
            std::fill_n(in, n, 0.0);
    }
    processBlock(&in, &out, n);
    if constexpr (std::is_same_v<Sample, float>)
    {
        if (hostOut != nullptr)
            BlockMath::narrow(out, hostOut, n);
    }
}

clap_process_status IPlugCLAP::process(const clap_process_t& process)
{
    DenormalGuard denormals;
    std::lock_guard<std::recursive_mutex> lock(mutex());
    if (gatherEvents(process.in_events))
        applyPending();
    pushEditorEvents(process.out_events);
    if (!active_ || process.frames_count > maxFrames_)
        return CLAP_PROCESS_ERROR;
    // Offline, a render must not depend on how fast background work runs.
    if (offline_.load(std::memory_order_relaxed))
        settleForOfflineBlock();
    for (std::uint32_t b = 0; b < process.audio_outputs_count; ++b)
        process.audio_outputs[b].constant_mask = 0;

    const bool doubles = process.audio_outputs_count > 0 &&
                         process.audio_outputs[0].data64 != nullptr &&
                         process.audio_outputs[0].data32 == nullptr;
    if (doubles)
        processAudio<double>(process, process.frames_count);
    else
        processAudio<float>(process, process.frames_count);
    return CLAP_PROCESS_CONTINUE;
}

void IPlugCLAP::flush(const clap_input_events_t* in, const clap_output_events_t* out)
{
    // flush never runs beside process: the host's lists are read, and the
    // editor's events pushed, outside the plugin lock, which only covers
    // the changes themselves.
    if (gatherEvents(in))
    {
        std::lock_guard<std::recursive_mutex> lock(mutex());
        applyPending();
    }
    pushEditorEvents(out);
}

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

bool IPlugCLAP::paramInfo(std::uint32_t index, clap_param_info_t& info) const
{
    if (index >= paramCount())
        return false;
    info = clap_param_info_t{};
    if (index == static_cast<std::uint32_t>(numParams()))
    {
        info.id = kBypassParamId;
        info.flags = CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_BYPASS | CLAP_PARAM_IS_AUTOMATABLE |
                     CLAP_PARAM_IS_ENUM;
        copyText(kBypassName, info.name, sizeof info.name);
        info.min_value = 0.0;
        info.max_value = 1.0;
        info.default_value = 0.0;
        return true;
    }
    const IParam* param = getParam(static_cast<int>(index));
    info.id = index;
    info.flags = CLAP_PARAM_IS_AUTOMATABLE;
    copyText(param->name(), info.name, sizeof info.name);
    copyText(param->group(), info.module, sizeof info.module);
    info.min_value = param->min();
    info.max_value = param->max();
    // What a new instance runs: factory preset 0's value (which the host's
    // "reset to default" then also gives).
    double startValue = param->defaultValue();
    presetValue(0, static_cast<int>(index), startValue);
    info.default_value = startValue;
    return true;
}

bool IPlugCLAP::paramValue(clap_id id, double& value) const
{
    if (id == kBypassParamId)
    {
        value = isBypassed() ? 1.0 : 0.0;
        return true;
    }
    const IParam* param =
        id < static_cast<clap_id>(numParams()) ? getParam(static_cast<int>(id)) : nullptr;
    if (param == nullptr)
        return false;
    value = param->value();
    return true;
}

bool IPlugCLAP::valueToText(clap_id id, double value, char* buffer, std::uint32_t capacity) const
{
    if (buffer == nullptr || capacity == 0 || std::isnan(value))
        return false;
    if (id == kBypassParamId)
    {
        copyText(value >= 1.0 ? "on" : "off", buffer, capacity);
        return true;
    }
    const IParam* param =
        id < static_cast<clap_id>(numParams()) ? getParam(static_cast<int>(id)) : nullptr;
    if (param == nullptr)
        return false;
    // The text of the value that would run for this plain value.
    char text[32] = {};
    param->getDisplayTextForNormalized(param->toNormalized(value), text, sizeof text);
    copyText(text, buffer, capacity);
    return true;
}

bool IPlugCLAP::textToValue(clap_id id, const char* text, double& value) const
{
    if (text == nullptr)
        return false;
    if (id == kBypassParamId)
    {
        if (std::strcmp(text, "off") == 0)
            value = 0.0;
        else if (std::strcmp(text, "on") == 0)
            value = 1.0;
        else
            return false;
        return true;
    }
    const IParam* param =
        id < static_cast<clap_id>(numParams()) ? getParam(static_cast<int>(id)) : nullptr;
    double number = 0.0;
    if (param == nullptr || !parseDecimalText(text, number))
        return false;
    value = param->fromNormalized(param->toNormalized(number));
    return true;
}

bool IPlugCLAP::saveState(const clap_ostream_t& stream) const
{
    if (stream.write == nullptr)
        return false;
    ByteChunk chunk;
    StateChunk::write(*this, chunk); // under the lock; the host's stream outside it
    const std::uint8_t* bytes = chunk.data();
    std::int64_t left = chunk.size();
    int zeroWrites = 0;
    while (left > 0)
    {
        const std::int64_t written = stream.write(&stream, bytes, static_cast<std::uint64_t>(left));
        if (written < 0 || written > left)
            return false;
        if (written == 0 && ++zeroWrites > 8)
            return false;
        bytes += written;
        left -= written;
    }
    return true;
}

bool IPlugCLAP::loadState(const clap_istream_t& stream)
{
    if (stream.read == nullptr)
        return false;
    ByteChunk chunk;
    chunk.resize(StateChunk::size(*this));
    std::int64_t got = 0;
    const std::int64_t wanted = chunk.size();
    bool failed = false;
    while (got < wanted)
    {
        const std::int64_t n =
            stream.read(&stream, chunk.data() + got, static_cast<std::uint64_t>(wanted - got));
        if (n < 0 || n > wanted - got)
        {
            failed = true;
            break;
        }
        if (n == 0)
            break;
        got += n;
    }
    const bool whole = StateChunk::read(*this, chunk.data(), static_cast<std::size_t>(got));
    if (hostParams_ != nullptr && hostParams_->rescan != nullptr)
        hostParams_->rescan(host_, CLAP_PARAM_RESCAN_VALUES);
    return whole && !failed;
}

bool IPlugCLAP::guiCreate(const char* api, bool isFloating)
{
#if defined(_WIN32)
    (void)api, (void)isFloating;
    return false;
#else
    if (guiCreated_ || isFloating || api == nullptr || std::strcmp(api, CLAP_WINDOW_API_X11) != 0 ||
        dynamic_cast<IGraphics*>(getGUI()) == nullptr)
        return false;
    guiCreated_ = true;
    return true;
#endif
}

void IPlugCLAP::guiDestroy()
{
#if !defined(_WIN32)
    embedding_.reset();
#endif
    guiCreated_ = false;
}

bool IPlugCLAP::guiSetParent(const clap_window_t& window)
{
#if defined(_WIN32)
    (void)window;
    return false;
#else
    if (!guiCreated_ || embedding_ != nullptr || window.api == nullptr ||
        std::strcmp(window.api, CLAP_WINDOW_API_X11) != 0)
        return false;
    auto* graphics = dynamic_cast<IGraphics*>(getGUI());
    try
    {
        embedding_ = std::make_unique<ClapEditorEmbedding>(*graphics, window.x11, host_, hostTimer_,
                                                           hostFd_, kRedrawIntervalMs);
    }
    catch (...)
    {
        return false;
    }
    return true;
#endif
}

bool IPlugCLAP::guiShow()
{
#if defined(_WIN32)
    return false;
#else
    if (embedding_ == nullptr)
        return false;
    embedding_->show();
    return true;
#endif
}

void IPlugCLAP::onTimer(clap_id timerId)
{
#if !defined(_WIN32)
    if (embedding_ != nullptr)
        embedding_->onTimer(timerId);
#else
    (void)timerId;
#endif
}

void IPlugCLAP::onFd(int fd)
{
#if !defined(_WIN32)
    if (embedding_ != nullptr)
        embedding_->onFd(fd);
#else
    (void)fd;
#endif
}

// ===== host entry points =====================================================

IPlugCLAP* IPlugCLAP::self(const clap_plugin_t* plugin)
{
    return plugin != nullptr ? static_cast<IPlugCLAP*>(plugin->plugin_data) : nullptr;
}

bool IPlugCLAP::clapInit(const clap_plugin_t* plugin)
{
    IPlugCLAP* p = self(plugin);
    return p != nullptr && guarded(false, [&] { return p->init(); });
}

void IPlugCLAP::clapDestroy(const clap_plugin_t* plugin)
{
    IPlugCLAP* p = self(plugin);
    if (p == nullptr)
        return;
    guarded(0,
            [&]
            {
                p->guiDestroy();
                delete p;
                return 0;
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
    return p != nullptr && p->isActive();
}

void IPlugCLAP::clapStopProcessing(const clap_plugin_t*) {}

void IPlugCLAP::clapReset(const clap_plugin_t* plugin)
{
    if (IPlugCLAP* p = self(plugin))
        guarded(0,
                [&]
                {
                    p->resetProcessing();
                    return 0;
                });
}

clap_process_status IPlugCLAP::clapProcess(const clap_plugin_t* plugin,
                                           const clap_process_t* process)
{
    IPlugCLAP* p = self(plugin);
    if (p == nullptr || process == nullptr)
        return CLAP_PROCESS_ERROR;
    return guarded<clap_process_status>(CLAP_PROCESS_ERROR, [&] { return p->process(*process); });
}

const void* IPlugCLAP::clapGetExtension(const clap_plugin_t* plugin, const char* id)
{
    IPlugCLAP* p = self(plugin);
    return p != nullptr && id != nullptr ? p->extension(id) : nullptr;
}

void IPlugCLAP::clapOnMainThread(const clap_plugin_t*) {}

std::uint32_t IPlugCLAP::portsCount(const clap_plugin_t* plugin, bool)
{
    return self(plugin) != nullptr ? 1u : 0u;
}

bool IPlugCLAP::portsGet(const clap_plugin_t* plugin, std::uint32_t index, bool isInput,
                         clap_audio_port_info_t* info)
{
    if (self(plugin) == nullptr || index != 0 || info == nullptr)
        return false;
    *info = clap_audio_port_info_t{};
    info->id = kPortId;
    copyText(isInput ? "Input" : "Output", info->name, sizeof info->name);
    // Input and output in one sample size: the block is converted once or not at all.
    info->flags = CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS |
                  CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE;
    info->channel_count = 1;
    info->port_type = CLAP_PORT_MONO;
    info->in_place_pair = kPortId; // the plugin reads each sample before it writes it
    return true;
}

std::uint32_t IPlugCLAP::paramsCount(const clap_plugin_t* plugin)
{
    IPlugCLAP* p = self(plugin);
    return p != nullptr ? p->paramCount() : 0u;
}

bool IPlugCLAP::paramsGetInfo(const clap_plugin_t* plugin, std::uint32_t index,
                              clap_param_info_t* info)
{
    IPlugCLAP* p = self(plugin);
    return p != nullptr && info != nullptr &&
           guarded(false, [&] { return p->paramInfo(index, *info); });
}

bool IPlugCLAP::paramsGetValue(const clap_plugin_t* plugin, clap_id id, double* value)
{
    IPlugCLAP* p = self(plugin);
    return p != nullptr && value != nullptr && p->paramValue(id, *value);
}

bool IPlugCLAP::paramsValueToText(const clap_plugin_t* plugin, clap_id id, double value,
                                  char* buffer, std::uint32_t capacity)
{
    IPlugCLAP* p = self(plugin);
    return p != nullptr &&
           guarded(false, [&] { return p->valueToText(id, value, buffer, capacity); });
}

bool IPlugCLAP::paramsTextToValue(const clap_plugin_t* plugin, clap_id id, const char* text,
                                  double* value)
{
    IPlugCLAP* p = self(plugin);
    return p != nullptr && value != nullptr &&
           guarded(false, [&] { return p->textToValue(id, text, *value); });
}

void IPlugCLAP::paramsFlush(const clap_plugin_t* plugin, const clap_input_events_t* in,
                            const clap_output_events_t* out)
{
    if (IPlugCLAP* p = self(plugin))
        guarded(0,
                [&]
                {
                    p->flush(in, out);
                    return 0;
                });
}

bool IPlugCLAP::stateSave(const clap_plugin_t* plugin, const clap_ostream_t* stream)
{
    IPlugCLAP* p = self(plugin);
    return p != nullptr && stream != nullptr &&
           guarded(false, [&] { return p->saveState(*stream); });
}

bool IPlugCLAP::stateLoad(const clap_plugin_t* plugin, const clap_istream_t* stream)
{
    IPlugCLAP* p = self(plugin);
    return p != nullptr && stream != nullptr &&
           guarded(false, [&] { return p->loadState(*stream); });
}

std::uint32_t IPlugCLAP::latencyGet(const clap_plugin_t* plugin)
{
    IPlugCLAP* p = self(plugin);
    return p != nullptr ? static_cast<std::uint32_t>(p->config().latency) : 0u;
}

bool IPlugCLAP::renderHasHardRealtimeRequirement(const clap_plugin_t*)
{
    return false;
}

bool IPlugCLAP::renderSet(const clap_plugin_t* plugin, clap_plugin_render_mode mode)
{
    IPlugCLAP* p = self(plugin);
    if (p == nullptr || (mode != CLAP_RENDER_REALTIME && mode != CLAP_RENDER_OFFLINE))
        return false;
    p->offline_.store(mode == CLAP_RENDER_OFFLINE, std::memory_order_relaxed);
    return true;
}

bool IPlugCLAP::guiIsApiSupported(const clap_plugin_t* plugin, const char* api, bool isFloating)
{
    return self(plugin) != nullptr && api != nullptr && !isFloating &&
           std::strcmp(api, CLAP_WINDOW_API_X11) == 0;
}

bool IPlugCLAP::guiGetPreferredApi(const clap_plugin_t* plugin, const char** api, bool* isFloating)
{
    if (self(plugin) == nullptr || api == nullptr || isFloating == nullptr)
        return false;
    *api = CLAP_WINDOW_API_X11;
    *isFloating = false;
    return true;
}

bool IPlugCLAP::guiCreateThunk(const clap_plugin_t* plugin, const char* api, bool isFloating)
{
    IPlugCLAP* p = self(plugin);
    return p != nullptr && guarded(false, [&] { return p->guiCreate(api, isFloating); });
}

void IPlugCLAP::guiDestroyThunk(const clap_plugin_t* plugin)
{
    if (IPlugCLAP* p = self(plugin))
        guarded(0,
                [&]
                {
                    p->guiDestroy();
                    return 0;
                });
}

bool IPlugCLAP::guiSetScale(const clap_plugin_t*, double)
{
    return false; // the editor has one size
}

bool IPlugCLAP::guiGetSize(const clap_plugin_t* plugin, std::uint32_t* width, std::uint32_t* height)
{
    IPlugCLAP* p = self(plugin);
    if (p == nullptr || width == nullptr || height == nullptr || p->getGUI() == nullptr ||
        !p->guiCreated_)
        return false;
    *width = static_cast<std::uint32_t>(p->getGUI()->width());
    *height = static_cast<std::uint32_t>(p->getGUI()->height());
    return true;
}

bool IPlugCLAP::guiCanResize(const clap_plugin_t*)
{
    return false;
}

bool IPlugCLAP::guiGetResizeHints(const clap_plugin_t*, clap_gui_resize_hints_t*)
{
    return false;
}

bool IPlugCLAP::guiAdjustSize(const clap_plugin_t* plugin, std::uint32_t* width,
                              std::uint32_t* height)
{
    return guiGetSize(plugin, width, height);
}

bool IPlugCLAP::guiSetSize(const clap_plugin_t* plugin, std::uint32_t width, std::uint32_t height)
{
    IPlugCLAP* p = self(plugin);
    return p != nullptr && p->getGUI() != nullptr &&
           width == static_cast<std::uint32_t>(p->getGUI()->width()) &&
           height == static_cast<std::uint32_t>(p->getGUI()->height());
}

bool IPlugCLAP::guiSetParentThunk(const clap_plugin_t* plugin, const clap_window_t* window)
{
    IPlugCLAP* p = self(plugin);
    return p != nullptr && window != nullptr &&
           guarded(false, [&] { return p->guiSetParent(*window); });
}

bool IPlugCLAP::guiSetTransient(const clap_plugin_t*, const clap_window_t*)
{
    return false; // embedded only
}

void IPlugCLAP::guiSuggestTitle(const clap_plugin_t*, const char*) {}

bool IPlugCLAP::guiShowThunk(const clap_plugin_t* plugin)
{
    IPlugCLAP* p = self(plugin);
    return p != nullptr && guarded(false, [&] { return p->guiShow(); });
}

bool IPlugCLAP::guiHide(const clap_plugin_t* plugin)
{
    // The host unmaps its own window; ours keeps its resources until destroy.
    return self(plugin) != nullptr;
}

void IPlugCLAP::timerOnTimer(const clap_plugin_t* plugin, clap_id timerId)
{
    if (IPlugCLAP* p = self(plugin))
        guarded(0,
                [&]
                {
                    p->onTimer(timerId);
                    return 0;
                });
}

void IPlugCLAP::fdOnFd(const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t)
{
    if (IPlugCLAP* p = self(plugin))
        guarded(0,
                [&]
                {
                    p->onFd(fd);
                    return 0;
                });
}

const clap_plugin_audio_ports_t IPlugCLAP::kAudioPorts{&portsCount, &portsGet};
const clap_plugin_params_t IPlugCLAP::kParams{&paramsCount,       &paramsGetInfo,
                                              &paramsGetValue,    &paramsValueToText,
                                              &paramsTextToValue, &paramsFlush};
const clap_plugin_state_t IPlugCLAP::kState{&stateSave, &stateLoad};
const clap_plugin_latency_t IPlugCLAP::kLatency{&latencyGet};
const clap_plugin_render_t IPlugCLAP::kRender{&renderHasHardRealtimeRequirement, &renderSet};
const clap_plugin_gui_t IPlugCLAP::kGui{
    &guiIsApiSupported, &guiGetPreferredApi, &guiCreateThunk,    &guiDestroyThunk, &guiSetScale,
    &guiGetSize,        &guiCanResize,       &guiGetResizeHints, &guiAdjustSize,   &guiSetSize,
    &guiSetParentThunk, &guiSetTransient,    &guiSuggestTitle,   &guiShowThunk,    &guiHide};
const clap_plugin_timer_support_t IPlugCLAP::kTimerSupport{&timerOnTimer};
const clap_plugin_posix_fd_support_t IPlugCLAP::kPosixFdSupport{&fdOnFd};

} // namespace Orvo
