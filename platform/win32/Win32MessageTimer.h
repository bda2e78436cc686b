#pragma once

// HWND spelled the way windows.h declares it, so that no Windows header (and none of its
// macros) reaches the files that include this one.
struct HWND__;

namespace Orvo
{

struct Win32MessageTimerLink;

// A repeating timer on a message-only window (HWND_MESSAGE, of the system's STATIC class: no
// class of ours to register or unregister, and one that closes on WM_CLOSE by itself), made
// on the calling thread. Its ticks run on that thread whenever the thread's message loop
// dispatches, as a Windows host's UI loop does: the Windows counterpart of a timer on a
// host's run loop, for hosts that offer none. No thread of its own. A tick never runs inside
// another: the timer's messages that a loop inside a tick dispatches (a host's modal dialog
// within the call the tick makes) pass without one, and the ticks go on after it.
class Win32MessageTimer
{
public:
    using WindowHandle = HWND__*;
    // What a tick runs; nothing it throws leaves the tick.
    using Tick = void (*)(void* context);

    // Throws std::runtime_error: "cannot create the message window (error <code>)",
    // "cannot start the message window's timer (error <code>)". thread that is to tick
    Win32MessageTimer(unsigned intervalMs, Tick tick, void* context);
    // On the thread that made it, the window and its timer go at once (also from inside a
    // tick). On any other thread, no tick runs once this has returned (a tick running now
    // is waited for, with its loops inside); the window cannot be destroyed from there, so it
    // closes when its own thread dispatches again. any thread
    ~Win32MessageTimer();

    Win32MessageTimer(const Win32MessageTimer&) = delete;
    Win32MessageTimer& operator=(const Win32MessageTimer&) = delete;

    WindowHandle window() const;

private:
    Win32MessageTimerLink* link_;
};

} // namespace Orvo
