#pragma once

#include <atomic>

#include "platform/vst3/IRunLoop.h"

namespace Orvo
{

class X11EditorEmbedding;

// What the embedded editor registers with the host's run loop: one object
// that is both the connection's event handler and the redraw timer. The host
// holds a reference to it while it is registered, so it is reference-counted
// (one reference for its creator) and outlives the embedding if the host lets
// it go late; detach() cuts it off, after which calls reach nothing. Nothing
// thrown below escapes to the host. main thread
class X11RunLoopClient final : public Vst::Linux::IEventHandler, public Vst::Linux::ITimerHandler
{
public:
    explicit X11RunLoopClient(X11EditorEmbedding& embedding);

    X11RunLoopClient(const X11RunLoopClient&) = delete;
    X11RunLoopClient& operator=(const X11RunLoopClient&) = delete;

    void detach() { embedding_ = nullptr; }

    Vst::Linux::IEventHandler* eventHandler() { return this; }
    Vst::Linux::ITimerHandler* timerHandler() { return this; }

    // FUnknown, shared by both interfaces
    Vst::tresult ORVO_VST_CALL queryInterface(const char* iid, void** obj) override;
    Vst::uint32 ORVO_VST_CALL addRef() override;
    Vst::uint32 ORVO_VST_CALL release() override;

    // IEventHandler: the connection is readable (or merely writable). main thread
    void ORVO_VST_CALL onFDIsSet(Vst::Linux::FileDescriptor fd) override;
    // ITimerHandler. main thread
    void ORVO_VST_CALL onTimer() override;

private:
    ~X11RunLoopClient() = default; // through release() only

    std::atomic<Vst::uint32> refCount_{1};
    X11EditorEmbedding* embedding_;
};

} // namespace Orvo
