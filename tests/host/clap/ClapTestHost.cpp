/*
 * Plays the host's part of CLAP for the tests, from opening the plugin file to moving audio,
 * events and state through one instance. The module yields the factory, an instance is created
 * from it with the host object, and each block is then copied into the instance's own buffers,
 * processed and copied back. The C callbacks find their C++ object through the ctx or host_data
 * pointer set in the constructors, so those objects must stay at one address while the plugin can
 * reach them. The order is init, activate, process, deactivate, destroy, and the module must
 * outlive its instances.
 */
#include "ClapTestHost.h"

#include "tools/vst3host/SharedLibrary.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Orvo::ClapTest
{

ClapModule::ClapModule(const std::string& path)
{
    // The system's loader (dlopen, LoadLibraryExW) through the test hosts' platform file.
    std::string error;
    handle_ = Vst3Host::SharedLibrary::open(path, error);
    if (handle_ == nullptr)
        throw std::runtime_error("cannot open " + path + ": " + error);
    entry_ = static_cast<const clap_plugin_entry_t*>(
        Vst3Host::SharedLibrary::symbol(handle_, "clap_entry"));
    // The order matters: the version is checked before init is called, and init must succeed
    // before get_factory may be used.
    if (entry_ == nullptr || !clap_version_is_compatible(entry_->clap_version) ||
        !entry_->init(path.c_str()))
        throw std::runtime_error("no usable clap_entry in " + path);
    factory_ =
        static_cast<const clap_plugin_factory_t*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (factory_ == nullptr)
        throw std::runtime_error("no plugin factory in " + path);
}

ClapModule::~ClapModule()
{
    // deinit is code inside the library, so it has to run before the library is closed.
    if (entry_ != nullptr)
        entry_->deinit();
#if !defined(ORVO_KEEP_MODULES_LOADED)
    Vst3Host::SharedLibrary::close(handle_);
#endif
}

InputEvents::InputEvents()
{
    // The first 256 events fit without allocating, and clear keeps that room. Further ones make
    // the vector grow.
    events_.reserve(256);
    list_.ctx = this;
    list_.size = &size;
    list_.get = &get;
}

// Events are kept in the order of the calls and are not sorted. CLAP wants them by ascending time,
// so callers must add them that way.
void InputEvents::add(clap_id id, double value, std::uint32_t time, std::uint16_t space,
                      std::uint16_t type)
{
    clap_event_param_value_t e{};
    e.header = {sizeof e, time, space, type, 0};
    e.param_id = id;
    // -1 is CLAP's wildcard, so the four fields together address the parameter as a whole and not
    // a single note, port, channel or key.
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.value = value;
    events_.push_back(e);
}

std::uint32_t InputEvents::size(const clap_input_events_t* list)
{
    return static_cast<std::uint32_t>(static_cast<const InputEvents*>(list->ctx)->events_.size());
}

const clap_event_header_t* InputEvents::get(const clap_input_events_t* list, std::uint32_t i)
{
    const auto& events = static_cast<const InputEvents*>(list->ctx)->events_;
    // The pointer leads into the vector and holds until the next add or clear. An index past the
    // end gives null.
    return i < events.size() ? &events[i].header : nullptr;
}

OutputEvents::OutputEvents()
{
    events.reserve(256);
    list_.ctx = this;
    list_.try_push = &tryPush;
}

// Copies out the fields it needs, because the event belongs to the plugin and need not outlive the
// call. Other event types are dropped but still answered with true, so the plugin never sees a
// full queue.
bool OutputEvents::tryPush(const clap_output_events_t* list, const clap_event_header_t* e)
{
    auto* self = static_cast<OutputEvents*>(list->ctx);
    if (e->type == CLAP_EVENT_PARAM_VALUE)
    {
        const auto* v = reinterpret_cast<const clap_event_param_value_t*>(e);
        self->events.push_back({e->type, v->param_id, v->value});
    }
    else if (e->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || e->type == CLAP_EVENT_PARAM_GESTURE_END)
    {
        const auto* g = reinterpret_cast<const clap_event_param_gesture_t*>(e);
        // A gesture has no value, so 0.0 fills the field.
        self->events.push_back({e->type, g->param_id, 0.0});
    }
    return true;
}

TestHost::TestHost()
{
    host_.clap_version = CLAP_VERSION;
    host_.host_data = this;
    host_.name = "Orvo CLAP test host";
    host_.vendor = "Orvo Audio";
    host_.url = "";
    host_.version = "1.0.0";
    host_.get_extension = &getExtension;
    host_.request_restart = &noop;
    host_.request_process = &noop;
    host_.request_callback = &noop;
    // These tables are filled by position, so the order must follow the fields of the CLAP
    // structs.
    params_ = {&rescan, &clear, &requestFlush};
    timerSupport_ = {&registerTimer, &unregisterTimer};
    fdSupport_ = {&registerFd, &modifyFd, &unregisterFd};
    // One function serves both request_show and request_hide, and it refuses both.
    gui_ = {&noop, &requestResize, &requestShowOrHide, &requestShowOrHide, &closed};
}

const TestHost& TestHost::self(const clap_host_t* host)
{
    return *static_cast<const TestHost*>(host->host_data);
}

// host_data is a plain void pointer, which lets the callbacks change the TestHost although CLAP
// hands them a const host.
TestHost& TestHost::mut(const clap_host_t* host)
{
    return *static_cast<TestHost*>(host->host_data);
}

// The params extension is offered whatever the flag says, and an id not listed gets null.
// offerGuiSupport is read at each query, so a test must change it before the plugin asks.
const void* TestHost::getExtension(const clap_host_t* host, const char* id)
{
    const TestHost& h = self(host);
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0)
        return &h.params_;
    if (h.offerGuiSupport && std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0)
        return &h.timerSupport_;
    if (h.offerGuiSupport && std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0)
        return &h.fdSupport_;
    if (h.offerGuiSupport && std::strcmp(id, CLAP_EXT_GUI) == 0)
        return &h.gui_;
    return nullptr;
}

