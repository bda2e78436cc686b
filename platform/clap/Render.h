/*
 * Lets the host switch a plugin between realtime and offline rendering, and ask first whether it
 * is bound to realtime. The mode is a signed 32-bit value, and set answers whether it was
 * accepted.
 */
#pragma once

#include "platform/clap/Clap.h"

extern "C"
{

    static constexpr const char CLAP_EXT_RENDER[] = "clap.render";

    typedef int32_t clap_plugin_render_mode;
    enum
    {
        CLAP_RENDER_REALTIME = 0,
        CLAP_RENDER_OFFLINE = 1,
    };

    typedef struct clap_plugin_render
    {
        bool(ORVO_CLAP_ABI* has_hard_realtime_requirement)(
            const clap_plugin_t* plugin); // [main-thread]
        bool(ORVO_CLAP_ABI* set)(const clap_plugin_t* plugin,
                                 clap_plugin_render_mode mode); // [main-thread]
    } clap_plugin_render_t;

} // extern "C"

static_assert(sizeof(clap_plugin_render_t) == 16 && offsetof(clap_plugin_render_t, set) == 8);
