// The CLAP editor under a private Xvfb, as a host embeds it: created for X11,
// parented into the host's window, run from the host's timer and descriptor
// calls, and its knob edits reaching the host as gesture and value events; without set_scale,
// at the desktop's scale.
#include "ClapTestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

// Last: the X headers' macros clash with names above.
#include "../X11HostWindow.h"

namespace Orvo::ClapTest
{
namespace
{

constexpr const char* kPluginId = "example.orvo-audio.OrvoVedidizOredevodur";

ClapModule& sharedModule()
{
    static ClapModule module(ORVO_CLAP_PATH);
    return module;
}

class ClapEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        x.reset(HostTest::X11HostWindow::make());
        if (x == nullptr)
            GTEST_SKIP() << "no Xvfb";
        plug = std::make_unique<ClapInstance>(sharedModule(), host, kPluginId);
        gui = plug->extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
        timer = plug->extension<clap_plugin_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
        fd = plug->extension<clap_plugin_posix_fd_support_t>(CLAP_EXT_POSIX_FD_SUPPORT);
        ASSERT_NE(gui, nullptr);
        ASSERT_NE(timer, nullptr);
        ASSERT_NE(fd, nullptr);
    }
    void TearDown() override
    {
        if (gui != nullptr)
            gui->destroy(plug->plugin());
        plug.reset();
        x.reset();
    }
    // The host's loop: every registered descriptor and timer once.
    void pump(int rounds = 5)
    {
        for (int i = 0; i < rounds; ++i)
        {
            XSync(x->display, False);
            for (int f : std::vector<int>(host.fds))
                fd->on_fd(plug->plugin(), f, CLAP_POSIX_FD_READ);
            for (clap_id t : std::vector<clap_id>(host.timers))
                timer->on_timer(plug->plugin(), t);
        }
    }
    bool open()
    {
        const clap_plugin_t* p = plug->plugin();
        clap_window_t window{};
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = x->parent;
        return gui->create(p, CLAP_WINDOW_API_X11, false) && gui->set_parent(p, &window) &&
               gui->show(p);
    }

    std::unique_ptr<HostTest::X11HostWindow> x;
    TestHost host;
    std::unique_ptr<ClapInstance> plug;
    const clap_plugin_gui_t* gui = nullptr;
    const clap_plugin_timer_support_t* timer = nullptr;
    const clap_plugin_posix_fd_support_t* fd = nullptr;
};

