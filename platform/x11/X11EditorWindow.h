#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/graphics/IRect.h"
#include "platform/graphics/MouseTracker.h"
#include "platform/graphics/SurfaceWatcher.h"
#include "platform/x11/X11PixelFormat.h"

// Xlib's types, declared the way Xlib does, so that no X header (and none of
// its macros) reaches the files that include this one.
struct _XDisplay;
struct _XGC;
struct _XImage;
union _XEvent;

namespace Orvo
{

class IGraphics;

// The editor's own X11 window inside a host's window, as an XEmbed client, on
// an X connection of its own (the host's is never shared). It shows the
// editor's framebuffer (copied with XPutImage after converting RGBA to the
// visual's pixels) and turns the window's events into the editor's mouse and
// key entry points. Nothing here waits or starts a thread: the owner calls
// processEvents when the connection is readable and onTimer periodically.
// main thread
class X11EditorWindow : private SurfaceWatcher
{
public:
    using WindowId = unsigned long; // an X11 XID

    // The XEmbed protocol version written into _XEMBED_INFO.
    static constexpr long kXEmbedVersion = 0;

    // Opens the default display ($DISPLAY), creates the window as a child of
    // `parent` at (0, 0), sized as the editor at its display scale, not mapped, with _XEMBED_INFO
    // {kXEmbedVersion, 0}, draws the whole editor into its pixel buffer and
    // flushes. Throws std::runtime_error:
    //   "cannot open the X display"
    //   "cannot use the parent X window 0x<parent in hex>"
    //   "the parent window's visual is not TrueColor of depth 24 or 32"
    //   "cannot create the editor's X window (X error <code>)"
    X11EditorWindow(IGraphics& graphics, WindowId parent);
    // Ends a drag still in progress (the host hears its end of edit), destroys
    // the window and closes the connection.
    ~X11EditorWindow();

    X11EditorWindow(const X11EditorWindow&) = delete;
    X11EditorWindow& operator=(const X11EditorWindow&) = delete;

    // The connection's file descriptor, to watch for reading.
    int connectionFd() const;
    WindowId window() const { return window_; }
    WindowId parent() const { return parent_; }
    // The embedder named by XEMBED_EMBEDDED_NOTIFY; 0 before it came.
    WindowId embedder() const { return embedder_; }
    // Whether we asked for the window to be mapped, and whether the server
    // said it is (MapNotify).
    bool mapRequested() const { return mapRequested_; }
    bool mapped() const { return mapped_; }
    // True once the window was destroyed from outside (with its parent).
    bool gone() const { return gone_; }
    // True once the connection broke (the server dropped our client, as
    // xkill does); from then on the window does nothing until destroyed.
    bool connectionLost() const { return connectionLost_; }

    // Handles every event the connection has received, without waiting:
    // nothing to read is fine. Then draws what changed.
    void processEvents();
    // Periodic work: events that other calls read into the queue, the map
    // of last resort for a host that did nothing with the window since it
    // was created, and drawing what changed.
    void onTimer();
    // Maps the window (once).
    void map();
    // Draws the editor at a display scale (IGraphics::setScale) and gives the
    // window the new size (round(layout size * factor)). True when the size
    // changed; the host's window is the host's to resize. The window follows
    // the editor's scale however it is set: this is one way.
    bool setScale(double factor);
    int width() const { return width_; }
    int height() const { return height_; }
    // For a host without a run loop, which never lets us see an event: maps
    // the window and hands its current picture to the server as the window's
    // background, so that the server repaints it by itself whenever it shows.
    void showWithoutEvents();

private:
    static void onConnectionLost(_XDisplay* display, void* self);

    void open();
    void close();
    // The editor's scale changed: the window and its pixels take the surface's size.
    void surfaceRescaled() override;
    // The pixel buffer and the XImage over it, at the window's size.
    void makeImage();
    void freeImage();
    void drainEvents();
    void handleEvent(_XEvent& event);
    void redrawDirty();
    // Converts the region of the editor's surface into the pixel buffer.
    void convert(const IRect& region);
    // Copies the region of the pixel buffer to the window.
    void put(const IRect& region);

    void mousePress(int x, int y, unsigned button, unsigned state, unsigned long time);
    void xembedMessage(long opcode, long data1);
    void requestFocus(unsigned long time);

    IGraphics& graphics_;
    WindowId parent_;
    int width_;
    int height_;
    _XDisplay* display_ = nullptr;
    WindowId window_ = 0;
    _XGC* gc_ = nullptr;
    _XImage* image_ = nullptr;
    int depth_ = 0;
    void* visual_ = nullptr; // the parent's Visual*
    std::optional<X11PixelFormat> format_;
    std::vector<uint32_t> pixels_;
    unsigned long xembedAtom_ = 0;

    WindowId embedder_ = 0;
    bool mapRequested_ = false;
    bool mapped_ = false;
    bool gone_ = false;
    bool connectionLost_ = false;
    // The picture is the window's background (showWithoutEvents), to be made again at a new size.
    bool showsBackgroundPicture_ = false;

    // Drags, double clicks (X11 leaves them to the client) and the wheel.
    MouseTracker mouse_;
};

} // namespace Orvo
