#include "filters/dynamic/GainVedidizOredevodurFilter.h"

#include "tests/filters/support/ErrorMatchers.h"
#include "tests/filters/support/FilterRunner.h"
#include "tests/filters/support/GainProbes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

namespace Orvo::FilterTest {
namespace {

constexpr std::uint64_t kTableSize = 262144;
constexpr std::uint64_t kResolution = 64;

struct CurveSettings
{
    double ratio;
    double softness;
    double color;
    double quality;
};

void apply(GainVedidizOredevodurFilter<double>& filter, const CurveSettings& s)
{
    filter.setRatio(s.ratio);
    filter.setSoftness(s.softness);
    filter.setColor(s.color);
    filter.setQuality(s.quality);
}

TEST(GainVedidizOredevodurFilter, FreshFilterHasAFlatTableOfOne)
{
    ViewedColoredFilter filter(1, kTableSize, kResolution);
    EXPECT_FALSE(filter.isRebuilding());
    EXPECT_EQ(filter.table(), std::vector<double>(kTableSize, 1.0));
    const Channels out = runFilter(filter, 1, 1, {{0.0, 0.5, 1.0, 100.0, 1e9}}, {5});
    EXPECT_EQ(out[0], std::vector<double>(5, 1.0));
}

TEST(GainVedidizOredevodurFilter, CurveFigures)
{
    struct Case
    {
        CurveSettings settings;
        double x;
        double expected;
    };
    const CurveSettings plain{2.0, 0.01, 0.0, 0.1};
    const CurveSettings bump{2.0, 0.01, 0.5, 0.1};
    const CurveSettings dip{2.0, 0.0001, -0.5, 0.2};
    const Case cases[] = {
        {plain, 1.0, 0.997126},  // 10^-0.00125: half the knee at the threshold
        {plain, 10.0, 0.562333}, // -5.0001 dB: 10 dB above comes out 5 dB above
        {plain, 100.0, 0.316225},
        {plain, 0.1, 0.999986},
        {bump, 1.0, 1.497126}, // the whole bump is added at the threshold
        {bump, std::pow(10.0, 0.3), 1.044640},
        {bump, 10.0, 0.562356},
        {dip, 1.0, 0.499712},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " color " << c.settings.color);
        ViewedColoredFilter filter(1, 16, 1);
        apply(filter, c.settings);
        EXPECT_NEAR(filter.computeGain(c.x), c.expected, 5e-7);
    }
}

TEST(GainVedidizOredevodurFilter, ZeroLevelGivesExactlyOneWithoutTheBump)
{
    ViewedColoredFilter filter(1, 1024, 64);
    apply(filter, {3.0, 0.5, 0.5, 0.01});
    EXPECT_EQ(filter.computeGain(0.0), 1.0);
    EXPECT_EQ(filter.computeGain(-0.0), 1.0);
    filter.waitForTable();
    EXPECT_EQ(filter.table()[0], 1.0);
    // Entry 1 is the curve 18.06 dB below the threshold, where the bump is still present.
    EXPECT_GT(filter.table()[1], 1.0);
}

TEST(GainVedidizOredevodurFilter, RatioOneWithoutColorIsExactlyUnity)
{
    ViewedColoredFilter filter(1, 16, 1);
    apply(filter, {1.0, 0.3, 0.0, 0.1});
    for (const double x : {1e-12, 0.001, 0.5, 1.0, 2.0, 1000.0, 1e15})
    {
        EXPECT_EQ(filter.computeGain(x), 1.0) << x;
    }
}

TEST(GainVedidizOredevodurFilter, NegativeOrNaNLevelGivesNaN)
{
    ViewedColoredFilter filter(1, 16, 1);
    apply(filter, {2.0, 0.01, 0.0, 0.1});
    EXPECT_TRUE(std::isnan(filter.computeGain(-1.0)));
    EXPECT_TRUE(std::isnan(filter.computeGain(std::numeric_limits<double>::quiet_NaN())));
}

TEST(GainVedidizOredevodurFilter, FinishedTableHoldsTheCurveAtEveryStep)
{
    ViewedColoredFilter filter(1, kTableSize, kResolution);
    apply(filter, {4.0, 1.0, 0.25, 0.05});
    filter.waitForTable();
    const std::vector<double>& table = filter.table();
    for (std::uint64_t i = 0; i < kTableSize; ++i)
    {
        ASSERT_EQ(table[i], filter.computeGain(static_cast<double>(i) / 64.0)) << i;
    }
}

TEST(GainVedidizOredevodurFilter, ColorChangeReachesTheNextBlockAndThenTheTable)
{
    GatedColoredFilter filter(kTableSize, kResolution);
    apply(filter, {2.0, 0.01, 0.0, 0.1});
    filter.waitForTable();
    const std::vector<double> levels = {0.7, 1.0, 1.3, 2.0, 10.0};
    const auto gains = [&] { return runFilter(filter, 1, 1, {levels}, {5})[0]; };

    filter.gate.close();
    filter.setColor(0.5);
    const std::vector<double> direct = gains();
    for (std::size_t n = 0; n < levels.size(); ++n)
    {
        EXPECT_EQ(direct[n], filter.computeGain(levels[n])) << n;
    }
    EXPECT_NEAR(direct[1], 1.497126, 5e-7);

    filter.gate.open();
    filter.waitForTable();
    const std::vector<double> stepped = gains();
    for (std::size_t n = 0; n < levels.size(); ++n)
    {
        const double step = std::trunc(levels[n] * 64.0) / 64.0;
        EXPECT_EQ(stepped[n], filter.computeGain(step)) << n;
        EXPECT_NEAR(stepped[n], direct[n], 0.02) << n; // within one step of the curve
    }
}

TEST(GainVedidizOredevodurFilter, RefusedSettingsChangeNothingAndStartNoRebuild)
{
    using Setter = void (GainVedidizOredevodurFilter<double>::*)(double);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const char* softnessMessage = "Softness factor must be strictly positive value";
    const char* qualityMessage = "Quality factor must be a strictly positive value";
    struct Case
    {
        Setter setter;
        double value;
        const char* message;
    };
    const Case cases[] = {
        {&GainVedidizOredevodurFilter<double>::setSoftness, 0.0, softnessMessage},
        {&GainVedidizOredevodurFilter<double>::setSoftness, -1.0, softnessMessage},
        {&GainVedidizOredevodurFilter<double>::setSoftness, nan, softnessMessage},
        {&GainVedidizOredevodurFilter<double>::setQuality, 0.0, qualityMessage},
        {&GainVedidizOredevodurFilter<double>::setQuality, -0.1, qualityMessage},
        {&GainVedidizOredevodurFilter<double>::setQuality, nan, qualityMessage},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.message << " " << c.value);
        ViewedColoredFilter filter(1, 1024, 64);
        apply(filter, {2.0, 0.01, 0.5, 0.1});
        filter.waitForTable();
        const double before = filter.computeGain(3.0);
        EXPECT_TRUE(throwsWith<std::out_of_range>([&] { (filter.*c.setter)(c.value); },
                                                  c.message));
        EXPECT_FALSE(filter.isRebuilding());
        EXPECT_EQ(filter.computeGain(3.0), before);
    }

    ViewedColoredFilter filter(1, 1024, 64);
    EXPECT_NO_THROW(filter.setColor(-3.0));
    EXPECT_EQ(filter.computeGain(1.0), -2.0); // 1 + exp(0) * -3 with ratio 1
}

} // namespace
} // namespace Orvo::FilterTest
