/*
 * Checks how a knob turns its position into a frame of its strip, and how drags and wheel steps
 * turn into positions, parameter values and host events. KnobFixture builds a 300 x 200 editor
 * with one 78 x 78 knob on parameter 0 and hands the editor to a TestPlug. A test sets a start
 * with setPosition, sends mouse events to the editor, which passes them to the knob, and then
 * compares the knob's value with the parameter's, as the two must stay equal. The drawing test
 * reads the frame back from the surface by its red value.
 */
#include "platform/graphics/IKnobMultiControl.h"

#include "platform/graphics/IGraphics.h"
#include "tests/platform/graphics/TestPlug.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <limits>
#include <memory>

namespace Orvo
{
namespace
{

// The value is a position from 0 to 1 and the expected frame counts from 1.
struct FrameCase
{
    double value;
    int frameCount;
    int expected;
};

std::ostream& operator<<(std::ostream& os, const FrameCase& c)
{
    return os << c.value << " of " << c.frameCount << " frames";
}

class FrameIndex : public ::testing::TestWithParam<FrameCase>
{
};

TEST_P(FrameIndex, RoundsToTheNearestFrameAndClamps)
{
    const FrameCase& c = GetParam();
    EXPECT_EQ(IKnobMultiControl::frameIndex(c.value, c.frameCount), c.expected)
        << "value " << c.value << " of " << c.frameCount;
}

// The frame is 1 plus value * (frameCount - 1) rounded: 0.5 of 20 frames gives 9.5, rounded up to
// 10, so frame 11, and 0.125 of 5 gives 0.5, so frame 2. Positions outside the range clamp to the
// ends, NaN gives frame 1, and so does a strip with 0 frames.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameIndex,
    ::testing::Values(FrameCase{0.0, 20, 1}, FrameCase{1.0, 20, 20}, FrameCase{0.5, 20, 11},
                      FrameCase{0.31622776601683794, 20, 7}, FrameCase{0.5, 19, 10},
                      FrameCase{0.0, 19, 1}, FrameCase{1.0, 19, 19},
                      // The half-way point between two frames belongs to the upper one.
                      FrameCase{0.125, 5, 2}, FrameCase{0.1249999, 5, 1}, FrameCase{-0.5, 20, 1},
                      FrameCase{1.7, 20, 20},
                      FrameCase{std::numeric_limits<double>::infinity(), 20, 20},
                      FrameCase{std::numeric_limits<double>::quiet_NaN(), 20, 1},
                      FrameCase{0.7, 1, 1}, FrameCase{0.7, 0, 1}));

// A strip of 78 x 78 frames whose frame k is a solid colour with red = 12 k,
// half transparent, so a frame drawn over another would show.
IBitmap numberedStrip(int frameCount)
{
    auto image = std::make_shared<RgbaImage>(78, 78 * frameCount);
    // y / 78 is an integer division that numbers the slice from 0, so rows 0 to 77 get red 12 and
    // the last of 20 frames gets 240.
    for (int y = 0; y < image->height(); ++y)
        for (int x = 0; x < 78; ++x)
            image->setPixel(x, y, {128, 12 * (1 + y / 78), 200, 0});
    return {image, 78, 78 * frameCount, frameCount};
}

class KnobFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The control takes its corner from the arguments and its size from one frame of the
        // strip, so no rectangle is passed.
        knob = new IKnobMultiControl(plug, 100, 40, 0, numberedStrip(20));
        graphics.attachControl(std::unique_ptr<IControl>(knob));
        // From here plug owns the editor, and the editor owns the knob; the fixture keeps plain
        // pointers and must not delete them.
        plug.attachGraphics(std::unique_ptr<IPlugEditor>(&graphics));
    }

    void setPosition(double v)
    {
        // Setting the parameter does not by itself move the knob, so the next call passes the
        // position on. The events are cleared last, which leaves the list empty for the gesture
        // under test.
        plug.getParam(0)->setNormalized(v);
        plug.redrawParamControls();
        plug.events.clear();
    }
    double parameterPosition() { return plug.getParam(0)->getNormalized(); }

    // A press, one drag and the release, as a window layer sends them.
    void drag(int dX, int dY, IMouseMod mod = {})
    {
        // The press at (130, 70) lies inside the knob, which covers 100 to 178 by 40 to 118. The
        // drag carries both the new point and the distance moved.
        graphics.onMouseDown(130, 70, mod);
        graphics.onMouseDrag(130 + dX, 70 + dY, dX, dY, mod);
        graphics.onMouseUp(130 + dX, 70 + dY, mod);
    }

    TestPlug plug;
    // Owned by plug once attached.
    IGraphics& graphics = *new IGraphics(plug, 300, 200);
    IKnobMultiControl* knob = nullptr;
};

