#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "platform/vst3/IRunLoop.h"

namespace Orvo
{

class IGraphics;
class X11EditorWindow;
class X11RunLoopClient;

// The editor shown inside a host's X11 window, for as long as this lives:
// the editor's window and, when the host has a run loop, the connection's
// event handler and the redraw timer registered with it. Without a run loop,
// or when the host refuses the timer, the window is mapped at once; without
// any handler it also keeps its first picture, because nothing could redraw it.
// main thread
class X11EditorEmbedding
{
public:
    // How often dirty controls are redrawn.
    static constexpr Vst::Linux::TimerInterval kRedrawIntervalMs = 30;

    // parent: the host's X11 window id. runLoop may be null; a reference is
    // held while this lives. Throws as X11EditorWindow.
    X11EditorEmbedding(IGraphics& graphics, unsigned long parent, Vst::Linux::IRunLoop* runLoop);
    // Unregisters both handlers, then destroys the window and closes the
    // connection, then releases the run loop.
    ~X11EditorEmbedding();

    X11EditorEmbedding(const X11EditorEmbedding&) = delete;
    X11EditorEmbedding& operator=(const X11EditorEmbedding&) = delete;

    // A run loop that arrives after the window was made (a host that sets
    // the frame after attaching). Ignored when one is in use already.
    void useRunLoop(Vst::Linux::IRunLoop* runLoop);

    // Runs after each tick of the redraw timer, on the host's UI thread
    // outside every host call: the view's own business on the host's loop,
    // for a host whose only run loop is its frame's. Empty: nothing. It may
    // destroy this embedding (a host that closes the view within it).
    void setTickHook(std::function<void()> hook) { tickHook_ = std::move(hook); }

    // The run loop's calls. main thread
    void onConnectionReadable();
    // Also lets the connection's handler go once the connection is lost: its
    // descriptor would stay readable for ever.
    void onTimer();

    X11EditorWindow& window() { return *window_; }
    Vst::Linux::IRunLoop* runLoop() const { return runLoop_; }
    bool hasEventHandler() const { return eventHandlerRegistered_; }
    bool hasTimer() const { return timerRegistered_; }

private:
    void registerHandlers();
    void unregisterHandlers();

    std::unique_ptr<X11EditorWindow> window_;
    std::function<void()> tickHook_;
    X11RunLoopClient* client_ = nullptr;
    Vst::Linux::IRunLoop* runLoop_ = nullptr;
    bool eventHandlerRegistered_ = false;
    bool timerRegistered_ = false;
};

} // namespace Orvo
