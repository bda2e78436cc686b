// The VST3 view at a host's display scale under Xvfb: IPlugViewContentScaleSupport, the size
// the frame is asked for, the window's size and picture, a drag at a knob's scaled position,
// a scale changed while the editor is open and one set before it is attached; without a factor
// from the host, the desktop's (Xft.dpi).
#include <cmath>
#include <limits>

#include "platform/vst3plug/IPlugVST3View.h"
#include "platform/vst3plug/X11EditorEmbedding.h"
#include "platform/x11/X11EditorWindow.h"
#include "plugin/MakePlug.h"
#include "plugin/OrvoVedidizOredevodurStereo.h"
// Last: it brings the X headers, whose macros clash with names above.
#include "tests/platform/vst3plug/X11EditorFixture.h"

namespace Orvo::Testing
{
namespace
{

using namespace Vst;
using Plug = OrvoVedidizOredevodur;
using Kind = Vst3Host::ComponentHandlerRecorder::Kind;

constexpr int knobCentreX(int paramIdx)
{
    return 27 + 103 * paramIdx + 39;
}
constexpr int kImageY = 79;

int scaled(int layoutPixels, double factor)
{
    return static_cast<int>(std::lround(layoutPixels * factor));
}

class X11ScaledViewTest : public X11EditorFixture
{
protected:
    void SetUp() override
    {
        X11EditorFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The host grows its window for the size it grants, as hosts do on resizeView.
        frame.makeRoom = [this](const ViewRect& size)
        { XResizeWindow(host, parent, unsigned(size.right + 40), unsigned(size.bottom + 40)); };
    }

    IPlugViewContentScaleSupport* scaleSupport()
    {
        void* obj = nullptr;
        EXPECT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid, &obj), kResultOk);
        auto* support = static_cast<IPlugViewContentScaleSupport*>(obj);
        if (support != nullptr)
            support->release(); // the fixture's view reference keeps it
        return support;
    }

    ViewRect viewSize()
    {
        ViewRect size{};
        EXPECT_EQ(view->getSize(&size), kResultOk);
        return size;
    }

    // The editor's window as the server has it.
    std::pair<int, int> windowSize()
    {
        XWindowAttributes attributes{};
        XGetWindowAttributes(host, child(), &attributes);
        return {attributes.width, attributes.height};
    }

    void attachAndShow()
    {
        ASSERT_EQ(attach(), kResultOk);
        sendEmbeddedNotify();
        ASSERT_TRUE(waitUntil([&] { return isMapped(child()); }));
    }

    // A drag up by `layoutPixels` of the knob's own layout, at the knob's position on screen
    // at `factor`: the parameter's change.
    double dragKnob(int paramIdx, int layoutPixels, double factor)
    {
        handler.clear();
        const double before = normalized(paramIdx);
        const int x = scaled(knobCentreX(paramIdx), factor);
        const int y = scaled(kImageY, factor);
        sendButton(ButtonPress, x, y, Button1);
        for (int step = 1; step <= 3; ++step)
            sendMotion(x, y - scaled(layoutPixels * step, factor) / 3, Button1Mask);
        sendButton(ButtonRelease, x, y - scaled(layoutPixels, factor), Button1, Button1Mask, 20);
        EXPECT_TRUE(waitUntil(
            [&]
            {
                for (const auto& c : handler.calls())
                    if (c.kind == Kind::EndEdit)
                        return true;
                return false;
            }));
        for (const auto& c : handler.calls())
            EXPECT_EQ(c.id, static_cast<ParamID>(paramIdx)) << "only the knob under the mouse";
        return normalized(paramIdx) - before;
    }
};

TEST_F(X11ScaledViewTest, TheViewAnswersContentScaleSupportAndRefusesFactorsThatAreNoScale)
{
    IPlugViewContentScaleSupport* support = scaleSupport();
    ASSERT_NE(support, nullptr);
    EXPECT_EQ(support, scaleSupport()) << "the same pointer every time";
    void* unknown = nullptr;
    ASSERT_EQ(view->queryInterface(FUnknown::iid, &unknown), kResultOk);
    EXPECT_EQ(unknown, static_cast<void*>(view)) << "FUnknown stays the IPlugView";
    static_cast<FUnknown*>(unknown)->release();

    for (float bad : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(),
                      std::numeric_limits<float>::infinity()})
        EXPECT_EQ(support->setContentScaleFactor(bad), kInvalidArgument) << bad;
    const ViewRect size = viewSize();
    EXPECT_EQ(size.right, kEditorWidth);
    EXPECT_EQ(size.bottom, kEditorHeight);
}

