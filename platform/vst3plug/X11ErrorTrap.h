#pragma once

struct _XDisplay;

namespace Orvo
{

// Keeps the X protocol errors of one connection from reaching Xlib's default
// handler, which would end the host's process, while the trap lives: a
// failing request (a parent window the host has just destroyed, ...) is
// counted instead. Errors of other connections go on to the handler that was
// installed before. Traps nest; each must end on the thread that made it, in
// reverse order. The error handler is process-wide, so a trap is only kept
// for the length of one call from the host. main thread
class X11ErrorTrap
{
public:
    explicit X11ErrorTrap(_XDisplay* display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // Waits until the server has answered every request sent so far, then
    // tells whether none of them failed since the trap was made.
    bool sync();
    // Errors seen so far, and the X error code of the first (0 for none).
    int errorCount() const { return errorCount_; }
    int firstErrorCode() const { return firstErrorCode_; }

    // The innermost trap of display, or null. main thread
    static X11ErrorTrap* find(_XDisplay* display);
    // Called by the handler for an error of this trap's display.
    void record(int errorCode);

private:
    // Xlib's handler type, kept opaque so that no X header leaks from here.
    using OpaqueHandler = void (*)();

    _XDisplay* display_;
    X11ErrorTrap* outer_;
    OpaqueHandler previous_;
    int errorCount_ = 0;
    int firstErrorCode_ = 0;
};

} // namespace Orvo
