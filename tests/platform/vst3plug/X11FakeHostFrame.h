#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include "platform/vst3/IPlugFrame.h"
#include "platform/vst3/IRunLoop.h"

namespace Orvo::Testing
{

// The host's side of an editor view on Linux, as a test drives it: an
// IPlugFrame that also answers Linux::IRunLoop (unless told not to), keeps
// the handlers registered with it (holding a reference to each, as a host
// does), counts every registration, and lets the test run the loop by hand.
// Like the SDK's editor host it watches a registered descriptor for reading
// and writing, so a handler is also called when there is nothing to read.
// Owned by the test; the reference count is only tracked. main thread
class X11FakeHostFrame : public Vst::IPlugFrame, public Vst::Linux::IRunLoop
{
public:
    struct EventHandlerEntry
    {
        Vst::Linux::IEventHandler* handler;
        int fd;
    };
    struct TimerEntry
    {
        Vst::Linux::ITimerHandler* handler;
        Vst::Linux::TimerInterval milliseconds;
    };

    // Switches: no IRunLoop at all, or one that refuses either kind of handler.
    bool offersRunLoop = true;
    bool refusesEventHandlers = false;
    bool refusesTimers = false;
    // resizeView: refused (kResultFalse), or granted with the view's onSize within the call
    // as the SDK's hosts answer, after makeRoom (the host's window grows) when given.
    bool refusesResize = false;
    std::function<void(const Vst::ViewRect&)> makeRoom;
    // Every size asked for, in order.
    const std::vector<Vst::ViewRect>& resizeRequests() const { return resizeRequests_; }

    const std::vector<EventHandlerEntry>& eventHandlers() const { return eventHandlers_; }
    const std::vector<TimerEntry>& timers() const { return timers_; }
    int registrations() const { return registrations_; }
    int unregistrations() const { return unregistrations_; }
    // Calls that named a handler that was not registered, or a bad argument.
    int faultyCalls() const { return faultyCalls_; }
    // 1 when nobody but the test holds the frame.
    Vst::uint32 referenceCount() const { return references_.load(); }

    // Waits up to timeoutMs for a registered descriptor to be ready and calls
    // its handler for each one that is.
    void pumpEvents(int timeoutMs);
    // Every registered timer fires once.
    void fireTimers();

    // FUnknown, shared by both interfaces
    Vst::tresult ORVO_VST_CALL queryInterface(const char* iid, void** obj) override;
    Vst::uint32 ORVO_VST_CALL addRef() override { return ++references_; }
    Vst::uint32 ORVO_VST_CALL release() override { return --references_; }

    // IPlugFrame
    Vst::tresult ORVO_VST_CALL resizeView(Vst::IPlugView* view, Vst::ViewRect* newSize) override;

    // IRunLoop
    Vst::tresult ORVO_VST_CALL registerEventHandler(Vst::Linux::IEventHandler* handler,
                                                    Vst::Linux::FileDescriptor fd) override;
    Vst::tresult ORVO_VST_CALL unregisterEventHandler(Vst::Linux::IEventHandler* handler) override;
    Vst::tresult ORVO_VST_CALL registerTimer(Vst::Linux::ITimerHandler* handler,
                                             Vst::Linux::TimerInterval milliseconds) override;
    Vst::tresult ORVO_VST_CALL unregisterTimer(Vst::Linux::ITimerHandler* handler) override;

private:
    std::atomic<Vst::uint32> references_{1};
    std::vector<EventHandlerEntry> eventHandlers_;
    std::vector<TimerEntry> timers_;
    std::vector<Vst::ViewRect> resizeRequests_;
    int registrations_ = 0;
    int unregistrations_ = 0;
    int faultyCalls_ = 0;
};

} // namespace Orvo::Testing
