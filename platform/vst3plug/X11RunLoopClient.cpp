/*
 * Receives the host's run loop calls and forwards them to the embedding until detach() clears the
 * pointer, after which they return at once. Its lifetime follows the reference count alone, so a
 * late release by the host is still valid.
 */
#include "platform/vst3plug/X11RunLoopClient.h"

#include "platform/vst3plug/X11EditorEmbedding.h"

namespace Orvo
{

using namespace Vst;

X11RunLoopClient::X11RunLoopClient(X11EditorEmbedding& embedding) : embedding_(&embedding) {}

tresult X11RunLoopClient::queryInterface(const char* iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    if (iid == nullptr)
        return kInvalidArgument;
    // FUnknown is answered through the IEventHandler base, so both interfaces give the same
    // pointer for it.
    if (sameTuid(iid, FUnknown::iid) || sameTuid(iid, Linux::IEventHandler::iid))
        *obj = static_cast<Linux::IEventHandler*>(this);
    else if (sameTuid(iid, Linux::ITimerHandler::iid))
        *obj = static_cast<Linux::ITimerHandler*>(this);
    else
        return kNoInterface;
    addRef();
    return kResultOk;
}

uint32 X11RunLoopClient::addRef()
{
    return refCount_.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32 X11RunLoopClient::release()
{
    // The count is kept in a local because no member may be read after the delete.
    const uint32 remaining = refCount_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (remaining == 0)
        delete this;
    return remaining;
}

void X11RunLoopClient::onFDIsSet(Linux::FileDescriptor)
{
    if (embedding_ == nullptr)
        return;
    try
    {
        embedding_->onConnectionReadable();
    }
    catch (...)
    {
        // An edit that failed leaves the editor as it was; the host's loop
        // must go on.
    }
}

void X11RunLoopClient::onTimer()
{
    if (embedding_ == nullptr)
        return;
    // When the window's own tick throws, the tick hook and the lost-connection check are skipped
    // for that tick.
    try
    {
        embedding_->onTimer();
    }
    catch (...)
    {
    }
}

} // namespace Orvo
