// Audio and events: the audio ports, the block (the host's events noted in the session and
// its channels handed to it), the editor's edits sent back as output events, and the render
// mode.
#include "platform/clapplug/IPlugCLAP.h"

#include <type_traits>

#include "platform/clapplug/IPlugCLAPInternal.h"

namespace Orvo
{

using namespace clapdetail;

namespace
{

// Both ports carry this id. CLAP lets an input and an output port share one, so portsGet can give
// it to each and name it again as the in-place partner.
constexpr std::uint32_t kPortId = 0;

// Channel c of port 0, or null wherever the host left something out.
template <typename Sample>
Sample* portChannel(const clap_audio_buffer_t* buffers, std::uint32_t count, int c)
{
    // The count is tested before buffers[0] is read. A channel the host's port lacks gives null:
    // with a mono port, c = 1 fails against channel_count 1.
    if (buffers == nullptr || count == 0 || static_cast<std::uint32_t>(c) >= buffers[0].channel_count)
        return nullptr;
    // The sample type picks the array at compile time. The host may have filled only the other
    // one, in which case data is null and so is the answer.
    Sample** data;
    if constexpr (std::is_same_v<Sample, float>)
        data = buffers[0].data32;
    else
        data = buffers[0].data64;
    return data != nullptr ? data[c] : nullptr;
}

} // namespace

// ===== semantic layer =========================================================

int IPlugCLAP::slotOf(clap_id id) const
{
    // Bypass is matched first because its id is a constant of its own, while every other id is the
    // parameter's index. The range test below is made in the unsigned id type, so a huge id such
    // as CLAP_INVALID_ID ends as -1 and is never cast to an index.
    if (id == kBypassParamId)
        return bypassSlot();
    return id < static_cast<clap_id>(numParams()) ? static_cast<int>(id) : -1;
}

// Only notes the changes and tells whether there was one; the caller applies them with
// applyNotedChanges, under the lock that suits it. The time of an event is not passed on, so a
// change stamped at frame 200 is noted just like one at frame 0.
bool IPlugCLAP::gatherEvents(const clap_input_events_t* in)
{
    if (in == nullptr || in->size == nullptr || in->get == nullptr)
        return false;
    const std::uint32_t count = in->size(in);
    bool any = false;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const clap_event_header_t* header = in->get(in, i);
        // Type numbers have their meaning only within an event space, so the space is compared
        // first. The size has to cover the whole value event before the header is cast to it
        // below.
        if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID ||
            header->type != CLAP_EVENT_PARAM_VALUE ||
            header->size < sizeof(clap_event_param_value_t))
            continue;
        const auto* event = reinterpret_cast<const clap_event_param_value_t*>(header);
        // The |= calls noteChange for each value event; a short-circuiting || would stop noting
        // after the first one that returned true.
        any |= noteChange(slotOf(event->param_id), event->value);
    }
    return any;
}

// The ring is drained whether or not the host gave a usable list, which is why that test sits
// inside the callback. Without a list the events are simply not sent.
void IPlugCLAP::pushEditorEvents(const clap_output_events_t* out)
{
    edits_.drain([out](const ClapEditRing::Event& e) {
        if (out == nullptr || out->try_push == nullptr)
            return;
        if (e.kind == ClapEditRing::Kind::Value)
        {
            clap_event_param_value_t event{};
            // Time 0 puts each event at the start of the block. CLAP wants output events in time
            // order, and with equal times the order in which they were queued meets that.
            event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
            event.param_id = e.index;
            // In CLAP -1 is the wildcard: the value holds for the whole parameter, not for one
            // note, port, channel or key.
            event.note_id = -1;
            event.port_index = -1;
            event.channel = -1;
            event.key = -1;
            event.value = e.value;
            out->try_push(out, &event.header);
        }
        else
        {
            const std::uint16_t type = e.kind == ClapEditRing::Kind::Begin
                                           ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                           : CLAP_EVENT_PARAM_GESTURE_END;
            clap_event_param_gesture_t event{};
            event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
            event.param_id = e.index;
            out->try_push(out, &event.header);
        }
    });
}

// Fills the pointer lists anew for every block, as the host may pass other buffers each time. The
// lists are written by index and do not grow here, so they must already have room for all
// channels.
template <typename Sample>
void IPlugCLAP::processAudio(const clap_process_t& process)
{
    std::vector<const Sample*>* inputs;
    std::vector<Sample*>* outputs;
    if constexpr (std::is_same_v<Sample, float>)
        inputs = &inputs32_, outputs = &outputs32_;
    else
        inputs = &inputs64_, outputs = &outputs64_;
    for (int c = 0; c < numInputChannels(); ++c)
        (*inputs)[static_cast<std::size_t>(c)] =
            portChannel<Sample>(process.audio_inputs, process.audio_inputs_count, c);
    for (int k = 0; k < numOutputChannels(); ++k)
        (*outputs)[static_cast<std::size_t>(k)] =
            portChannel<Sample>(process.audio_outputs, process.audio_outputs_count, k);
    processChannels<Sample>(inputs->data(), outputs->data(),
                            static_cast<int>(process.frames_count));
}

