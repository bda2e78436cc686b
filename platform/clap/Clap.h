/*
 * Fixes the binary layout of the objects a host and a plugin exchange, so that tables of function
 * pointers can cross a shared-library boundary. A host starts from clap_plugin_entry, asks it for
 * a factory by id, has the factory create a clap_plugin and then drives that object through its
 * pointers. The clap_host handed over at creation carries requests the other way. One block's
 * audio and event lists travel together in a clap_process, and state goes through the two stream
 * types. No mutable state lives here, and the assertions at the end stop the build when a checked
 * member moves.
 */
#pragma once

// Our declarations of the CLAP 1.2 C interface: the core objects every
// extension builds on. Plain C structs with natural alignment (no packing),
// laid out member for member as the published ABI; each size and offset is
// checked below. Every function takes its owning object first.

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) || defined(__CYGWIN__)
// Written on each function pointer, so a build with another default calling convention still
// matches the host. Compilers for x64 accept the keyword and ignore it.
#define ORVO_CLAP_ABI __cdecl
#define ORVO_CLAP_EXPORT __attribute__((dllexport))
#else
#define ORVO_CLAP_ABI
// Keeps a marked symbol visible to the host's loader even when the module is built with hidden
// visibility.
#define ORVO_CLAP_EXPORT __attribute__((visibility("default")))
#endif

