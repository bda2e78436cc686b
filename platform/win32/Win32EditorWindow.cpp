#include "platform/win32/Win32EditorWindow.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <cwchar>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/graphics/IGraphics.h"
#include "platform/graphics/IKeyPress.h"
#include "platform/graphics/IMouseMod.h"

// The DPI messages of Windows 10 (1703 on), spelled out for the headers of an older target.
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif
#ifndef WM_DPICHANGED_AFTERPARENT
#define WM_DPICHANGED_AFTERPARENT 0x02E3
#endif

namespace Orvo
{

namespace
{

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

HINSTANCE thisModule()
{
    // The DLL (or program) this code is linked into, found from an address inside it.
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&windowProcedure), &module);
    return module;
}

// The window class of this copy of the module: registered when the first window is made,
// unregistered when its last holder (a window, a host's view) goes or at the module's exit
// call. Two copies of the module, or two modules built from this code, register classes of
// different names. Its destructor runs under the loader lock of the unload and so calls
// nothing of USER32.
class WindowClass
{
public:
    static WindowClass& instance()
    {
        static WindowClass windowClass;
        return windowClass;
    }

    void hold()
    {
        std::lock_guard lock(mutex_);
        ++holders_;
    }

    void release()
    {
        std::lock_guard lock(mutex_);
        if (--holders_ == 0)
            unregisterLocked();
    }

    void ensureRegistered()
    {
        std::lock_guard lock(mutex_);
        if (atom_ != 0)
            return;
        WNDCLASSEXW description{};
        description.cbSize = sizeof description;
        description.style = CS_DBLCLKS;
        description.lpfnWndProc = windowProcedure;
        description.hInstance = thisModule();
        description.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        description.lpszClassName = name_;
        atom_ = RegisterClassExW(&description);
        if (atom_ == 0)
            throw std::runtime_error("cannot register the editor's window class (error " +
                                     std::to_string(GetLastError()) + ")");
    }

    // Fails, and keeps the class, while a window of it exists.
    void unregisterUnused()
    {
        std::lock_guard lock(mutex_);
        unregisterLocked();
    }

    bool registered()
    {
        std::lock_guard lock(mutex_);
        return atom_ != 0;
    }

    const wchar_t* name() const { return name_; }

private:
    WindowClass()
    {
        std::swprintf(name_, sizeof name_ / sizeof name_[0], L"OrvoVedidizOredevodurEditor%p",
                      static_cast<void*>(thisModule()));
    }

    void unregisterLocked()
    {
        if (atom_ != 0 && UnregisterClassW(name_, thisModule()))
            atom_ = 0;
    }

    std::mutex mutex_;
    int holders_ = 0;
    ATOM atom_ = 0;
    wchar_t name_[64] = {};
};

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
    {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32EditorWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    // Nothing may leave a window procedure as an exception: the host's message loop is C.
    try
    {
        return self->handleMessage(window, message, wParam, lParam);
    }
    catch (...)
    {
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// The keys of a mouse message, and the buttons it says are held.
IMouseMod modifiersOf(WPARAM keys)
{
    IMouseMod mod;
    mod.left = (keys & MK_LBUTTON) != 0;
    mod.right = (keys & MK_RBUTTON) != 0;
    mod.shift = (keys & MK_SHIFT) != 0;
    mod.ctrl = (keys & MK_CONTROL) != 0;
    mod.alt = GetKeyState(VK_MENU) < 0;
    return mod;
}

// The editing keys of the value entry; printable characters come as WM_CHAR.
bool specialKey(WPARAM virtualKey, IKeyPress& key)
{
    using Key = IKeyPress::Key;
    switch (virtualKey)
    {
    case VK_BACK:
        key = IKeyPress::special(Key::Backspace);
        return true;
    case VK_DELETE:
        key = IKeyPress::special(Key::Delete);
        return true;
    case VK_RETURN:
        key = IKeyPress::special(Key::Enter);
        return true;
    case VK_ESCAPE:
        key = IKeyPress::special(Key::Escape);
        return true;
    case VK_LEFT:
        key = IKeyPress::special(Key::Left);
        return true;
    case VK_RIGHT:
        key = IKeyPress::special(Key::Right);
        return true;
    case VK_HOME:
        key = IKeyPress::special(Key::Home);
        return true;
    case VK_END:
        key = IKeyPress::special(Key::End);
        return true;
    default:
        return false;
    }
}

} // namespace

const wchar_t* Win32EditorWindow::className()
{
    return WindowClass::instance().name();
}

bool Win32EditorWindow::classRegistered()
{
    return WindowClass::instance().registered();
}

void Win32EditorWindow::unregisterUnusedClass()
{
    WindowClass::instance().unregisterUnused();
}

Win32EditorWindow::ClassHold::ClassHold()
{
    WindowClass::instance().hold();
}

Win32EditorWindow::ClassHold::~ClassHold()
{
    WindowClass::instance().release();
}

Win32EditorWindow::Win32EditorWindow(IGraphics& graphics, WindowHandle parent)
    : graphics_(graphics), parent_(parent), width_(graphics.width()), height_(graphics.height()),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0u),
      mouse_(graphics)
{
    if (parent == nullptr || !IsWindow(parent))
        throw std::runtime_error("cannot use the parent window");
    WindowClass::instance().ensureRegistered();

    graphics_.drawAll();
    convert(IRect{0, 0, width_, height_});

    window_ = CreateWindowExW(0, className(), L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                              width_, height_, parent, nullptr, thisModule(), this);
    if (window_ == nullptr)
        throw std::runtime_error("cannot create the editor's window (error " +
                                 std::to_string(GetLastError()) + ")");
    SetTimer(window_, kRedrawTimerId, kRedrawIntervalMs, nullptr);
    graphics_.addWatcher(this);
}

