#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/graphics/IRect.h"
#include "platform/graphics/MouseTracker.h"
#include "platform/graphics/SurfaceWatcher.h"

// HWND spelled the way windows.h declares it, so that no Windows header (and none of its
// macros) reaches the files that include this one.
struct HWND__;

namespace Orvo
{

class IGraphics;

// The editor's own Win32 child window inside a host's window. It shows the editor's
// framebuffer (RGBA converted to the 32-bit BGRX of a device-independent bitmap, painted with
// SetDIBitsToDevice on WM_PAINT), turns the window's mouse, wheel and key messages into the
// editor's entry points, and redraws what changed from a window timer. Messages reach it on
// the thread that created it, through the host's message loop: no thread of its own.
// main thread
class Win32EditorWindow : private SurfaceWatcher
{
public:
    using WindowHandle = HWND__*;

    // The window class is kept registered while anything holds it: every editor window holds
    // it for its life, and a host's view for as long as it may open windows. It is registered
    // when the first window is made and unregistered when the last holder goes, on the
    // editor's thread: never from a static destructor, which would run under the loader lock
    // of the module's unload. main thread
    class ClassHold
    {
    public:
        ClassHold();
        ~ClassHold();
        ClassHold(const ClassHold&) = delete;
        ClassHold& operator=(const ClassHold&) = delete;
    };

    // The timer that redraws host-driven changes.
    static constexpr unsigned kRedrawTimerId = 1;
    static constexpr unsigned kRedrawIntervalMs = 30;

    // Creates a visible WS_CHILD window of the editor's size (at its display scale) at (0, 0) in
    // `parent`, draws the whole editor and starts the redraw timer. The window class is
    // registered on first use (see ClassHold). Throws std::runtime_error:
    //   "cannot use the parent window" (null or not a window)
    //   "cannot register the editor's window class (error <code>)"
    //   "cannot create the editor's window (error <code>)"
    Win32EditorWindow(IGraphics& graphics, WindowHandle parent);
    // Ends a drag still in progress (the host hears its end of edit), then destroys the window.
    ~Win32EditorWindow();

    Win32EditorWindow(const Win32EditorWindow&) = delete;
    Win32EditorWindow& operator=(const Win32EditorWindow&) = delete;

    WindowHandle window() const { return window_; }
    WindowHandle parent() const { return parent_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Draws the editor at a display scale (IGraphics::setScale) and gives the window the new
    // size (round(layout size * factor)). True when the size changed; the host's window is the
    // host's to resize. The window follows the editor's scale however it is set.
    bool setScale(double factor);

    // Called with the window's new DPI scale (DPI over 96) when the system says its DPI
    // changed: the host's window went to a monitor of another scale. The window leaves its
    // scale to the hook (a host's own scale may win); it may be destroyed within the hook.
    // Empty: nothing.
    void setDpiChangedHook(std::function<void(double dpiScale)> hook)
    {
        dpiChangedHook_ = std::move(hook);
    }

    // The display scale of a window, its DPI over 96, for a host that names none: the
    // window's own DPI where the system has GetDpiForWindow (looked up at run time: older
    // systems lack it), else the screen's LOGPIXELSX; 1 when neither answers.
    static double dpiScaleOf(WindowHandle window);
    // The window class's name, unique to this copy of the module.
    static const wchar_t* className();
    // Whether the class is registered now (for tests).
    static bool classRegistered();
    // Unregisters the class if no window uses it any more, whoever still holds it: the
    // module's exit call (ExitDll), for a host that let a view outlive it. A later window
    // registers it again.
    static void unregisterUnusedClass();

    // The message handler; public for the window procedure only. The first messages come
    // while the window is being created, before CreateWindowExW has returned its handle.
    std::intptr_t handleMessage(WindowHandle window, unsigned message, std::uintptr_t wParam,
                                std::intptr_t lParam);

private:
    // The editor's scale changed: the window and its bitmap take the surface's size.
    void surfaceRescaled() override;
    void redrawDirty();
    void convert(const IRect& region);
    void paint();
    void mousePress(int x, int y, MouseTracker::Button button, std::uintptr_t keys, bool isDouble);
    void mouseRelease(int x, int y, MouseTracker::Button button, std::uintptr_t keys);
    void mouseMotion(int x, int y, std::uintptr_t keys);
    // Gives the keyboard back to the host's window when it has it and no value is typed.
    void returnFocusOnceTyped();
    // Last in a message: the hook may destroy this window.
    void dpiChanged(double dpiScale);

    // First: the class outlives the window, which is destroyed in the destructor's body.
    ClassHold classHold_;
    IGraphics& graphics_;
    WindowHandle parent_;
    WindowHandle window_ = nullptr;
    int width_;
    int height_;
    // The framebuffer as the bitmap's pixels: 0x00RRGGBB, rows from the top.
    std::vector<std::uint32_t> pixels_;
    // Drags and the wheel; the system tells double clicks (CS_DBLCLKS).
    MouseTracker mouse_;
    std::function<void(double)> dpiChangedHook_;
};

} // namespace Orvo