// Gives the function types C linkage. The layout does not depend on this block but on the structs
// holding nothing but plain members.
extern "C"
{

    typedef uint32_t clap_id;
    // All bits set stands for "no id", so a real id must never take this value.
    // ClapEditorEmbedding starts its timer id with it.
    static constexpr clap_id CLAP_INVALID_ID = UINT32_MAX;
    // Both sizes are part of the ABI wherever a struct embeds a char array of that length:
    // changing one would shift the members after it.
    static constexpr int CLAP_NAME_SIZE = 256;
    static constexpr int CLAP_PATH_SIZE = 1024;

    typedef struct clap_version
    {
        uint32_t major;
        uint32_t minor;
        uint32_t revision;
    } clap_version_t;

    // The version these declarations follow.
    static constexpr clap_version_t CLAP_VERSION = {1, 2, 10};

    // Any 1.x host or plugin talks to any other 1.y.
    inline bool clap_version_is_compatible(clap_version_t v)
    {
        return v.major >= 1;
    }

    // Declared ahead of the struct because the struct's own function pointers take a clap_host_t.
    typedef struct clap_host clap_host_t;

    // The host's side of the conversation. IPlugCLAP::bindHost keeps the pointer and makes no
    // copy, so the object has to outlive the plugin.
    typedef struct clap_host
    {
        clap_version_t clap_version;
        // Belongs to the host, which finds its own object through it when the plugin calls back.
        void* host_data;
        const char* name;
        const char* vendor;
        const char* url;
        const char* version;
        // [thread-safe]
        const void*(ORVO_CLAP_ABI* get_extension)(const clap_host_t* host,
                                                  const char* extension_id);
        void(ORVO_CLAP_ABI* request_restart)(const clap_host_t* host);
        void(ORVO_CLAP_ABI* request_process)(const clap_host_t* host);
        // The host answers with clap_plugin::on_main_thread. IPlugCLAP's version of that has an
        // empty body, so a request made here has no effect there.
        void(ORVO_CLAP_ABI* request_callback)(const clap_host_t* host);
    } clap_host_t;

    // ---- events ------------------------------------------------------------------
    static constexpr uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;

    // Bits for clap_event_header::flags, to be combined with a bitwise or.
    enum
    {
        CLAP_EVENT_IS_LIVE = 1 << 0,
        CLAP_EVENT_DONT_RECORD = 1 << 1,
    };

    // Values for clap_event_header::type. They hold only when space_id is
    // CLAP_CORE_EVENT_SPACE_ID; another space may use the same numbers for other events, so test
    // the space first.
    enum
    {
        CLAP_EVENT_NOTE_ON = 0,
        CLAP_EVENT_NOTE_OFF = 1,
        CLAP_EVENT_NOTE_CHOKE = 2,
        CLAP_EVENT_NOTE_END = 3,
        CLAP_EVENT_NOTE_EXPRESSION = 4,
        CLAP_EVENT_PARAM_VALUE = 5,
        CLAP_EVENT_PARAM_MOD = 6,
        CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
        CLAP_EVENT_PARAM_GESTURE_END = 8,
        CLAP_EVENT_TRANSPORT = 9,
        CLAP_EVENT_MIDI = 10,
        CLAP_EVENT_MIDI_SYSEX = 11,
        CLAP_EVENT_MIDI2 = 12,
    };

    // First member of every event struct below, which is what lets a list hand out header
    // pointers: after checking space_id and type, the reader casts to the full event.
    typedef struct clap_event_header
    {
        uint32_t size; // of the whole event, header included
        uint32_t time; // sample offset in the block
        uint16_t space_id;
        uint16_t type;
        uint32_t flags;
    } clap_event_header_t;

    // Two gaps come from alignment: param_id ends at byte 20 but cookie starts at 24, and key ends
    // at 42 but value starts at 48. The total is 56, the number header.size has to carry.
    typedef struct clap_event_param_value
    {
        clap_event_header_t header;
        clap_id param_id;
        // A pointer the plugin may publish with its parameter info to save a lookup. It can come
        // back null, so param_id stays the dependable key.
        void* cookie;
        // In note_id, port_index, channel and key, -1 means "any". With -1 in all four the event
        // addresses the parameter as a whole.
        int32_t note_id;
        int16_t port_index;
        int16_t channel;
        int16_t key;
        double value; // plain value
    } clap_event_param_value_t;

    // Same layout as clap_event_param_value, so only header.type tells them apart. The amount is
    // an offset: a parameter at 0.5 with amount 0.2 sounds as 0.7 while its own value stays 0.5.
    typedef struct clap_event_param_mod
    {
        clap_event_header_t header;
        clap_id param_id;
        void* cookie;
        int32_t note_id;
        int16_t port_index;
        int16_t channel;
        int16_t key;
        double amount;
    } clap_event_param_mod_t;

    // Serves both the begin and the end of a gesture; header.type says which. No member needs more
    // than 4-byte alignment, so the size is 20 without padding at the end.
    typedef struct clap_event_param_gesture
    {
        clap_event_header_t header;
        clap_id param_id;
    } clap_event_param_gesture_t;

    typedef struct clap_input_events clap_input_events_t;
    // A read-only view made by the host. Valid indices run from 0 to size() - 1, and the events
    // belong to the host, so nothing from the list may be kept after the call.
    typedef struct clap_input_events
    {
        void* ctx;
        uint32_t(ORVO_CLAP_ABI* size)(const clap_input_events_t* list);
        const clap_event_header_t*(ORVO_CLAP_ABI* get)(const clap_input_events_t* list,
                                                       uint32_t index);
    } clap_input_events_t;

    typedef struct clap_output_events clap_output_events_t;
    typedef struct clap_output_events
    {
        void* ctx;
        // The host copies header.size bytes; false when it could not.
        bool(ORVO_CLAP_ABI* try_push)(const clap_output_events_t* list,
                                      const clap_event_header_t* event);
    } clap_output_events_t;

    // ---- audio and processing ----------------------------------------------------
    typedef struct clap_audio_buffer
    {
        float** data32; // exactly one of data32 and data64 is set
        double** data64;
        uint32_t channel_count;
        uint32_t latency;
        // Bit n set means channel n holds one single value for the whole block; 0b10 marks the
        // second channel alone. The samples must still be written, since the mask is only a hint.
        uint64_t constant_mask;
    } clap_audio_buffer_t;

    // A fixed-width integer and not the enum itself, whose underlying type the compiler may
    // choose; a return value crossing the ABI needs a known size.
    typedef int32_t clap_process_status;
    enum
    {
        // Error is zero, so a status left zero-initialised reads as a failure and not as
        // "continue".
        CLAP_PROCESS_ERROR = 0,
        CLAP_PROCESS_CONTINUE = 1,
        CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
        CLAP_PROCESS_TAIL = 3,
        CLAP_PROCESS_SLEEP = 4,
    };

    struct clap_event_transport; // never read: the plugin keeps no time

    typedef struct clap_process
    {
        int64_t steady_time;
        // Never above the max_frames_count given to activate, which is what lets buffers be sized
        // there and not on the audio thread.
        uint32_t frames_count;
        const struct clap_event_transport* transport;
        // The const covers the buffer structs but not the samples behind data32 and data64, so the
        // compiler will not stop a write into the input.
        const clap_audio_buffer_t* audio_inputs;
        clap_audio_buffer_t* audio_outputs;
        uint32_t audio_inputs_count;
        uint32_t audio_outputs_count;
        const clap_input_events_t* in_events;
        const clap_output_events_t* out_events;
    } clap_process_t;

    // ---- plugin, descriptor, factory, entry --------------------------------------
    typedef struct clap_plugin_descriptor
    {
        clap_version_t clap_version;
        // The key a host passes to create_plugin and stores in its projects. Changing it makes
        // saved sessions lose the plugin.
        const char* id;
        const char* name;
        const char* vendor;
        const char* url;
        const char* manual_url;
        const char* support_url;
        const char* version;
        const char* description;
        const char* const* features; // ends with a null pointer
    } clap_plugin_descriptor_t;

    typedef struct clap_plugin clap_plugin_t;
    typedef struct clap_plugin
    {
        // IPlugCLAP leaves this null in its constructor and fills it in bindHost, so it must not
        // be read before then.
        const clap_plugin_descriptor_t* desc;
        // Belongs to the plugin. IPlugCLAP stores its own address here, and its static entry
        // points recover the object from it.
        void* plugin_data;
        bool(ORVO_CLAP_ABI* init)(const clap_plugin_t* plugin);    // [main-thread]
        void(ORVO_CLAP_ABI* destroy)(const clap_plugin_t* plugin); // [main-thread & !active]
        bool(ORVO_CLAP_ABI* activate)(const clap_plugin_t* plugin, double sample_rate,
                                      uint32_t min_frames_count, uint32_t max_frames_count);
        void(ORVO_CLAP_ABI* deactivate)(const clap_plugin_t* plugin); // [main-thread & active]
        bool(ORVO_CLAP_ABI* start_processing)(const clap_plugin_t* plugin); // [audio-thread]
        void(ORVO_CLAP_ABI* stop_processing)(const clap_plugin_t* plugin);  // [audio-thread]
        void(ORVO_CLAP_ABI* reset)(const clap_plugin_t* plugin);            // [audio-thread]
        clap_process_status(ORVO_CLAP_ABI* process)(const clap_plugin_t* plugin,
                                                    const clap_process_t* process);
        // The table returned must stay valid as long as the plugin does; IPlugCLAP returns
        // addresses of static constants. Null means the extension is not supported.
        const void*(ORVO_CLAP_ABI* get_extension)(const clap_plugin_t* plugin, const char* id);
        void(ORVO_CLAP_ABI* on_main_thread)(const clap_plugin_t* plugin);
    } clap_plugin_t;

    static constexpr const char CLAP_PLUGIN_FACTORY_ID[] = "clap.plugin-factory";

    typedef struct clap_plugin_factory clap_plugin_factory_t;
    typedef struct clap_plugin_factory
    {
        uint32_t(ORVO_CLAP_ABI* get_plugin_count)(const clap_plugin_factory_t* factory);
        const clap_plugin_descriptor_t*(ORVO_CLAP_ABI* get_plugin_descriptor)(
            const clap_plugin_factory_t* factory, uint32_t index);
        // The new object is not ready yet: the host has to call its init, and get true, before
        // using the rest.
        const clap_plugin_t*(ORVO_CLAP_ABI* create_plugin)(const clap_plugin_factory_t* factory,
                                                           const clap_host_t* host,
                                                           const char* plugin_id);
    } clap_plugin_factory_t;

    // The module's root object, which the host finds as an exported symbol. init comes before
    // get_factory, and deinit comes last.
    typedef struct clap_plugin_entry
    {
        clap_version_t clap_version;
        bool(ORVO_CLAP_ABI* init)(const char* plugin_path);
        void(ORVO_CLAP_ABI* deinit)(void);
        const void*(ORVO_CLAP_ABI* get_factory)(const char* factory_id);
    } clap_plugin_entry_t;

    // ---- streams -----------------------------------------------------------------
    typedef struct clap_istream clap_istream_t;
    // A short read is no error, so a reader loops until it gets 0: a 100-byte state may arrive as
    // 64, then 36, then 0.
    typedef struct clap_istream
    {
        void* ctx;
        // Bytes read (may be fewer than asked), 0 at the end, -1 on error.
        int64_t(ORVO_CLAP_ABI* read)(const clap_istream_t* stream, void* buffer, uint64_t size);
    } clap_istream_t;

    typedef struct clap_ostream clap_ostream_t;
    // A writer loops too: if 64 of 100 bytes were taken, the next call starts at byte 64 with 36
    // left.
    typedef struct clap_ostream
    {
        void* ctx;
        // Bytes written (may be fewer than given), -1 on error.
        int64_t(ORVO_CLAP_ABI* write)(const clap_ostream_t* stream, const void* buffer,
                                      uint64_t size);
    } clap_ostream_t;

} // extern "C"

