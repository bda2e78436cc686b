// The editor view embedded in a host's X11 window under Xvfb: XEmbed, the
// host's run loop, drawing, mouse and keys, and what the host hears of edits.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <thread>

#include "platform/graphics/PngCodec.h"
#include "platform/vst3plug/IPlugVST3View.h"
#include "platform/vst3plug/X11EditorEmbedding.h"
#include "platform/x11/X11EditorWindow.h"
// Last: it brings the X headers, whose macros clash with names above.
#include "tests/platform/vst3plug/X11EditorFixture.h"

#include <X11/keysym.h>

namespace Orvo::Testing
{
namespace
{

using namespace Vst;
using Call = Vst3Host::ComponentHandlerRecorder::Call;
using Kind = Vst3Host::ComponentHandlerRecorder::Kind;
using Plug = OrvoVedidizOredevodur;

// Knob i: its image spans x 27 + 103 i to + 78 and y 40 to 118; the value
// text of a text knob lies below, y 119 to 139.
constexpr int knobCentreX(int paramIdx)
{
    return 27 + 103 * paramIdx + 39;
}
constexpr int kImageY = 79;
constexpr int kTextY = 129;

int openFileDescriptors()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd"))
    {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                ++count;
        closedir(dir);
    }
    return count - 1; // the directory's own descriptor
}

int countOf(const std::vector<Call>& calls, Kind kind)
{
    int n = 0;
    for (const Call& c : calls)
        n += c.kind == kind ? 1 : 0;
    return n;
}

// Table rows print as their names when a case fails.
template <typename Case>
requires requires(const Case& c)
{
    c.name;
}
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class X11EditorViewTest : public X11EditorFixture
{
protected:
    X11EditorWindow& editorWindow()
    {
        return static_cast<IPlugVST3View*>(view)->embedding()->window();
    }

    // Attached, shown through XEmbed, first picture on screen.
    void attachAndShow()
    {
        ASSERT_EQ(attach(), kResultOk);
        sendEmbeddedNotify();
        const Window window = child();
        ASSERT_TRUE(waitUntil([&] { return isMapped(window); }));
        ASSERT_TRUE(waitUntilShowsEditor());
        handler.clear();
    }

    // Waits until the host has heard the end of an edit.
    bool waitForEndEdit(int count = 1)
    {
        return waitUntil([&] { return countOf(handler.calls(), Kind::EndEdit) >= count; });
    }

    // Processing set up as a host does before blocks with parameter changes.
    void startProcessing(Vst3Host::ProcessBuffers& buffers)
    {
        ProcessSetup setup = buffers.setup(48000.0);
        ASSERT_EQ(processor()->setupProcessing(setup), kResultOk);
        ASSERT_EQ(component()->activateBus(kAudio, kInput, 0, 1), kResultOk);
        ASSERT_EQ(component()->activateBus(kAudio, kOutput, 0, 1), kResultOk);
        ASSERT_EQ(component()->setActive(1), kResultOk);
        processor()->setProcessing(1);
    }
    void stopProcessing()
    {
        processor()->setProcessing(0);
        component()->setActive(0);
    }
};

TEST_F(X11EditorViewTest, AttachMakesAnUnmappedXEmbedClientAndRegistersWithTheRunLoop)
{
    ASSERT_EQ(attach(), kResultOk);
    const Window window = child();
    ASSERT_NE(window, 0u);

    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(host, window, &attributes), 0);
    EXPECT_EQ(attributes.x, 0);
    EXPECT_EQ(attributes.y, 0);
    EXPECT_EQ(attributes.width, kEditorWidth);
    EXPECT_EQ(attributes.height, kEditorHeight);
    EXPECT_EQ(attributes.map_state, IsUnmapped);
    const long wanted = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                        KeyPressMask | StructureNotifyMask | FocusChangeMask;
    EXPECT_EQ(attributes.all_event_masks & wanted, wanted);

    const Atom infoAtom = XInternAtom(host, "_XEMBED_INFO", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(host, window, infoAtom, 0, 4, False, AnyPropertyType, &type,
                                 &format, &count, &remaining, &data),
              Success);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(type, infoAtom);
    EXPECT_EQ(format, 32);
    ASSERT_EQ(count, 2u);
    const long* info = reinterpret_cast<const long*>(data); // format 32 arrives as longs
    EXPECT_GE(info[0], 0);
    EXPECT_LE(info[0], 1);
    EXPECT_EQ(info[1] & 1, 0) << "XEMBED_MAPPED set: the SDK's editor host would give up";
    XFree(data);

    ASSERT_EQ(frame.eventHandlers().size(), 1u);
    EXPECT_GE(frame.eventHandlers()[0].fd, 0);
    ASSERT_EQ(frame.timers().size(), 1u);
    EXPECT_GE(frame.timers()[0].milliseconds, 16u);
    EXPECT_LE(frame.timers()[0].milliseconds, 50u);

    // The run loop calls the handler whenever the socket is writable, with
    // nothing to read: that neither blocks nor maps the window.
    pumpFor(50);
    EXPECT_FALSE(isMapped(window));
    detach();
}