TEST_F(ClapEditorTest, OpensEmbeddedInTheHostsWindowOnItsTimerAndDescriptor)
{
    const clap_plugin_t* p = plug->plugin();
    EXPECT_TRUE(gui->is_api_supported(p, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE(gui->is_api_supported(p, CLAP_WINDOW_API_X11, true)) << "no floating window";
    EXPECT_FALSE(gui->is_api_supported(p, CLAP_WINDOW_API_WIN32, false));
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE(gui->get_preferred_api(p, &api, &floating));
    EXPECT_STREQ(api, "x11");
    EXPECT_FALSE(floating);
    std::uint32_t w = 0, h = 0;
    EXPECT_FALSE(gui->get_size(p, &w, &h)) << "before create";
    EXPECT_FALSE(gui->create(p, CLAP_WINDOW_API_X11, true));

    ASSERT_TRUE(open());
    ASSERT_TRUE(gui->get_size(p, &w, &h));
    EXPECT_EQ(w, 1055u);
    EXPECT_EQ(h, 155u);
    EXPECT_FALSE(gui->can_resize(p));
    EXPECT_EQ(host.timers.size(), 1u);
    EXPECT_EQ(host.fds.size(), 1u);
    pump();
    const std::vector<Window> children = x->children();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_TRUE(x->isMapped(children[0]));

    gui->destroy(p);
    EXPECT_TRUE(host.timers.empty()) << "the timer is given back";
    EXPECT_TRUE(host.fds.empty()) << "the descriptor is given back";
    EXPECT_TRUE(x->children().empty());
    // And again, as a host that reopens the editor does.
    ASSERT_TRUE(open());
    pump();
    EXPECT_EQ(x->children().size(), 1u);
}

TEST_F(ClapEditorTest, AKnobDragReachesTheHostAsAGestureWithValues)
{
    ASSERT_TRUE(open());
    pump();
    const std::vector<Window> children = x->children();
    ASSERT_EQ(children.size(), 1u);
    const double before = plug->value(0);
    x->dragKnob(children[0], 0, 50); // Power
    pump();
    EXPECT_GT(host.flushRequests, 0);
    OutputEvents out;
    plug->params().flush(plug->plugin(), InputEvents().list(), out.list());
    ASSERT_GE(out.events.size(), 3u);
    EXPECT_EQ(out.events.front().type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(out.events.back().type, CLAP_EVENT_PARAM_GESTURE_END);
    for (const OutputEvents::Event& e : out.events)
        EXPECT_EQ(e.paramId, 0u);
    const OutputEvents::Event& last = out.events[out.events.size() - 2];
    EXPECT_EQ(last.type, CLAP_EVENT_PARAM_VALUE);
    EXPECT_EQ(last.value, plug->value(0)) << "the host hears the plain value that runs";
    EXPECT_GT(plug->value(0), before);
}

// A drag longer than the edit ring holds, with a host that flushes only after the mouse is
// released: the gesture still ends, and on the value that runs.
TEST_F(ClapEditorTest, ALongDragThatFillsTheRingStillEnds)
{
    ASSERT_TRUE(open());
    pump();
    const std::vector<Window> children = x->children();
    ASSERT_EQ(children.size(), 1u);
    const int kx = 27 + 39, ky = 79; // the Power knob
    x->button(children[0], ButtonPress, kx, ky, 0);
    pump(1);
    for (int step = 1; step <= 400; ++step)
    {
        // Up and down by a few pixels: every motion is a new value.
        x->motion(children[0], kx, ky - 20 - (step % 2 == 0 ? step % 40 : -(step % 40)));
        pump(1);
    }
    x->button(children[0], ButtonRelease, kx, ky - 30, Button1Mask);
    pump();
    OutputEvents out;
    plug->params().flush(plug->plugin(), InputEvents().list(), out.list());
    ASSERT_GE(out.events.size(), 3u);
    int begins = 0, ends = 0, values = 0;
    for (const OutputEvents::Event& e : out.events)
    {
        begins += e.type == CLAP_EVENT_PARAM_GESTURE_BEGIN;
        ends += e.type == CLAP_EVENT_PARAM_GESTURE_END;
        values += e.type == CLAP_EVENT_PARAM_VALUE;
    }
    EXPECT_GT(values, 200) << "the drag filled the ring";
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1) << "the host's gesture is closed";
    EXPECT_EQ(out.events.front().type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(out.events.back().type, CLAP_EVENT_PARAM_GESTURE_END);
    const OutputEvents::Event& last = out.events[out.events.size() - 2];
    EXPECT_EQ(last.type, CLAP_EVENT_PARAM_VALUE);
    EXPECT_EQ(last.value, plug->value(0)) << "the gesture ends on the value that runs";
}

TEST_F(ClapEditorTest, WithoutTheHostsLoopTheWindowStillShows)
{
    host.offerGuiSupport = false;
    plug = std::make_unique<ClapInstance>(sharedModule(), host, kPluginId);
    gui = plug->extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    ASSERT_TRUE(open());
    const std::vector<Window> children = x->children();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_TRUE(x->isMapped(children[0]));
}

// Power's plain value after its text knob (99 pixels high) is dragged up by `pixels` from
// preset 0's 10 ms: range 0 to 100, shape 2.
double powerAfterDrag(int pixels)
{
    const double start = std::sqrt(10.0 / 100.0);
    const double position = start + pixels / 99.0 / 4.0;
    return 100.0 * position * position;
}

// set_scale(2) in the host's order (create, set_scale, get_size, set_parent, show): the size
// it reports, the window it makes and a drag at a knob's scaled position.
TEST_F(ClapEditorTest, AtScaleTwoTheSizeTheWindowAndTheKnobsAreScaled)
{
    const clap_plugin_t* p = plug->plugin();
    ASSERT_TRUE(gui->create(p, CLAP_WINDOW_API_X11, false));
    EXPECT_TRUE(gui->set_scale(p, 2.0));
    std::uint32_t w = 0, h = 0;
    ASSERT_TRUE(gui->get_size(p, &w, &h));
    EXPECT_EQ(w, 2110u);
    EXPECT_EQ(h, 310u);
    std::uint32_t adjustedW = 1000, adjustedH = 100;
    EXPECT_TRUE(gui->adjust_size(p, &adjustedW, &adjustedH));
    EXPECT_EQ(adjustedW, 2110u);
    EXPECT_EQ(adjustedH, 310u);
    EXPECT_TRUE(gui->set_size(p, 2110, 310));
    EXPECT_FALSE(gui->set_size(p, 1055, 155));
    clap_window_t window{};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = x->parent;
    ASSERT_TRUE(gui->set_parent(p, &window));
    ASSERT_TRUE(gui->show(p));
    pump();
    const std::vector<Window> children = x->children();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(x->sizeOf(children[0]), std::make_pair(2110, 310));
    EXPECT_TRUE(host.resizeRequests.empty()) << "the host read the size before the window";

    x->dragKnob(children[0], 0, 2 * 30, 2.0); // Power, 30 layout pixels
    pump();
    EXPECT_NEAR(plug->value(0), powerAfterDrag(30), 1e-9);
}

// The scale changed while the editor is open: the window takes the new size and the host is
// asked for it (request_resize), each time the size changes.
TEST_F(ClapEditorTest, AScaleChangedWhileOpenResizesTheWindowAndAsksTheHost)
{
    ASSERT_TRUE(open());
    pump();
    const std::vector<Window> children = x->children();
    ASSERT_EQ(children.size(), 1u);
    const clap_plugin_t* p = plug->plugin();
    using Sizes = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    EXPECT_TRUE(gui->set_scale(p, 2.0));
    EXPECT_TRUE(gui->set_scale(p, 2.0));
    EXPECT_EQ(host.resizeRequests, (Sizes{{2110, 310}})) << "the same scale asks nothing";
    pump();
    EXPECT_EQ(x->sizeOf(children[0]), std::make_pair(2110, 310));
    EXPECT_TRUE(gui->set_scale(p, 1.5));
    pump();
    EXPECT_EQ(host.resizeRequests, (Sizes{{2110, 310}, {1583, 233}}));
    EXPECT_EQ(x->sizeOf(children[0]), std::make_pair(1583, 233));
    std::uint32_t w = 0, h = 0;
    ASSERT_TRUE(gui->get_size(p, &w, &h));
    EXPECT_EQ(w, 1583u);
    EXPECT_EQ(h, 233u);
    x->dragKnob(children[0], 0, 45, 1.5); // 30 layout pixels
    pump();
    EXPECT_NEAR(plug->value(0), powerAfterDrag(30), 1e-9);

    // A new GUI starts at 1 again, until the host gives its scale.
    gui->destroy(p);
    ASSERT_TRUE(open());
    ASSERT_TRUE(gui->get_size(p, &w, &h));
    EXPECT_EQ(w, 1055u);
    EXPECT_EQ(h, 155u);
}

TEST_F(ClapEditorTest, SetScaleIsRefusedBeforeCreateAndForFactorsThatAreNoScale)
{
    const clap_plugin_t* p = plug->plugin();
    EXPECT_FALSE(gui->set_scale(p, 2.0)) << "before create";
    ASSERT_TRUE(gui->create(p, CLAP_WINDOW_API_X11, false));
    for (double bad : {0.0, -1.0, std::nan(""), HUGE_VAL})
        EXPECT_FALSE(gui->set_scale(p, bad)) << bad;
    std::uint32_t w = 0, h = 0;
    ASSERT_TRUE(gui->get_size(p, &w, &h));
    EXPECT_EQ(w, 1055u);
    EXPECT_EQ(h, 155u);
    EXPECT_TRUE(gui->set_scale(p, 5.0)) << "taken, within the editor's limit of 3";
    ASSERT_TRUE(gui->get_size(p, &w, &h));
    EXPECT_EQ(w, 3165u);
    EXPECT_EQ(h, 465u);
}

// Qtractor logs "could not get the resize hints" when they are refused: they are given, and
// say the user cannot drag the size, at the layout's aspect ratio.
TEST_F(ClapEditorTest, TheResizeHintsAreAFixedSizeAtTheLayoutsAspectRatio)
{
    const clap_plugin_t* p = plug->plugin();
    ASSERT_TRUE(gui->create(p, CLAP_WINDOW_API_X11, false));
    for (double scale : {1.0, 2.0})
    {
        SCOPED_TRACE(scale);
        ASSERT_TRUE(gui->set_scale(p, scale));
        clap_gui_resize_hints_t hints{};
        hints.can_resize_horizontally = true;
        hints.can_resize_vertically = true;
        ASSERT_TRUE(gui->get_resize_hints(p, &hints));
        EXPECT_FALSE(hints.can_resize_horizontally);
        EXPECT_FALSE(hints.can_resize_vertically);
        EXPECT_TRUE(hints.preserve_aspect_ratio);
        EXPECT_EQ(hints.aspect_ratio_width, 1055u);
        EXPECT_EQ(hints.aspect_ratio_height, 155u);
        EXPECT_FALSE(gui->can_resize(p));
    }
    EXPECT_FALSE(gui->get_resize_hints(p, nullptr));
}

// The desktop's resources hold Xft.dpi: 192 and the host gives no scale: the GUI is created at
// 2 (the size before set_parent, the window); set_scale(1) then wins.
TEST_F(ClapEditorTest, WithoutSetScaleTheEditorOpensAtTheDesktopsScale)
{
    const Testing::X11DesktopResources resources(x->display, "Xft.dpi:\t192\n");
    const clap_plugin_t* p = plug->plugin();
    ASSERT_TRUE(gui->create(p, CLAP_WINDOW_API_X11, false));
    std::uint32_t w = 0, h = 0;
    ASSERT_TRUE(gui->get_size(p, &w, &h));
    EXPECT_EQ(w, 2110u);
    EXPECT_EQ(h, 310u);
    clap_window_t window{};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = x->parent;
    ASSERT_TRUE(gui->set_parent(p, &window));
    ASSERT_TRUE(gui->show(p));
    pump();
    ASSERT_EQ(x->children().size(), 1u);
    EXPECT_EQ(x->sizeOf(x->children()[0]), std::make_pair(2110, 310));

    EXPECT_TRUE(gui->set_scale(p, 1.0));
    ASSERT_TRUE(gui->get_size(p, &w, &h));
    EXPECT_EQ(w, 1055u) << "the host's scale wins";
    pump();
    EXPECT_EQ(x->sizeOf(x->children()[0]), std::make_pair(1055, 155));
}

} // namespace
} // namespace Orvo::ClapTest