static_assert(sizeof(clap_version_t) == 12);
// The version takes 12 bytes and 4 of padding follow, so the first pointer sits at 16; nine
// pointers of 8 bytes then give 88. A build with 4-byte pointers stops here.
static_assert(sizeof(clap_host_t) == 88 && offsetof(clap_host_t, host_data) == 16 &&
              offsetof(clap_host_t, get_extension) == 56 &&
              offsetof(clap_host_t, request_callback) == 80);
static_assert(sizeof(clap_event_header_t) == 16 && offsetof(clap_event_header_t, space_id) == 8 &&
              offsetof(clap_event_header_t, type) == 10 &&
              offsetof(clap_event_header_t, flags) == 12);
static_assert(sizeof(clap_event_param_value_t) == 56 &&
              offsetof(clap_event_param_value_t, param_id) == 16 &&
              offsetof(clap_event_param_value_t, cookie) == 24 &&
              offsetof(clap_event_param_value_t, note_id) == 32 &&
              offsetof(clap_event_param_value_t, key) == 40 &&
              offsetof(clap_event_param_value_t, value) == 48);
static_assert(sizeof(clap_event_param_mod_t) == 56 &&
              offsetof(clap_event_param_mod_t, amount) == 48);
static_assert(sizeof(clap_event_param_gesture_t) == 20 &&
              offsetof(clap_event_param_gesture_t, param_id) == 16);
