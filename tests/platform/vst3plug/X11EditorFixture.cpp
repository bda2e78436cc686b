/*
 * Runs a plugin editor inside a real X server and lets tests act as the host around it. SetUp
 * picks a server by screen depth, points DISPLAY at it, builds the host's window and then the
 * plugin and its view; tests attach the view, send synthetic input and pump the run loop. Input
 * goes out on the host's connection and takes effect only as the loop is pumped, so results are
 * polled for. Pictures are checked by comparing the window's pixels with those a second plugin
 * renders from the same state.
 */
#include "tests/platform/vst3plug/X11EditorFixture.h"

#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>

namespace Orvo::Testing
{

using namespace Vst;

namespace
{

std::map<int, std::unique_ptr<X11TestServer>>& servers()
{
    static std::map<int, std::unique_ptr<X11TestServer>> running;
    return running;
}

// Position of the lowest set bit, used to turn a channel mask into a shift: 0xff0000 gives 16. The
// zero test ends the loop for an empty mask, which gives 0.
int lowestBit(unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0)
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

} // namespace

X11TestServer* X11EditorFixture::server(int depth)
{
    // A missing server leaves a null entry, so the next call tries again. The pointer stays valid
    // until TearDownTestSuite clears the map.
    std::unique_ptr<X11TestServer>& entry = servers()[depth];
    if (!entry && X11TestServer::available())
        // Large enough for the editor at display scale 3 (3165 x 465) in a host's window.
        entry = std::make_unique<X11TestServer>(3300, 520, depth);
    return entry.get();
}

void X11EditorFixture::TearDownTestSuite()
{
    servers().clear();
}

void X11EditorFixture::SetUp()
{
    X11TestServer* xvfb = server(screenDepth());
    // The skip leaves SetUp with host, plug and view still null; TearDown runs all the same and
    // relies on that.
    if (xvfb == nullptr)
        GTEST_SKIP() << "Xvfb is not installed";
    // The plugin opens its own connection to the default display.
    setenv("DISPLAY", xvfb->displayName().c_str(), 1);

    host = XOpenDisplay(xvfb->displayName().c_str());
    ASSERT_NE(host, nullptr);
    const int screen = DefaultScreen(host);
    XVisualInfo visual{};
    ASSERT_TRUE(XMatchVisualInfo(host, screen, parentDepth(), parentVisualClass(), &visual))
        << "no visual of class " << parentVisualClass() << " and depth " << parentDepth();
    // A window whose visual or depth differs from the root's needs its own colormap and an
    // explicit border pixel; the inherited defaults would make XCreateWindow fail with BadMatch.
    parentColormap = XCreateColormap(host, RootWindow(host, screen), visual.visual, AllocNone);
    XSetWindowAttributes attributes{};
    attributes.colormap = parentColormap;
    attributes.border_pixel = 0;
    attributes.background_pixel = 0;
    attributes.event_mask = SubstructureNotifyMask;
    parent = XCreateWindow(host, RootWindow(host, screen), 0, 0, 1280, 400, 0, parentDepth(),
                           InputOutput, visual.visual,
                           CWColormap | CWBorderPixel | CWBackPixel | CWEventMask, &attributes);
    XMapWindow(host, parent);
    // The plugin refers to this window from another connection, so the server must have created it
    // before the plugin is handed its id.
    XSync(host, False);

    plug = createPlug();
    ASSERT_EQ(component()->initialize(nullptr), kResultOk);
    ASSERT_EQ(controller()->setComponentHandler(&handler), kResultOk);
    view = controller()->createView("editor");
    ASSERT_NE(view, nullptr);
}

CompressorPlugin* X11EditorFixture::createPlug()
{
    // The fixture owns the reference that comes with the new object; TearDown drops it and expects
    // the count to reach 0.
    return new OrvoVedidizOredevodur(IPlugInstanceInfo{});
}

// Override this together with createPlug(): offscreen() loads the tested plugin's state into the
// twin and its picture stands for the expected one.
CompressorPlugin* X11EditorFixture::createTwin()
{
    return new OrvoVedidizOredevodur(IPlugInstanceInfo{});
}

void X11EditorFixture::TearDown()
{
    // The view goes before the plugin, and the plugin before the host's window and connection. A
    // test that keeps its own reference to either object fails the count checks.
    if (view != nullptr)
    {
        EXPECT_EQ(view->release(), 0u);
    }
    view = nullptr;
    if (plug != nullptr)
    {
        controller()->setComponentHandler(nullptr);
        component()->terminate();
        EXPECT_EQ(component()->release(), 0u);
    }
    plug = nullptr;
    if (host != nullptr)
    {
        if (parent != 0) // a test may have destroyed it as a host would
            XDestroyWindow(host, parent);
        XFreeColormap(host, parentColormap);
        XCloseDisplay(host);
    }
    host = nullptr;
}

IComponent* X11EditorFixture::component()
{
    // IComponent and IEditController both declare getState and setState with the same signature,
    // so the base class named in the cast decides which side's state calls the caller reaches.
    return static_cast<ComponentStateForwarder*>(plug);
}

IEditController* X11EditorFixture::controller()
{
    return static_cast<ControllerStateForwarder*>(plug);
}

IAudioProcessor* X11EditorFixture::processor()
{
    return static_cast<IAudioProcessor*>(plug);
}

tresult X11EditorFixture::attach(IPlugFrame* hostFrame)
{
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformType), kResultTrue);
    if (hostFrame != nullptr)
    {
        EXPECT_EQ(view->setFrame(hostFrame), kResultOk);
    }
    // The window id itself travels in the pointer value; it is not the address of a variable.
    return view->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(parent)), kPlatformType);
}