TEST_F(X11ScaledViewTest, AtFactorTwoTheHostIsAskedForTwiceTheSizeAndADragOnAScaledKnobMovesIt)
{
    attachAndShow();
    ASSERT_TRUE(waitUntilShowsEditor());
    EXPECT_TRUE(frame.resizeRequests().empty()) << "at 1 the host's size is right";
    EXPECT_EQ(scaleSupport()->setContentScaleFactor(2.0f), kResultTrue);

    ASSERT_EQ(frame.resizeRequests().size(), 1u);
    const ViewRect asked = frame.resizeRequests()[0];
    EXPECT_EQ(asked.left, 0);
    EXPECT_EQ(asked.top, 0);
    EXPECT_EQ(asked.right, 2110);
    EXPECT_EQ(asked.bottom, 310);
    EXPECT_EQ(viewSize().right, 2110);
    EXPECT_EQ(viewSize().bottom, 310);
    EXPECT_TRUE(waitUntil([&] { return windowSize() == std::make_pair(2110, 310); }));
    EXPECT_TRUE(waitUntil([&] { return sameColours(capture(child()), offscreen(2.0)); }));
    // 99 layout pixels, the Threshold knob's height, drawn 198 pixels high: a quarter.
    EXPECT_NEAR(dragKnob(Plug::kThreshold, -99, 2.0), -0.25, 1e-12);
    EXPECT_EQ(scaleSupport()->setContentScaleFactor(2.0f), kResultTrue);
    EXPECT_EQ(frame.resizeRequests().size(), 1u) << "the same factor asks for nothing";
    detach();
}

// A factor changed while the editor is open: every time the host is asked for the new size,
// the window takes it and shows the editor drawn at it, and the knobs stay under the mouse.
TEST_F(X11ScaledViewTest, ScalesChangedWhileTheEditorIsOpenResizeItEachTime)
{
    attachAndShow();
    std::size_t requests = 0;
    for (double factor : {2.0, 1.5, 3.0, 1.25, 1.0})
    {
        SCOPED_TRACE(factor);
        ASSERT_EQ(scaleSupport()->setContentScaleFactor(float(factor)), kResultTrue);
        ASSERT_EQ(frame.resizeRequests().size(), ++requests);
        const ViewRect asked = frame.resizeRequests().back();
        const int width = scaled(kEditorWidth, factor);
        const int height = scaled(kEditorHeight, factor);
        EXPECT_EQ(asked.right, width);
        EXPECT_EQ(asked.bottom, height);
        EXPECT_TRUE(waitUntil([&] { return windowSize() == std::make_pair(width, height); }));
        EXPECT_TRUE(waitUntil([&] { return sameColours(capture(child()), offscreen(factor)); }));
    }
    EXPECT_NEAR(dragKnob(Plug::kColor, 39, 1.0), 39.0 / 78.0 / 4.0, 1e-12);
    detach();
}

struct BeforeAttachCase
{
    const char* name;
    bool hostReadsSize; // getSize between the factor and attached, as the SDK's hosts do
};

class X11ScaleBeforeAttachTest : public X11ScaledViewTest,
                                 public ::testing::WithParamInterface<BeforeAttachCase>
{
};

// The factor arrives before setFrame and attached: the window opens at the scaled size, and
// the host is asked for it only when it did not read it.
TEST_P(X11ScaleBeforeAttachTest, AFactorSetBeforeAttachedOpensTheWindowAtItsSize)
{
    EXPECT_EQ(scaleSupport()->setContentScaleFactor(2.0f), kResultTrue);
    if (GetParam().hostReadsSize)
    {
        EXPECT_EQ(viewSize().right, 2110);
        EXPECT_EQ(viewSize().bottom, 310);
        XResizeWindow(host, parent, 2200, 400);
    }
    attachAndShow();
    EXPECT_EQ(windowSize(), std::make_pair(2110, 310));
    if (GetParam().hostReadsSize)
    {
        EXPECT_TRUE(frame.resizeRequests().empty());
    }
    else
    {
        ASSERT_EQ(frame.resizeRequests().size(), 1u);
        EXPECT_EQ(frame.resizeRequests()[0].right, 2110);
        EXPECT_EQ(frame.resizeRequests()[0].bottom, 310);
    }
    EXPECT_TRUE(waitUntil([&] { return sameColours(capture(child()), offscreen(2.0)); }));
    EXPECT_NEAR(dragKnob(Plug::kAttack, 50, 2.0), 50.0 / 99.0 / 4.0, 1e-12);
    detach();
}

