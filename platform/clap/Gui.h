/*
 * Declares the two tables behind an embedded editor: one the host calls to create, size, parent
 * and show the plugin's window, and one the plugin calls to ask the host for changes. The host
 * names a window system by string, calls create, passes its own window in set_parent and then
 * calls show; destroy ends the sequence. The same strings tag clap_window, where they say which
 * member of the union holds the handle.
 */
#pragma once

#include "platform/clap/Clap.h"

extern "C"
{

    static constexpr const char CLAP_EXT_GUI[] = "clap.gui";
    // Compare these by content, not by address: the host has its own copy of each string.
    static constexpr const char CLAP_WINDOW_API_X11[] = "x11";
    static constexpr const char CLAP_WINDOW_API_WIN32[] = "win32";

    typedef unsigned long clap_xwnd; // 8 bytes on Linux, 4 on Win64
    typedef void* clap_hwnd;

    typedef struct clap_window
    {
        const char* api;
        // The pointers keep the union at 8 bytes even where clap_xwnd has 4, so the struct is 16
        // bytes on Win64 as well.
        union
        {
            void* cocoa;
            void* uikit;
            clap_xwnd x11;
            clap_hwnd win32;
            void* ptr;
        };
    } clap_window_t;

    // The ratio counts only when preserve_aspect_ratio is true; 16 and 9 ask for a window 16 wide
    // to 9 high. The three bools are followed by one byte of padding.
    typedef struct clap_gui_resize_hints
    {
        bool can_resize_horizontally;
        bool can_resize_vertically;
        bool preserve_aspect_ratio;
        uint32_t aspect_ratio_width;
        uint32_t aspect_ratio_height;
    } clap_gui_resize_hints_t;

    // Every call on the main thread; sizes in physical pixels for X11 and Win32.
    typedef struct clap_plugin_gui
    {
        bool(ORVO_CLAP_ABI* is_api_supported)(const clap_plugin_t* plugin, const char* api,
                                              bool is_floating);
        // The string stored in *api is read after the call returns, so it must be a constant and
        // never a local buffer.
        bool(ORVO_CLAP_ABI* get_preferred_api)(const clap_plugin_t* plugin, const char** api,
                                               bool* is_floating);
        bool(ORVO_CLAP_ABI* create)(const clap_plugin_t* plugin, const char* api, bool is_floating);
        void(ORVO_CLAP_ABI* destroy)(const clap_plugin_t* plugin);
        bool(ORVO_CLAP_ABI* set_scale)(const clap_plugin_t* plugin, double scale);
        bool(ORVO_CLAP_ABI* get_size)(const clap_plugin_t* plugin, uint32_t* width,
                                      uint32_t* height);
        bool(ORVO_CLAP_ABI* can_resize)(const clap_plugin_t* plugin);
        bool(ORVO_CLAP_ABI* get_resize_hints)(const clap_plugin_t* plugin,
                                              clap_gui_resize_hints_t* hints);
        // Both sizes go in and out: the host passes the size it would like and the plugin
        // overwrites it with the nearest one it can show. set_size then applies a size.
        bool(ORVO_CLAP_ABI* adjust_size)(const clap_plugin_t* plugin, uint32_t* width,
                                         uint32_t* height);
        bool(ORVO_CLAP_ABI* set_size)(const clap_plugin_t* plugin, uint32_t width, uint32_t height);
        bool(ORVO_CLAP_ABI* set_parent)(const clap_plugin_t* plugin, const clap_window_t* window);
        bool(ORVO_CLAP_ABI* set_transient)(const clap_plugin_t* plugin,
                                           const clap_window_t* window);
        void(ORVO_CLAP_ABI* suggest_title)(const clap_plugin_t* plugin, const char* title);
        bool(ORVO_CLAP_ABI* show)(const clap_plugin_t* plugin);
        bool(ORVO_CLAP_ABI* hide)(const clap_plugin_t* plugin);
    } clap_plugin_gui_t;

    // An optional table: a host without it returns null from get_extension, so test the pointer
    // before each use.
    typedef struct clap_host_gui
    {
        void(ORVO_CLAP_ABI* resize_hints_changed)(const clap_host_t* host);
        // True means the host accepted the request. A false leaves the window at the size the host
        // already knows.
        bool(ORVO_CLAP_ABI* request_resize)(const clap_host_t* host, uint32_t width,
                                            uint32_t height);
        bool(ORVO_CLAP_ABI* request_show)(const clap_host_t* host);
        bool(ORVO_CLAP_ABI* request_hide)(const clap_host_t* host);
        void(ORVO_CLAP_ABI* closed)(const clap_host_t* host, bool was_destroyed);
    } clap_host_gui_t;

} // extern "C"

static_assert(sizeof(clap_window_t) == 16 && offsetof(clap_window_t, x11) == 8);
#if !defined(_WIN32)
static_assert(sizeof(clap_xwnd) == 8);
#endif
static_assert(sizeof(clap_gui_resize_hints_t) == 12 &&
              offsetof(clap_gui_resize_hints_t, aspect_ratio_width) == 4 &&
              offsetof(clap_gui_resize_hints_t, aspect_ratio_height) == 8);
// Fifteen pointers of 8 bytes; set_parent is the eleventh, hence 10 * 8 = 80.
static_assert(sizeof(clap_plugin_gui_t) == 120 && offsetof(clap_plugin_gui_t, set_parent) == 80 &&
              offsetof(clap_plugin_gui_t, show) == 104 && offsetof(clap_plugin_gui_t, hide) == 112);
static_assert(sizeof(clap_host_gui_t) == 40 && offsetof(clap_host_gui_t, closed) == 32);