bool TestHost::requestResize(const clap_host_t* host, std::uint32_t width, std::uint32_t height)
{
    TestHost& h = mut(host);
    // The request is recorded before the answer is chosen, so refused sizes appear in the list
    // too.
    h.resizeRequests.emplace_back(width, height);
    return !h.refusesResize;
}

void TestHost::rescan(const clap_host_t* host, clap_param_rescan_flags)
{
    ++mut(host).rescans;
}

void TestHost::requestFlush(const clap_host_t* host)
{
    ++mut(host).flushRequests;
}

// Ids count up and are not reused: the first timer gets 7, the second 8, and the next one 9 even
// if 7 was unregistered. The period is ignored.
bool TestHost::registerTimer(const clap_host_t* host, std::uint32_t, clap_id* id)
{
    TestHost& h = mut(host);
    *id = h.nextTimer_++;
    h.timers.push_back(*id);
    return true;
}

bool TestHost::unregisterTimer(const clap_host_t* host, clap_id id)
{
    auto& timers = mut(host).timers;
    const auto it = std::find(timers.begin(), timers.end(), id);
    // An id that is unknown or already unregistered is answered with false, and the list stays as
    // it was.
    if (it == timers.end())
        return false;
    timers.erase(it);
    return true;
}

bool TestHost::registerFd(const clap_host_t* host, int fd, clap_posix_fd_flags_t)
{
    mut(host).fds.push_back(fd);
    return true;
}

bool TestHost::unregisterFd(const clap_host_t* host, int fd)
{
    auto& fds = mut(host).fds;
    const auto it = std::find(fds.begin(), fds.end(), fd);
    if (it == fds.end())
        return false;
    // Only the first match goes, so a descriptor registered twice needs two calls.
    fds.erase(it);
    return true;
}

ClapInstance::ClapInstance(const ClapModule& module, TestHost& host, const char* pluginId)
{
    plugin_ = module.factory().create_plugin(&module.factory(), host.host(), pluginId);
    // init must succeed before the plugin may be asked for its extensions.
    if (plugin_ == nullptr || !plugin_->init(plugin_))
        throw std::runtime_error("the plugin was not created");
    params_ = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    state_ = extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    // params() and state() dereference these pointers unchecked, which this test makes valid for
    // every constructed instance.
    if (params_ == nullptr || state_ == nullptr)
        throw std::runtime_error("the plugin lacks params or state");
}

ClapInstance::~ClapInstance()
{
    // CLAP requires a plugin to be inactive when it is destroyed. The call does nothing if the
    // instance is not active.
    deactivate();
    plugin_->destroy(plugin_);
}

