// The CLAP editor under a private Xvfb, as a host embeds it: created for X11,
// parented into the host's window, run from the host's timer and descriptor
// calls, and its knob edits reaching the host as gesture and value events.
#include "ClapTestHost.h"

#include <gtest/gtest.h>

#include <memory>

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

} // namespace
} // namespace Orvo::ClapTest
