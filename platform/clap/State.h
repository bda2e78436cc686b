/*
 * Lets the host save and restore a plugin's state through byte streams that the host supplies,
 * while the plugin uses mark_dirty to say that its state has changed since the last save. Both
 * stream calls report failure by returning false.
 */
#pragma once

#include "platform/clap/Clap.h"

extern "C"
{

    static constexpr const char CLAP_EXT_STATE[] = "clap.state";

    typedef struct clap_plugin_state
    {
        bool(ORVO_CLAP_ABI* save)(const clap_plugin_t* plugin,
                                  const clap_ostream_t* stream); // [main-thread]
        bool(ORVO_CLAP_ABI* load)(const clap_plugin_t* plugin,
                                  const clap_istream_t* stream); // [main-thread]
    } clap_plugin_state_t;

    typedef struct clap_host_state
    {
        void(ORVO_CLAP_ABI* mark_dirty)(const clap_host_t* host); // [main-thread]
    } clap_host_state_t;

} // extern "C"

static_assert(sizeof(clap_plugin_state_t) == 16 && offsetof(clap_plugin_state_t, load) == 8);
static_assert(sizeof(clap_host_state_t) == 8);