bool ClapInstance::activate(double rate, std::uint32_t maxFrames, bool doubles, bool offline,
                            std::uint32_t channels)
{
    // The render mode is set before activation, and a plugin without the extension is simply left
    // as it is.
    if (const auto* render = extension<clap_plugin_render_t>(CLAP_EXT_RENDER))
        render->set(plugin_, offline ? CLAP_RENDER_OFFLINE : CLAP_RENDER_REALTIME);
    doubles_ = doubles;
    channels_ = channels;
    // Both sample formats are allocated here whatever doubles says, so that processing a block
    // needs no allocation for audio.
    in32_.assign(channels, std::vector<float>(maxFrames, 0.0f));
    out32_.assign(channels, std::vector<float>(maxFrames, 0.0f));
    in64_.assign(channels, std::vector<double>(maxFrames, 0.0));
    out64_.assign(channels, std::vector<double>(maxFrames, 0.0));
    in32Pointers_.assign(channels, nullptr);
    out32Pointers_.assign(channels, nullptr);
    in64Pointers_.assign(channels, nullptr);
    out64Pointers_.assign(channels, nullptr);
    for (std::uint32_t c = 0; c < channels; ++c)
    {
        // Taken only after the assigns above, which may move the storage. They hold until the next
        // activate.
        in32Pointers_[c] = in32_[c].data();
        out32Pointers_[c] = out32_[c].data();
        in64Pointers_[c] = in64_[c].data();
        out64Pointers_[c] = out64_[c].data();
    }
    // The plugin is promised blocks of 1 to maxFrames samples. active_ ends up true only if
    // start_processing succeeds as well.
    active_ = plugin_->activate(plugin_, rate, 1, maxFrames);
    if (active_)
        active_ = plugin_->start_processing(plugin_);
    return active_;
}

void ClapInstance::deactivate()
{
    // Makes a second call harmless, as when a test deactivates and the destructor follows.
    if (!active_)
        return;
    plugin_->stop_processing(plugin_);
    plugin_->deactivate(plugin_);
    active_ = false;
}

clap_process_status ClapInstance::process(const double* in, double* out, std::uint32_t n,
                                          const InputEvents& events, OutputEvents* output)
{
    // The address of a single pointer serves as an array of one channel, so the instance must be
    // activated with one channel.
    return processChannels(&in, &out, n, events, output);
}

// n must not exceed the maxFrames given to activate, and in and out must hold one pointer for each
// activated channel.
clap_process_status ClapInstance::processChannels(const double* const* in, double* const* out,
                                                  std::uint32_t n, const InputEvents& events,
                                                  OutputEvents* output)
{
    for (std::uint32_t c = 0; c < channels_; ++c)
        for (std::uint32_t i = 0; i < n; ++i)
        {
            in32_[c][i] = static_cast<float>(in[c][i]);
            in64_[c][i] = in[c][i];
        }
    clap_audio_buffer_t input{};
    clap_audio_buffer_t outputBuffer{};
    input.channel_count = channels_;
    outputBuffer.channel_count = channels_;
    // Only the pointer for the activated format is set. The other stays null, which tells the
    // plugin the sample size.
    if (doubles_)
    {
        input.data64 = in64Pointers_.data();
        outputBuffer.data64 = out64Pointers_.data();
    }
    else
    {
        input.data32 = in32Pointers_.data();
        outputBuffer.data32 = out32Pointers_.data();
    }
    clap_process_t p{};
    // -1 tells the plugin that no steady time is available.
    p.steady_time = -1;
    p.frames_count = n;
    p.audio_inputs = &input;
    p.audio_outputs = &outputBuffer;
    p.audio_inputs_count = 1;
    p.audio_outputs_count = 1;
    p.in_events = events.list();
    // Clearing keeps the reserved room, so unclaimed events do not pile up from block to block.
    sink_.events.clear();
    p.out_events = output != nullptr ? output->list() : sink_.list();
    const clap_process_status status = plugin_->process(plugin_, &p);
    for (std::uint32_t c = 0; c < channels_; ++c)
        for (std::uint32_t i = 0; i < n; ++i)
            out[c][i] = doubles_ ? out64_[c][i] : static_cast<double>(out32_[c][i]);
    return status;
}

std::vector<double> ClapInstance::render(const std::vector<double>& in,
                                         const std::vector<int>& blockSizes,
                                         const InputEvents& firstBlockEvents)
{
    return renderChannels({in}, blockSizes, firstBlockEvents)[0];
}