void X11EditorFixture::detach()
{
    EXPECT_EQ(view->setFrame(nullptr), kResultOk);
    EXPECT_EQ(view->removed(), kResultOk);
}

std::vector<Window> X11EditorFixture::children(Window window)
{
    Window root = 0;
    Window parentOfWindow = 0;
    Window* list = nullptr;
    unsigned count = 0;
    std::vector<Window> result;
    // A failed query and a window without children both give an empty vector. The list belongs to
    // Xlib and is copied before it is freed.
    if (XQueryTree(host, window, &root, &parentOfWindow, &list, &count) != 0 && list != nullptr)
    {
        result.assign(list, list + count);
        XFree(list);
    }
    return result;
}

Window X11EditorFixture::child()
{
    XSync(host, False);
    const std::vector<Window> list = children(parent);
    // This check does not stop the test: with no child the caller gets 0, with several the
    // bottommost in stacking order.
    EXPECT_EQ(list.size(), 1u);
    return list.empty() ? 0 : list.front();
}

bool X11EditorFixture::isMapped(Window window)
{
    XWindowAttributes attributes{};
    // A mapped window under an unmapped ancestor counts as mapped here, whereas capture() demands
    // that it be viewable.
    return XGetWindowAttributes(host, window, &attributes) != 0 &&
           attributes.map_state != IsUnmapped;
}