// The order matters: host changes are applied first so that this block already runs with them,
// then the editor's edits go out. Both happen before the checks that can refuse the audio, so a
// refused block still takes its parameter changes and sends the queued edits.
clap_process_status IPlugCLAP::process(const clap_process_t& process)
{
    BlockScope block(*this);
    if (gatherEvents(process.in_events))
        applyNotedChanges();
    pushEditorEvents(process.out_events);
    // A block longer than the agreed maximum is refused rather than split: with a maximum of 512,
    // 513 frames give an error.
    if (!active_ || process.frames_count > static_cast<std::uint32_t>(maxBlockSize()))
        return CLAP_PROCESS_ERROR;
    settleIfOffline();
    // A set bit tells the host that a channel holds one constant value. The masks are cleared
    // because the output may vary within the block.
    for (std::uint32_t b = 0; b < process.audio_outputs_count; ++b)
        process.audio_outputs[b].constant_mask = 0;

    // The first output port decides for the whole block, which relies on the common sample size
    // that portsGet asks for. Doubles run only when 64-bit data is there and 32-bit data is not;
    // with both, with neither or with no output port the float path runs.
    const bool doubles = process.audio_outputs_count > 0 &&
                         process.audio_outputs[0].data64 != nullptr &&
                         process.audio_outputs[0].data32 == nullptr;
    if (doubles)
        processAudio<double>(process);
    else
        processAudio<float>(process);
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
        applyNotedChanges();
    }
    pushEditorEvents(out);
}

// ===== host entry points =====================================================

clap_process_status IPlugCLAP::clapProcess(const clap_plugin_t* plugin,
                                           const clap_process_t* process)
{
    IPlugCLAP* p = self(plugin);
    if (p == nullptr || process == nullptr)
        return CLAP_PROCESS_ERROR;
    return guarded<clap_process_status>(CLAP_PROCESS_ERROR, [&] { return p->process(*process); });
}

std::uint32_t IPlugCLAP::portsCount(const clap_plugin_t* plugin, bool isInput)
{
    IPlugCLAP* p = self(plugin);
    if (p == nullptr)
        return 0u;
    // A direction without channels has no port at all, so a plugin with no inputs answers 0 here
    // and portsGet refuses index 0 for it.
    return (isInput ? p->numInputChannels() : p->numOutputChannels()) > 0 ? 1u : 0u;
}

bool IPlugCLAP::portsGet(const clap_plugin_t* plugin, std::uint32_t index, bool isInput,
                         clap_audio_port_info_t* info)
{
    IPlugCLAP* p = self(plugin);
    if (p == nullptr || index != 0 || info == nullptr)
        return false;
    const int channels = isInput ? p->numInputChannels() : p->numOutputChannels();
    if (channels <= 0)
        return false;
    *info = clap_audio_port_info_t{};
    info->id = kPortId;
    copyText(isInput ? "Input" : "Output", info->name, sizeof info->name);
    // Input and output in one sample size: the block is converted once or not at all.
    info->flags = CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS |
                  CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE;
    info->channel_count = static_cast<std::uint32_t>(channels);
    // CLAP names only mono and stereo here; a null type leaves any other layout unspecified, and
    // channel_count alone describes it.
    info->port_type = channels == 1 ? CLAP_PORT_MONO : channels == 2 ? CLAP_PORT_STEREO : nullptr;
    info->in_place_pair = kPortId; // the plugin reads each sample before it writes it
    return true;
}

bool IPlugCLAP::renderHasHardRealtimeRequirement(const clap_plugin_t*)
{
    // False lets the host render faster than real time.
    return false;
}

bool IPlugCLAP::renderSet(const clap_plugin_t* plugin, clap_plugin_render_mode mode)
{
    IPlugCLAP* p = self(plugin);
    // Any mode other than the two known ones is refused, since the comparison below would
    // otherwise take it for real time.
    if (p == nullptr || (mode != CLAP_RENDER_REALTIME && mode != CLAP_RENDER_OFFLINE))
        return false;
    p->setOffline(mode == CLAP_RENDER_OFFLINE);
    return true;
}

const clap_plugin_audio_ports_t IPlugCLAP::kAudioPorts{&portsCount, &portsGet};
const clap_plugin_render_t IPlugCLAP::kRender{&renderHasHardRealtimeRequirement, &renderSet};

} // namespace Orvo
