// The editor in a host's HWND, under a real window system (Wine with Xvfb in CI): the plugin's
// view attached to a top-level window the test creates, driven by window messages as a host's
// message loop delivers them.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/EditorSnapshot.h"
#include "platform/graphics/IGraphics.h"
#include "platform/graphics/RgbaImage.h"
#include "platform/vst3/Vst3.h"
#include "platform/vst3plug/ComponentStateForwarder.h"
#include "platform/vst3plug/ControllerStateForwarder.h"
#include "platform/vst3plug/IPlugVST3View.h"
#include "platform/win32/Win32EditorWindow.h"
#include "plugin/OrvoVedidizOredevodur.h"
#include "tools/vst3host/ComponentHandlerRecorder.h"
#include "tools/vst3host/MemoryStream.h"

// Windows headers after ours: their macros clash with our names.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace Orvo::Testing
{
namespace
{

using namespace Vst;
using Plug = OrvoVedidizOredevodur;
using Kind = Vst3Host::ComponentHandlerRecorder::Kind;
using Call = Vst3Host::ComponentHandlerRecorder::Call;

constexpr int kEditorWidth = 1055;
constexpr int kEditorHeight = 155;
constexpr int kKnobY = 79;  // the middle of the knob images
constexpr int kTextY = 129; // inside the value texts
int knobCentreX(int index)
{
    return 66 + 103 * index;
}

LPARAM point(int x, int y)
{
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)),
                      static_cast<WORD>(static_cast<SHORT>(y)));
}

