/*
 * Lets a plugin have file descriptors watched by the host's main loop: it registers a descriptor
 * with the events it wants, and the host calls on_fd when one of them occurs.
 */
#pragma once

#include "platform/clap/Clap.h"

extern "C"
{

    static constexpr const char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";

    // A set of bits: waiting for input and errors is 1 | 4 = 5.
    typedef uint32_t clap_posix_fd_flags_t;
    enum
    {
        CLAP_POSIX_FD_READ = 1 << 0,
        CLAP_POSIX_FD_WRITE = 1 << 1,
        CLAP_POSIX_FD_ERROR = 1 << 2,
    };

    // Because readiness is reported by level, on_fd comes again for as long as unread input
    // remains, so the plugin must consume it.
    typedef struct clap_plugin_posix_fd_support
    {
        // Level-triggered. [main-thread]
        void(ORVO_CLAP_ABI* on_fd)(const clap_plugin_t* plugin, int fd,
                                   clap_posix_fd_flags_t flags);
    } clap_plugin_posix_fd_support_t;

    typedef struct clap_host_posix_fd_support
    {
        bool(ORVO_CLAP_ABI* register_fd)(const clap_host_t* host, int fd,
                                         clap_posix_fd_flags_t flags);
        bool(ORVO_CLAP_ABI* modify_fd)(const clap_host_t* host, int fd,
                                       clap_posix_fd_flags_t flags);
        bool(ORVO_CLAP_ABI* unregister_fd)(const clap_host_t* host, int fd);
    } clap_host_posix_fd_support_t;

} // extern "C"

static_assert(sizeof(clap_plugin_posix_fd_support_t) == 8);
static_assert(sizeof(clap_host_posix_fd_support_t) == 24 &&
              offsetof(clap_host_posix_fd_support_t, unregister_fd) == 16);
