/*
 * Routes Xlib's process-wide error callbacks to traps, a stack linked through outer_ with
 * innermost on top. A handler records the error in the nearest trap for the failing display, or
 * forwards it to the handler found before the outermost trap. The stack has no lock.
 */
#include "platform/x11/X11ErrorTrap.h"

// X headers last: their macros (None, Bool, Status...) clash with our names.
#include <X11/Xlib.h>

namespace Orvo
{

namespace
{

X11ErrorTrap* innermost = nullptr;
// The handlers that were installed when the outermost trap was made.
XErrorHandler outsideHandler = nullptr;
XIOErrorHandler outsideIoHandler = nullptr;

int trapHandler(Display* display, XErrorEvent* error)
{
    if (X11ErrorTrap* trap = X11ErrorTrap::find(display))
    {
        trap->record(error->error_code);
        return 0;
    }
    return outsideHandler != nullptr ? outsideHandler(display, error) : 0;
}

int trapIoHandler(Display* display)
{
    if (X11ErrorTrap* trap = X11ErrorTrap::find(display))
    {
        trap->recordConnectionLost();
        return 0; // Xlib then calls the connection's exit handler
    }
    return outsideIoHandler != nullptr ? outsideIoHandler(display) : 0;
}

} // namespace

X11ErrorTrap::X11ErrorTrap(_XDisplay* display) : display_(display), outer_(innermost)
{
    previous_ = reinterpret_cast<OpaqueHandler>(XSetErrorHandler(trapHandler));
    previousIo_ = reinterpret_cast<OpaqueHandler>(XSetIOErrorHandler(trapIoHandler));
    // Only the outermost trap saves these: a nested one gets trapHandler back as previous, and
    // forwarding to that would recurse without end.
    if (outer_ == nullptr)
    {
        outsideHandler = reinterpret_cast<XErrorHandler>(previous_);
        outsideIoHandler = reinterpret_cast<XIOErrorHandler>(previousIo_);
    }
    innermost = this;
}

X11ErrorTrap::~X11ErrorTrap()
{
    innermost = outer_;
    XSetErrorHandler(reinterpret_cast<XErrorHandler>(previous_));
    XSetIOErrorHandler(reinterpret_cast<XIOErrorHandler>(previousIo_));
    if (outer_ == nullptr)
    {
        outsideHandler = nullptr;
        outsideIoHandler = nullptr;
    }
}

X11ErrorTrap* X11ErrorTrap::find(_XDisplay* display)
{
    // With two traps on one display, the inner takes the error and the outer's count stays
    // unchanged.
    for (X11ErrorTrap* trap = innermost; trap != nullptr; trap = trap->outer_)
        if (trap->display_ == display)
            return trap;
    return nullptr;
}

void X11ErrorTrap::record(int errorCode)
{
    if (errorCount_++ == 0)
        firstErrorCode_ = errorCode;
}

bool X11ErrorTrap::sync()
{
    // Errors arrive asynchronously, so trapHandler runs during this round trip; False keeps queued
    // events. The count is never reset, so one failure makes later calls false too.
    XSync(display_, False);
    return errorCount_ == 0;
}

} // namespace Orvo
