/*
 * Feeds raw presses, motions, releases and wheel steps to a mouse tracker and checks what comes
 * out at the other end. Events go through the tracker and the editor to a recording knob, and
 * edits go on to the test plugin. Two records are compared: the log of events the knob received,
 * and the begin and end of edit that the host would hear; the knob's value shows the size of a
 * change. Times are passed in as plain numbers, so the double click tests do not depend on a real
 * clock.
 */
#include "platform/graphics/MouseTracker.h"

#include "platform/graphics/IGraphics.h"
#include "platform/graphics/IKnobControl.h"
#include "tests/platform/graphics/TestPlug.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace Orvo
{
namespace
{

// A knob of parameter 0 that also writes down every mouse event it gets, with the editor
// coordinates and the keys that came with it.
class RecordingKnob : public IKnobControl
{
public:
    // The rectangle is 78 pixels wide and 99 high; the height enters the expected drag distance.
    // The log is kept by reference, so a test can clear it between steps.
    RecordingKnob(IPlugBase& plug, std::vector<std::string>& log)
        : IKnobControl(plug, {10, 10, 88, 109}, 0), log_(log)
    {
    }
    bool draw(Canvas&) override { return true; }
    // Down, up and double click are only written down and not passed to the base class. The edits
    // seen by the host therefore do not come from the knob's own handlers for them.
    void onMouseDown(int x, int y, const IMouseMod& mod) override
    {
        log_.push_back("down " + where(x, y) + keys(mod));
    }
    void onMouseUp(int x, int y, const IMouseMod& mod) override
    {
        log_.push_back("up " + where(x, y) + keys(mod));
    }
    void onMouseDblClick(int x, int y, const IMouseMod& mod) override
    {
        log_.push_back("double " + where(x, y) + keys(mod));
    }
    void onMouseDrag(int x, int y, int dX, int dY, const IMouseMod& mod) override
    {
        log_.push_back("drag " + where(x, y) + " by " + where(dX, dY) + keys(mod));
        // The drag is passed on, since the base class turns the movement into a new value.
        IKnobControl::onMouseDrag(x, y, dX, dY, mod);
    }

private:
    static std::string where(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
    // The middle button has no letter here, so its events are logged without one.
    static std::string keys(const IMouseMod& mod)
    {
        return std::string(mod.left ? " L" : "") + (mod.right ? " R" : "") +
               (mod.fine() ? " fine" : "");
    }
    std::vector<std::string>& log_;
};

class MouseTrackerTest : public ::testing::Test
{
protected:
    using Button = MouseTracker::Button;

    void SetUp() override
    {
        // The editor takes ownership; the raw pointer is kept only to read and set the knob's
        // value.
        knob = new RecordingKnob(plug, log);
        graphics.attachControl(std::unique_ptr<IControl>(knob));
        plug.attachGraphics(std::unique_ptr<IPlugEditor>(&graphics));
        // Starting in the middle leaves room for changes in both directions without reaching an
        // end of the range.
        knob->setValueFromPlug(0.5);
    }
    // The host's begin and end of edit, without the value changes in between.
    std::vector<std::string> edits() const
    {
        std::vector<std::string> out;
        // A search that may match only at position 0 is a test for a prefix. It drops the
        // "perform" and "changed" entries between the edits.
        for (const std::string& e : plug.events)
            if (e.rfind("begin", 0) == 0 || e.rfind("end", 0) == 0)
                out.push_back(e);
        return out;
    }

    static IMouseMod keys(bool shift, bool ctrl)
    {
        IMouseMod mod;
        // With the flag cleared, an L in the log can only come from the button that was passed to
        // the tracker.
        mod.left = false;
        mod.shift = shift;
        mod.ctrl = ctrl;
        return mod;
    }

    TestPlug plug;
    std::vector<std::string> log;
    IGraphics& graphics = *new IGraphics(plug, 200, 150); // owned by plug once attached
    RecordingKnob* knob = nullptr;
    // Declared last and so destroyed first: a drag still open at the end of a test is finished
    // while the editor and the log exist.
    MouseTracker mouse{graphics};
};

TEST_F(MouseTrackerTest, APressDragsUntilItsButtonIsReleased)
{
    EXPECT_TRUE(mouse.press(20, 50, Button::Left, keys(false, false), 1000));
    EXPECT_TRUE(mouse.dragging());
    EXPECT_TRUE(mouse.motion(21, 40, keys(false, false)));
    EXPECT_FALSE(mouse.motion(21, 40, keys(false, false))) << "no movement, no drag";
    EXPECT_TRUE(mouse.motion(21, 45, keys(true, false)));
    // Another button, pressed or released during the drag, changes nothing.
    EXPECT_FALSE(mouse.press(22, 45, Button::Right, keys(false, false), 1010));
    // The release of a button that did not start the drag is refused, and the drag goes on.
    EXPECT_FALSE(mouse.release(22, 45, Button::Right, keys(false, false)));
    EXPECT_TRUE(mouse.release(23, 46, Button::Left, keys(false, false)));
    EXPECT_FALSE(mouse.dragging());
    EXPECT_FALSE(mouse.motion(30, 30, keys(false, false))) << "the drag is over";
    EXPECT_FALSE(mouse.release(30, 30, Button::Left, keys(false, false)));

    // Each drag distance counts from the event before it: 40 - 50 gives -10, then 45 - 40 gives 5.
    // The release lies 2,1 away from the last motion but adds no drag, so the value does not
    // include that step.
    EXPECT_EQ(log, (std::vector<std::string>{"down 20,50 L", "drag 21,40 by 1,-10",
                                             "drag 21,45 by 0,5 fine", "up 23,46 L"}));
    EXPECT_EQ(edits(), (std::vector<std::string>{"begin 0", "end 0"}));
    // Up by 10 at gearing 4 over the knob's 99 pixels, then down by 5 ten times finer.
    EXPECT_NEAR(knob->value(), 0.5 + 10.0 / 99.0 / 4.0 - 5.0 / 99.0 / 40.0, 1e-12);
}

TEST_F(MouseTrackerTest, TheRightAndMiddleButtonsDragTooAndSayWhichTheyAre)
{
    mouse.press(20, 50, Button::Right, keys(false, false), 0);
    mouse.release(20, 50, Button::Right, keys(false, false));
    mouse.press(20, 50, Button::Middle, keys(false, false), 10);
    mouse.release(20, 50, Button::Middle, keys(false, false));
    // A press without a button is refused and leaves no entry in the log.
    EXPECT_FALSE(mouse.press(20, 50, Button::NoButton, keys(false, false), 20));
    EXPECT_EQ(log, (std::vector<std::string>{"down 20,50 R", "up 20,50 R", "down 20,50",
                                             "up 20,50"}));
}

// The first press is at 40,60 at firstMs; the second is moved by dX and dY and comes at secondMs.
// The times are unsigned 32-bit milliseconds, so they can wrap.
struct DoubleClickCase
{
    const char* name;
    std::uint32_t firstMs;
    std::uint32_t secondMs;
    int dX;
    int dY;
    bool isDouble;
};

class MouseTrackerDoubleClick : public MouseTrackerTest,
                                public ::testing::WithParamInterface<DoubleClickCase>
{
};

TEST_P(MouseTrackerDoubleClick, ByTimeAndDistance)
{
    const DoubleClickCase& c = GetParam();
    mouse.press(40, 60, Button::Left, keys(false, false), c.firstMs);
    mouse.release(40, 60, Button::Left, keys(false, false));
    // Drops the first click, so that entry 0 is what the second press became.
    log.clear();
    mouse.press(40 + c.dX, 60 + c.dY, Button::Left, keys(false, false), c.secondMs);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].rfind(c.isDouble ? "double" : "down", 0), 0u) << log[0];
}

// The limits are inclusive: 300 ms and 4 pixels pass, 301 ms or 5 pixels do not. The axes are
// measured separately, since 4,-4 passes although its diagonal is longer than 5. Across the wrap,
// 0x40 - 0xffffff00 is 0x140, or 320 ms, which is too late. In the last case an unsigned 900 -
// 1000 becomes 4294967196, far above the limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, MouseTrackerDoubleClick,
    ::testing::Values(DoubleClickCase{"Quick", 1000, 1100, 0, 0, true},
                      DoubleClickCase{"AtTheLimits", 1000, 1300, 4, -4, true},
                      DoubleClickCase{"TooLate", 1000, 1301, 0, 0, false},
                      DoubleClickCase{"TooFarRight", 1000, 1100, 5, 0, false},
                      DoubleClickCase{"TooFarUp", 1000, 1100, 0, -5, false},
                      // The clock wraps between the presses: 0x20 is 288 ms after.
                      DoubleClickCase{"AcrossTheWrap", 0xffffff00u, 0x20u, 0, 0, true},
                      DoubleClickCase{"LongAfterTheWrap", 0xffffff00u, 0x40u, 0, 0, false},
                      // A clock that went back is no double click.
                      DoubleClickCase{"EarlierTime", 1000, 900, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MouseTrackerTest, ThreeQuickClicksAreADoubleClickAndAPress)
{
    // The third press comes only 100 ms after the second, but a double click uses up its pair, so
    // it counts as a first press again.
    for (std::uint32_t t : {0u, 100u, 200u})
    {
        mouse.press(40, 60, Button::Left, keys(false, false), t);
        mouse.release(40, 60, Button::Left, keys(false, false));
    }
    // The double click's release ends no edit: its press began none.
    EXPECT_EQ(log, (std::vector<std::string>{"down 40,60 L", "up 40,60 L", "double 40,60 L",
                                             "down 40,60 L", "up 40,60 L"}));
    // The first and third clicks each give one pair; the double click gives none.
    EXPECT_EQ(edits(), (std::vector<std::string>{"begin 0", "end 0", "begin 0", "end 0"}));
    // Only the left button counts: a right press between two left ones breaks the pair.
    log.clear();
    mouse.press(40, 60, Button::Right, keys(false, false), 1000);
    mouse.release(40, 60, Button::Right, keys(false, false));
    mouse.press(40, 60, Button::Right, keys(false, false), 1050);
    mouse.release(40, 60, Button::Right, keys(false, false));
    // Entry 2 is the second right press. It is 50 ms after the first at the same place and still a
    // plain press.
    EXPECT_EQ(log[2], "down 40,60 R");
}

TEST_F(MouseTrackerTest, AWindowSystemsOwnDoubleClickIsTaken)
{
    // The last argument replaces the time: the caller says whether this press is a double click,
    // and the tracker does not work it out.
    EXPECT_TRUE(mouse.pressDecided(40, 60, Button::Left, keys(false, false), true));
    // The tracker accepts the release that belongs to a double click, but the knob hears no "up"
    // for it, as the log below shows.
    EXPECT_TRUE(mouse.release(40, 60, Button::Left, keys(false, false)));
    EXPECT_TRUE(mouse.pressDecided(40, 60, Button::Left, keys(false, false), false));
    // The left button is still held from the line before, so a second button is refused on this
    // path too.
    EXPECT_FALSE(mouse.pressDecided(40, 60, Button::Right, keys(false, false), false));
    EXPECT_EQ(log, (std::vector<std::string>{"double 40,60 L", "down 40,60 L"}));
}

// The change is what the steps should add to the normalized value, which starts at 0.5.
struct WheelCase
{
    const char* name;
    bool shift;
    bool ctrl;
    float steps;
    double change;
};

class MouseTrackerWheel : public MouseTrackerTest, public ::testing::WithParamInterface<WheelCase>
{
};

TEST_P(MouseTrackerWheel, StepsAreCoarseOrFineByTheKeys)
{
    const WheelCase& c = GetParam();
    mouse.wheel(40, 60, keys(c.shift, c.ctrl), c.steps);
    EXPECT_NEAR(knob->value(), 0.5 + c.change, 1e-9);
    // Each movement is one edit of its own; off the knob, nothing.
    EXPECT_EQ(edits(), (std::vector<std::string>{"begin 0", "end 0"}));
    // This point is inside the 200 by 150 editor but outside the knob's rectangle.
    mouse.wheel(150, 140, keys(c.shift, c.ctrl), c.steps);
    EXPECT_EQ(edits().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Cases, MouseTrackerWheel,
                         ::testing::Values(WheelCase{"Up", false, false, 1.0f, 0.01},
                                           WheelCase{"Down", false, false, -1.0f, -0.01},
                                           WheelCase{"ShiftUp", true, false, 1.0f, 0.001},
                                           WheelCase{"CtrlDown", false, true, -1.0f, -0.001},
                                           WheelCase{"BothTwoSteps", true, true, 2.0f, 0.002},
                                           WheelCase{"AQuarterStep", false, false, 0.25f,
                                                     0.0025}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MouseTrackerTest, ADragThatOutlivesItsWindowEndsOnceWhereItWasLast)
{
    {
        // A second tracker on the same editor, in its own scope, so that its destructor has to
        // finish the drag.
        MouseTracker window(graphics);
        window.press(20, 50, Button::Left, keys(false, false), 0);
        window.motion(25, 30, keys(true, false));
        // The window goes (its capture lost, the host destroying it) with the button held.
    }
    // No release gave a position, so the last motion's 25,30 is used. Its shift key is not, or the
    // entry would end in "fine".
    EXPECT_EQ(log.back(), "up 25,30 L") << "without the keys of the last event";
    EXPECT_EQ(edits(), (std::vector<std::string>{"begin 0", "end 0"}));

    // Ending twice, or ending and then hearing the release, ends once.
    mouse.press(20, 50, Button::Right, keys(false, false), 0);
    mouse.endDrag();
    // The drag is already over, so this adds neither an "up" nor an end of edit.
    mouse.endDrag();
    EXPECT_FALSE(mouse.release(20, 50, Button::Right, keys(false, false)));
    EXPECT_FALSE(mouse.motion(20, 10, keys(false, false)));
    EXPECT_EQ(log.back(), "up 20,50 R");
    // Two entries from the first drag and two from this one; a second end would make five.
    EXPECT_EQ(edits().size(), 4u);
    // A new press starts afresh.
    EXPECT_TRUE(mouse.press(20, 50, Button::Left, keys(false, false), 5000));
    mouse.endDrag();
    EXPECT_EQ(edits().size(), 6u);
}

} // namespace
} // namespace Orvo
