/*
 * Drives the plugin's editor with synthetic mouse, wheel and key events and checks the parameters,
 * the controls and the text entry afterwards. Events go to the IGraphics that the fixture took
 * from the plugin, at pixel positions computed from the knob layout, so a layout change breaks
 * these tests. A click on a value text opens the entry, typed keys fill it, and Enter or Escape
 * ends it. Drags and wheel turns move a knob's normalized position, which must match the
 * parameter's.
 */
#include "tests/plugin/EditorFixture.h"

#include <ostream>

#include <string>

namespace Orvo::EditorTest
{
namespace
{

// Its range is -40 to 0 dB, which the clamping and drag figures below depend on.
constexpr int kThreshold = 3;

class EditorInteraction : public EditorFixture
{
protected:
    // Centre of knob i's image and of its value text.
    static int knobX(int i) { return 27 + 103 * i + 39; }
    // Knobs are 103 pixels apart and 78 wide. Knob 3 starts at 27 + 309 = 336 and has its centre
    // at 375, the middle of the text area from 336 to 414.
    static constexpr int kImageY = 79;
    static constexpr int kTextY = 129;

    void click(int x, int y, IMouseMod mod = {})
    {
        graphics->onMouseDown(x, y, mod);
        graphics->onMouseUp(x, y, mod);
    }
    // Sends the whole distance as one move. Screen y grows downwards, so a negative dY drags up
    // and raises the value.
    void drag(int i, int dY, IMouseMod mod = {})
    {
        graphics->onMouseDown(knobX(i), kImageY, mod);
        graphics->onMouseDrag(knobX(i), kImageY + dY, 0, dY, mod);
        graphics->onMouseUp(knobX(i), kImageY + dY, mod);
    }
    void type(const std::string& s)
    {
        for (char c : s)
            graphics->onKeyDown(IKeyPress::typed(c));
    }
    void press(IKeyPress::Key k) { graphics->onKeyDown(IKeyPress::special(k)); }
    bool entryOpen() { return graphics->textEntry().isOpen(); }
};

TEST_F(EditorInteraction, AClickOnTheValueTextOpensTheEntryWithTheValue)
{
    setValue(kThreshold, -6.0);
    click(knobX(kThreshold), kTextY);
    ASSERT_TRUE(entryOpen());
    // The entry holds the bare number, without the "dB" that the knob's own value text shows.
    EXPECT_EQ(graphics->textEntry().text(), "-6.0");
    EXPECT_EQ(graphics->textEntry().rect(), (IRect{336, 119, 414, 139}));
    EXPECT_EQ(graphics->textEntry().control(), knob(kThreshold));
    EXPECT_DOUBLE_EQ(value(kThreshold), -6.0);
}

// The rectangle is half open: with left 336, top 119, right 414 and bottom 139, the last pixel
// inside is (413, 138). The second loop clicks one row above the top and one column past the right
// edge.
TEST_F(EditorInteraction, EveryEdgeOfTheTextAreaCounts)
{
    for (auto [x, y] : {std::pair{336, 119}, {413, 119}, {336, 138}, {413, 138}})
    {
        click(x, y);
        EXPECT_TRUE(entryOpen()) << x << "," << y;
        // Closes the entry so that the next corner has to open it again by itself.
        press(IKeyPress::Key::Escape);
    }
    for (auto [x, y] : {std::pair{336, 118}, {414, 130}})
    {
        click(x, y);
        EXPECT_FALSE(entryOpen()) << x << "," << y;
    }
}

struct TypedCase
{
    const char* typed;
    double expected;
};

// gtest prints a failing parameter with this operator, which it finds because it sits in the same
// namespace as the type.
std::ostream& operator<<(std::ostream& os, const TypedCase& c)
{
    return os << '"' << c.typed << '"';
}

// Adds only the parameter interface, since EditorInteraction already brings the gtest fixture
// base.
class EditorTypedValues : public EditorInteraction, public ::testing::WithParamInterface<TypedCase>
{
};

TEST_P(EditorTypedValues, EnterAppliesTheValueClampedToTheRange)
{
    click(knobX(kThreshold), kTextY);
    // The entry opens filled with the current value, and the first typed character must replace
    // it: "-12.5" has to give -12.5, not a longer number. Out of range, "99" ends at the top, 0,
    // and "-1000" at the bottom, -40.
    type(GetParam().typed);
    press(IKeyPress::Key::Enter);
    EXPECT_FALSE(entryOpen());
    EXPECT_DOUBLE_EQ(value(kThreshold), GetParam().expected);
    // The knob must follow the applied value too, not only the parameter.
    EXPECT_DOUBLE_EQ(knob(kThreshold)->value(), position(kThreshold));
}

INSTANTIATE_TEST_SUITE_P(Cases, EditorTypedValues,
                         ::testing::Values(TypedCase{"-12.5", -12.5}, TypedCase{"99", 0.0},
                                           TypedCase{"-1000", -40.0}, TypedCase{"dB", 0.0},
                                           TypedCase{"-20", -20.0}));

TEST_F(EditorInteraction, EscapeClosesTheEntryWithoutChange)
{
    setValue(kThreshold, -6.0);
    click(knobX(kThreshold), kTextY);
    type("-30");
    press(IKeyPress::Key::Escape);
    EXPECT_FALSE(entryOpen());
    EXPECT_DOUBLE_EQ(value(kThreshold), -6.0);
}

TEST_F(EditorInteraction, TheEntryIsDrawnOverTheTextAndGoneAfterwards)
{
    // Held by value, so the later draws cannot change it. The last check compares the whole image,
    // so anything the entry leaves behind fails the test.
    const RgbaImage before = renderEditor(*plug);
    click(knobX(kThreshold), kTextY);
    graphics->draw();
    // The point lies inside the entry's rectangle, near its lower left corner. The surface shows
    // the entry only after draw().
    EXPECT_EQ(graphics->surface().pixel(340, 136), kColorWhite);
    press(IKeyPress::Key::Escape);
    graphics->draw();
    EXPECT_TRUE(graphics->surface().image() == before);
}

TEST_F(EditorInteraction, AClickOnTheKnobImageKeepsTheValueAndOpensNothing)
{
    setValue(kThreshold, -6.0);
    click(knobX(kThreshold), kImageY);
    EXPECT_FALSE(entryOpen());
    EXPECT_NEAR(value(kThreshold), -6.0, 1e-12);
}

TEST_F(EditorInteraction, PlainKnobsNeverOpenAnEntryWhicheverButton)
{
    for (int i : {5, 6, 7, 9})
        for (bool right : {false, true})
        {
            IMouseMod mod;
            mod.left = !right;
            mod.right = right;
            const double before = value(i);
            click(knobX(i), kImageY, mod);
            // A plain knob's image is 78 pixels tall around y 79, so 117 is its bottom row.
            click(knobX(i), 117, mod);
            EXPECT_FALSE(entryOpen()) << i;
            EXPECT_DOUBLE_EQ(value(i), before) << i;
        }
}

TEST_F(EditorInteraction, ADoubleClickChangesNothing)
{
    setValue(0, 30.0);
    setValue(6, 0.3);
    // One text knob and one plain knob; for the plain one, the second point lies below its image.
    for (int i : {0, 6})
    {
        graphics->onMouseDblClick(knobX(i), kImageY, {});
        graphics->onMouseDblClick(knobX(i), kTextY, {});
    }
    EXPECT_FALSE(entryOpen());
    EXPECT_DOUBLE_EQ(value(0), 30.0);
    EXPECT_DOUBLE_EQ(value(6), 0.3);
}

struct DragCase
{
    int paramIdx;
    int dY;
    bool shift;
    // Change in normalized position, where 1.0 is the full range.
    double delta;
};

std::ostream& operator<<(std::ostream& os, const DragCase& c)
{
    return os << "knob " << c.paramIdx << " dY " << c.dY << (c.shift ? " shift" : "");
}

class EditorDrags : public EditorInteraction, public ::testing::WithParamInterface<DragCase>
{
};

// A text knob is 99 pixels tall, a plain knob 78: a drag over the whole
// height moves either by a quarter of the range.
TEST_P(EditorDrags, MoveByTheHeightRule)
{
    const DragCase& c = GetParam();
    plug->getParam(c.paramIdx)->setNormalized(0.25);
    // Setting the parameter directly leaves the knob where it was; this moves it to 0.25 so that
    // the drag starts there.
    plug->redrawParamControls();
    IMouseMod mod;
    mod.shift = c.shift;
    drag(c.paramIdx, c.dY, mod);
    EXPECT_NEAR(position(c.paramIdx), 0.25 + c.delta, 1e-12);
    EXPECT_NEAR(knob(c.paramIdx)->value(), 0.25 + c.delta, 1e-12);
}

// Shift divides the movement by ten: one height gives 0.025 instead of 0.25. Dragging 990 pixels
// up is ten heights, or 2.5, so 0.25 would become 2.75 and is held at 1.0, a change of 0.75.
INSTANTIATE_TEST_SUITE_P(Cases, EditorDrags,
                         ::testing::Values(DragCase{0, -99, false, 0.25}, // text knob
                                           DragCase{3, 99, false, -0.25},
                                           DragCase{5, -78, false, 0.25}, // plain knob
                                           DragCase{9, 78, false, -0.25},
                                           DragCase{0, -99, true, 0.025}, // Shift: finer
                                           DragCase{6, -78, true, 0.025},
                                           DragCase{8, -990, false, 0.75})); // stops at the top

TEST_F(EditorInteraction, WheelStepsOnTextAndPlainKnobs)
{
    for (int i : {1, 7})
    {
        plug->getParam(i)->setNormalized(0.5);
        plug->redrawParamControls();
        graphics->onMouseWheel(knobX(i), kImageY, {}, 1.0f);
        EXPECT_NEAR(position(i), 0.51, 1e-9) << i;
        IMouseMod fine;
        fine.ctrl = true;
        graphics->onMouseWheel(knobX(i), kImageY, fine, -2.0f);
        // One plain notch adds 0.01. With Ctrl a notch is worth 0.001, so two notches down take
        // 0.51 to 0.508.
        EXPECT_NEAR(position(i), 0.508, 1e-9) << i;
    }
}

TEST_F(EditorInteraction, AKnobMovementReachesTheParameterUnderTheDisplayedValue)
{
    setValue(kThreshold, -40.0);
    // The drag covers the text knob's full 99 pixels, so it adds 0.25 of 40 dB, which is 10 dB.
    drag(kThreshold, -99); // a quarter of the range up: -30 dB
    EXPECT_NEAR(value(kThreshold), -30.0, 1e-9);
    EXPECT_EQ(textKnob(kThreshold)->valueText(), "-30.0 dB");
}

} // namespace
} // namespace Orvo::EditorTest
