/*
 * Declares CLAP's audio-ports extension as plain C types, through which a host calls count for one
 * direction, then get for each index below it to fill an info struct.
 */
#pragma once

#include "platform/clap/Clap.h"

extern "C"
{

    static constexpr const char CLAP_EXT_AUDIO_PORTS[] = "clap.audio-ports";
    static constexpr const char CLAP_PORT_MONO[] = "mono";
    static constexpr const char CLAP_PORT_STEREO[] = "stereo";

    // Single bits, combined with OR in the info's flags.
    enum
    {
        CLAP_AUDIO_PORT_IS_MAIN = 1 << 0,
        CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1 << 1,
        CLAP_AUDIO_PORT_PREFERS_64BITS = 1 << 2,
        CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1 << 3,
    };

    typedef struct clap_audio_port_info
    {
        clap_id id;
        char name[CLAP_NAME_SIZE];
        uint32_t flags;
        uint32_t channel_count;
        const char* port_type;
        // Id of the opposite-direction port that may share its buffer, or CLAP_INVALID_ID.
        clap_id in_place_pair;
    } clap_audio_port_info_t;

    typedef struct clap_plugin_audio_ports
    {
        uint32_t(ORVO_CLAP_ABI* count)(const clap_plugin_t* plugin, bool is_input); // [main-thread]
        bool(ORVO_CLAP_ABI* get)(const clap_plugin_t* plugin, uint32_t index, bool is_input,
                                 clap_audio_port_info_t* info); // [main-thread]
    } clap_plugin_audio_ports_t;

} // extern "C"

// The layout is binary interface: channel_count ends at 268, so four padding bytes align the
// 8-byte port_type at 272; four more after in_place_pair round 284 up to 288.
static_assert(sizeof(clap_audio_port_info_t) == 288 &&
              offsetof(clap_audio_port_info_t, name) == 4 &&
              offsetof(clap_audio_port_info_t, flags) == 260 &&
              offsetof(clap_audio_port_info_t, channel_count) == 264 &&
              offsetof(clap_audio_port_info_t, port_type) == 272 &&
              offsetof(clap_audio_port_info_t, in_place_pair) == 280);
static_assert(sizeof(clap_plugin_audio_ports_t) == 16 &&
              offsetof(clap_plugin_audio_ports_t, get) == 8);