bool X11EditorFixture::waitUntil(const std::function<bool()>& condition, bool pumpEvents,
                                 bool fireTimers, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        XSync(host, False);
        // Checked before the clock, so a condition that already holds returns without pumping, and
        // a timeout of 0 still gets one check.
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (pumpEvents)
            frame.pumpEvents(1);
        if (fireTimers)
            frame.fireTimers();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void X11EditorFixture::pumpFor(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
        XSync(host, False);
        frame.pumpEvents(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void X11EditorFixture::sendButton(int type, int x, int y, unsigned button, unsigned state,
                                  unsigned long afterMs)
{
    // The clock starts at 1000, so a first click() presses at 2000 and releases at 2050, and a
    // second one presses at 3050. Tests set afterMs to control the gap between clicks.
    eventTime += afterMs;
    XEvent event{};
    XButtonEvent& e = event.xbutton;
    e.type = type;
    e.display = host;
    e.window = child();
    e.root = DefaultRootWindow(host);
    e.time = eventTime;
    e.x = x;
    e.y = y;
    e.x_root = x;
    e.y_root = y;
    e.state = state;
    e.button = button;
    e.same_screen = True;
    // With a mask, the event reaches only clients that selected it on this window, and it is not
    // passed on to ancestors. The flush does not wait for the plugin to handle it.
    XSendEvent(host, e.window, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
               &event);
    XFlush(host);
}

void X11EditorFixture::sendMotion(int x, int y, unsigned state)
{
    // Drag steps come 20 ms apart. The caller passes the held buttons in state, such as
    // Button1Mask.
    eventTime += 20;
    XEvent event{};
    XMotionEvent& e = event.xmotion;
    e.type = MotionNotify;
    e.display = host;
    e.window = child();
    e.root = DefaultRootWindow(host);
    e.time = eventTime;
    e.x = x;
    e.y = y;
    e.x_root = x;
    e.y_root = y;
    e.state = state;
    e.same_screen = True;
    XSendEvent(host, e.window, False, PointerMotionMask, &event);
    XFlush(host);
}

void X11EditorFixture::sendKey(KeySym keysym)
{
    eventTime += 20;
    XEvent event{};
    XKeyEvent& e = event.xkey;
    e.type = KeyPress;
    e.display = host;
    e.window = child();
    e.root = DefaultRootWindow(host);
    e.time = eventTime;
    // Only a press with no modifiers is sent, so a keysym that needs Shift arrives as its key's
    // unshifted symbol.
    e.keycode = XKeysymToKeycode(host, keysym);
    e.same_screen = True;
    ASSERT_NE(e.keycode, 0u) << "no key for keysym " << keysym;
    XSendEvent(host, e.window, False, KeyPressMask, &event);
    XFlush(host);
}

void X11EditorFixture::sendEmbeddedNotify()
{
    XEvent event{};
    XClientMessageEvent& e = event.xclient;
    e.type = ClientMessage;
    e.window = child();
    e.message_type = XInternAtom(host, "_XEMBED", False);
    e.format = 32;
    // Reuses the last event's time without advancing it. Element 2, the detail, stays 0 from the
    // initialisation; element 3 names the embedding window.
    e.data.l[0] = static_cast<long>(eventTime);
    e.data.l[1] = 0; // XEMBED_EMBEDDED_NOTIFY
    e.data.l[3] = static_cast<long>(parent);
    e.data.l[4] = 0;
    // No mask: the window's creator receives it, as XEmbed embedders send it.
    XSendEvent(host, e.window, False, NoEventMask, &event);
    XFlush(host);
}

RgbaImage X11EditorFixture::capture(Window window)
{
    // The server has no picture of a window that is not shown.
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(host, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return {};
    // The whole window, at whatever scale it draws.
    const int width = attributes.width;
    const int height = attributes.height;
    XImage* image = XGetImage(host, window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    RgbaImage picture(width, height);
    // Channels are shifted down but not rescaled, so masks eight bits wide are assumed. With masks
    // 0xff0000, 0xff00 and 0xff, pixel 0x336699 becomes 51, 102, 153.
    const int redShift = lowestBit(image->red_mask);
    const int greenShift = lowestBit(image->green_mask);
    const int blueShift = lowestBit(image->blue_mask);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const unsigned long p = XGetPixel(image, x, y);
            picture.setPixel(x, y,
                             IColor(255, static_cast<int>((p & image->red_mask) >> redShift),
                                    static_cast<int>((p & image->green_mask) >> greenShift),
                                    static_cast<int>((p & image->blue_mask) >> blueShift)));
        }
    XDestroyImage(image);
    return picture;
}

RgbaImage X11EditorFixture::offscreen(double scale)
{
    // Drawn by a twin holding the same state: drawing the attached editor
    // itself would take the redraw flags its window is waiting for.
    Vst3Host::MemoryStream state;
    EXPECT_EQ(controller()->getState(&state), kResultOk);
    // Writing left the stream at its end; setState must read from the start.
    state.rewind();
    CompressorPlugin* twin = createTwin();
    IComponent* twinComponent = static_cast<ComponentStateForwarder*>(twin);
    IEditController* twinController = static_cast<ControllerStateForwarder*>(twin);
    EXPECT_EQ(twinComponent->initialize(nullptr), kResultOk);
    EXPECT_EQ(twinController->setState(&state), kResultOk);
    RgbaImage picture = renderEditor(*twin, scale);
    twinComponent->terminate();
    twinComponent->release();
    return picture;
}

bool X11EditorFixture::sameColours(const RgbaImage& a, const RgbaImage& b)
{
    // Empty pictures never match, so a capture of a window not yet viewable keeps
    // waitUntilShowsEditor() waiting.
    if (a.width() != b.width() || a.height() != b.height() || a.empty())
        return false;
    for (int y = 0; y < a.height(); ++y)
    {
        const uint8_t* p = a.row(y);
        const uint8_t* q = b.row(y);
        for (int x = 0; x < a.width(); ++x, p += 4, q += 4)
            if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2])
                return false;
    }
    return true;
}

bool X11EditorFixture::waitUntilShowsEditor(bool pumpEvents, bool fireTimers)
{
    // Rendered once, at scale 1, before the wait: set parameters first, since later changes do not
    // alter the expected picture, and a window at another scale differs in size and never matches.
    const RgbaImage expected = offscreen();
    const Window window = child();
    return waitUntil([&] { return sameColours(capture(window), expected); }, pumpEvents,
                     fireTimers);
}

double X11EditorFixture::normalized(int paramIdx)
{
    return controller()->getParamNormalized(static_cast<ParamID>(paramIdx));
}

} // namespace Orvo::Testing