bool Win32EditorWindow::setScale(double factor)
{
    const int width = width_;
    const int height = height_;
    graphics_.setScale(factor); // surfaceRescaled follows
    return width != width_ || height != height_;
}

void Win32EditorWindow::surfaceRescaled()
{
    if (graphics_.width() == width_ && graphics_.height() == height_)
        return;
    // A drag in progress ends where it was: its positions belong to the old size.
    mouse_.endDrag();
    width_ = graphics_.width();
    height_ = graphics_.height();
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0u);
    graphics_.drawAll();
    convert(IRect{0, 0, width_, height_});
    if (window_ != nullptr)
    {
        SetWindowPos(window_, nullptr, 0, 0, width_, height_,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        InvalidateRect(window_, nullptr, FALSE);
    }
}

double Win32EditorWindow::dpiScaleOf(WindowHandle window)
{
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    UINT dpi = 0;
    if (window != nullptr && IsWindow(window))
        if (HMODULE user32 = GetModuleHandleW(L"user32.dll"))
            if (FARPROC found = GetProcAddress(user32, "GetDpiForWindow"))
                dpi = reinterpret_cast<GetDpiForWindowFunction>(
                    reinterpret_cast<void (*)()>(found))(window);
    if (dpi == 0)
    {
        HWND target = window != nullptr && IsWindow(window) ? window : nullptr;
        if (HDC dc = GetDC(target))
        {
            dpi = static_cast<UINT>(std::max(0, GetDeviceCaps(dc, LOGPIXELSX)));
            ReleaseDC(target, dc);
        }
    }
    return dpi > 0 ? dpi / 96.0 : 1.0;
}

Win32EditorWindow::~Win32EditorWindow()
{
    graphics_.removeWatcher(this);
    mouse_.endDrag();
    if (window_ != nullptr)
    {
        // No message may reach this object once it is gone.
        KillTimer(window_, kRedrawTimerId);
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        if (GetCapture() == window_)
            ReleaseCapture();
        DestroyWindow(window_);
        window_ = nullptr;
    }
}

