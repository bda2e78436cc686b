/*
 * Ties the editor window to the host's main loop. Construction makes the window first and then
 * registers a timer and the window's connection with the host, each optional. From then on onTimer
 * and onFd pass the host's calls to the window, and the destructor takes back what was registered.
 */
#include "platform/clapplug/ClapEditorEmbedding.h"

#include "platform/x11/X11EditorWindow.h"

namespace Orvo
{

ClapEditorEmbedding::ClapEditorEmbedding(IGraphics& graphics, unsigned long parent,
                                         const clap_host_t* host,
                                         const clap_host_timer_support_t* timers,
                                         const clap_host_posix_fd_support_t* fds,
                                         std::uint32_t redrawIntervalMs)
    : window_(std::make_unique<X11EditorWindow>(graphics, parent)), host_(host), timers_(timers),
      fds_(fds)
{
    if (timers_ != nullptr && timers_->register_timer != nullptr)
        timerRegistered_ = timers_->register_timer(host_, redrawIntervalMs, &timerId_);
    // fd_ is set only on success, so a value of 0 or more also proves that fds_ is not null.
    if (fds_ != nullptr && fds_->register_fd != nullptr &&
        fds_->register_fd(host_, window_->connectionFd(), CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR))
        fd_ = window_->connectionFd();
}

// Runs before the members are destroyed, so the window still exists while the host lets go of its
// descriptor.
ClapEditorEmbedding::~ClapEditorEmbedding()
{
    if (fd_ >= 0 && fds_->unregister_fd != nullptr)
        fds_->unregister_fd(host_, fd_);
    if (timerRegistered_ && timers_->unregister_timer != nullptr)
        timers_->unregister_timer(host_, timerId_);
}

void ClapEditorEmbedding::show()
{
    if (fd_ < 0 && !timerRegistered_)
    {
        // Nothing of the host's loop reaches us: let the server paint.
        window_->showWithoutEvents();
        return;
    }
    window_->map();
    window_->processEvents();
}

void ClapEditorEmbedding::onTimer(clap_id timerId)
{
    // The host passes the plugin's timer ids here; one that is not ours must not drive the window.
    if (!timerRegistered_ || timerId != timerId_)
        return;
    window_->onTimer();
    // Not from the descriptor's own call: the host may be walking its list then.
    if (window_->connectionLost() && fd_ >= 0)
    {
        if (fds_ != nullptr && fds_->unregister_fd != nullptr)
            fds_->unregister_fd(host_, fd_);
        // Keeps the destructor from unregistering a second time, and onFd then ignores late calls
        // for the old descriptor.
        fd_ = -1;
    }
}

void ClapEditorEmbedding::onFd(int fd)
{
    if (fd != fd_)
        return;
    window_->processEvents();
}

} // namespace Orvo