enum class MapTrigger
{
    EmbeddedNotify,
    Reparent,
    Configure,
    TimerTick
};

class X11MapTriggerTest : public X11EditorViewTest, public ::testing::WithParamInterface<MapTrigger>
{
};

TEST_P(X11MapTriggerTest, TheWindowIsMappedWhenTheHostHasDoneItsPart)
{
    ASSERT_EQ(attach(), kResultOk);
    const Window window = child();
    pumpFor(30);
    ASSERT_FALSE(isMapped(window)) << "mapped before the host did anything";

    Window holder = 0; // the host's new container, for a reparent
    switch (GetParam())
    {
    case MapTrigger::EmbeddedNotify:
        sendEmbeddedNotify();
        EXPECT_TRUE(waitUntil([&] { return isMapped(window); }));
        EXPECT_EQ(editorWindow().embedder(), parent);
        break;
    case MapTrigger::Reparent:
        holder = XCreateSimpleWindow(host, parent, 0, 0, 1100, 200, 0, 0, 0);
        XMapWindow(host, holder);
        XReparentWindow(host, window, holder, 0, 0);
        EXPECT_TRUE(waitUntil([&] { return isMapped(window); }));
        break;
    case MapTrigger::Configure:
        XMoveWindow(host, window, 10, 5);
        EXPECT_TRUE(waitUntil([&] { return isMapped(window); }));
        break;
    case MapTrigger::TimerTick:
        // A host that never answers: one tick of the redraw timer shows it.
        frame.fireTimers();
        EXPECT_TRUE(waitUntil([&] { return isMapped(window); }, false));
        break;
    }
    detach();
    EXPECT_TRUE(children(holder != 0 ? holder : parent).empty());
}

INSTANTIATE_TEST_SUITE_P(Triggers, X11MapTriggerTest,
                         ::testing::Values(MapTrigger::EmbeddedNotify, MapTrigger::Reparent,
                                           MapTrigger::Configure, MapTrigger::TimerTick),
                         [](const auto& info)
                         {
                             switch (info.param)
                             {
                             case MapTrigger::EmbeddedNotify:
                                 return "EmbeddedNotify";
                             case MapTrigger::Reparent:
                                 return "Reparent";
                             case MapTrigger::Configure:
                                 return "Configure";
                             case MapTrigger::TimerTick:
                                 return "TimerTick";
                             }
                             return "Unknown";
                         });

// The window shows the framebuffer pixel for pixel, whatever the depth of
// the host's window (a 32-bit visual has an alpha byte that must be opaque
// and colours that must not swap).
class X11PictureTest : public X11EditorViewTest, public ::testing::WithParamInterface<int>
{
protected:
    int parentDepth() const override { return GetParam(); }
};

TEST_P(X11PictureTest, TheWindowShowsWhatTheEditorDrawsOffscreen)
{
    ASSERT_EQ(attach(), kResultOk);
    sendEmbeddedNotify();
    EXPECT_TRUE(waitUntilShowsEditor());
    if (const char* dir = std::getenv("ORVO_X11_SCREENSHOT_DIR"))
    {
        const std::string depth = std::to_string(GetParam());
        writePng(std::string(dir) + "/x11-window-" + depth + ".png", capture(child()));
        writePng(std::string(dir) + "/x11-offscreen-" + depth + ".png", offscreen());
    }
    detach();
}

INSTANTIATE_TEST_SUITE_P(ParentDepths, X11PictureTest, ::testing::Values(24, 32),
                         [](const auto& info) { return "Depth" + std::to_string(info.param); });

struct DragCase
{
    const char* name;
    unsigned modifiers;
    double expectedChange; // a drag up by the knob's height (99 pixels)
};

class X11DragTest : public X11EditorViewTest, public ::testing::WithParamInterface<DragCase>
{
};

TEST_P(X11DragTest, DraggingAKnobEditsItsParameterAndTellsTheHost)
{
    attachAndShow();
    const double before = normalized(Plug::kPower);
    const unsigned mods = GetParam().modifiers;
    const int x = knobCentreX(Plug::kPower);
    sendButton(ButtonPress, x, kImageY, Button1, mods);
    // Past the top of the window: the drag goes on (the pointer is grabbed).
    for (int y : {kImageY - 33, kImageY - 66, kImageY - 99})
        sendMotion(x, y, mods | Button1Mask);
    sendButton(ButtonRelease, x, kImageY - 99, Button1, mods | Button1Mask, 20);
    ASSERT_TRUE(waitForEndEdit());

    EXPECT_NEAR(normalized(Plug::kPower) - before, GetParam().expectedChange, 1e-12);
    const std::vector<Call> calls = handler.calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front().kind, Kind::BeginEdit);
    EXPECT_EQ(calls.back().kind, Kind::EndEdit);
    // The press is a drag by nothing, then one change per movement.
    EXPECT_EQ(countOf(calls, Kind::PerformEdit), 4);
    for (const Call& c : calls)
        EXPECT_EQ(c.id, static_cast<ParamID>(Plug::kPower));
    EXPECT_EQ(calls[calls.size() - 2].value, normalized(Plug::kPower));
    EXPECT_TRUE(waitUntilShowsEditor());
    detach();
}