INSTANTIATE_TEST_SUITE_P(Hosts, X11ScaleBeforeAttachTest,
                         ::testing::Values(BeforeAttachCase{"ReadingTheSize", true},
                                           BeforeAttachCase{"NotReadingTheSize", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A host that refuses the size: the editor stays at the host's factor (it asked for it), and
// the host, whose size stayed, is asked by the next factor whose size differs from it.
TEST_F(X11ScaledViewTest, AHostThatRefusesTheSizeIsAskedAgainByTheNextFactor)
{
    attachAndShow();
    frame.refusesResize = true;
    XResizeWindow(host, parent, 2200, 400);
    EXPECT_EQ(scaleSupport()->setContentScaleFactor(2.0f), kResultTrue);
    EXPECT_EQ(frame.resizeRequests().size(), 1u);
    EXPECT_TRUE(waitUntil([&] { return windowSize() == std::make_pair(2110, 310); }));
    frame.refusesResize = false;
    EXPECT_EQ(scaleSupport()->setContentScaleFactor(1.0f), kResultTrue);
    EXPECT_EQ(frame.resizeRequests().size(), 1u) << "back at the size the host kept";
    EXPECT_EQ(scaleSupport()->setContentScaleFactor(1.5f), kResultTrue);
    ASSERT_EQ(frame.resizeRequests().size(), 2u);
    EXPECT_EQ(frame.resizeRequests()[1].right, 1583);
    EXPECT_EQ(frame.resizeRequests()[1].bottom, 233);
    detach();
}

// The host's factor goes with its last view: a new view starts at the platform's (1 here).
TEST_F(X11ScaledViewTest, ANewViewAfterTheLastOneWentStartsWithoutTheOldFactor)
{
    EXPECT_EQ(scaleSupport()->setContentScaleFactor(2.0f), kResultTrue);
    EXPECT_EQ(viewSize().right, 2110);
    IPlugView* second = controller()->createView("editor");
    ASSERT_NE(second, nullptr);
    second->release();
    EXPECT_EQ(viewSize().right, 2110) << "another view's going leaves this one's factor";
    EXPECT_EQ(view->release(), 0u);
    view = controller()->createView("editor");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(viewSize().right, kEditorWidth);
    EXPECT_EQ(viewSize().bottom, kEditorHeight);
}

// The stereo plugin's view: the same content scale support, the same size asked of the host,
// the window at it showing the stereo editor drawn at 2, and the knobs under the mouse.
class X11StereoScaledViewTest : public X11ScaledViewTest
{
protected:
    CompressorPlugin* createPlug() override { return makeStereoPlug(IPlugInstanceInfo{}); }
    CompressorPlugin* createTwin() override { return makeStereoPlug(IPlugInstanceInfo{}); }
};

TEST_F(X11StereoScaledViewTest,
       AtFactorTwoTheHostIsAskedForTwiceTheSizeAndADragOnAScaledKnobMovesIt)
{
    ASSERT_NE(dynamic_cast<OrvoVedidizOredevodurStereo*>(plug), nullptr);
    attachAndShow();
    ASSERT_TRUE(waitUntilShowsEditor());
    EXPECT_EQ(scaleSupport()->setContentScaleFactor(2.0f), kResultTrue);
    ASSERT_EQ(frame.resizeRequests().size(), 1u);
    EXPECT_EQ(frame.resizeRequests()[0].right, 2110);
    EXPECT_EQ(frame.resizeRequests()[0].bottom, 310);
    EXPECT_TRUE(waitUntil([&] { return windowSize() == std::make_pair(2110, 310); }));
    EXPECT_TRUE(waitUntil([&] { return sameColours(capture(child()), offscreen(2.0)); }));
    EXPECT_NEAR(dragKnob(Plug::kThreshold, -99, 2.0), -0.25, 1e-12);
    detach();
}

// The desktop's resources hold Xft.dpi: 192 (as xrdb leaves them) before the host makes the
// view, and the host gives no factor: the view's size, the window and its picture are the
// editor's at 2. A factor the host gives later wins.
class X11DesktopScaledViewTest : public X11ScaledViewTest
{
protected:
    void SetUp() override
    {
        X11TestServer* xvfb = server(screenDepth());
        if (xvfb == nullptr)
            GTEST_SKIP() << "Xvfb is not installed";
        desktop = XOpenDisplay(xvfb->displayName().c_str());
        ASSERT_NE(desktop, nullptr);
        resources = std::make_unique<X11DesktopResources>(desktop, "Xft.dpi:\t192\n");
        X11ScaledViewTest::SetUp();
    }
    void TearDown() override
    {
        X11ScaledViewTest::TearDown();
        resources.reset();
        if (desktop != nullptr)
            XCloseDisplay(desktop);
    }

    Display* desktop = nullptr;
    std::unique_ptr<X11DesktopResources> resources;
};

TEST_F(X11DesktopScaledViewTest, WithoutTheHostsFactorTheEditorOpensAtTheDesktopsScale)
{
    EXPECT_EQ(viewSize().right, 2110) << "the size the host reads before it attaches";
    EXPECT_EQ(viewSize().bottom, 310);
    XResizeWindow(host, parent, 2150, 350);
    attachAndShow();
    EXPECT_EQ(windowSize(), std::make_pair(2110, 310));
    EXPECT_TRUE(frame.resizeRequests().empty()) << "the host read the size";
    EXPECT_TRUE(waitUntil([&] { return sameColours(capture(child()), offscreen(2.0)); }));

    EXPECT_EQ(scaleSupport()->setContentScaleFactor(1.0f), kResultTrue);
    ASSERT_EQ(frame.resizeRequests().size(), 1u);
    EXPECT_EQ(frame.resizeRequests()[0].right, kEditorWidth) << "the host's factor wins";
    EXPECT_TRUE(waitUntil([&] { return windowSize() == std::make_pair(1055, 155); }));
    detach();
}

} // namespace
} // namespace Orvo::Testing