std::vector<HWND> childrenOf(HWND window)
{
    std::vector<HWND> found;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM list) -> BOOL
        {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

int countOf(const std::vector<Call>& calls, Kind kind)
{
    int n = 0;
    for (const Call& c : calls)
        n += c.kind == kind ? 1 : 0;
    return n;
}

class Win32EditorViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WNDCLASSW hostClass{};
        hostClass.lpfnWndProc = DefWindowProcW;
        hostClass.hInstance = GetModuleHandleW(nullptr);
        hostClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        hostClass.lpszClassName = L"OrvoTestHostWindow";
        RegisterClassW(&hostClass); // once per program; later calls fail harmlessly
        parent = CreateWindowExW(0, L"OrvoTestHostWindow", L"host", WS_POPUP | WS_VISIBLE, 0, 0,
                                 1200, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (parent == nullptr)
            GTEST_SKIP() << "no window system (Wine needs a display: run under Xvfb)";
        pump(20);

        plug = new OrvoVedidizOredevodur(IPlugInstanceInfo{});
        ASSERT_EQ(component()->initialize(nullptr), kResultOk);
        ASSERT_EQ(controller()->setComponentHandler(&handler), kResultOk);
        view = controller()->createView("editor");
        ASSERT_NE(view, nullptr);
    }

    void TearDown() override
    {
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
        if (parent != nullptr)
            DestroyWindow(parent);
        parent = nullptr;
        pump(0);
    }

    IComponent* component() { return static_cast<ComponentStateForwarder*>(plug); }
    IEditController* controller() { return static_cast<ControllerStateForwarder*>(plug); }
    double normalized(int paramIdx) { return controller()->getParamNormalized(paramIdx); }

    // The host's message loop, for a while.
    static void pump(int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        do
        {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            Sleep(1);
        } while (std::chrono::steady_clock::now() < end);
    }

    static bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 3000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end)
        {
            pump(10);
            if (condition())
                return true;
        }
        return condition();
    }

    void attach()
    {
        ASSERT_EQ(view->isPlatformTypeSupported("HWND"), kResultTrue);
        ASSERT_EQ(view->attached(parent, "HWND"), kResultOk);
        const std::vector<HWND> children = childrenOf(parent);
        ASSERT_EQ(children.size(), 1u);
        editor = children[0];
    }
    void detach()
    {
        EXPECT_EQ(view->removed(), kResultOk);
        editor = nullptr;
    }

    // What the window system shows of the editor's window, as RGBA with opaque alpha.
    RgbaImage capture()
    {
        RgbaImage picture(kEditorWidth, kEditorHeight);
        HDC screen = GetDC(editor);
        HDC memory = CreateCompatibleDC(screen);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = kEditorWidth;
        info.bmiHeader.biHeight = -kEditorHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ previous = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, kEditorWidth, kEditorHeight, screen, 0, 0, SRCCOPY);
        GdiFlush();
        const auto* pixels = static_cast<const std::uint32_t*>(bits);
        for (int y = 0; y < kEditorHeight; ++y)
        {
            std::uint8_t* out = picture.row(y);
            for (int x = 0; x < kEditorWidth; ++x, out += 4)
            {
                const std::uint32_t p = pixels[static_cast<std::size_t>(y) * kEditorWidth + x];
                out[0] = static_cast<std::uint8_t>(p >> 16);
                out[1] = static_cast<std::uint8_t>(p >> 8);
                out[2] = static_cast<std::uint8_t>(p);
                out[3] = 255;
            }
        }
        SelectObject(memory, previous);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(editor, screen);
        return picture;
    }

    // The editor drawn offscreen by a twin holding the same state (drawing the attached editor
    // itself would take the redraw flags its window is waiting for).
    RgbaImage offscreen()
    {
        Vst3Host::MemoryStream state;
        EXPECT_EQ(controller()->getState(&state), kResultOk);
        state.rewind();
        auto* twin = new OrvoVedidizOredevodur(IPlugInstanceInfo{});
        auto* twinComponent = static_cast<IComponent*>(static_cast<ComponentStateForwarder*>(twin));
        auto* twinController =
            static_cast<IEditController*>(static_cast<ControllerStateForwarder*>(twin));
        EXPECT_EQ(twinComponent->initialize(nullptr), kResultOk);
        EXPECT_EQ(twinController->setState(&state), kResultOk);
        RgbaImage picture = renderEditor(*twin);
        twinComponent->terminate();
        twinComponent->release();
        return picture;
    }

    static int differingPixels(const RgbaImage& a, const RgbaImage& b)
    {
        if (a.width() != b.width() || a.height() != b.height())
            return -1;
        int count = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
            {
                const std::uint8_t* p = a.row(y) + 4 * x;
                const std::uint8_t* q = b.row(y) + 4 * x;
                count += (p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) ? 1 : 0;
            }
        return count;
    }

    // Waits until the window shows exactly what the editor renders offscreen.
    bool waitUntilShowsEditor()
    {
        const RgbaImage expected = offscreen();
        int lastDifference = -1;
        const bool same = waitUntil(
            [&]
            {
                lastDifference = differingPixels(capture(), expected);
                return lastDifference == 0;
            });
        if (!same)
            ADD_FAILURE() << lastDifference << " pixels differ from the offscreen rendering";
        return same;
    }

    void send(UINT message, WPARAM wParam, int x, int y)
    {
        SendMessageW(editor, message, wParam, point(x, y));
    }

    HWND parent = nullptr;
    HWND editor = nullptr;
    Vst3Host::ComponentHandlerRecorder handler;
    OrvoVedidizOredevodur* plug = nullptr;
    IPlugView* view = nullptr;
};

TEST_F(Win32EditorViewTest, AttachMakesAVisibleChildOfTheEditorsSizeAndRemovedDestroysIt)
{
    EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), kResultFalse);
    attach();
    const LONG_PTR style = GetWindowLongPtrW(editor, GWL_STYLE);
    EXPECT_NE(style & WS_CHILD, 0);
    EXPECT_NE(style & WS_VISIBLE, 0);
    EXPECT_EQ(GetParent(editor), parent);
    RECT client{};
    ASSERT_TRUE(GetClientRect(editor, &client));
    EXPECT_EQ(client.right - client.left, kEditorWidth);
    EXPECT_EQ(client.bottom - client.top, kEditorHeight);
    wchar_t className[128] = {};
    GetClassNameW(editor, className, 128);
    EXPECT_EQ(std::wstring(className), std::wstring(Win32EditorWindow::className()));
    EXPECT_TRUE(Win32EditorWindow::classRegistered());
    ViewRect size{};
    EXPECT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.right - size.left, kEditorWidth);
    EXPECT_EQ(size.bottom - size.top, kEditorHeight);

    detach();
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_TRUE(childrenOf(parent).empty());
}

