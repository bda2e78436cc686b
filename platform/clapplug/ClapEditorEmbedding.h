#pragma once

#include <memory>

#include "platform/clap/PosixFdSupport.h"
#include "platform/clap/TimerSupport.h"

namespace Orvo
{

class IGraphics;
class X11EditorWindow;

// The editor's X11 window inside a CLAP host's window, driven from the host's
// main loop: the connection's descriptor through posix-fd-support, redraws
// and the map of last resort through timer-support. No thread of our own.
// Without either extension the window shows its first picture as its
// background. main thread
class ClapEditorEmbedding
{
public:
    // Throws std::runtime_error when the window cannot be made (see X11EditorWindow).
    ClapEditorEmbedding(IGraphics& graphics, unsigned long parent, const clap_host_t* host,
                        const clap_host_timer_support_t* timers,
                        const clap_host_posix_fd_support_t* fds, std::uint32_t redrawIntervalMs);
    ~ClapEditorEmbedding();

    ClapEditorEmbedding(const ClapEditorEmbedding&) = delete;
    ClapEditorEmbedding& operator=(const ClapEditorEmbedding&) = delete;

    void show();
    void onTimer(clap_id timerId);
    void onFd(int fd);

    X11EditorWindow& window() { return *window_; }

private:
    std::unique_ptr<X11EditorWindow> window_;
    const clap_host_t* host_;
    const clap_host_timer_support_t* timers_;
    const clap_host_posix_fd_support_t* fds_;
    bool timerRegistered_ = false;
    clap_id timerId_ = CLAP_INVALID_ID;
    int fd_ = -1;
};

} // namespace Orvo
