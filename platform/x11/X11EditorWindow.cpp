#include "platform/x11/X11EditorWindow.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/graphics/IGraphics.h"
#include "platform/x11/X11ErrorTrap.h"
#include "platform/x11/X11KeyMap.h"

// X headers last: their macros (None, Bool, Status, True...) clash with names
// in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// libX11 1.7 added XSetIOErrorExitHandler. The Linux release also loads with libX11 1.6
// (Ubuntu 20.04), where this weak reference is null: a lost connection then ends the process
// through Xlib's exit(), as it ends the host's own connection and the host with it.
extern "C" void XSetIOErrorExitHandler(Display*, XIOErrorExitHandler, void*) __attribute__((weak));

namespace Orvo
{

namespace
{

// XEmbed messages (client message type _XEMBED, data.l = time, opcode,
// detail, data1, data2).
constexpr long kXEmbedEmbeddedNotify = 0;
constexpr long kXEmbedRequestFocus = 3;

constexpr long kEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            KeyPressMask | StructureNotifyMask | FocusChangeMask;

// The keys of an event's state, and the buttons it says are held.
IMouseMod modifiersOf(unsigned state)
{
    IMouseMod mod;
    mod.left = (state & Button1Mask) != 0;
    mod.right = (state & Button3Mask) != 0;
    mod.shift = (state & ShiftMask) != 0;
    mod.ctrl = (state & ControlMask) != 0;
    mod.alt = (state & Mod1Mask) != 0;
    return mod;
}

MouseTracker::Button buttonOf(unsigned button)
{
    switch (button)
    {
    case Button1:
        return MouseTracker::Button::Left;
    case Button2:
        return MouseTracker::Button::Middle;
    case Button3:
        return MouseTracker::Button::Right;
    default:
        return MouseTracker::Button::NoButton; // the wheel's, extra buttons
    }
}

std::string hexWindowId(unsigned long id)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", id);
    return text;
}

} // namespace

X11EditorWindow::X11EditorWindow(IGraphics& graphics, WindowId parent)
    : graphics_(graphics), parent_(parent), width_(graphics.width()), height_(graphics.height()),
      mouse_(graphics)
{
    try
    {
        open();
    }
    catch (...)
    {
        close();
        throw;
    }
    graphics_.addWatcher(this);
}

X11EditorWindow::~X11EditorWindow()
{
    graphics_.removeWatcher(this);
    // A drag cut short by the host closing the editor still ends its edit.
    mouse_.endDrag();
    close();
}

void X11EditorWindow::onConnectionLost(_XDisplay*, void* self)
{
    // Returning instead of Xlib's exit(): losing the editor's connection
    // must not end the host.
    static_cast<X11EditorWindow*>(self)->connectionLost_ = true;
}

void X11EditorWindow::open()
{
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr)
        throw std::runtime_error("cannot open the X display");
    if (XSetIOErrorExitHandler != nullptr)
        XSetIOErrorExitHandler(display_, onConnectionLost, this);

    X11ErrorTrap trap(display_);
    XWindowAttributes parentAttributes{};
    const Status found = XGetWindowAttributes(display_, parent_, &parentAttributes);
    if (found == 0 || !trap.sync() || parentAttributes.c_class != InputOutput)
        throw std::runtime_error("cannot use the parent X window " + hexWindowId(parent_));

    // The window shares the parent's visual, so it needs no colormap of its
    // own and the host's window and ours never disagree on colours.
    Visual* visual = parentAttributes.visual;
    visual_ = visual;
    if (visual->c_class == TrueColor)
        format_ = X11PixelFormat::fromMasks(
            parentAttributes.depth, static_cast<uint32_t>(visual->red_mask),
            static_cast<uint32_t>(visual->green_mask), static_cast<uint32_t>(visual->blue_mask));
    if (!format_)
        throw std::runtime_error("the parent window's visual is not TrueColor of depth 24 or 32");
    depth_ = parentAttributes.depth;

    XSetWindowAttributes attributes{};
    attributes.background_pixel = format_->pack(0, 0, 0);
    attributes.border_pixel = 0;
    attributes.colormap = parentAttributes.colormap;
    attributes.event_mask = kEventMask;
    unsigned long valueMask = CWBackPixel | CWBorderPixel | CWEventMask;
    if (parentAttributes.colormap != None)
        valueMask |= CWColormap;
    window_ = XCreateWindow(display_, parent_, 0, 0, static_cast<unsigned>(width_),
                            static_cast<unsigned>(height_), 0, depth_, InputOutput, visual,
                            valueMask, &attributes);

    // Not mapped: the embedder maps us (XEMBED_MAPPED clear), and the SDK's
    // editor host refuses a client that says it is mapped already.
    xembedAtom_ = XInternAtom(display_, "_XEMBED", False);
    const Atom infoAtom = XInternAtom(display_, "_XEMBED_INFO", False);
    const long info[2] = {kXEmbedVersion, 0};
    XChangeProperty(display_, window_, infoAtom, infoAtom, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(info), 2);
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    if (!trap.sync())
        throw std::runtime_error("cannot create the editor's X window (X error " +
                                 std::to_string(trap.firstErrorCode()) + ")");

    makeImage();
    graphics_.drawAll();
    convert(IRect{0, 0, width_, height_});
    XFlush(display_);
}