TEST_F(Win32EditorViewTest, TheWindowLayerOpensInAValidParentAndRefusesAnInvalidOne)
{
    auto* graphics = dynamic_cast<IGraphics*>(plug->getGUI());
    ASSERT_NE(graphics, nullptr);
    EXPECT_NO_THROW({
        Win32EditorWindow window(*graphics, parent);
        EXPECT_EQ(GetParent(window.window()), parent);
    });
    EXPECT_TRUE(childrenOf(parent).empty());
    EXPECT_THROW(Win32EditorWindow(*graphics, nullptr), std::runtime_error);
}

TEST_F(Win32EditorViewTest, TheWindowShowsExactlyTheOffscreenRendering)
{
    attach();
    EXPECT_TRUE(waitUntilShowsEditor());
    detach();
}

// A restored state moves the knobs; the window timer alone redraws them (no input message).
TEST_F(Win32EditorViewTest, HostChangesAreRedrawnFromTheWindowTimer)
{
    attach();
    ASSERT_TRUE(waitUntilShowsEditor());
    const RgbaImage before = capture();
    Vst3Host::MemoryStream state;
    ASSERT_EQ(controller()->getState(&state), kResultOk);
    std::vector<std::uint8_t> bytes = state.bytes();
    ASSERT_EQ(bytes.size(), 84u);
    const double threshold = -30.0; // little-endian double at index 3
    std::memcpy(bytes.data() + 3 * 8, &threshold, 8);
    state.setBytes(bytes);
    ASSERT_EQ(controller()->setState(&state), kResultOk);
    ASSERT_NE(differingPixels(before, offscreen()), 0) << "the change shows nothing";
    EXPECT_TRUE(waitUntilShowsEditor());
    detach();
}

// The window layer at display scale 2: twice the size, and a drag at the Color knob's scaled
// position moving it as far as the same drag in layout pixels does at scale 1.
TEST_F(Win32EditorViewTest, AtScaleTwoTheWindowIsTwiceAsLargeAndADragOnAScaledKnobMovesIt)
{
    MoveWindow(parent, 0, 0, 2200, 400, TRUE); // the host makes room, as on resizeView
    attach();
    Win32EditorWindow* window = static_cast<IPlugVST3View*>(view)->nativeWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->setScale(2.0));
    EXPECT_FALSE(window->setScale(2.0)) << "the same scale changes nothing";
    RECT client{};
    GetClientRect(editor, &client);
    EXPECT_EQ(client.right - client.left, 2110);
    EXPECT_EQ(client.bottom - client.top, 310);
    pump(40);
    handler.clear();

    const double start = normalized(Plug::kColor);
    const int x = 2 * knobCentreX(Plug::kColor);
    send(WM_LBUTTONDOWN, MK_LBUTTON, x, 2 * kKnobY);
    for (int step = 1; step <= 4; ++step)
        send(WM_MOUSEMOVE, MK_LBUTTON, x, 2 * kKnobY + 10 * step);
    send(WM_LBUTTONUP, 0, x, 2 * kKnobY + 40);
    // 40 window pixels are 20 layout pixels of the 78 the knob is high.
    EXPECT_NEAR(normalized(Plug::kColor), start - 20.0 / 78.0 / 4.0, 1e-9);
    const std::vector<Call> calls = handler.calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front().kind, Kind::BeginEdit);
    EXPECT_EQ(calls.back().kind, Kind::EndEdit);
    for (const Call& c : calls)
        EXPECT_EQ(c.id, static_cast<ParamID>(Plug::kColor));

    EXPECT_TRUE(window->setScale(1.0));
    EXPECT_TRUE(waitUntilShowsEditor());
    detach();
}

TEST_F(Win32EditorViewTest, TheDpiScaleOfAWindowIsItsDpiOver96)
{
    // Wine's screens and windows are at 96 DPI unless its settings say otherwise.
    const double scale = Win32EditorWindow::dpiScaleOf(parent);
    EXPECT_GE(scale, 1.0);
    EXPECT_LE(scale, 4.0);
    HDC screen = GetDC(nullptr);
    const double screenScale = GetDeviceCaps(screen, LOGPIXELSX) / 96.0;
    ReleaseDC(nullptr, screen);
    // Without a window the screen's DPI answers.
    EXPECT_DOUBLE_EQ(Win32EditorWindow::dpiScaleOf(nullptr), screenScale);
}