INSTANTIATE_TEST_SUITE_P(Modifiers, X11DragTest,
                         ::testing::Values(DragCase{"Plain", 0, 0.25},
                                           DragCase{"Shift", ShiftMask, 0.025},
                                           DragCase{"Ctrl", ControlMask, 0.025}),
                         [](const auto& info) { return std::string(info.param.name); });

// The window layer at display scale 2: twice the size, the picture the editor draws offscreen
// at that scale, and a drag at a knob's scaled position moving that knob as far as the same
// drag in layout pixels does at scale 1.
TEST_F(X11EditorViewTest, AtScaleTwoTheWindowIsTwiceAsLargeAndADragOnAScaledKnobMovesIt)
{
    attachAndShow();
    // The host makes room, as it does on resizeView.
    XResizeWindow(host, parent, 2200, 400);
    X11EditorWindow& window = editorWindow();
    EXPECT_TRUE(window.setScale(2.0));
    EXPECT_FALSE(window.setScale(2.0)) << "the same scale changes nothing";
    XWindowAttributes attributes{};
    ASSERT_TRUE(waitUntil(
        [&]
        {
            XGetWindowAttributes(host, child(), &attributes);
            return attributes.width == 2110 && attributes.height == 310;
        }));
    EXPECT_EQ(window.width(), 2110);
    EXPECT_EQ(window.height(), 310);
    ASSERT_TRUE(waitUntil([&] { return sameColours(capture(child()), renderEditor(*plug, 2.0)); }));

    const double before = normalized(Plug::kAttack);
    const int x = 2 * knobCentreX(Plug::kAttack);
    sendButton(ButtonPress, x, 2 * kImageY, Button1);
    for (int y : {2 * kImageY - 67, 2 * kImageY - 131, 2 * kImageY - 198})
        sendMotion(x, y, Button1Mask);
    sendButton(ButtonRelease, x, 2 * kImageY - 198, Button1, Button1Mask, 20);
    ASSERT_TRUE(waitForEndEdit());
    // 198 window pixels are 99 layout pixels, the knob's height: a quarter of the range.
    EXPECT_NEAR(normalized(Plug::kAttack) - before, 0.25, 1e-12);
    for (const Call& c : handler.calls())
        EXPECT_EQ(c.id, static_cast<ParamID>(Plug::kAttack));

    // Back at 1: the window's first size and picture.
    EXPECT_TRUE(window.setScale(1.0));
    EXPECT_TRUE(waitUntilShowsEditor());
    detach();
}

struct WheelCase
{
    const char* name;
    unsigned button;
    unsigned modifiers;
    double expectedChange;
};

class X11WheelTest : public X11EditorViewTest, public ::testing::WithParamInterface<WheelCase>
{
};

TEST_P(X11WheelTest, OneWheelStepIsOneCompleteEdit)
{
    attachAndShow();
    const double before = normalized(Plug::kDryWet); // 1.0 at its default
    const int x = knobCentreX(Plug::kDryWet);
    // Start below the top so that a step up is not lost at the limit.
    sendButton(ButtonPress, x, kImageY, Button5);
    sendButton(ButtonRelease, x, kImageY, Button5, Button5Mask, 10);
    sendButton(ButtonPress, x, kImageY, Button5);
    sendButton(ButtonRelease, x, kImageY, Button5, Button5Mask, 10);
    ASSERT_TRUE(waitForEndEdit(2));
    ASSERT_NEAR(normalized(Plug::kDryWet), before - 0.02, 1e-12);
    handler.clear();

    const double start = normalized(Plug::kDryWet);
    sendButton(ButtonPress, x, kImageY, GetParam().button, GetParam().modifiers);
    sendButton(ButtonRelease, x, kImageY, GetParam().button, GetParam().modifiers, 10);
    ASSERT_TRUE(waitForEndEdit());
    EXPECT_NEAR(normalized(Plug::kDryWet) - start, GetParam().expectedChange, 1e-12);
    const std::vector<Call> calls = handler.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, Kind::BeginEdit);
    EXPECT_EQ(calls[1].kind, Kind::PerformEdit);
    EXPECT_EQ(calls[2].kind, Kind::EndEdit);
    EXPECT_EQ(calls[1].id, static_cast<ParamID>(Plug::kDryWet));
    detach();
}