void X11EditorWindow::makeImage()
{
    pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
    image_ = XCreateImage(display_, static_cast<Visual*>(visual_), static_cast<unsigned>(depth_), ZPixmap, 0,
                          reinterpret_cast<char*>(pixels_.data()), static_cast<unsigned>(width_),
                          static_cast<unsigned>(height_), 32, width_ * 4);
    if (image_ == nullptr || image_->bits_per_pixel != 32)
        throw std::runtime_error("the parent window's visual is not TrueColor of depth 24 or 32");
    // The buffer holds native 32-bit words; Xlib swaps them if the server
    // wants the other byte order.
    image_->byte_order = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst;
}

void X11EditorWindow::freeImage()
{
    if (image_ == nullptr)
        return;
    image_->data = nullptr; // the pixels are ours, not Xlib's to free
    XDestroyImage(image_);
    image_ = nullptr;
}

bool X11EditorWindow::setScale(double factor)
{
    const int width = width_;
    const int height = height_;
    graphics_.setScale(factor); // surfaceRescaled follows
    return width != width_ || height != height_;
}

void X11EditorWindow::surfaceRescaled()
{
    if (graphics_.width() == width_ && graphics_.height() == height_)
        return;
    // A drag in progress ends where it was: its positions belong to the old size.
    mouse_.endDrag();
    width_ = graphics_.width();
    height_ = graphics_.height();
    if (connectionLost_)
        return;
    X11ErrorTrap trap(display_);
    freeImage();
    makeImage();
    if (!gone_)
        XResizeWindow(display_, window_, static_cast<unsigned>(width_),
                      static_cast<unsigned>(height_));
    graphics_.drawAll();
    convert(IRect{0, 0, width_, height_});
    if (mapped_)
        put(IRect{0, 0, width_, height_});
    XFlush(display_);
    if (showsBackgroundPicture_)
        showWithoutEvents();
}

void X11EditorWindow::close()
{
    if (display_ == nullptr)
        return;
    {
        // After a lost connection these requests go nowhere; Xlib still
        // frees its side of them.
        X11ErrorTrap trap(display_);
        freeImage();
        if (gc_ != nullptr)
            XFreeGC(display_, gc_);
        gc_ = nullptr;
        // Destroyed with its parent already when the host closed that first.
        if (window_ != 0 && !gone_)
            XDestroyWindow(display_, window_);
        window_ = 0;
        trap.sync();
    }
    XCloseDisplay(display_);
    display_ = nullptr;
}

int X11EditorWindow::connectionFd() const
{
    return ConnectionNumber(display_);
}

void X11EditorWindow::processEvents()
{
    if (connectionLost_)
        return;
    X11ErrorTrap trap(display_);
    drainEvents();
    redrawDirty();
    XFlush(display_);
}

void X11EditorWindow::onTimer()
{
    if (connectionLost_)
        return;
    X11ErrorTrap trap(display_);
    drainEvents();
    if (!mapRequested_ && !mapped_ && !gone_)
        map();
    graphics_.onTimer();
    redrawDirty();
    XFlush(display_);
}

void X11EditorWindow::drainEvents()
{
    // Everything, not a bounded number: events left in Xlib's queue would
    // not make the socket readable again, so the host would not call back.
    while (XPending(display_) > 0)
    {
        XEvent event;
        XNextEvent(display_, &event);
        handleEvent(event);
    }
}

