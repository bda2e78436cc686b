/*
 * Plays the host for an editor view: it grants or refuses resizes, keeps lists of event and timer
 * handlers, and calls them only when a test runs pumpEvents or fireTimers. An entry holds one
 * reference to its handler from registration to unregistration. Bad arguments are checked before
 * the refusal switches, so they count as faulty calls even while the frame refuses, whereas a
 * plain refusal changes no counter.
 */
#include "tests/platform/vst3plug/X11FakeHostFrame.h"

#include <algorithm>
#include <sys/select.h>

namespace Orvo::Testing
{

using namespace Vst;

// Both bases carry an FUnknown, so FUnknown is answered with the IPlugFrame pointer, and each cast
// picks the base whose address the caller will use.
tresult X11FakeHostFrame::queryInterface(const char* iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    if (sameTuid(iid, FUnknown::iid) || sameTuid(iid, IPlugFrame::iid))
        *obj = static_cast<IPlugFrame*>(this);
    else if (offersRunLoop && sameTuid(iid, Linux::IRunLoop::iid))
        *obj = static_cast<Linux::IRunLoop*>(this);
    else
        return kNoInterface;
    addRef();
    return kResultOk;
}

tresult X11FakeHostFrame::resizeView(IPlugView* view, ViewRect* newSize)
{
    if (view == nullptr || newSize == nullptr)
    {
        ++faultyCalls_;
        return kInvalidArgument;
    }
    // Recorded before the refusal, so a refused size also shows up in resizeRequests().
    resizeRequests_.push_back(*newSize);
    if (refusesResize)
        return kResultFalse;
    if (makeRoom)
        makeRoom(*newSize);
    // The view gets a copy, so nothing it does to the rectangle reaches the caller's newSize.
    ViewRect granted = *newSize;
    view->onSize(&granted);
    return kResultOk;
}

tresult X11FakeHostFrame::registerEventHandler(Linux::IEventHandler* handler,
                                               Linux::FileDescriptor fd)
{
    // Descriptors must be unique here but handlers need not be: one handler may watch two
    // descriptors.
    const bool taken = std::any_of(eventHandlers_.begin(), eventHandlers_.end(),
                                   [&](const EventHandlerEntry& e) { return e.fd == fd; });
    if (handler == nullptr || fd < 0 || taken)
    {
        ++faultyCalls_;
        return kInvalidArgument;
    }
    if (refusesEventHandlers)
        return kResultFalse;
    handler->addRef();
    eventHandlers_.push_back({handler, fd});
    ++registrations_;
    return kResultOk;
}

// Removes the first entry of the handler, so one registered for two descriptors needs two calls.
tresult X11FakeHostFrame::unregisterEventHandler(Linux::IEventHandler* handler)
{
    const auto it = std::find_if(eventHandlers_.begin(), eventHandlers_.end(),
                                 [&](const EventHandlerEntry& e) { return e.handler == handler; });
    if (it == eventHandlers_.end())
    {
        ++faultyCalls_;
        return kInvalidArgument;
    }
    eventHandlers_.erase(it);
    // Released through the parameter, as the erase has invalidated the iterator.
    handler->release();
    ++unregistrations_;
    return kResultOk;
}

tresult X11FakeHostFrame::registerTimer(Linux::ITimerHandler* handler,
                                        Linux::TimerInterval milliseconds)
{
    // Timers are keyed by handler, unlike event handlers, so a handler can have one timer at a
    // time.
    const bool taken = std::any_of(timers_.begin(), timers_.end(),
                                   [&](const TimerEntry& e) { return e.handler == handler; });
    if (handler == nullptr || milliseconds == 0 || taken)
    {
        ++faultyCalls_;
        return kInvalidArgument;
    }
    if (refusesTimers)
        return kResultFalse;
    handler->addRef();
    timers_.push_back({handler, milliseconds});
    ++registrations_;
    return kResultOk;
}

tresult X11FakeHostFrame::unregisterTimer(Linux::ITimerHandler* handler)
{
    const auto it = std::find_if(timers_.begin(), timers_.end(),
                                 [&](const TimerEntry& e) { return e.handler == handler; });
    if (it == timers_.end())
    {
        ++faultyCalls_;
        return kInvalidArgument;
    }
    timers_.erase(it);
    handler->release();
    ++unregistrations_;
    return kResultOk;
}

void X11FakeHostFrame::pumpEvents(int timeoutMs)
{
    fd_set readFds;
    fd_set writeFds;
    FD_ZERO(&readFds);
    FD_ZERO(&writeFds);
    int maxFd = -1;
    for (const EventHandlerEntry& e : eventHandlers_)
    {
        FD_SET(e.fd, &readFds);
        FD_SET(e.fd, &writeFds);
        maxFd = std::max(maxFd, e.fd);
    }
    // With nothing registered it returns at once instead of sleeping for the timeout.
    if (maxFd < 0)
        return;
    // Split into seconds and microseconds: 1500 ms becomes 1 s and 500000 us.
    timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    // Zero means the timeout ran out and a negative result an error; no handler is called in
    // either case.
    if (select(maxFd + 1, &readFds, &writeFds, nullptr, &timeout) <= 0)
        return;
    // A copy: a handler may unregister while we go through the list.
    const std::vector<EventHandlerEntry> ready = eventHandlers_;
    for (const EventHandlerEntry& e : ready)
        if (FD_ISSET(e.fd, &readFds) || FD_ISSET(e.fd, &writeFds))
            e.handler->onFDIsSet(e.fd);
}

void X11FakeHostFrame::fireTimers()
{
    // Fires without regard to the stored intervals. The copy lets a handler change the list
    // meanwhile; a timer added during the pass waits for the next call.
    const std::vector<TimerEntry> due = timers_;
    for (const TimerEntry& e : due)
        e.handler->onTimer();
}

} // namespace Orvo::Testing
