#pragma once

// The host's side of an embedded editor under a private Xvfb, for the CLAP
// and LV2 editor tests: a connection of the host's own, a top-level window the
// editor is embedded in, and pointer events sent to the editor's window.
#include "tests/platform/x11/X11TestServer.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace Orvo::HostTest
{

class X11HostWindow
{
public:
    // Null when no Xvfb is installed; one server per test program.
    static X11HostWindow* make()
    {
        if (!Testing::X11TestServer::available())
            return nullptr;
        static Testing::X11TestServer server(1280, 400, 24);
        setenv("DISPLAY", server.displayName().c_str(), 1);
        return new X11HostWindow();
    }

    ~X11HostWindow()
    {
        XDestroyWindow(display, parent);
        XCloseDisplay(display);
    }

    std::vector<Window> children()
    {
        XSync(display, False);
        Window root = 0, up = 0, *list = nullptr;
        unsigned n = 0;
        std::vector<Window> result;
        if (XQueryTree(display, parent, &root, &up, &list, &n) != 0)
        {
            result.assign(list, list + n);
            if (list != nullptr)
                XFree(list);
        }
        return result;
    }

    // The window's size as the server has it.
    std::pair<int, int> sizeOf(Window w)
    {
        XWindowAttributes a{};
        XGetWindowAttributes(display, w, &a);
        return {a.width, a.height};
    }

    bool isMapped(Window w)
    {
        XWindowAttributes a{};
        return XGetWindowAttributes(display, w, &a) != 0 && a.map_state != IsUnmapped;
    }

    void button(Window to, int type, int x, int y, unsigned state)
    {
        time_ += type == ButtonPress ? 1000 : 20;
        XEvent event{};
        XButtonEvent& e = event.xbutton;
        e.type = type;
        e.display = display;
        e.window = to;
        e.root = DefaultRootWindow(display);
        e.time = time_;
        e.x = e.x_root = x;
        e.y = e.y_root = y;
        e.state = state;
        e.button = Button1;
        e.same_screen = True;
        XSendEvent(display, to, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
                   &event);
        XSync(display, False);
    }

    void motion(Window to, int x, int y)
    {
        time_ += 20;
        XEvent event{};
        XMotionEvent& e = event.xmotion;
        e.type = MotionNotify;
        e.display = display;
        e.window = to;
        e.root = DefaultRootWindow(display);
        e.time = time_;
        e.x = e.x_root = x;
        e.y = e.y_root = y;
        e.state = Button1Mask;
        e.same_screen = True;
        XSendEvent(display, to, False, PointerMotionMask, &event);
        XSync(display, False);
    }

    // A drag up by `pixels` on the knob of parameter index (the editor's layout), on an editor
    // drawn at display scale `scale` (positions and pixels in the window's pixels).
    void dragKnob(Window to, int index, int pixels, double scale = 1.0)
    {
        const int x = static_cast<int>(std::lround((27 + 103 * index + 39) * scale));
        const int y = static_cast<int>(std::lround(79 * scale));
        button(to, ButtonPress, x, y, 0);
        for (int step = 1; step <= 3; ++step)
            motion(to, x, y - pixels * step / 3);
        button(to, ButtonRelease, x, y - pixels, Button1Mask);
    }

    Display* display = nullptr;
    Window parent = 0;

private:
    X11HostWindow()
    {
        display = XOpenDisplay(nullptr);
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1100, 200, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
    }
    unsigned long time_ = 1000;
};

} // namespace Orvo::HostTest
