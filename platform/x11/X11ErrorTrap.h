#pragma once

struct _XDisplay;

namespace Orvo
{

// Keeps the X errors of one connection from reaching the process-wide
// handlers while the trap lives. Xlib's defaults (and many hosts' own) end
// the process; instead a failing request (a parent window the host has just
// destroyed, ...) is counted, and a lost connection (the server dropped
// our client) is noted, after which Xlib goes on to the connection's own
// exit handler. Errors of other connections go on to the handlers that were
// installed before. Traps nest; each must end on the thread that made it, in
// reverse order. The handlers are process-wide, so a trap is only kept for the
// length of one call from the host. main thread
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
    // Whether the connection broke while the trap lived.
    bool connectionLost() const { return connectionLost_; }

    // The innermost trap of display, or null. main thread
    static X11ErrorTrap* find(_XDisplay* display);
    // Called by the handlers for an error of this trap's display.
    void record(int errorCode);
    void recordConnectionLost() { connectionLost_ = true; }

private:
    // Xlib's handler type, kept opaque so that no X header leaks from here.
    using OpaqueHandler = void (*)();

    _XDisplay* display_;
    X11ErrorTrap* outer_;
    OpaqueHandler previous_;
    OpaqueHandler previousIo_;
    int errorCount_ = 0;
    int firstErrorCode_ = 0;
    bool connectionLost_ = false;
};

} // namespace Orvo
