// The host's timer and descriptor calls, which drive the embedded editor window: no thread
// of our own.
#include "platform/clapplug/IPlugCLAP.h"

#include "platform/clapplug/IPlugCLAPInternal.h"

#if !defined(_WIN32)
#include "platform/clapplug/ClapEditorEmbedding.h"
#endif

namespace Orvo
{

using namespace clapdetail;

// ===== semantic layer =========================================================

void IPlugCLAP::onTimer(clap_id timerId)
{
#if !defined(_WIN32)
    if (embedding_ != nullptr)
        embedding_->onTimer(timerId);
#else
    (void)timerId;
#endif
}

void IPlugCLAP::onFd(int fd)
{
#if !defined(_WIN32)
    if (embedding_ != nullptr)
        embedding_->onFd(fd);
#else
    (void)fd;
#endif
}

// ===== host entry points =====================================================

void IPlugCLAP::timerOnTimer(const clap_plugin_t* plugin, clap_id timerId)
{
    if (IPlugCLAP* p = self(plugin))
        guardedVoid([&] { p->onTimer(timerId); });
}

void IPlugCLAP::fdOnFd(const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t)
{
    if (IPlugCLAP* p = self(plugin))
        guardedVoid([&] { p->onFd(fd); });
}

const clap_plugin_timer_support_t IPlugCLAP::kTimerSupport{&timerOnTimer};
const clap_plugin_posix_fd_support_t IPlugCLAP::kPosixFdSupport{&fdOnFd};

} // namespace Orvo
