#include "platform/win32/Win32MessageTimer.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>

namespace Orvo
{

// What the window's timer reaches: its timer identifier is this link's address. It outlives
// the timer object when that goes on another thread than the window's: the window's own
// thread then frees it, at its next tick.
//
// No lock is held while a tick runs: a host may pump messages inside it (restartComponent
// opening a modal dialog or a progress window), and the next WM_TIMER then comes into
// onTimer again on the same thread, inside the tick. That one returns at once (a tick never
// runs inside itself); the lock only guards the hand-over with a thread that detaches.
struct Win32MessageTimerLink
{
    std::mutex mutex;
    // A tick's end, which a detach from another thread waits for.
    std::condition_variable tickEnded;
    // Guarded by the mutex.
    Win32MessageTimer::Tick tick = nullptr; // null once detached
    void* context = nullptr;
    bool ticking = false; // between a tick's start and its end, nested loops included
    // Set at construction; the handle is cleared by the thread that destroys the window.
    HWND window = nullptr;
    DWORD thread = 0;
    // The window's thread only: the timer went on its own thread during a tick, which
    // frees the link when it ends.
    bool destroyedDuringTick = false;
};

namespace
{

void destroyWindow(Win32MessageTimerLink& link)
{
    KillTimer(link.window, reinterpret_cast<UINT_PTR>(&link));
    DestroyWindow(link.window);
    link.window = nullptr;
}

// Called by DispatchMessage for the window's WM_TIMER, on the window's thread, also from a
// message loop inside a tick.
VOID CALLBACK onTimer(HWND window, UINT, UINT_PTR id, DWORD)
{
    auto* link = reinterpret_cast<Win32MessageTimerLink*>(id);
    Win32MessageTimer::Tick tick = nullptr;
    void* context = nullptr;
    {
        std::lock_guard lock(link->mutex);
        // Dispatched by a loop inside the running tick: no tick inside a tick (the next one
        // comes with a message after it), and the link is the running tick's to free.
        if (link->ticking)
            return;
        tick = link->tick;
        context = link->context;
        link->ticking = tick != nullptr;
    }
    if (tick == nullptr)
    {
        // Detached from another thread, whose timer kill this message overtook (or which
        // could not kill it): the window goes from its own thread, now. No other thread
        // touches the link any more.
        link->window = window;
        destroyWindow(*link);
        delete link;
        return;
    }
    // A host's message loop is C: nothing may leave here as an exception.
    try
    {
        tick(context);
    }
    catch (...)
    {
    }
    bool destroyed = false;
    {
        std::lock_guard lock(link->mutex);
        link->ticking = false;
        destroyed = link->destroyedDuringTick;
    }
    if (destroyed)
    {
        delete link;
        return;
    }
    // Only this thread frees the link, so it is still there for the thread that waits.
    link->tickEnded.notify_all();
}

} // namespace

Win32MessageTimer::Win32MessageTimer(unsigned intervalMs, Tick tick, void* context)
    : link_(new Win32MessageTimerLink)
{
    link_->tick = tick;
    link_->context = context;
    link_->thread = GetCurrentThreadId();
    // Message-only: never shown, never enumerated, no broadcasts; it only carries the timer.
    // The system's "Message" class would not close on the WM_CLOSE another thread posts.
    link_->window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    nullptr, nullptr);
    if (link_->window == nullptr)
    {
        const DWORD error = GetLastError();
        delete link_;
        throw std::runtime_error("cannot create the message window (error " +
                                 std::to_string(error) + ")");
    }
    if (SetTimer(link_->window, reinterpret_cast<UINT_PTR>(link_), intervalMs, &onTimer) == 0)
    {
        const DWORD error = GetLastError();
        DestroyWindow(link_->window);
        delete link_;
        throw std::runtime_error("cannot start the message window's timer (error " +
                                 std::to_string(error) + ")");
    }
}

Win32MessageTimer::~Win32MessageTimer()
{
    if (GetCurrentThreadId() == link_->thread)
    {
        // The window's thread, so no tick runs but perhaps the one this is called from (or
        // one whose message loop this is called from), which frees the link when it ends.
        bool ticking = false;
        {
            std::lock_guard lock(link_->mutex);
            link_->tick = nullptr;
            ticking = link_->ticking;
        }
        destroyWindow(*link_);
        if (ticking)
            link_->destroyedDuringTick = true;
        else
            delete link_;
        return;
    }
    // Another thread may not destroy the window. Once the tick is cut off under the lock, no
    // tick starts any more; one that runs now is waited for, however long the host's loop
    // inside it lasts. The timer is killed too where the system lets another thread do it,
    // so that no tick comes into this code should the module be unloaded before the window's
    // thread dispatches again, and the window is asked to close, which its thread does when
    // it dispatches. A tick that still comes (one already taken from the queue, or a timer
    // this thread could not kill) destroys the window and frees the link; else the link's
    // few bytes stay, since no thread can tell that none will.
    std::unique_lock lock(link_->mutex);
    link_->tick = nullptr;
    KillTimer(link_->window, reinterpret_cast<UINT_PTR>(link_));
    PostMessageW(link_->window, WM_CLOSE, 0, 0);
    link_->tickEnded.wait(lock, [&] { return !link_->ticking; });
}

Win32MessageTimer::WindowHandle Win32MessageTimer::window() const
{
    return link_->window;
}

} // namespace Orvo
