#include "platform/win32/Win32MessageTimer.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <mutex>
#include <stdexcept>
#include <string>

namespace Orvo
{

// What the window's timer reaches: its timer identifier is this link's address. It outlives
// the timer object when that goes on another thread than the window's: the window's own
// thread then frees it, at its next tick.
struct Win32MessageTimerLink
{
    // Held by a tick and by a detach from another thread, nothing else.
    std::mutex mutex;
    Win32MessageTimer::Tick tick = nullptr; // null once detached
    void* context = nullptr;
    HWND window = nullptr;
    DWORD thread = 0;
    // The window's thread only.
    bool ticking = false;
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

// Called by DispatchMessage for the window's WM_TIMER, on the window's thread.
VOID CALLBACK onTimer(HWND window, UINT, UINT_PTR id, DWORD)
{
    auto* link = reinterpret_cast<Win32MessageTimerLink*>(id);
    link->ticking = true;
    bool detached = false;
    {
        std::lock_guard lock(link->mutex);
        detached = link->tick == nullptr;
        if (!detached)
        {
            // A host's message loop is C: nothing may leave here as an exception.
            try
            {
                link->tick(link->context);
            }
            catch (...)
            {
            }
        }
    }
    link->ticking = false;
    if (detached)
    {
        // Detached from another thread, whose timer kill this message overtook (or which
        // could not kill it): the window goes from its own thread, now.
        link->window = window;
        destroyWindow(*link);
        delete link;
    }
    else if (link->destroyedDuringTick)
    {
        delete link;
    }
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
        // The window's thread, so no tick runs but perhaps the one this is called from,
        // which holds the link's lock and frees the link when it ends.
        link_->tick = nullptr;
        destroyWindow(*link_);
        if (link_->ticking)
            link_->destroyedDuringTick = true;
        else
            delete link_;
        return;
    }
    // Another thread may not destroy the window. Once the tick is cut off under the lock, no
    // tick reaches the context any more. The timer is killed too where the system lets
    // another thread do it, so that no tick comes into this code should the module be
    // unloaded before the window's thread dispatches again, and the window is asked to close,
    // which its thread does when it dispatches. A tick that still comes (one already taken
    // from the queue, or a timer this thread could not kill) destroys the window and frees the
    // link; else the link's few bytes stay, since no thread can tell that none will.
    std::lock_guard lock(link_->mutex);
    link_->tick = nullptr;
    KillTimer(link_->window, reinterpret_cast<UINT_PTR>(link_));
    PostMessageW(link_->window, WM_CLOSE, 0, 0);
}

Win32MessageTimer::WindowHandle Win32MessageTimer::window() const
{
    return link_->window;
}

} // namespace Orvo