struct DragCase
{
    const char* name;
    WPARAM keys; // modifier keys held during the drag
    double gearing;
};

class Win32DragTest : public Win32EditorViewTest, public ::testing::WithParamInterface<DragCase>
{
};

// A drag of 20 pixels down on the plain Color knob (78 pixels high, in the middle at its
// default): the value falls by 20 / 78 / gearing, the host hears begin, performs and end, and
// the parameter follows.
TEST_P(Win32DragTest, ADragReachesPerformEditAndTheParameter)
{
    attach();
    pump(40);
    handler.clear();
    const double start = normalized(Plug::kColor);
    ASSERT_NEAR(start, 0.5, 1e-12);
    const int x = knobCentreX(Plug::kColor);
    send(WM_LBUTTONDOWN, MK_LBUTTON | GetParam().keys, x, kKnobY);
    EXPECT_EQ(GetCapture(), editor);
    for (int step = 1; step <= 4; ++step)
        send(WM_MOUSEMOVE, MK_LBUTTON | GetParam().keys, x, kKnobY + 5 * step);
    send(WM_LBUTTONUP, GetParam().keys, x, kKnobY + 20);
    EXPECT_NE(GetCapture(), editor);

    EXPECT_NEAR(normalized(Plug::kColor), start - 20.0 / 78.0 / GetParam().gearing, 1e-9);
    const std::vector<Call> calls = handler.calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front().kind, Kind::BeginEdit);
    EXPECT_EQ(calls.front().id, static_cast<ParamID>(Plug::kColor));
    EXPECT_EQ(calls.back().kind, Kind::EndEdit);
    EXPECT_EQ(countOf(calls, Kind::PerformEdit), 4);
    EXPECT_EQ(calls[calls.size() - 2].value, normalized(Plug::kColor));
    EXPECT_TRUE(waitUntilShowsEditor());
    detach();
}

