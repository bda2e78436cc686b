/*
 * Holds the ten parameters against a table of names, limits, curve shapes, positions and display
 * texts. A parameterised suite runs each check once per row on one shared plugin, which its tests
 * only read, and a separate test with its own plugin covers single reference values. The figures
 * in the table follow plain = min + (max - min) * n^shape for a position n from 0 to 1, and the
 * inverse takes the matching root.
 */
#include "plugin/OrvoVedidizOredevodur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace Orvo
{
namespace
{

// One row of expectations. The derived columns must be worked out again when a limit, default or
// shape changes: Attack at 0.5 gives 1 + 99 * 0.25 = 25.75, and its default 10 sits at sqrt(9 /
// 99), about 0.3015.
struct ParamRow
{
    int index;
    const char* name;
    const char* label;
    double defaultValue;
    double minValue;
    double maxValue;
    double shape;
    int decimals;
    double defaultNormalized; // as the host is told
    const char* defaultText;
    double halfPlain; // value at position 0.5
    const char* halfText;
};

// The test framework finds this by argument-dependent lookup, so it has to stay in the namespace
// of ParamRow; without it a failing row would be printed as raw bytes.
void PrintTo(const ParamRow& row, std::ostream* os)
{
    *os << row.name;
}

const ParamRow kRows[] = {
    {0, "Power", "ms", 10.0, 0.0, 100.0, 2.0, 1, 0.31622776601683794, "10.0", 25.0, "25.0"},
    {1, "Attack", "ms", 10.0, 1.0, 100.0, 2.0, 1, 0.30151134457776363, "10.0", 25.75, "25.8"},
    {2, "Release", "ms", 10.0, 1.0, 100.0, 2.0, 1, 0.30151134457776363, "10.0", 25.75, "25.8"},
    {3, "Threshold", "dB", 0.0, -40.0, 0.0, 1.0, 1, 1.0, "0.0", -20.0, "-20.0"},
    {4, "Slope", "-", 2.0, 1.5, 100.0, 2.0, 1, 0.07124704998790964, "2.0", 26.125, "26.1"},
    {5, "Softness", "-", -2.0, -4.0, 0.0, 2.0, 1, 0.7071067811865476, "-2.0", -3.0, "-3.0"},
    {6, "Color", "-", 0.0, -0.5, 0.5, 1.0, 2, 0.5, "0.00", 0.0, "0.00"},
    {7, "Quality", "-", 0.1, 0.01, 0.2, 1.0, 2, 0.4736842105263158, "0.10", 0.105, "0.10"},
    {8, "Makeup Gain", "dB", 0.0, 0.0, 40.0, 1.0, 1, 0.0, "0.0", 20.0, "20.0"},
    {9, "Dry/Wet", "-", 1.0, 0.0, 1.0, 1.0, 2, 1.0, "1.00", 0.5, "0.50"},
};

class ParameterSetTest : public ::testing::TestWithParam<ParamRow>
{
protected:
    // One plugin for the whole table: construction fills a 2 MiB gain table.
    static void SetUpTestSuite() { plug = std::make_unique<OrvoVedidizOredevodur>(IPlugInstanceInfo{}); }
    // Destroys the plugin when the suite ends instead of leaving it to the destruction of static
    // objects at program exit.
    static void TearDownTestSuite() { plug.reset(); }

    IParam& param() const { return *plug->getParam(GetParam().index); }

    // Shared by every row and test of the suite, so no test may change a parameter:
    // DefaultPositionAndText expects the values of a newly built plugin, whatever ran before it.
    static std::unique_ptr<OrvoVedidizOredevodur> plug;
};

std::unique_ptr<OrvoVedidizOredevodur> ParameterSetTest::plug;

// Formats the value at position n without storing it, which keeps the shared plugin unchanged.
std::string textAt(const IParam& p, double n)
{
    char buf[32];
    p.getDisplayTextForNormalized(n, buf, sizeof buf);
    return buf;
}

std::string currentText(const IParam& p)
{
    char buf[32];
    p.getDisplayText(buf, sizeof buf);
    return buf;
}

TEST_P(ParameterSetTest, DescriptionMatchesTheTable)
{
    const ParamRow& row = GetParam();
    const IParam& p = param();
    EXPECT_STREQ(p.name(), row.name);
    EXPECT_STREQ(p.label(), row.label);
    EXPECT_STREQ(p.group(), "");
    EXPECT_EQ(p.defaultValue(), row.defaultValue);
    EXPECT_EQ(p.min(), row.minValue);
    EXPECT_EQ(p.max(), row.maxValue);
    // The step is one unit of the last displayed decimal: 0.01 for the rows with two decimals, 0.1
    // for those with one.
    EXPECT_EQ(p.step(), row.decimals == 2 ? 0.01 : 0.1);
    EXPECT_EQ(p.shape(), row.shape);
    EXPECT_EQ(p.displayPrecision(), row.decimals);
}

TEST_P(ParameterSetTest, DefaultPositionAndText)
{
    const ParamRow& row = GetParam();
    const IParam& p = param();
    EXPECT_EQ(p.value(), row.defaultValue); // a fresh plugin: no preset applied yet
    // A small tolerance, since the position comes from a root or a division that need not round to
    // the same last bit as the table's figure.
    EXPECT_NEAR(p.toNormalized(row.defaultValue), row.defaultNormalized, 1e-15);
    EXPECT_EQ(currentText(p), row.defaultText);
    // The host's default position comes back as the default value.
    EXPECT_NEAR(p.fromNormalized(row.defaultNormalized), row.defaultValue, 1e-12);
}

TEST_P(ParameterSetTest, MiddlePositionValueAndText)
{
    const ParamRow& row = GetParam();
    const IParam& p = param();
    EXPECT_DOUBLE_EQ(p.fromNormalized(0.5), row.halfPlain);
    EXPECT_EQ(textAt(p, 0.5), row.halfText);
    // The ends are compared exactly, because a result just past a limit would be an out of range
    // value.
    EXPECT_EQ(p.fromNormalized(0.0), row.minValue);
    EXPECT_EQ(p.fromNormalized(1.0), row.maxValue);
}

TEST_P(ParameterSetTest, NormalisedToPlainToNormalisedRoundTrips)
{
    const IParam& p = param();
    // Small positions test the curve hardest: with shape 2, Power at 0.01 is 100 * 0.0001 = 0.01
    // ms, and the square root has to bring 0.01 back.
    for (double n : {0.0, 0.01, 0.1, 0.25, 0.5, 0.75, 0.9, 0.999, 1.0})
    {
        const double plain = p.fromNormalized(n);
        EXPECT_GE(plain, p.min()) << n;
        EXPECT_LE(plain, p.max()) << n;
        EXPECT_NEAR(p.toNormalized(plain), n, 1e-12) << n;
    }
    // Outside the range the value is clamped first, then normalised.
    EXPECT_EQ(p.toNormalized(p.max() + 5.0), 1.0);
    EXPECT_EQ(p.toNormalized(p.min() - 5.0), 0.0);
    EXPECT_EQ(p.fromNormalized(1.5), p.max());
}

INSTANTIATE_TEST_SUITE_P(AllTen, ParameterSetTest, ::testing::ValuesIn(kRows),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "Dry/Wet" becomes DryWet and "Makeup Gain" becomes MakeupGain. The
                             // names must still differ after this, or the framework rejects the
                             // suite.
                             std::string name = info.param.name;
                             std::erase_if(name, [](char c) { return !std::isalnum(c); });
                             return name;
                         });

TEST(ParameterSetFiguresTest, PositionsAndTextsOfTheReferenceValues)
{
    OrvoVedidizOredevodur plug{IPlugInstanceInfo{}};
    const IParam& color = *plug.getParam(OrvoVedidizOredevodur::kColor);
    EXPECT_EQ(color.fromNormalized(0.25), -0.25);
    EXPECT_EQ(textAt(color, 0.25), "-0.25");
    EXPECT_EQ(color.fromNormalized(0.5), 0.0); // exactly, so the bump is really off
    const IParam& threshold = *plug.getParam(OrvoVedidizOredevodur::kThreshold);
    // Threshold ends at 0 dB, so 5.0 is clamped to 0.0 first and lands on position 1.0.
    EXPECT_EQ(threshold.toNormalized(5.0), 1.0);
    const IParam& power = *plug.getParam(OrvoVedidizOredevodur::kPower);
    // The inverse of the squared curve: sqrt(25 / 100) = 0.5.
    EXPECT_EQ(power.toNormalized(25.0), 0.5);
    EXPECT_EQ(plug.numParams(), OrvoVedidizOredevodur::kNumParams);
}

} // namespace
} // namespace Orvo