INSTANTIATE_TEST_SUITE_P(Steps, X11WheelTest,
                         ::testing::Values(WheelCase{"Up", Button4, 0, 0.01},
                                           WheelCase{"Down", Button5, 0, -0.01},
                                           WheelCase{"UpShift", Button4, ShiftMask, 0.001},
                                           WheelCase{"DownCtrl", Button5, ControlMask, -0.001}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TypingCase
{
    const char* name;
    int paramIdx;
    std::vector<KeySym> keys;
    double expectedPlain;
    bool confirmed;
};

class X11TypingTest : public X11EditorViewTest, public ::testing::WithParamInterface<TypingCase>
{
};

TEST_P(X11TypingTest, KeysTypedIntoTheValueEntryReachTheParameter)
{
    attachAndShow();
    const TypingCase& c = GetParam();
    const double before = plug->getParam(c.paramIdx)->value();
    click(knobCentreX(c.paramIdx), kTextY);
    ASSERT_TRUE(waitForEndEdit());
    handler.clear();
    for (KeySym key : c.keys)
        sendKey(key);
    pumpFor(30);

    const double expected = c.confirmed ? c.expectedPlain : before;
    EXPECT_DOUBLE_EQ(plug->getParam(c.paramIdx)->value(), expected);
    const std::vector<Call> calls = handler.calls();
    if (c.confirmed)
    {
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].kind, Kind::BeginEdit);
        EXPECT_EQ(calls[1].kind, Kind::PerformEdit);
        EXPECT_EQ(calls[1].id, static_cast<ParamID>(c.paramIdx));
        EXPECT_EQ(calls[1].value, normalized(c.paramIdx));
        EXPECT_EQ(calls[2].kind, Kind::EndEdit);
    }
    else
    {
        EXPECT_TRUE(calls.empty());
    }
    // The entry is closed and the knob shows the value.
    EXPECT_TRUE(waitUntilShowsEditor());
    detach();
}