INSTANTIATE_TEST_SUITE_P(Modifiers, Win32DragTest,
                         ::testing::Values(DragCase{"Plain", 0, 4.0},
                                           DragCase{"ShiftIsFiner", MK_SHIFT, 40.0},
                                           DragCase{"CtrlIsFiner", MK_CONTROL, 40.0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct WheelCase
{
    const char* name;
    WPARAM keys;
    int notches;
    double change;
};

class Win32WheelTest : public Win32EditorViewTest, public ::testing::WithParamInterface<WheelCase>
{
};

TEST_P(Win32WheelTest, TheWheelMovesTheKnobUnderTheMouse)
{
    attach();
    pump(20);
    handler.clear();
    const double start = normalized(Plug::kColor);
    // WM_MOUSEWHEEL carries screen coordinates.
    POINT at{knobCentreX(Plug::kColor), kKnobY};
    ClientToScreen(editor, &at);
    const WPARAM wParam = MAKEWPARAM(static_cast<WORD>(GetParam().keys),
                                     static_cast<WORD>(GetParam().notches * WHEEL_DELTA));
    SendMessageW(editor, WM_MOUSEWHEEL, wParam, point(at.x, at.y));
    EXPECT_NEAR(normalized(Plug::kColor), start + GetParam().change, 1e-12);
    const std::vector<Call> calls = handler.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, Kind::BeginEdit);
    EXPECT_EQ(calls[1].kind, Kind::PerformEdit);
    EXPECT_EQ(calls[1].value, normalized(Plug::kColor));
    EXPECT_EQ(calls[2].kind, Kind::EndEdit);
    detach();
}

INSTANTIATE_TEST_SUITE_P(Steps, Win32WheelTest,
                         ::testing::Values(WheelCase{"Up", 0, 1, 0.01},
                                           WheelCase{"Down", 0, -1, -0.01},
                                           WheelCase{"ShiftIsFiner", MK_SHIFT, 1, 0.001},
                                           WheelCase{"CtrlIsFiner", MK_CONTROL, -1, -0.001}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TypingCase
{
    const char* name;
    const char* typed;
    WPARAM finalKey;
    double expectedPlain; // when confirmed
    bool confirmed;
};

class Win32TypingTest : public Win32EditorViewTest, public ::testing::WithParamInterface<TypingCase>
{
};

TEST_P(Win32TypingTest, KeysTypedIntoTheValuePromptReachTheParameter)
{
    attach();
    pump(20);
    const double before = plug->getParam(Plug::kPower)->value();
    send(WM_LBUTTONDOWN, MK_LBUTTON, knobCentreX(Plug::kPower), kTextY);
    send(WM_LBUTTONUP, 0, knobCentreX(Plug::kPower), kTextY);
    handler.clear();
    for (const char* c = GetParam().typed; *c != 0; ++c)
        SendMessageW(editor, WM_CHAR, static_cast<WPARAM>(*c), 1);
    SendMessageW(editor, WM_KEYDOWN, GetParam().finalKey, 1);
    pump(20);

    const double expected = GetParam().confirmed ? GetParam().expectedPlain : before;
    EXPECT_DOUBLE_EQ(plug->getParam(Plug::kPower)->value(), expected);
    const std::vector<Call> calls = handler.calls();
    if (GetParam().confirmed)
    {
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[1].kind, Kind::PerformEdit);
        EXPECT_EQ(calls[1].id, static_cast<ParamID>(Plug::kPower));
        EXPECT_EQ(calls[1].value, normalized(Plug::kPower));
    }
    else
    {
        EXPECT_TRUE(calls.empty());
    }
    // The prompt is closed, the knob shows the value and the host has the keyboard again.
    EXPECT_TRUE(waitUntilShowsEditor());
    EXPECT_NE(GetFocus(), editor);
    detach();
}

INSTANTIATE_TEST_SUITE_P(
    Entries, Win32TypingTest,
    ::testing::Values(TypingCase{"DigitsThenReturn", "25", VK_RETURN, 25.0, true},
                      TypingCase{"AboveTheRangeIsClamped", "999", VK_RETURN, 100.0, true},
                      TypingCase{"EscapeKeepsTheValue", "7", VK_ESCAPE, 0.0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Win32EditorViewTest, ADragCutShortByRemovalStillEndsTheEdit)
{
    attach();
    pump(20);
    handler.clear();
    const int x = knobCentreX(Plug::kSoftness);
    send(WM_LBUTTONDOWN, MK_LBUTTON, x, kKnobY);
    send(WM_MOUSEMOVE, MK_LBUTTON, x, kKnobY - 10);
    detach();
    const std::vector<Call> calls = handler.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(countOf(calls, Kind::BeginEdit), 1);
    EXPECT_EQ(countOf(calls, Kind::EndEdit), 1);
    EXPECT_EQ(calls.back().kind, Kind::EndEdit);
}

// A host may destroy its window, and the editor's with it, before it removes the editor: the
// drag in progress still ends its edit once, and removing the editor afterwards touches no
// window.
TEST_F(Win32EditorViewTest, AHostWindowDestroyedFirstEndsTheDragAndLeavesRemovalSafe)
{
    attach();
    pump(20);
    handler.clear();
    const int x = knobCentreX(Plug::kSoftness);
    send(WM_LBUTTONDOWN, MK_LBUTTON, x, kKnobY);
    send(WM_MOUSEMOVE, MK_LBUTTON, x, kKnobY - 10);
    ASSERT_TRUE(DestroyWindow(parent));
    parent = nullptr;
    EXPECT_FALSE(IsWindow(editor));
    pump(50); // the redraw timer died with the window
    EXPECT_EQ(countOf(handler.calls(), Kind::EndEdit), 1) << "the drag ends with the window";
    detach();
    const std::vector<Call> calls = handler.calls();
    EXPECT_EQ(countOf(calls, Kind::BeginEdit), 1);
    EXPECT_EQ(countOf(calls, Kind::EndEdit), 1);
}

TEST_F(Win32EditorViewTest, AHundredAttachRemoveCyclesLeaveNoWindowsOrGdiObjectsBehind)
{
    // Fonts and images the editor loads on its first drawing stay loaded.
    attach();
    pump(50);
    detach();
    pump(10);
    const DWORD gdiBefore = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    const DWORD userBefore = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    // Wine answers 0 (not implemented): there only the windows are counted.
    if (gdiBefore == 0)
        std::printf("GetGuiResources counts nothing here: only windows are checked\n");
    for (int i = 0; i < 100; ++i)
    {
        attach();
        if (i % 10 == 0)
            pump(40); // a few cycles paint and fire the timer
        detach();
        ASSERT_TRUE(childrenOf(parent).empty()) << "cycle " << i;
    }
    pump(10);
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), gdiBefore);
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), userBefore);
    EXPECT_TRUE(childrenOf(parent).empty());
}

// The host's side of a view as a Windows host answers resizeView: it grows its window for the
// size, calls the view's onSize within the call, and keeps every size asked for.
class ResizingFrame : public IPlugFrame
{
public:
    explicit ResizingFrame(HWND hostWindow) : hostWindow_(hostWindow) {}
    tresult ORVO_VST_CALL queryInterface(const char* iid, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;
        *obj = nullptr;
        if (!sameTuid(iid, FUnknown::iid) && !sameTuid(iid, IPlugFrame::iid))
            return kNoInterface;
        *obj = static_cast<IPlugFrame*>(this);
        addRef();
        return kResultOk;
    }
    uint32 ORVO_VST_CALL addRef() override { return ++references; }
    uint32 ORVO_VST_CALL release() override { return --references; }
    tresult ORVO_VST_CALL resizeView(IPlugView* view, ViewRect* newSize) override
    {
        if (view == nullptr || newSize == nullptr)
            return kInvalidArgument;
        requests.push_back(*newSize);
        MoveWindow(hostWindow_, 0, 0, newSize->right + 40, newSize->bottom + 40, TRUE);
        ViewRect granted = *newSize;
        view->onSize(&granted);
        return kResultOk;
    }
    std::vector<ViewRect> requests;
    uint32 references = 1;

private:
    HWND hostWindow_;
};

class Win32ScaledViewTest : public Win32EditorViewTest
{
protected:
    IPlugViewContentScaleSupport* scaleSupport()
    {
        void* obj = nullptr;
        EXPECT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid, &obj), kResultOk);
        auto* support = static_cast<IPlugViewContentScaleSupport*>(obj);
        if (support != nullptr)
            support->release();
        return support;
    }
    std::pair<LONG, LONG> clientSize()
    {
        RECT client{};
        GetClientRect(editor, &client);
        return {client.right - client.left, client.bottom - client.top};
    }
    // A drag down by `layoutPixels` on the Color knob at its position at `factor`.
    double dragColor(int layoutPixels, double factor)
    {
        handler.clear();
        const double start = normalized(Plug::kColor);
        const int x = int(std::lround(knobCentreX(Plug::kColor) * factor));
        const int y = int(std::lround(kKnobY * factor));
        const int distance = int(std::lround(layoutPixels * factor));
        send(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
        for (int step = 1; step <= 4; ++step)
            send(WM_MOUSEMOVE, MK_LBUTTON, x, y + distance * step / 4);
        send(WM_LBUTTONUP, 0, x, y + distance);
        for (const Call& c : handler.calls())
            EXPECT_EQ(c.id, static_cast<ParamID>(Plug::kColor));
        return normalized(Plug::kColor) - start;
    }
};

