#include "platform/vst3plug/X11EditorEmbedding.h"

#include "platform/vst3plug/X11RunLoopClient.h"
#include "platform/x11/X11EditorWindow.h"

namespace Orvo
{

using namespace Vst;

X11EditorEmbedding::X11EditorEmbedding(IGraphics& graphics, unsigned long parent,
                                       Linux::IRunLoop* runLoop)
    : window_(std::make_unique<X11EditorWindow>(graphics, parent))
{
    client_ = new X11RunLoopClient(*this);
    useRunLoop(runLoop);
    if (runLoop_ == nullptr)
        window_->showWithoutEvents();
}

X11EditorEmbedding::~X11EditorEmbedding()
{
    unregisterHandlers();
    // The host may still hold references to the client, so it is cut off before the window goes;
    // release() gives up only the creator's reference.
    client_->detach();
    client_->release();
    window_.reset();
    if (runLoop_ != nullptr)
        runLoop_->release();
}

void X11EditorEmbedding::useRunLoop(Linux::IRunLoop* runLoop)
{
    if (runLoop == nullptr || runLoop_ != nullptr)
        return;
    runLoop_ = runLoop;
    runLoop_->addRef();
    registerHandlers();
    // Both handlers refused: with runLoop_ null again, a later call can try another run loop.
    if (!eventHandlerRegistered_ && !timerRegistered_)
    {
        runLoop_->release();
        runLoop_ = nullptr;
        window_->showWithoutEvents();
    }
    else if (!timerRegistered_)
    {
        // No timer, so no map of last resort: show the window now.
        window_->map();
        window_->processEvents();
    }
}

void X11EditorEmbedding::onConnectionReadable()
{
    window_->processEvents();
}

void X11EditorEmbedding::onTimer()
{
    window_->onTimer();
    // Not from the descriptor's own call: a host may be going through its
    // list of handlers then.
    if (window_->connectionLost() && eventHandlerRegistered_)
    {
        runLoop_->unregisterEventHandler(client_->eventHandler());
        eventHandlerRegistered_ = false;
    }
    // Last, and nothing of this after it: a host may close the view within
    // the call the hook makes (restartComponent), which destroys this
    // embedding, the hook included; a copy of it runs.
    if (tickHook_)
    {
        const std::function<void()> hook = tickHook_;
        hook();
    }
}

void X11EditorEmbedding::registerHandlers()
{
    eventHandlerRegistered_ = runLoop_->registerEventHandler(client_->eventHandler(),
                                                             window_->connectionFd()) == kResultOk;
    timerRegistered_ =
        runLoop_->registerTimer(client_->timerHandler(), kRedrawIntervalMs) == kResultOk;
}

void X11EditorEmbedding::unregisterHandlers()
{
    if (runLoop_ == nullptr)
        return;
    if (eventHandlerRegistered_)
        runLoop_->unregisterEventHandler(client_->eventHandler());
    if (timerRegistered_)
        runLoop_->unregisterTimer(client_->timerHandler());
    eventHandlerRegistered_ = false;
    timerRegistered_ = false;
}

} // namespace Orvo
