/*
 * Fixes the binary interface for parameters between host and plugin. The host lists parameters by
 * index with count and get_info, takes the id from each record, and uses that id to read values
 * and convert them to and from text. Changes travel as events, through flush when no process call
 * carries them. In the other direction the plugin asks the host to reread its parameters, to clear
 * one, or to call flush.
 */
#pragma once

#include "platform/clap/Clap.h"

extern "C"
{

    static constexpr const char CLAP_EXT_PARAMS[] = "clap.params";

    // One bit per property, combined with or: a stepped, automatable parameter has 1 | 32 = 33.
    typedef uint32_t clap_param_info_flags;
    enum
    {
        CLAP_PARAM_IS_STEPPED = 1 << 0,
        CLAP_PARAM_IS_PERIODIC = 1 << 1,
        CLAP_PARAM_IS_HIDDEN = 1 << 2,
        CLAP_PARAM_IS_READONLY = 1 << 3,
        CLAP_PARAM_IS_BYPASS = 1 << 4,
        CLAP_PARAM_IS_AUTOMATABLE = 1 << 5,
        CLAP_PARAM_IS_MODULATABLE = 1 << 10,
        CLAP_PARAM_REQUIRES_PROCESS = 1 << 15,
        CLAP_PARAM_IS_ENUM = 1 << 16,
    };

    typedef uint32_t clap_param_rescan_flags;
    enum
    {
        CLAP_PARAM_RESCAN_VALUES = 1 << 0,
        CLAP_PARAM_RESCAN_TEXT = 1 << 1,
        CLAP_PARAM_RESCAN_INFO = 1 << 2,
        CLAP_PARAM_RESCAN_ALL = 1 << 3,
    };

    typedef uint32_t clap_param_clear_flags;

    typedef struct clap_param_info
    {
        clap_id id;
        clap_param_info_flags flags;
        // The plugin's own pointer, which the host passes back in parameter events to spare a
        // lookup by id.
        void* cookie;
        char name[CLAP_NAME_SIZE];
        char module[CLAP_PATH_SIZE];
        double min_value; // plain values
        double max_value;
        double default_value;
    } clap_param_info_t;

    typedef struct clap_plugin_params
    {
        uint32_t(ORVO_CLAP_ABI* count)(const clap_plugin_t* plugin); // [main-thread]
        // By index. [main-thread]
        bool(ORVO_CLAP_ABI* get_info)(const clap_plugin_t* plugin, uint32_t param_index,
                                      clap_param_info_t* param_info);
        // By id, from here on. [main-thread]
        bool(ORVO_CLAP_ABI* get_value)(const clap_plugin_t* plugin, clap_id param_id,
                                       double* out_value);
        // The text and its terminating zero must fit in out_buffer_capacity bytes.
        bool(ORVO_CLAP_ABI* value_to_text)(const clap_plugin_t* plugin, clap_id param_id,
                                           double value, char* out_buffer,
                                           uint32_t out_buffer_capacity);
        bool(ORVO_CLAP_ABI* text_to_value)(const clap_plugin_t* plugin, clap_id param_id,
                                           const char* param_value_text, double* out_value);
        // [active ? audio-thread : main-thread], never beside process()
        void(ORVO_CLAP_ABI* flush)(const clap_plugin_t* plugin, const clap_input_events_t* in,
                                   const clap_output_events_t* out);
    } clap_plugin_params_t;

    typedef struct clap_host_params
    {
        void(ORVO_CLAP_ABI* rescan)(const clap_host_t* host,
                                    clap_param_rescan_flags flags); // [main-thread]
        void(ORVO_CLAP_ABI* clear)(const clap_host_t* host, clap_id param_id,
                                   clap_param_clear_flags flags);    // [main-thread]
        // Returns nothing and delivers nothing itself: the events go out in a later flush or
        // process call.
        void(ORVO_CLAP_ABI* request_flush)(const clap_host_t* host); // [thread-safe, !audio-thread]
    } clap_host_params_t;

} // extern "C"

// The offsets add up without padding: two 4-byte fields put cookie at 8, name takes 256 bytes from
// 16 to 272, module 1024 bytes from 272 to 1296, and three doubles end at 1320.
static_assert(sizeof(clap_param_info_t) == 1320 && offsetof(clap_param_info_t, cookie) == 8 &&
              offsetof(clap_param_info_t, name) == 16 &&
              offsetof(clap_param_info_t, module) == 272 &&
              offsetof(clap_param_info_t, min_value) == 1296 &&
              offsetof(clap_param_info_t, max_value) == 1304 &&
              offsetof(clap_param_info_t, default_value) == 1312);
// Six 8-byte pointers, so the order of the members is part of the interface and flush comes last
// at 40.
static_assert(sizeof(clap_plugin_params_t) == 48 && offsetof(clap_plugin_params_t, flush) == 40);
static_assert(sizeof(clap_host_params_t) == 24 &&
              offsetof(clap_host_params_t, request_flush) == 16);