// setContentScaleFactor(2) while attached: the host is asked for 2110 x 310, the window has it,
// and a drag at the knob's scaled position moves that knob; a later factor resizes again.
TEST_F(Win32ScaledViewTest, AtFactorTwoTheHostIsAskedForTwiceTheSizeAndADragOnAScaledKnobMovesIt)
{
    ResizingFrame hostFrame(parent);
    ASSERT_EQ(view->setFrame(&hostFrame), kResultOk);
    attach();
    pump(20);
    EXPECT_TRUE(hostFrame.requests.empty()) << "96 DPI under Wine: the host's size is right";
    ASSERT_EQ(scaleSupport()->setContentScaleFactor(2.0f), kResultTrue);
    ASSERT_EQ(hostFrame.requests.size(), 1u);
    EXPECT_EQ(hostFrame.requests[0].right, 2110);
    EXPECT_EQ(hostFrame.requests[0].bottom, 310);
    EXPECT_EQ(clientSize(), std::make_pair(LONG(2110), LONG(310)));
    ViewRect size{};
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.right, 2110);
    pump(40);
    // 40 window pixels are 20 layout pixels of the 78 the knob is high.
    EXPECT_NEAR(dragColor(20, 2.0), -20.0 / 78.0 / 4.0, 1e-9);

    ASSERT_EQ(scaleSupport()->setContentScaleFactor(1.5f), kResultTrue);
    ASSERT_EQ(hostFrame.requests.size(), 2u);
    EXPECT_EQ(hostFrame.requests[1].right, 1583);
    EXPECT_EQ(hostFrame.requests[1].bottom, 233);
    EXPECT_EQ(clientSize(), std::make_pair(LONG(1583), LONG(233)));
    EXPECT_NEAR(dragColor(20, 1.5), -20.0 / 78.0 / 4.0, 1e-9);
    ASSERT_EQ(scaleSupport()->setContentScaleFactor(1.0f), kResultTrue);
    EXPECT_TRUE(waitUntilShowsEditor()) << "back at 1: the window's first picture";
    detach();
    ASSERT_EQ(view->setFrame(nullptr), kResultOk);
    EXPECT_EQ(hostFrame.references, 1u);
}