INSTANTIATE_TEST_SUITE_P(
    Entries, X11TypingTest,
    ::testing::Values(
        TypingCase{"DigitsThenReturn", Plug::kPower, {XK_2, XK_5, XK_Return}, 25.0, true},
        TypingCase{"KeypadEnter", Plug::kPower, {XK_4, XK_0, XK_KP_Enter}, 40.0, true},
        TypingCase{
            "BackSpace", Plug::kPower, {XK_2, XK_5, XK_5, XK_BackSpace, XK_Return}, 25.0, true},
        TypingCase{"MinusAndPoint",
                   Plug::kThreshold,
                   {XK_minus, XK_1, XK_2, XK_period, XK_5, XK_Return},
                   -12.5,
                   true},
        TypingCase{
            "AboveTheRangeIsClamped", Plug::kPower, {XK_9, XK_9, XK_9, XK_Return}, 100.0, true},
        TypingCase{"EscapeKeepsTheValue", Plug::kPower, {XK_7, XK_Escape}, 0.0, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct HostKey
{
    char16 character;
    int16 keyCode;
};

struct HostKeyCase
{
    const char* name;
    int paramIdx;
    std::vector<HostKey> keys;
    double expectedPlain;
};

class X11HostKeyTest : public X11EditorViewTest, public ::testing::WithParamInterface<HostKeyCase>
{
};

// Hosts that keep the keyboard to themselves pass keys through the view.
TEST_P(X11HostKeyTest, KeysFromTheHostReachAnOpenValueEntryOnly)
{
    attachAndShow();
    const HostKeyCase& c = GetParam();
    EXPECT_EQ(view->onKeyDown(u'1', 0, 0), kResultFalse) << "no entry open: the host's key";
    click(knobCentreX(c.paramIdx), kTextY);
    ASSERT_TRUE(waitForEndEdit());
    for (const HostKey& key : c.keys)
        EXPECT_EQ(view->onKeyDown(key.character, key.keyCode, 0), kResultTrue);
    EXPECT_DOUBLE_EQ(plug->getParam(c.paramIdx)->value(), c.expectedPlain);
    EXPECT_EQ(view->onKeyDown(u'1', 0, 0), kResultFalse) << "the entry closed with Enter";
    detach();
}

INSTANTIATE_TEST_SUITE_P(
    Keys, X11HostKeyTest,
    ::testing::Values(
        // Numpad 3 and 5 (codes 27, 29), then ENTER (19).
        HostKeyCase{"NumpadAndEnter", Plug::kPower, {{0, 27}, {0, 29}, {0, 19}}, 35.0},
        // Characters, then RETURN (4).
        HostKeyCase{"CharactersAndReturn", Plug::kPower, {{u'1', 0}, {u'5', 0}, {0, 4}}, 15.0},
        // SUBTRACT (37), 3, DECIMAL (38), 5, RETURN; BACK (1) removes a typo.
        HostKeyCase{"SubtractDecimalBack",
                    Plug::kThreshold,
                    {{0, 37}, {u'3', 0}, {u'9', 0}, {0, 1}, {0, 38}, {u'5', 0}, {0, 4}},
                    -3.5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(X11EditorViewTest, ADoubleClickOnAKnobChangesNothing)
{
    attachAndShow();
    const double before = normalized(Plug::kPower);
    const int x = knobCentreX(Plug::kPower);
    sendButton(ButtonPress, x, kImageY, Button1);
    sendButton(ButtonRelease, x, kImageY, Button1, Button1Mask, 40);
    sendButton(ButtonPress, x + 1, kImageY, Button1, 0, 80);
    sendButton(ButtonRelease, x + 1, kImageY, Button1, Button1Mask, 40);
    pumpFor(50);
    EXPECT_EQ(normalized(Plug::kPower), before);
    // The first press is one (empty) edit; the second makes none.
    EXPECT_EQ(countOf(handler.calls(), Kind::BeginEdit), 1);
    EXPECT_EQ(countOf(handler.calls(), Kind::EndEdit), 1);
    detach();
}

enum class HostChange
{
    ProcessQueue,
    Preset,
    RestoredState
};

class X11HostChangeTest : public X11EditorViewTest, public ::testing::WithParamInterface<HostChange>
{
};

TEST_P(X11HostChangeTest, TheNextTimerTickShowsTheNewValues)
{
    attachAndShow();
    const Window window = child();
    const RgbaImage before = capture(window);
    Vst3Host::ProcessBuffers buffers(kSample32, 64);
    startProcessing(buffers);
    Vst3Host::ParameterChanges changes;
    switch (GetParam())
    {
    case HostChange::ProcessQueue:
        changes.add(Plug::kThreshold, 0, 0.0);
        changes.add(Plug::kDryWet, 0, 0.3);
        ASSERT_EQ(processor()->process(buffers.prepare(64, &changes)), kResultOk);
        break;
    case HostChange::Preset:
        // 0.5 selects the second factory preset, Parallel Compression.
        changes.add(IPlugVST3::kPresetParamId, 0, 0.5);
        ASSERT_EQ(processor()->process(buffers.prepare(64, &changes)), kResultOk);
        break;
    case HostChange::RestoredState:
    {
        Vst3Host::MemoryStream state;
        ASSERT_EQ(controller()->getState(&state), kResultOk);
        std::vector<std::uint8_t> bytes = state.bytes();
        ASSERT_EQ(bytes.size(), 84u);
        const double threshold = -30.0; // little-endian double at index 3
        std::memcpy(bytes.data() + 3 * 8, &threshold, 8);
        state.setBytes(bytes);
        ASSERT_EQ(controller()->setState(&state), kResultOk);
        break;
    }
    }
    stopProcessing();
    const RgbaImage expected = offscreen();
    ASSERT_FALSE(sameColours(before, expected)) << "the change shows nothing";

    // No event is pumped: the timer alone redraws.
    frame.fireTimers();
    EXPECT_TRUE(waitUntil([&] { return sameColours(capture(window), expected); }, false));
    detach();
}

INSTANTIATE_TEST_SUITE_P(Sources, X11HostChangeTest,
                         ::testing::Values(HostChange::ProcessQueue, HostChange::Preset,
                                           HostChange::RestoredState),
                         [](const auto& info)
                         {
                             switch (info.param)
                             {
                             case HostChange::ProcessQueue:
                                 return "ProcessQueue";
                             case HostChange::Preset:
                                 return "Preset";
                             case HostChange::RestoredState:
                                 return "RestoredState";
                             }
                             return "Unknown";
                         });

// A host whose only run loop is the frame's (no IRunLoop on its context, as Ardour 7): the
// news of values it did not send reaches it on the editor's timer, on its UI thread, never
// from inside its own calls nor from the audio thread. With the editor closed the news
// waits, and the editor's first tick delivers it.
TEST_F(X11EditorViewTest, WithTheFramesRunLoopOnlyTheEditorsTimerTellsTheHostOfValuesItDidNotSend)
{
    const std::thread::id uiThread = std::this_thread::get_id();
    auto restarts = [&](bool onUiThread) {
        int n = 0;
        for (const Call& call : handler.calls())
            n += call.kind == Kind::RestartComponent && call.flags == kParamValuesChanged &&
                 (!onUiThread || call.thread == uiThread);
        return n;
    };
    auto restoreWhileProcessing = [&] {
        Vst3Host::MemoryStream state;
        ASSERT_EQ(controller()->getState(&state), kResultOk);
        state.rewind();
        ASSERT_EQ(controller()->setState(&state), kResultOk);
    };
    attachAndShow();
    Vst3Host::ProcessBuffers buffers(kSample32, 64);
    startProcessing(buffers);

    restoreWhileProcessing();
    EXPECT_EQ(restarts(false), 0) << "told from inside setState";
    frame.fireTimers();
    EXPECT_EQ(restarts(true), 1);
    frame.fireTimers();
    EXPECT_EQ(restarts(false), 1) << "told twice";

    handler.clear();
    Vst3Host::ParameterChanges changes;
    changes.add(IPlugVST3::kPresetParamId, 0, 0.5);
    std::thread audio(
        [&] { EXPECT_EQ(processor()->process(buffers.prepare(64, &changes)), kResultOk); });
    audio.join();
    EXPECT_EQ(restarts(false), 0) << "told from the audio thread";
    frame.fireTimers();
    EXPECT_EQ(restarts(true), 1);

    detach();
    handler.clear();
    restoreWhileProcessing();
    frame.fireTimers();
    EXPECT_EQ(restarts(false), 0) << "no editor, no timer: nothing yet";
    ASSERT_EQ(attach(), kResultOk);
    frame.fireTimers();
    EXPECT_EQ(restarts(true), 1);
    stopProcessing();
    detach();
}

// A host that closes the editor within the restartComponent the editor's timer makes (and
// one that opens it again there): the tick touches nothing of the closed editor afterwards
// (AddressSanitizer sees a use after free otherwise), and what is open then works.
struct ClosedInTickCase
{
    const char* name;
    bool reopens;
};

class ClosingHandler : public Vst3Host::ComponentHandlerRecorder
{
public:
    tresult ORVO_VST_CALL restartComponent(int32 flags) override
    {
        const tresult result = ComponentHandlerRecorder::restartComponent(flags);
        if (onRestart)
            onRestart();
        return result;
    }
    std::function<void()> onRestart;
};

class X11ClosedInTickTest : public X11EditorViewTest,
                            public ::testing::WithParamInterface<ClosedInTickCase>
{
};

TEST_P(X11ClosedInTickTest, ATickWhoseRestartClosesTheViewTouchesNothingOfItAfterwards)
{
    attachAndShow();
    Vst3Host::ProcessBuffers buffers(kSample32, 64);
    startProcessing(buffers);
    ClosingHandler closing;
    int closed = 0;
    closing.onRestart = [&]
    {
        ++closed;
        EXPECT_EQ(view->removed(), kResultOk);
        if (GetParam().reopens)
        {
            EXPECT_EQ(attach(), kResultOk);
        }
    };
    ASSERT_EQ(controller()->setComponentHandler(&closing), kResultOk);
    Vst3Host::MemoryStream state;
    ASSERT_EQ(controller()->getState(&state), kResultOk);
    state.rewind();
    ASSERT_EQ(controller()->setState(&state), kResultOk); // the news waits for the timer
    frame.fireTimers();
    ASSERT_EQ(closed, 1);
    EXPECT_EQ(frame.faultyCalls(), 0);
    if (GetParam().reopens)
    {
        ASSERT_NE(static_cast<IPlugVST3View*>(view)->embedding(), nullptr);
        EXPECT_EQ(children(parent).size(), 1u);
        EXPECT_EQ(frame.timers().size(), 1u);
        frame.fireTimers(); // the new editor's tick, with nothing to tell
        EXPECT_EQ(closed, 1);
        sendEmbeddedNotify();
        EXPECT_TRUE(waitUntilShowsEditor());
    }
    else
    {
        EXPECT_EQ(static_cast<IPlugVST3View*>(view)->embedding(), nullptr);
        EXPECT_TRUE(children(parent).empty());
        EXPECT_TRUE(frame.timers().empty());
        EXPECT_TRUE(frame.eventHandlers().empty());
    }
    stopProcessing();
    controller()->setComponentHandler(&handler);
    detach();
}

INSTANTIATE_TEST_SUITE_P(Hosts, X11ClosedInTickTest,
                         ::testing::Values(ClosedInTickCase{"Closes", false},
                                           ClosedInTickCase{"ClosesAndReopens", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(X11EditorViewTest, TheRunLoopIsHeldUntilRemovedHasUnregisteredEverything)
{
    attachAndShow();
    EXPECT_EQ(frame.registrations(), 2);
    // The SDK's host drops the frame first, then calls removed().
    ASSERT_EQ(view->setFrame(nullptr), kResultOk);
    EXPECT_GT(frame.referenceCount(), 1u);
    EXPECT_EQ(frame.eventHandlers().size(), 1u);
    EXPECT_EQ(frame.timers().size(), 1u);
    // Still served in between.
    frame.fireTimers();
    pumpFor(20);

    ASSERT_EQ(view->removed(), kResultOk);
    EXPECT_TRUE(children(parent).empty());
    EXPECT_TRUE(frame.eventHandlers().empty());
    EXPECT_TRUE(frame.timers().empty());
    EXPECT_EQ(frame.unregistrations(), 2);
    EXPECT_EQ(frame.faultyCalls(), 0);
    EXPECT_EQ(frame.referenceCount(), 1u);
}

// Records, at each editor hook, whether the view's window exists then.
class HookedPlug : public OrvoVedidizOredevodur
{
public:
    HookedPlug() : OrvoVedidizOredevodur(IPlugInstanceInfo{}) {}
    void onEditorOpened() override { windowAtOpen.push_back(windowExists()); }
    void onEditorClosed() override { windowAtClose.push_back(windowExists()); }

    IPlugView* view = nullptr;
    std::vector<bool> windowAtOpen;
    std::vector<bool> windowAtClose;

private:
    bool windowExists() const
    {
        return view != nullptr && static_cast<IPlugVST3View*>(view)->embedding() != nullptr;
    }
};

class X11EditorHookTest : public X11EditorViewTest
{
protected:
    OrvoVedidizOredevodur* createPlug() override
    {
        hooked = new HookedPlug;
        return hooked;
    }
    HookedPlug* hooked = nullptr;
};

TEST_F(X11EditorHookTest, TheHooksRunWhileTheWindowIsOpen)
{
    hooked->view = view;
    attachAndShow();
    detach();
    // Released while attached: the view's end closes the editor the same way.
    attachAndShow();
    EXPECT_EQ(view->release(), 0u);
    view = nullptr;
    EXPECT_EQ(hooked->windowAtOpen, (std::vector<bool>{true, true}));
    EXPECT_EQ(hooked->windowAtClose, (std::vector<bool>{true, true}));
}

TEST_F(X11EditorViewTest, ADragCutShortByRemovalStillEndsTheEdit)
{
    attachAndShow();
    const int x = knobCentreX(Plug::kAttack);
    sendButton(ButtonPress, x, kImageY, Button1);
    sendMotion(x, kImageY - 10, Button1Mask);
    ASSERT_TRUE(waitUntil([&] { return countOf(handler.calls(), Kind::PerformEdit) >= 2; }));
    detach();
    const std::vector<Call> calls = handler.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().kind, Kind::EndEdit);
    EXPECT_EQ(calls.back().id, static_cast<ParamID>(Plug::kAttack));
    EXPECT_EQ(countOf(calls, Kind::BeginEdit), 1);
}

// xkill on the editor's window: the server drops the editor's connection.
// Xlib's default reaction would end the host's process.
TEST_F(X11EditorViewTest, LosingItsConnectionDoesNotTakeTheHostDown)
{
    attachAndShow();
    XKillClient(host, child());
    XSync(host, False);
    pumpFor(30);
    EXPECT_TRUE(editorWindow().connectionLost());
    frame.fireTimers();
    EXPECT_TRUE(frame.eventHandlers().empty()) << "a dead descriptor keeps the host's loop busy";
    EXPECT_EQ(frame.timers().size(), 1u);
    // Nothing to draw to any more, and nothing breaks.
    plug->redrawParamControls();
    frame.fireTimers();
    pumpFor(10);

    detach();
    EXPECT_EQ(frame.unregistrations(), 2);
    EXPECT_EQ(frame.faultyCalls(), 0);
    EXPECT_EQ(frame.referenceCount(), 1u);
}

enum class HostSetup
{
    NoFrame,
    FrameWithoutRunLoop,
    RunLoopRefusingBoth,
    RunLoopRefusingTimer
};

class X11HostSetupTest : public X11EditorViewTest, public ::testing::WithParamInterface<HostSetup>
{
};

// Without events the window cannot wait for the host: it shows itself, with
// its first picture, and answers success.
TEST_P(X11HostSetupTest, WithoutAFullRunLoopTheWindowShowsItselfAtOnce)
{
    const HostSetup setup = GetParam();
    frame.offersRunLoop = setup != HostSetup::FrameWithoutRunLoop;
    frame.refusesEventHandlers = setup == HostSetup::RunLoopRefusingBoth;
    frame.refusesTimers =
        setup == HostSetup::RunLoopRefusingBoth || setup == HostSetup::RunLoopRefusingTimer;
    ASSERT_EQ(attach(setup == HostSetup::NoFrame ? nullptr : &frame), kResultOk);
    const Window window = child();
    ASSERT_NE(window, 0u);

    // No XEmbed message, no timer: nobody but the plugin maps it.
    EXPECT_TRUE(waitUntil([&] { return isMapped(window); }, false));
    EXPECT_TRUE(waitUntilShowsEditor(setup == HostSetup::RunLoopRefusingTimer));
    EXPECT_EQ(frame.eventHandlers().size(), setup == HostSetup::RunLoopRefusingTimer ? 1u : 0u);
    EXPECT_TRUE(frame.timers().empty());

    ASSERT_EQ(view->setFrame(nullptr), kResultOk);
    ASSERT_EQ(view->removed(), kResultOk);
    EXPECT_TRUE(children(parent).empty());
    EXPECT_TRUE(frame.eventHandlers().empty());
    EXPECT_EQ(frame.referenceCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Setups, X11HostSetupTest,
                         ::testing::Values(HostSetup::NoFrame, HostSetup::FrameWithoutRunLoop,
                                           HostSetup::RunLoopRefusingBoth,
                                           HostSetup::RunLoopRefusingTimer),
                         [](const auto& info)
                         {
                             switch (info.param)
                             {
                             case HostSetup::NoFrame:
                                 return "NoFrame";
                             case HostSetup::FrameWithoutRunLoop:
                                 return "FrameWithoutRunLoop";
                             case HostSetup::RunLoopRefusingBoth:
                                 return "RunLoopRefusingBoth";
                             case HostSetup::RunLoopRefusingTimer:
                                 return "RunLoopRefusingTimer";
                             }
                             return "Unknown";
                         });

TEST_F(X11EditorViewTest, AFrameGivenAfterAttachingBringsTheRunLoopIn)
{
    ASSERT_EQ(attach(nullptr), kResultOk);
    EXPECT_EQ(frame.registrations(), 0);
    ASSERT_EQ(view->setFrame(&frame), kResultOk);
    EXPECT_EQ(frame.eventHandlers().size(), 1u);
    EXPECT_EQ(frame.timers().size(), 1u);

    // And it serves: a host change is drawn on the next tick.
    const Window window = child();
    ASSERT_TRUE(waitUntil([&] { return isMapped(window); }, false));
    ASSERT_EQ(controller()->setParamNormalized(Plug::kDryWet, 0.25), kResultOk);
    plug->redrawParamControls(); // what a preset or a state would do
    const RgbaImage expected = offscreen();
    frame.fireTimers();
    EXPECT_TRUE(waitUntil([&] { return sameColours(capture(window), expected); }, false));
    detach();
    EXPECT_EQ(frame.unregistrations(), 2);
    EXPECT_EQ(frame.referenceCount(), 1u);
}

class X11HostWindowGoneTest : public X11EditorViewTest, public ::testing::WithParamInterface<bool>
{
};

// Some hosts destroy their window before they call removed(): our window
// goes with it, and neither the redraws in between nor the teardown may
// end the host through an X error.
TEST_P(X11HostWindowGoneTest, TheHostDestroyingItsWindowFirstIsSurvived)
{
    attachAndShow();
    XDestroyWindow(host, parent);
    XSync(host, False);
    parent = 0;
    const bool served = GetParam();
    if (served)
    {
        pumpFor(30);
        plug->redrawParamControls();
        frame.fireTimers();
    }
    ASSERT_EQ(view->setFrame(nullptr), kResultOk);
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_TRUE(frame.eventHandlers().empty());
    EXPECT_TRUE(frame.timers().empty());
    EXPECT_EQ(frame.referenceCount(), 1u);
}

// (Not ::testing::Bool: Xlib defines Bool as a macro.)
INSTANTIATE_TEST_SUITE_P(Teardown, X11HostWindowGoneTest, ::testing::Values(false, true),
                         [](const auto& info)
                         { return info.param ? "ServedInBetween" : "RemovedAtOnce"; });

enum class BadAttach
{
    UnknownParent,
    NullParent,
    NoDisplay
};

class X11BadAttachTest : public X11EditorViewTest, public ::testing::WithParamInterface<BadAttach>
{
};

TEST_P(X11BadAttachTest, AnEditorThatCannotEmbedAnswersFalseAndLeavesNothing)
{
    const std::string display = std::getenv("DISPLAY");
    Window target = parent;
    switch (GetParam())
    {
    case BadAttach::UnknownParent:
        target = XAllocID(host); // an id of ours that names no window
        break;
    case BadAttach::NullParent:
        target = 0;
        break;
    case BadAttach::NoDisplay:
        setenv("DISPLAY", ":4095", 1);
        break;
    }
    const int fdsBefore = openFileDescriptors();
    ASSERT_EQ(view->setFrame(&frame), kResultOk);
    EXPECT_EQ(
        view->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(target)), kPlatformType),
        kResultFalse);
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(frame.registrations(), 0);
    EXPECT_TRUE(children(parent).empty());
    EXPECT_EQ(openFileDescriptors(), fdsBefore) << "the connection was left open";

    // The host may still try again properly.
    ASSERT_EQ(
        view->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(parent)), kPlatformType),
        kResultOk);
    EXPECT_EQ(children(parent).size(), 1u);
    detach();
    EXPECT_EQ(frame.referenceCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Causes, X11BadAttachTest,
                         ::testing::Values(BadAttach::UnknownParent, BadAttach::NullParent,
                                           BadAttach::NoDisplay),
                         [](const auto& info)
                         {
                             switch (info.param)
                             {
                             case BadAttach::UnknownParent:
                                 return "UnknownParent";
                             case BadAttach::NullParent:
                                 return "NullParent";
                             case BadAttach::NoDisplay:
                                 return "NoDisplay";
                             }
                             return "Unknown";
                         });

// Each cycle opens a connection, a window and two registrations; a leak of
// any of them adds up over a host session of editor openings.
TEST_F(X11EditorViewTest, TwoHundredAttachRemoveCyclesLeaveNothingBehind)
{
    const auto cycle = [&](bool serve)
    {
        ASSERT_EQ(attach(), kResultOk);
        if (serve)
        {
            frame.fireTimers();
            frame.pumpEvents(0);
        }
        detach();
    };
    // Fonts and images the editor loads on its first drawing stay loaded.
    cycle(true);
    const int fdsBefore = openFileDescriptors();
    for (int i = 0; i < 200; ++i)
        cycle(i % 10 == 0);

    EXPECT_TRUE(children(parent).empty());
    EXPECT_EQ(frame.registrations(), 2 * 201);
    EXPECT_EQ(frame.unregistrations(), 2 * 201);
    EXPECT_TRUE(frame.eventHandlers().empty());
    EXPECT_TRUE(frame.timers().empty());
    EXPECT_EQ(frame.faultyCalls(), 0);
    EXPECT_EQ(frame.referenceCount(), 1u);
    EXPECT_EQ(openFileDescriptors(), fdsBefore);
}

} // namespace
} // namespace Orvo::Testing
