/*
 * Checks how a parameter relates its plain value, its normalized position from 0 to 1 and its
 * display text. The description sets the range and step; the step gives the number of decimals,
 * and the shape bends the mapping between plain and normalized. Much of the rest covers the edges:
 * values outside the range, infinities, NaN, a range of zero width and a buffer that is too small.
 */
#include "platform/iplug/IParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace Orvo
{
namespace
{

constexpr double kInf = std::numeric_limits<double>::infinity();
// Not constexpr like the line above, because std::nan is an ordinary library function.
const double kNaN = std::nan("");

std::string displayText(const IParam& p)
{
    char buf[64];
    p.getDisplayText(buf, sizeof buf);
    return buf;
}

std::string displayTextFor(const IParam& p, double n)
{
    char buf[64];
    p.getDisplayTextForNormalized(n, buf, sizeof buf);
    return buf;
}

TEST(IParamTest, APlaceholderIsTheUnitRangeWithWholeSteps)
{
    const IParam p;
    EXPECT_STREQ(p.name(), "");
    EXPECT_EQ(p.min(), 0.0);
    EXPECT_EQ(p.max(), 1.0);
    EXPECT_EQ(p.value(), 0.0);
    EXPECT_EQ(p.step(), 1.0);
    EXPECT_EQ(p.shape(), 1.0);
    EXPECT_EQ(p.displayPrecision(), 0);
}

TEST(IParamTest, InitDoubleStoresTheDescriptionAndStartsAtTheDefault)
{
    IParam p;
    p.initDouble("Release", 10.0, 1.0, 100.0, 0.1, "ms");
    EXPECT_STREQ(p.name(), "Release");
    EXPECT_STREQ(p.label(), "ms");
    EXPECT_STREQ(p.group(), "");
    EXPECT_EQ(p.defaultValue(), 10.0);
    EXPECT_EQ(p.value(), 10.0);
    EXPECT_EQ(p.min(), 1.0);
    EXPECT_EQ(p.max(), 100.0);
    EXPECT_EQ(p.displayPrecision(), 1);
}

TEST(IParamTest, AMaximumBelowOneStepAboveTheMinimumIsRaised)
{
    IParam p;
    p.initDouble("narrow", 0.0, 2.0, 2.05, 0.1);
    // One step above the minimum is 2.1, more than the 2.05 asked for. The second parameter is
    // exactly one step wide and keeps its maximum.
    EXPECT_EQ(p.max(), 2.0 + 0.1);
    IParam exact;
    exact.initDouble("exact", 0.0, 2.0, 2.5, 0.5);
    EXPECT_EQ(exact.max(), 2.5);
}

TEST(IParamTest, DisplayPrecisionIsTheNumberOfDecimalsOfTheStep)
{
    struct Case
    {
        double step;
        int decimals;
    };
    // The count stops at 6, so 1e-7 gives 6. A negative step counts by its size, and zero or
    // infinity gives no decimals. 0.29 * 100 comes out just below 29, so an exact test for a whole
    // number would go on to a third decimal.
    const Case cases[] = {
        {1.0, 0},  {5.0, 0},   {0.5, 1},    {0.1, 1},    {0.7, 1}, // 0.7 * 10 is not exactly 7
        {0.25, 2}, {0.01, 2},  {0.29, 2},   {0.001, 3},  {1e-6, 6},
        {1e-7, 6}, {0.0, 0},   {-0.1, 1},   {kInf, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.step);
        IParam p;
        p.initDouble("p", 0.0, 0.0, 100.0, c.step);
        EXPECT_EQ(p.displayPrecision(), c.decimals);
    }
}

TEST(IParamTest, ShapedMappingBendsTheLowerHalfOfTheTravel)
{
    IParam p;
    p.initDouble("Power", 10.0, 0.0, 100.0, 0.1, "ms");
    p.setShape(2.0);
    // The position is raised to the shape: 100 * 0.5 * 0.5 is 25, and the way back takes the root.
    EXPECT_EQ(p.fromNormalized(0.5), 25.0);
    EXPECT_EQ(p.toNormalized(25.0), 0.5);
    EXPECT_DOUBLE_EQ(p.getNormalized(), std::sqrt(0.1));
    EXPECT_EQ(p.fromNormalized(0.0), 0.0);
    EXPECT_EQ(p.fromNormalized(1.0), 100.0);
}

TEST(IParamTest, ConversionsStayInsideTheRangeWhateverTheyAreGiven)
{
    IParam p;
    p.initDouble("Threshold", 0.0, -40.0, 0.0, 0.1, "dB");
    struct Case
    {
        double in;
        double plainOfNormalized; // fromNormalized(in)
        double normalizedOfPlain; // toNormalized(in)
    };
    // Each input goes through both functions, once as a position and once as a plain value. As a
    // position -0.5 is clamped to 0 and gives -40; as a plain value it is (-0.5 + 40) / 40, or
    // 0.9875. NaN goes to the lower end both ways.
    const Case cases[] = {
        {0.5, -20.0, 1.0},  {1.5, 0.0, 1.0},   {-0.5, -40.0, 0.9875}, {-50.0, -40.0, 0.0},
        {kInf, 0.0, 1.0},   {-kInf, -40.0, 0.0}, {kNaN, -40.0, 0.0}, {-20.0, -40.0, 0.5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(p.fromNormalized(c.in), c.plainOfNormalized);
        EXPECT_EQ(p.toNormalized(c.in), c.normalizedOfPlain);
    }
}

TEST(IParamTest, SettersClampInfinitiesAndKeepTheValueOnNaN)
{
    IParam p;
    p.initDouble("Quality", 0.1, 0.01, 0.2, 0.01);

    p.setClamped(kInf);
    EXPECT_EQ(p.value(), 0.2);
    p.setClamped(-kInf);
    EXPECT_EQ(p.value(), 0.01);
    // A value between the ends, so that keeping it on NaN can be told from clamping to either end.
    p.setClamped(0.15);
    EXPECT_EQ(p.value(), 0.15);
    p.setClamped(kNaN);
    EXPECT_EQ(p.value(), 0.15);

    // Unlike fromNormalized, which maps NaN to the minimum, the setter leaves the stored value
    // alone.
    p.setNormalized(kNaN);
    EXPECT_EQ(p.value(), 0.15);
    p.setNormalized(2.0);
    EXPECT_EQ(p.value(), 0.2);
    p.setNormalized(-kInf);
    EXPECT_EQ(p.value(), 0.01);

    // set() is the raw store that the caller has already checked.
    p.set(7.0);
    EXPECT_EQ(p.value(), 7.0);
    // The stored 7.0 is far above the maximum of 0.2, but the position is still clamped to 1.
    EXPECT_EQ(p.getNormalized(), 1.0);
}

TEST(IParamTest, ARangeOfZeroWidthNormalisesToZero)
{
    IParam p;
    // With a step of 0 the maximum is not raised. The mapping would then divide 0 by 0, so the
    // position is fixed at 0.
    p.initDouble("fixed", 3.0, 3.0, 3.0, 0.0);
    EXPECT_EQ(p.max(), 3.0);
    EXPECT_EQ(p.toNormalized(3.0), 0.0);
    EXPECT_EQ(p.fromNormalized(0.7), 3.0);
}

TEST(IParamTest, ShapeMustBeAPositiveNumber)
{
    IParam p;
    p.initDouble("p", 0.0, 0.0, 1.0, 0.01);
    // Set away from the default of 1, so a refused shape can be told from a reset one.
    p.setShape(2.0);
    for (double bad : {0.0, -1.0, kNaN, kInf})
    {
        p.setShape(bad);
        EXPECT_EQ(p.shape(), 2.0) << bad;
    }
}

TEST(IParamTest, DisplayTextUsesTheStepsDecimalsWithoutTheUnit)
{
    struct Case
    {
        double step;
        double value;
        const char* text;
    };
    // With decimals the text is rounded, so 25.75 shows as 25.8. With whole steps the fraction is
    // cut off towards zero: 3.9 shows as 3 and -2.7 as -2. The last case does not fit in a 32-bit
    // integer.
    const Case cases[] = {
        {0.1, 10.0, "10.0"},    {0.01, 0.1, "0.10"},   {0.1, -2.0, "-2.0"},
        {0.01, -0.25, "-0.25"}, {0.1, 25.75, "25.8"},  {1.0, 3.9, "3"},
        {1.0, -2.7, "-2"},      {1.0, 1e12, "1000000000000"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        IParam p;
        // The range is wide enough that no case's value is clamped.
        p.initDouble("p", c.value, -1e15, 1e15, c.step, "ms");
        EXPECT_EQ(displayText(p), c.text);
    }
}

TEST(IParamTest, DisplayTextForAPositionIsNeitherClampedNorCapped)
{
    IParam p;
    p.initDouble("Dry/Wet", 1.0, 0.0, 1.0, 0.01);
    EXPECT_EQ(displayTextFor(p, 0.5), "0.50");
    EXPECT_EQ(displayTextFor(p, 1.5), "1.50");
    // Asking for the text of another position has not changed the stored value.
    EXPECT_EQ(displayText(p), "1.00");
}

TEST(IParamTest, DisplayTextIsCutToTheBuffer)
{
    IParam p;
    p.initDouble("p", 12345.6, 0.0, 1e6, 0.1);
    // Filled without a terminator, so the string check holds only if the call writes one. Three
    // characters of "12345.6" and the terminator fill the buffer.
    char buf[4] = {'x', 'x', 'x', 'x'};
    p.getDisplayText(buf, sizeof buf);
    EXPECT_STREQ(buf, "123");
    p.getDisplayText(buf, 0); // nothing written, nothing read
    EXPECT_STREQ(buf, "123");
}

} // namespace
} // namespace Orvo