// The factor before setFrame and attached, as Windows hosts send it: the window opens at the
// scaled size the host read from getSize, and nothing more is asked.
TEST_F(Win32ScaledViewTest, AFactorSetBeforeAttachedOpensTheWindowAtItsSize)
{
    ASSERT_EQ(scaleSupport()->setContentScaleFactor(2.0f), kResultTrue);
    ViewRect size{};
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.right, 2110);
    EXPECT_EQ(size.bottom, 310);
    MoveWindow(parent, 0, 0, 2200, 400, TRUE);
    ResizingFrame hostFrame(parent);
    ASSERT_EQ(view->setFrame(&hostFrame), kResultOk);
    attach();
    EXPECT_EQ(clientSize(), std::make_pair(LONG(2110), LONG(310)));
    EXPECT_TRUE(hostFrame.requests.empty());
    pump(40);
    EXPECT_NEAR(dragColor(20, 2.0), -20.0 / 78.0 / 4.0, 1e-9);
    detach();
    view->setFrame(nullptr);
}

// Without a factor from the host the view draws at the DPI scale of the window it is attached
// to (GetDpiForWindow where the system has it).
TEST_F(Win32ScaledViewTest, WithoutAFactorTheViewTakesTheDpiOfItsParent)
{
    const double dpiScale = Win32EditorWindow::dpiScaleOf(parent);
    attach();
    const LONG width = LONG(std::lround(kEditorWidth * std::clamp(dpiScale, 1.0, 3.0)));
    EXPECT_EQ(clientSize().first, width);
    ViewRect size{};
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.right, width);
    detach();
}

// The host's window goes to a monitor of another scale. A child window of a per-monitor aware
// host hears of it as WM_DPICHANGED_AFTERPARENT, its own DPI then being the new one; a
// top-level window gets WM_DPICHANGED with the new DPI, which a host may pass on. Without a
// factor from the host the editor follows: redrawn at the new scale, and the host asked for
// the new size. A factor from the host wins over the monitor's.
class Win32DpiChangeTest : public Win32ScaledViewTest, public ::testing::WithParamInterface<float>
{
};