TEST_F(KnobFixture, ControlCoversOneFrameAtItsCorner)
{
    EXPECT_EQ(knob->rect(), (IRect{100, 40, 178, 118}));
}

// A negative dY is a movement upwards, which increases the value.
struct DragCase
{
    double start;
    int dY;
    bool shift;
    bool ctrl;
    double expected;
};

std::ostream& operator<<(std::ostream& os, const DragCase& c)
{
    return os << "dY " << c.dY << " from " << c.start << (c.shift ? " shift" : "")
              << (c.ctrl ? " ctrl" : "");
}

// The fixture already derives from Test, so the parameter comes in through WithParamInterface.
class KnobDrag : public KnobFixture, public ::testing::WithParamInterface<DragCase>
{
};

TEST_P(KnobDrag, MovesByDistanceOverHeightOverGearing)
{
    const DragCase& c = GetParam();
    setPosition(c.start);
    IMouseMod mod;
    mod.shift = c.shift;
    mod.ctrl = c.ctrl;
    drag(0, c.dY, mod);
    EXPECT_NEAR(knob->value(), c.expected, 1e-12);
    EXPECT_NEAR(parameterPosition(), c.expected, 1e-12);
}

// The change is -dY / 78 / 4, and a tenth of that with Shift or Ctrl: -39 from 0.25 gives 0.25 +
// 0.125 = 0.375. The result is clamped, so 0.9 + 0.25 stops at 1 and 0.1 - 2.5 at 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, KnobDrag,
    ::testing::Values(DragCase{0.25, -78, false, false, 0.5},  // the full height: a quarter
                      DragCase{0.5, 78, false, false, 0.25},   // down decreases
                      DragCase{0.25, -78, true, false, 0.275}, // Shift: ten times finer
                      DragCase{0.25, -78, false, true, 0.275}, // Ctrl as well
                      DragCase{0.25, -39, false, false, 0.375},
                      DragCase{0.9, -78, false, false, 1.0}, DragCase{0.1, 780, false, false, 0.0},
                      DragCase{0.4, 0, false, false, 0.4}));

TEST_F(KnobFixture, HorizontalMovementDoesNotMoveAVerticalKnob)
{
    setPosition(0.3);
    // The drag ends at x = -70, off the surface.
    drag(-200, 0);
    EXPECT_NEAR(knob->value(), 0.3, 1e-12);
}

TEST_F(KnobFixture, HorizontalKnobFollowsTheWidth)
{
    // A second knob on parameter 1, to the right of the first and not overlapping it; the 4.0 is
    // the gearing.
    auto* horizontal = new IKnobMultiControl(plug, 200, 40, 1, numberedStrip(20),
                                             IKnobControl::Direction::Horizontal, 4.0);
    graphics.attachControl(std::unique_ptr<IControl>(horizontal));
    graphics.onMouseDown(210, 50, {});
    graphics.onMouseDrag(249, 50, 39, 0, {});
    graphics.onMouseUp(249, 50, {});
    EXPECT_NEAR(horizontal->value(), 0.125, 1e-12); // 39 / 78 / 4, right increases
}

