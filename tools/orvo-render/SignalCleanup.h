#pragma once

#include <string>

namespace Orvo::Render
{

// The temporary files removed when the program is ended by SIGINT (Ctrl-C), SIGTERM or SIGHUP.
// The handler unlinks every path registered at that moment and ends the program by the same
// signal with its default action, so the exit status is the conventional 128 + its number.
// It touches nothing but unlink(), sigaction(), raise() and lock-free atomics: each path is
// held in a slot of fixed storage, claimed, filled, armed and freed with atomic operations,
// and slots are reused but never given back, so the handler never reads freed or half-written
// memory, on whichever thread it runs. SIGKILL cannot be caught: its leftovers are for
// PartialFiles to remove.
class SignalCleanup
{
public:
    struct Slot;

    // Installs the handlers; a signal ignored when the program started (nohup, a background
    // job of a non-interactive shell) stays ignored. main thread, before other threads start
    static void install();

    // Registers `path` (relative paths: to the working folder, which the program never
    // changes) for removal by a signal until release(); null when the path is too long to
    // hold, which leaves it unregistered. any thread
    static Slot* add(const std::string& path);
    // The path is no longer removed by a signal (released after the file was renamed or
    // removed). Null is allowed. any thread
    static void release(Slot* slot);
};

} // namespace Orvo::Render