TEST_P(Win32DpiChangeTest, TheEditorFollowsTheMonitorsScaleUnlessTheHostGaveOne)
{
    const float hostFactor = GetParam(); // 0: none
    ResizingFrame hostFrame(parent);
    ASSERT_EQ(view->setFrame(&hostFrame), kResultOk);
    if (hostFactor > 0.0f)
    {
        ASSERT_EQ(scaleSupport()->setContentScaleFactor(hostFactor), kResultTrue);
    }
    ViewRect size{};
    ASSERT_EQ(view->getSize(&size), kResultOk); // as a host sizes its window before attached
    MoveWindow(parent, 0, 0, size.right + 40, size.bottom + 40, TRUE);
    attach();
    pump(20);
    ASSERT_TRUE(hostFrame.requests.empty());

    struct Step
    {
        const char* what;
        UINT message;
        WPARAM wParam;
        double dpiScale;
    };
    const Step steps[] = {
        {"WM_DPICHANGED to 192 dpi", WM_DPICHANGED, MAKEWPARAM(192, 192), 2.0},
        {"WM_DPICHANGED to 144 dpi", WM_DPICHANGED, MAKEWPARAM(144, 144), 1.5},
        // Back on the window's own monitor, whose DPI is the window's.
        {"WM_DPICHANGED_AFTERPARENT", WM_DPICHANGED_AFTERPARENT, 0,
         Win32EditorWindow::dpiScaleOf(editor)},
    };
    LONG lastWidth = size.right;
    size_t requests = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        SendMessageW(editor, step.message, step.wParam, 0);
        const double scale = hostFactor > 0.0f ? hostFactor : std::clamp(step.dpiScale, 1.0, 3.0);
        const LONG width = LONG(std::lround(kEditorWidth * scale));
        const LONG height = LONG(std::lround(kEditorHeight * scale));
        EXPECT_EQ(clientSize(), std::make_pair(width, height));
        ASSERT_EQ(view->getSize(&size), kResultOk);
        EXPECT_EQ(size.right, width);
        requests += width != lastWidth ? 1 : 0;
        lastWidth = width;
        ASSERT_EQ(hostFrame.requests.size(), requests);
        if (requests > 0)
        {
            EXPECT_EQ(hostFrame.requests.back().right, width);
            EXPECT_EQ(hostFrame.requests.back().bottom, height);
        }
        pump(40);
        // A drag at the knob's position at this scale moves it as far as at scale 1.
        EXPECT_NEAR(dragColor(20, scale), -20.0 / 78.0 / 4.0, 1e-9);
    }
    if (hostFactor == 0.0f && lastWidth == kEditorWidth)
    {
        EXPECT_TRUE(waitUntilShowsEditor()) << "back at 1: the window's first picture";
    }
    detach();
    ASSERT_EQ(view->setFrame(nullptr), kResultOk);
}

INSTANTIATE_TEST_SUITE_P(HostFactors, Win32DpiChangeTest, ::testing::Values(0.0f, 1.5f),
                         [](const auto& info)
                         { return std::string(info.param > 0.0f ? "HostGivesOne" : "None"); });

// The editor's window class: registered while a view exists (from its first window on), gone
// after the last one, through many views; the module's exit call unregisters it when no window
// uses it.
TEST_F(Win32EditorViewTest, TheWindowClassIsRegisteredWhileAViewExistsAndGoneAfterTheLast)
{
    const HINSTANCE module = GetModuleHandleW(nullptr); // this code's module: the test program
    auto registered = [&]
    {
        WNDCLASSEXW info{};
        info.cbSize = sizeof info;
        return GetClassInfoExW(module, Win32EditorWindow::className(), &info) != 0;
    };
    EXPECT_FALSE(registered()) << "no window was made yet";
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        attach();
        EXPECT_TRUE(registered());
        EXPECT_TRUE(Win32EditorWindow::classRegistered());
        detach();
        EXPECT_TRUE(registered()) << "the view still exists";
        // A second view, attached and gone, leaves the class to the first.
        IPlugView* second = controller()->createView("editor");
        ASSERT_NE(second, nullptr);
        ASSERT_EQ(second->attached(parent, "HWND"), kResultOk);
        ASSERT_EQ(second->removed(), kResultOk);
        EXPECT_EQ(second->release(), 0u);
        EXPECT_TRUE(registered());
        EXPECT_EQ(view->release(), 0u);
        EXPECT_FALSE(registered()) << "gone with the last view";
        EXPECT_FALSE(Win32EditorWindow::classRegistered());
        view = controller()->createView("editor");
        ASSERT_NE(view, nullptr);
    }

    // The exit call: not while a window of the class exists, then at once.
    attach();
    Win32EditorWindow::unregisterUnusedClass();
    EXPECT_TRUE(registered());
    detach();
    Win32EditorWindow::unregisterUnusedClass();
    EXPECT_FALSE(registered());
    attach(); // the next window registers it again
    EXPECT_TRUE(registered());
    detach();
}

} // namespace
} // namespace Orvo::Testing
