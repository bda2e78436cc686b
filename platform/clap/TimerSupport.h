/*
 * Gives a plugin periodic calls on the host's main thread: it registers a period in milliseconds,
 * receives an id, and on_timer later arrives with that id until the timer is unregistered.
 */
#pragma once

#include "platform/clap/Clap.h"

extern "C"
{

    static constexpr const char CLAP_EXT_TIMER_SUPPORT[] = "clap.timer-support";

    typedef struct clap_plugin_timer_support
    {
        void(ORVO_CLAP_ABI* on_timer)(const clap_plugin_t* plugin,
                                      clap_id timer_id); // [main-thread]
    } clap_plugin_timer_support_t;

    typedef struct clap_host_timer_support
    {
        // The host writes the new timer's id. [main-thread]
        bool(ORVO_CLAP_ABI* register_timer)(const clap_host_t* host, uint32_t period_ms,
                                            clap_id* timer_id);
        // Takes the id that register_timer wrote, so the plugin must keep it for as long as the
        // timer runs.
        bool(ORVO_CLAP_ABI* unregister_timer)(const clap_host_t* host,
                                              clap_id timer_id); // [main-thread]
    } clap_host_timer_support_t;

} // extern "C"

static_assert(sizeof(clap_plugin_timer_support_t) == 8);
static_assert(sizeof(clap_host_timer_support_t) == 16 &&
              offsetof(clap_host_timer_support_t, unregister_timer) == 8);