void X11EditorWindow::handleEvent(XEvent& event)
{
    if (event.xany.window != window_)
        return;
    switch (event.type)
    {
    case Expose:
    {
        const XExposeEvent& e = event.xexpose;
        put(IRect{e.x, e.y, e.x + e.width, e.y + e.height});
        break;
    }
    case ButtonPress:
    {
        const XButtonEvent& e = event.xbutton;
        mousePress(e.x, e.y, e.button, e.state, e.time);
        break;
    }
    case ButtonRelease:
    {
        const XButtonEvent& e = event.xbutton;
        mouse_.release(e.x, e.y, buttonOf(e.button), modifiersOf(e.state));
        break;
    }
    case MotionNotify:
    {
        const XMotionEvent& e = event.xmotion;
        mouse_.motion(e.x, e.y, modifiersOf(e.state));
        break;
    }
    case KeyPress:
    {
        char text[8] = {};
        KeySym keysym = NoSymbol;
        const int length = XLookupString(&event.xkey, text, sizeof text, &keysym, nullptr);
        graphics_.onKeyDown(X11KeyMap::fromKeySym(keysym, text, length));
        break;
    }
    case ClientMessage:
        if (event.xclient.message_type == xembedAtom_ && event.xclient.format == 32)
            xembedMessage(event.xclient.data.l[1], event.xclient.data.l[3]);
        break;
    // A host that embeds without XEmbed messages still reparents or places
    // the window: take that as the sign to show it.
    case ReparentNotify:
    case ConfigureNotify:
        if (!mapRequested_ && !mapped_)
            map();
        break;
    case MapNotify:
        mapped_ = true;
        break;
    case UnmapNotify:
        // The host hid us; it also shows us again, we do not insist.
        mapped_ = false;
        break;
    case DestroyNotify:
        gone_ = true;
        mapped_ = false;
        break;
    default:
        break;
    }
}

void X11EditorWindow::xembedMessage(long opcode, long data1)
{
    if (opcode == kXEmbedEmbeddedNotify)
    {
        embedder_ = static_cast<WindowId>(data1);
        if (!mapRequested_)
            map();
    }
    // Focus and activation messages need nothing: the value entry draws no
    // focus state of its own.
}

void X11EditorWindow::mousePress(int x, int y, unsigned button, unsigned state, unsigned long time)
{
    IMouseMod mod = modifiersOf(state);
    if (button == Button4 || button == Button5)
    {
        mod.left = false;
        mod.right = false;
        mouse_.wheel(x, y, mod, button == Button4 ? 1.0f : -1.0f);
        return;
    }
    // The server's clock in milliseconds, 32 bits on the wire.
    if (mouse_.press(x, y, buttonOf(button), mod, static_cast<std::uint32_t>(time)) &&
        graphics_.textEntry().isOpen())
        requestFocus(time);
}

void X11EditorWindow::requestFocus(unsigned long time)
{
    // Typed values need the keyboard. An embedder gives it on request; without
    // one, take it directly (the window is viewable: it was just clicked).
    if (embedder_ != 0)
    {
        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.window = embedder_;
        message.xclient.message_type = xembedAtom_;
        message.xclient.format = 32;
        message.xclient.data.l[0] = static_cast<long>(time);
        message.xclient.data.l[1] = kXEmbedRequestFocus;
        XSendEvent(display_, embedder_, False, NoEventMask, &message);
    }
    else
    {
        XSetInputFocus(display_, window_, RevertToParent, time);
    }
}

void X11EditorWindow::map()
{
    if (gone_)
        return;
    XMapWindow(display_, window_);
    mapRequested_ = true;
}

void X11EditorWindow::showWithoutEvents()
{
    if (connectionLost_)
        return;
    X11ErrorTrap trap(display_);
    map();
    showsBackgroundPicture_ = true;
    const Pixmap picture =
        XCreatePixmap(display_, window_, static_cast<unsigned>(width_),
                      static_cast<unsigned>(height_), static_cast<unsigned>(depth_));
    XPutImage(display_, picture, gc_, image_, 0, 0, 0, 0, static_cast<unsigned>(width_),
              static_cast<unsigned>(height_));
    XSetWindowBackgroundPixmap(display_, window_, picture);
    XFreePixmap(display_, picture); // the window keeps it
    XClearWindow(display_, window_);
    XFlush(display_);
}

void X11EditorWindow::redrawDirty()
{
    if (gone_ || !graphics_.isDirty())
        return;
    const IRect region = graphics_.draw();
    if (region.empty())
        return;
    convert(region);
    if (mapped_)
        put(region);
}

void X11EditorWindow::convert(const IRect& region)
{
    const IRect r = region.intersect(IRect{0, 0, width_, height_});
    const RgbaImage& surface = graphics_.surface().image();
    for (int y = r.T; y < r.B; ++y)
        format_->convert(surface.row(y) + static_cast<size_t>(r.L) * 4,
                         pixels_.data() + static_cast<size_t>(y) * width_ + r.L, r.width());
}

void X11EditorWindow::put(const IRect& region)
{
    const IRect r = region.intersect(IRect{0, 0, width_, height_});
    if (r.empty() || gone_)
        return;
    XPutImage(display_, window_, gc_, image_, r.L, r.T, r.L, r.T, static_cast<unsigned>(r.width()),
              static_cast<unsigned>(r.height()));
}

} // namespace Orvo