static_assert(sizeof(clap_input_events_t) == 24 && offsetof(clap_input_events_t, get) == 16);
static_assert(sizeof(clap_output_events_t) == 16 && offsetof(clap_output_events_t, try_push) == 8);
static_assert(sizeof(clap_audio_buffer_t) == 32 &&
              offsetof(clap_audio_buffer_t, channel_count) == 16 &&
              offsetof(clap_audio_buffer_t, latency) == 20 &&
              offsetof(clap_audio_buffer_t, constant_mask) == 24);
static_assert(sizeof(clap_process_t) == 64 && offsetof(clap_process_t, frames_count) == 8 &&
              offsetof(clap_process_t, transport) == 16 &&
              offsetof(clap_process_t, audio_inputs) == 24 &&
              offsetof(clap_process_t, audio_outputs) == 32 &&
              offsetof(clap_process_t, audio_inputs_count) == 40 &&
              offsetof(clap_process_t, audio_outputs_count) == 44 &&
              offsetof(clap_process_t, in_events) == 48 &&
              offsetof(clap_process_t, out_events) == 56);
static_assert(sizeof(clap_plugin_descriptor_t) == 88 &&
              offsetof(clap_plugin_descriptor_t, id) == 16 &&
              offsetof(clap_plugin_descriptor_t, version) == 64 &&
              offsetof(clap_plugin_descriptor_t, features) == 80);
// Twelve pointers of 8 bytes make 96. Offsets also catch two swapped members, which the size alone
// would miss.
static_assert(sizeof(clap_plugin_t) == 96 && offsetof(clap_plugin_t, init) == 16 &&
              offsetof(clap_plugin_t, activate) == 32 && offsetof(clap_plugin_t, process) == 72 &&
              offsetof(clap_plugin_t, get_extension) == 80 &&
              offsetof(clap_plugin_t, on_main_thread) == 88);
static_assert(sizeof(clap_plugin_factory_t) == 24 &&
              offsetof(clap_plugin_factory_t, create_plugin) == 16);
static_assert(sizeof(clap_plugin_entry_t) == 40 && offsetof(clap_plugin_entry_t, init) == 16 &&
              offsetof(clap_plugin_entry_t, deinit) == 24 &&
              offsetof(clap_plugin_entry_t, get_factory) == 32);
static_assert(sizeof(clap_istream_t) == 16 && offsetof(clap_istream_t, read) == 8);
static_assert(sizeof(clap_ostream_t) == 16 && offsetof(clap_ostream_t, write) == 8);
// bool is a struct member and a return type in this interface, so its size is part of the ABI.
static_assert(sizeof(bool) == 1);
