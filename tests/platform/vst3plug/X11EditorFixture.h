#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/EditorSnapshot.h"
#include "platform/graphics/RgbaImage.h"
#include "platform/vst3/Vst3.h"
#include "plugin/OrvoVedidizOredevodur.h"
#include "tests/platform/vst3plug/X11FakeHostFrame.h"
#include "tests/platform/x11/X11TestServer.h"
#include "tools/vst3host/ComponentHandlerRecorder.h"
#include "tools/vst3host/MemoryStream.h"
#include "tools/vst3host/ParameterChanges.h"
#include "tools/vst3host/ProcessBuffers.h"

// X headers after every header of ours: their macros clash with our names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace Orvo::Testing
{

// One Xvfb per test program, a host connection with a top-level window (the
// host's frame window) and the real plugin with its editor view, attached
// the way a Linux host attaches it, with the run loop pumped by the test.
class X11EditorFixture : public ::testing::Test
{
protected:
    static constexpr int kEditorWidth = 1055;
    static constexpr int kEditorHeight = 155;
    static constexpr const char* kPlatformType = "X11EmbedWindowID";

    static void TearDownTestSuite();

    void SetUp() override;
    void TearDown() override;

    // The plugin under test, the mono plugin; a fixture may hand in a subclass, or the stereo
    // plugin.
    virtual CompressorPlugin* createPlug();
    // A plugin of the same kind, whose editor offscreen() draws: the mono plugin.
    virtual CompressorPlugin* createTwin();

    // Screen depth of the test's server; a fixture for another depth
    // overrides it (a server per program, so one depth per program).
    virtual int screenDepth() const { return 24; }
    // Depth and visual class of the host's frame window (the visual must exist).
    virtual int parentDepth() const { return 24; }
    virtual int parentVisualClass() const { return TrueColor; }

    // The host's side, in the SDK editor host's order: frame, then attach.
    Vst::tresult attach(Vst::IPlugFrame* hostFrame);
    Vst::tresult attach() { return attach(&frame); }
    void detach(); // setFrame(null), then removed()

    std::vector<Window> children(Window window);
    // The one child of the host's window (fails the test when there is not one).
    Window child();
    bool isMapped(Window window);

    // Runs the host's loop (events, and timers when asked) until the
    // condition holds or the time is up; the condition is checked after a
    // round trip of the host's connection.
    bool waitUntil(const std::function<bool()>& condition, bool pumpEvents = true,
                   bool fireTimers = false, int timeoutMs = 3000);
    // Runs the host's loop for a while (timers not fired).
    void pumpFor(int milliseconds);

    // Events the host's connection sends to the editor's window. Each event
    // is a second after the previous one unless `afterMs` says otherwise.
    void sendButton(int type, int x, int y, unsigned button, unsigned state = 0,
                    unsigned long afterMs = 1000);
    void sendMotion(int x, int y, unsigned state);
    void sendKey(KeySym keysym);
    void sendEmbeddedNotify();
    void click(int x, int y)
    {
        sendButton(ButtonPress, x, y, Button1);
        sendButton(ButtonRelease, x, y, Button1, Button1Mask, 50);
    }

    // The editor's window as the server shows it (empty while it is not
    // viewable), and the editor drawn offscreen at the current parameter values.
    RgbaImage capture(Window window);
    RgbaImage offscreen(double scale = 1.0);
    // Same red, green and blue everywhere (alpha is the server's business).
    static bool sameColours(const RgbaImage& a, const RgbaImage& b);
    // Waits until the window shows exactly what the editor renders offscreen.
    bool waitUntilShowsEditor(bool pumpEvents = true, bool fireTimers = false);

    // Parameter position as the host reads it.
    double normalized(int paramIdx);
    Vst::IEditController* controller();
    Vst::IAudioProcessor* processor();
    Vst::IComponent* component();

    // The program's server of a screen depth, started on first use; null
    // when Xvfb is not installed.
    static X11TestServer* server(int depth);

    Display* host = nullptr;
    Window parent = 0;
    Colormap parentColormap = 0;
    X11FakeHostFrame frame;
    Vst3Host::ComponentHandlerRecorder handler;
    CompressorPlugin* plug = nullptr;
    Vst::IPlugView* view = nullptr;
    unsigned long eventTime = 1000;
};

} // namespace Orvo::Testing