std::vector<std::vector<double>>
ClapInstance::renderChannels(const std::vector<std::vector<double>>& in,
                             const std::vector<int>& blockSizes,
                             const InputEvents& firstBlockEvents)
{
    // The first channel sets the length, so the others must be at least as long. The number of
    // channels must match the one given to activate.
    const std::size_t length = in.empty() ? 0 : in[0].size();
    std::vector<std::vector<double>> out(in.size(), std::vector<double>(length, 0.0));
    InputEvents none;
    std::vector<const double*> inputs(in.size());
    std::vector<double*> outputs(in.size());
    std::size_t position = 0;
    std::size_t k = 0;
    while (position < length)
    {
        // With 1000 samples and sizes {512, 100} the blocks are 512, 100 and 388, the last one cut
        // to what remains. The list must not be empty, and its sizes must be positive.
        const std::size_t n = std::min<std::size_t>(std::size_t(blockSizes[k % blockSizes.size()]),
                                                    length - position);
        for (std::size_t c = 0; c < in.size(); ++c)
        {
            inputs[c] = in[c].data() + position;
            outputs[c] = out[c].data() + position;
        }
        processChannels(inputs.data(), outputs.data(), static_cast<std::uint32_t>(n),
                        k == 0 ? firstBlockEvents : none);
        position += n;
        ++k;
    }
    return out;
}

double ClapInstance::value(clap_id id) const
{
    // This value stands for a parameter the plugin does not answer for, so a failed query shows up
    // in a test's comparison.
    double v = -12345.0;
    if (!params_->get_value(plugin_, id, &v))
        return -12345.0;
    return v;
}

namespace
{

struct WriteTarget
{
    std::vector<std::uint8_t> bytes;
};

std::int64_t ORVO_CLAP_ABI writeBytes(const clap_ostream_t* stream, const void* buffer,
                                      std::uint64_t size)
{
    auto* target = static_cast<WriteTarget*>(stream->ctx);
    const auto* b = static_cast<const std::uint8_t*>(buffer);
    // Three bytes at a time: the plugin must loop.
    const std::uint64_t n = std::min<std::uint64_t>(size, 3);
    target->bytes.insert(target->bytes.end(), b, b + n);
    return static_cast<std::int64_t>(n);
}

struct ReadSource
{
    const std::vector<std::uint8_t>* bytes;
    std::size_t position;
    std::size_t chunk;
    // A negative value means that no read fails.
    std::int64_t failAt;
};

// Answers the number of bytes handed out, 0 at the end of the data, or -1 from failAt on.
std::int64_t ORVO_CLAP_ABI readBytes(const clap_istream_t* stream, void* buffer, std::uint64_t size)
{
    auto* source = static_cast<ReadSource*>(stream->ctx);
    if (source->failAt >= 0 && source->position >= static_cast<std::size_t>(source->failAt))
        return -1;
    std::size_t n =
        std::min<std::size_t>(std::size_t(size), source->bytes->size() - source->position);
    n = std::min(n, source->chunk);
    // Cuts the read so that it stops exactly at failAt. With failAt 5 and chunk 4 the reads give 4
    // bytes, then 1, then -1.
    if (source->failAt >= 0)
        n = std::min(n, static_cast<std::size_t>(source->failAt) - source->position);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (n > 0)
        std::memcpy(buffer, source->bytes->data() + source->position, n);
    source->position += n;
    return static_cast<std::int64_t>(n);
}

} // namespace

std::vector<std::uint8_t> ClapInstance::save() const
{
    WriteTarget target;
    clap_ostream_t stream{&target, &writeBytes};
    // A refused save gives an empty vector, and bytes already written are discarded.
    if (!state_->save(plugin_, &stream))
        return {};
    return target.bytes;
}

bool ClapInstance::load(const std::vector<std::uint8_t>& bytes, std::size_t chunk,
                        std::int64_t failAt, std::size_t* bytesRead) const
{
    ReadSource source{&bytes, 0, chunk, failAt};
    clap_istream_t stream{&source, &readBytes};
    const bool ok = state_->load(plugin_, &stream);
    // Filled in whether or not the load succeeded, so a test can see how far the plugin read
    // before it stopped.
    if (bytesRead != nullptr)
        *bytesRead = source.position;
    return ok;
}

} // namespace Orvo::ClapTest