std::intptr_t Win32EditorWindow::handleMessage(WindowHandle window, unsigned message,
                                               std::uintptr_t wParam, std::intptr_t lParam)
{
    if (window_ == nullptr)
        window_ = window;
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    switch (message)
    {
    case WM_PAINT:
        paint();
        return 0;
    case WM_ERASEBKGND:
        return 1; // every pixel is painted
    case WM_TIMER:
        if (wParam == kRedrawTimerId)
        {
            graphics_.onTimer();
            redrawDirty();
        }
        return 0;
    case WM_LBUTTONDOWN:
        mousePress(x, y, MouseTracker::Button::Left, wParam, false);
        return 0;
    case WM_LBUTTONDBLCLK:
        mousePress(x, y, MouseTracker::Button::Left, wParam, true);
        return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        mousePress(x, y, MouseTracker::Button::Right, wParam, false);
        return 0;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        mousePress(x, y, MouseTracker::Button::Middle, wParam, false);
        return 0;
    case WM_LBUTTONUP:
        mouseRelease(x, y, MouseTracker::Button::Left, wParam);
        return 0;
    case WM_RBUTTONUP:
        mouseRelease(x, y, MouseTracker::Button::Right, wParam);
        return 0;
    case WM_MBUTTONUP:
        mouseRelease(x, y, MouseTracker::Button::Middle, wParam);
        return 0;
    case WM_MOUSEMOVE:
        mouseMotion(x, y, wParam);
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the mouse (a host dialog, Alt+Tab): the drag ends here.
        if (reinterpret_cast<HWND>(lParam) != window_)
            mouse_.endDrag();
        return 0;
    case WM_MOUSEWHEEL:
    {
        // The wheel's position comes in screen coordinates.
        POINT point{x, y};
        ScreenToClient(window_, &point);
        const float steps =
            static_cast<float>(GET_WHEEL_DELTA_WPARAM(wParam)) / static_cast<float>(WHEEL_DELTA);
        mouse_.wheel(point.x, point.y, modifiersOf(GET_KEYSTATE_WPARAM(wParam)), steps);
        redrawDirty();
        return 0;
    }
    case WM_NCDESTROY:
        // The host destroyed its window, and this one with it, before removing the editor: a
        // drag ends its edit, and nothing here touches the handle again.
        mouse_.endDrag();
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        window_ = nullptr;
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_DPICHANGED_AFTERPARENT:
        // What a child window gets in a per-monitor aware host (v2) once its top-level
        // window has taken a monitor's DPI; the child's own DPI is the new one.
        dpiChanged(dpiScaleOf(window));
        return 0;
    case WM_DPICHANGED:
        // A top-level window's, with the new DPI: a host that passes its own on.
        dpiChanged(LOWORD(wParam) / 96.0);
        return 0;
    case WM_GETDLGCODE:
        // Enter, Escape and the arrows belong to an open value entry, not to a host dialog.
        return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
    {
        IKeyPress key;
        if (specialKey(wParam, key))
        {
            if (graphics_.onKeyDown(key))
            {
                returnFocusOnceTyped();
                redrawDirty();
                return 0;
            }
        }
        break;
    }
    case WM_CHAR:
        if (wParam >= 0x20 && wParam < 0x7F)
        {
            if (graphics_.onKeyDown(IKeyPress::typed(static_cast<char>(wParam))))
            {
                redrawDirty();
                return 0;
            }
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

void Win32EditorWindow::mousePress(int x, int y, MouseTracker::Button button,
                                   std::uintptr_t keys, bool isDouble)
{
    if (!mouse_.pressDecided(x, y, button, modifiersOf(keys), isDouble))
        return; // a second button during a drag
    SetCapture(window_);
    // Typed values need the keyboard; a click that closed the entry gives it back.
    if (graphics_.textEntry().isOpen())
        SetFocus(window_);
    else
        returnFocusOnceTyped();
    redrawDirty();
}

void Win32EditorWindow::returnFocusOnceTyped()
{
    // The host's shortcuts work again once no value is being typed.
    if (!graphics_.textEntry().isOpen() && GetFocus() == window_ && parent_ != nullptr)
        SetFocus(parent_);
}

void Win32EditorWindow::mouseRelease(int x, int y, MouseTracker::Button button,
                                     std::uintptr_t keys)
{
    if (!mouse_.release(x, y, button, modifiersOf(keys)))
        return;
    // After the drag has ended here: the capture change this causes then ends nothing more.
    if (GetCapture() == window_)
        ReleaseCapture();
    redrawDirty();
}

void Win32EditorWindow::mouseMotion(int x, int y, std::uintptr_t keys)
{
    if (mouse_.motion(x, y, modifiersOf(keys)))
        redrawDirty();
}

void Win32EditorWindow::dpiChanged(double dpiScale)
{
    if (!dpiChangedHook_ || !(dpiScale > 0.0))
        return;
    // A copy: the hook goes with this window.
    const std::function<void(double)> hook = dpiChangedHook_;
    hook(dpiScale);
}

void Win32EditorWindow::redrawDirty()
{
    if (window_ == nullptr || !graphics_.isDirty())
        return;
    const IRect region = graphics_.draw().intersect(IRect{0, 0, width_, height_});
    if (region.empty())
        return;
    convert(region);
    RECT rect{region.L, region.T, region.R, region.B};
    InvalidateRect(window_, &rect, FALSE);
}

void Win32EditorWindow::convert(const IRect& region)
{
    const IRect r = region.intersect(IRect{0, 0, width_, height_});
    const RgbaImage& surface = graphics_.surface().image();
    for (int y = r.T; y < r.B; ++y)
    {
        const std::uint8_t* in = surface.row(y) + static_cast<std::size_t>(r.L) * 4;
        std::uint32_t* out = pixels_.data() + static_cast<std::size_t>(y) * width_ + r.L;
        for (int i = 0; i < r.width(); ++i, in += 4)
            out[i] = std::uint32_t(in[0]) << 16 | std::uint32_t(in[1]) << 8 | in[2];
    }
}

void Win32EditorWindow::paint()
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(window_, &ps);
    if (dc == nullptr)
        return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_; // rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // The whole bitmap, clipped by the system to the region being painted.
    SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(width_), static_cast<DWORD>(height_), 0, 0, 0,
                      static_cast<UINT>(height_), pixels_.data(), &info, DIB_RGB_COLORS);
    EndPaint(window_, &ps);
}

} // namespace Orvo
