/*
 * Checks the editor's static layout and how its controls follow parameter values, without looking
 * at drawn pixels. Two tables drive most of it: one row per knob for geometry, control class and
 * strip length, and one row per parameter value for the text shown. EditorFixture supplies the
 * plugin, the graphics and the knob lookups, and the tests set values or restore a preset before
 * reading the controls back.
 */
#include "tests/plugin/EditorFixture.h"

#include <ostream>

#include <string>

namespace Orvo::EditorTest
{
namespace
{

TEST_F(EditorFixture, IsTheSizeOfTheBackgroundWithTheBackgroundAtTheFront)
{
    EXPECT_EQ(graphics->width(), 1055);
    EXPECT_EQ(graphics->height(), 155);
    const IControl* background = graphics->control(0);
    // The knobs use indices 0 to 9, so -1 ties the background to no parameter.
    EXPECT_EQ(background->paramIdx(), -1);
    EXPECT_EQ(background->rect(), (IRect{0, 0, 1055, 155}));
}

struct KnobCase
{
    int paramIdx;
    IRect rect;
    // Chooses the expected control class; when true, rect also takes in the text row under the
    // image, and unit is compared.
    bool withText;
    int frames;
    const char* unit;
};

// GoogleTest prints a failing case through this operator; without it the struct would appear as
// raw bytes.
std::ostream& operator<<(std::ostream& os, const KnobCase& c)
{
    return os << "knob " << c.paramIdx;
}

// EditorFixture is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class EditorKnobs : public EditorFixture, public ::testing::WithParamInterface<KnobCase>
{
};

TEST_P(EditorKnobs, FollowTheLayoutTable)
{
    const KnobCase& c = GetParam();
    IControl* control = knob(c.paramIdx);
    EXPECT_EQ(control->paramIdx(), c.paramIdx);
    EXPECT_EQ(control->rect(), c.rect);
    auto* knobBase = dynamic_cast<IKnobControl*>(control);
    // ASSERT rather than EXPECT, because the pointer is dereferenced next and the test has to stop
    // on a failed cast.
    ASSERT_NE(knobBase, nullptr);
    EXPECT_EQ(knobBase->direction(), IKnobControl::Direction::Vertical);
    EXPECT_DOUBLE_EQ(knobBase->gearing(), 4.0);

    if (c.withText)
    {
        IKnobMultiControlText* k = textKnob(c.paramIdx);
        ASSERT_NE(k, nullptr);
        // A text knob's rect splits into a 78-pixel-high image (40 to 118), a one-pixel gap and a
        // 20-pixel text row (119 to 139).
        EXPECT_EQ(k->getTextRect(), (IRect{c.rect.L, 119, c.rect.R, 139}));
        EXPECT_EQ(k->getImageRect(), (IRect{c.rect.L, 40, c.rect.L + 78, 118}));
        EXPECT_EQ(k->getKnobStrip().frameCount, c.frames);
        EXPECT_EQ(k->getUnitLabel(), c.unit);
        EXPECT_FALSE(k->isPromptDisabled());
        const IText& style = k->text();
        EXPECT_EQ(style.font, "Verdana");
        EXPECT_EQ(style.size, 10);
        EXPECT_TRUE(style.bold);
        EXPECT_EQ(style.color, (IColor{255, 255, 255, 255}));
        EXPECT_EQ(style.align, IText::Align::Center);
        EXPECT_EQ(style.entryBackground, kColorWhite);
        EXPECT_EQ(style.entryText, kColorBlack);
    }
    else
    {
        auto* k = dynamic_cast<IKnobMultiControl*>(control);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->bitmap().frameCount, c.frames);
        EXPECT_TRUE(k->isPromptDisabled());
    }
}

// Knob i starts at x = 27 + 103 * i and is 78 wide, so knob 3 spans 336 to 414. The bottom is 139
// with text and 118 without. An odd count of 19 frames leaves a true middle one, frame 10.
INSTANTIATE_TEST_SUITE_P(Table, EditorKnobs,
                         ::testing::Values(KnobCase{0, {27, 40, 105, 139}, true, 20, "ms"},
                                           KnobCase{1, {130, 40, 208, 139}, true, 20, "ms"},
                                           KnobCase{2, {233, 40, 311, 139}, true, 20, "ms"},
                                           KnobCase{3, {336, 40, 414, 139}, true, 20, "dB"},
                                           KnobCase{4, {439, 40, 517, 139}, true, 20, ""},
                                           KnobCase{5, {542, 40, 620, 118}, false, 20, ""},
                                           KnobCase{6, {645, 40, 723, 118}, false, 19, ""},
                                           KnobCase{7, {748, 40, 826, 118}, false, 20, ""},
                                           KnobCase{8, {851, 40, 929, 139}, true, 20, "dB"},
                                           KnobCase{9, {954, 40, 1032, 118}, false, 19, ""}));

TEST_F(EditorFixture, ControlsStartAtTheirParametersPositions)
{
    for (int i = 0; i < 10; ++i)
        EXPECT_DOUBLE_EQ(knob(i)->value(), position(i)) << i;
    // A fixed number, so the check doesn't rest on the plugin's own position() alone: parameter 0
    // starts at 10.0, and sqrt(10 / 100) = 0.316228.
    EXPECT_NEAR(knob(0)->value(), 0.316228, 1e-6);
}

TEST_F(EditorFixture, APresetMovesTheKnobs)
{
    plug->restorePreset(1);
    EXPECT_DOUBLE_EQ(knob(9)->value(), 0.5);
    EXPECT_DOUBLE_EQ(knob(5)->value(), 1.0); // Softness 0.0, the top of its range
    EXPECT_TRUE(knob(9)->isDirty());
}

struct TextCase
{
    int paramIdx;
    double plain;
    const char* expected;
};

std::ostream& operator<<(std::ostream& os, const TextCase& c)
{
    return os << "parameter " << c.paramIdx << " at " << c.plain;
}

class EditorValueTexts : public EditorFixture, public ::testing::WithParamInterface<TextCase>
{
};

TEST_P(EditorValueTexts, ShowTheDisplayTextAndUnit)
{
    const TextCase& c = GetParam();
    // Takes the plain value, such as -40.0, not the 0 to 1 position that the knob holds.
    setValue(c.paramIdx, c.plain);
    // The result of textKnob() is used unchecked, so each case must name a knob whose layout row
    // has withText set.
    EXPECT_EQ(textKnob(c.paramIdx)->valueText(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, EditorValueTexts,
                         ::testing::Values(TextCase{0, 10.0, "10.0 ms"}, TextCase{0, 0.0, "0.0 ms"},
                                           TextCase{1, 100.0, "100.0 ms"},
                                           TextCase{3, 0.0, "0.0 dB"},
                                           TextCase{3, -40.0, "-40.0 dB"},
                                           TextCase{4, 2.0, "2.0"}, // no unit, no trailing space
                                           TextCase{8, 0.0, "0.0 dB"},
                                           TextCase{8, 40.0, "40.0 dB"}));

} // namespace
} // namespace Orvo::EditorTest
