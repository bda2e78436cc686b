/*
 * Fixes the binary layout of the latency extension: the host reads a plugin's latency through one
 * table, and the plugin reports a change through the other. Each table holds one 8-byte function
 * pointer.
 */
#pragma once

#include "platform/clap/Clap.h"

extern "C"
{

    static constexpr const char CLAP_EXT_LATENCY[] = "clap.latency";

    typedef struct clap_plugin_latency
    {
        uint32_t(ORVO_CLAP_ABI* get)(
            const clap_plugin_t* plugin); // [main-thread & (being-activated | active)]
    } clap_plugin_latency_t;

    typedef struct clap_host_latency
    {
        void(ORVO_CLAP_ABI* changed)(const clap_host_t* host); // [main-thread & being-activated]
    } clap_host_latency_t;

} // extern "C"

static_assert(sizeof(clap_plugin_latency_t) == 8 && sizeof(clap_host_latency_t) == 8);