TEST_F(KnobFixture, WheelStepsAreOneHundredthOrOneThousandthWithShiftOrCtrl)
{
    struct Case
    {
        float d;
        bool shift;
        bool ctrl;
        double expected;
    };
    // With d steps the value moves by d * 0.01, or d * 0.001 with a modifier: -80 steps from 0.5
    // would reach -0.3 and stop at 0, while 80 fine steps give 0.58.
    for (const Case& c : {Case{1.0f, false, false, 0.51}, Case{-3.0f, false, false, 0.47},
                          Case{1.0f, true, false, 0.501}, Case{2.0f, false, true, 0.502},
                          Case{-80.0f, false, false, 0.0}, Case{80.0f, true, false, 0.58}})
    {
        setPosition(0.5);
        IMouseMod mod;
        mod.shift = c.shift;
        mod.ctrl = c.ctrl;
        graphics.onMouseWheel(130, 70, mod, c.d);
        EXPECT_NEAR(knob->value(), c.expected, 1e-9) << c.d;
        EXPECT_NEAR(parameterPosition(), c.expected, 1e-9) << c.d;
    }
}

TEST_F(KnobFixture, AnEditTellsTheHostBeginChangeEndInOrder)
{
    setPosition(0.2);
    drag(0, -10);
    EXPECT_EQ(plug.events,
              (std::vector<std::string>{"begin 0", "changed 0", "perform 0", "end 0"}));
    // Ten pixels up add 10 / 78 / 4, about 0.032, and the host receives the position already
    // changed.
    EXPECT_NEAR(plug.lastNormalized, 0.2 + 10.0 / 78 / 4, 1e-12);

    plug.events.clear();
    // The wheel has no press or release, so a single step must open and close its own edit.
    graphics.onMouseWheel(130, 70, {}, 1.0f);
    EXPECT_EQ(plug.events,
              (std::vector<std::string>{"begin 0", "changed 0", "perform 0", "end 0"}));
}

TEST_F(KnobFixture, PressAndDoubleClickChangeNothingAndOpenNoEntry)
{
    setPosition(0.6);
    // Runs the same sequence with the left and then the right button: a press, its release, and a
    // double click with its release.
    for (bool right : {false, true})
    {
        IMouseMod mod;
        mod.left = !right;
        mod.right = right;
        graphics.onMouseDown(130, 70, mod);
        graphics.onMouseUp(130, 70, mod);
        graphics.onMouseDblClick(130, 70, mod);
        graphics.onMouseUp(130, 70, mod);
        EXPECT_FALSE(graphics.textEntry().isOpen());
    }
    EXPECT_NEAR(knob->value(), 0.6, 1e-12);
    EXPECT_NEAR(parameterPosition(), 0.6, 1e-12);
    // Begin and end still come in pairs, but without a change between them no value is reported.
    EXPECT_EQ(plug.events, (std::vector<std::string>{"begin 0", "end 0", "begin 0", "end 0"}));
}

TEST_F(KnobFixture, DrawsTheFrameOfItsPositionOverTheBackground)
{
    for (auto [position, frame] :
         {std::pair{0.0, 1}, {0.5, 11}, {1.0, 20}, {0.31622776601683794, 7}})
    {
        setPosition(position);
        // drawAll repaints from black, so the half-transparent frame of the previous position adds
        // nothing to this one.
        graphics.drawAll();
        // Half of frame k's red (12 k) over the black surface.
        const IColor drawn = graphics.surface().pixel(140, 80);
        // For position 0.5 the frame is 11, so red is 132 * 128 / 255 = 66.3, stored as 66. Green
        // is 200 in the whole strip and comes out as 100 each time.
        EXPECT_EQ(drawn.R, static_cast<int>(std::lround(12 * frame * 128 / 255.0))) << position;
        EXPECT_EQ(drawn.G, 100) << position;
    }
}

} // namespace
} // namespace Orvo
