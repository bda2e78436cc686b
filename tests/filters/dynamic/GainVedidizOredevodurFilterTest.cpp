#include "filters/dynamic/GainVedidizOredevodurFilter.h"

#include "tests/filters/support/ErrorMatchers.h"
#include "tests/filters/support/FilterRunner.h"
#include "tests/filters/support/GainProbes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>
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

namespace Orvo::FilterTest {
namespace {

// Same bits, or NaN on both sides: which NaN an operation passes on depends on the order the
// compiler gives its operands, not on the formula.
bool sameBitsEverywhere(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        const bool bothNaN = std::isnan(a[i]) && std::isnan(b[i]);
        if (!bothNaN && std::memcmp(&a[i], &b[i], sizeof(double)) != 0)
        {
            ADD_FAILURE() << "level index " << i << ": " << a[i] << " vs " << b[i];
            return false;
        }
    }
    return true;
}

// The direct path over a block (settings read once, the bump left out without color) gives
// computeGain's bits for every level, the odd ones included, with and without color.
TEST(GainVedidizOredevodurFilterDirect, BlockCurveHasTheBitsOfTheCurve)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> levels = {0.0,  -0.0, 1e-300, 1e-12, 0.015625, 0.3,  1.0,
                                        2.89, 10.0, 1e3,    4096., 1e300,    inf,  -1.0,
                                        -inf, nan,  -nan,   5e-324};
    const CurveSettings settings[] = {{2.0, 0.01, 0.0, 0.1},   {4.0, 1.0, -0.0, 0.02},
                                      {1.5, 1e-4, 0.5, 0.1},   {100.0, 1e-4, -0.5, 0.2},
                                      {1.0, 0.01, 0.0, 0.1},   {3.0, 0.1, 0.0, inf},
                                      {2.0, 0.01, 0.25, 1e-9}, {0.5, 10.0, 0.0, 0.01}};
    for (const double inverse : {1.0, 0.01, 100.0})
    {
        for (const CurveSettings& s : settings)
        {
            SCOPED_TRACE(testing::Message() << s.ratio << " " << s.softness << " " << s.color
                                            << " " << s.quality << " / " << inverse);
            ViewedColoredFilter filter(1, 16, 1);
            apply(filter, s);
            std::vector<double> block(levels.size());
            filter.computeGains(levels.data(), block.data(),
                                static_cast<std::int64_t>(levels.size()), inverse);
            std::vector<double> one;
            for (double level : levels)
                one.push_back(filter.computeGain(inverse * level));
            EXPECT_TRUE(sameBitsEverywhere(block, one));
        }
    }
    // The initial quality of 0 keeps the bump (a NaN bump at an infinite level).
    ViewedColoredFilter initial(1, 16, 1);
    std::vector<double> block(levels.size());
    initial.computeGains(levels.data(), block.data(), static_cast<std::int64_t>(levels.size()),
                         1.0);
    std::vector<double> one;
    for (double level : levels)
        one.push_back(initial.computeGain(level));
    EXPECT_TRUE(sameBitsEverywhere(block, one));
}

TEST(GainVedidizOredevodurFilterDirect, ASetterGivenTheValueItHoldsRequestsNoRebuild)
{
    GatedColoredFilter filter(1024, 64);
    apply(filter, {2.0, 0.01, 0.3, 0.1});
    filter.waitForTable();
    filter.gate.close(); // a rebuild, if one were started, could not finish
    apply(filter, {2.0, 0.01, 0.3, 0.1});
    EXPECT_FALSE(filter.isRebuilding());
    filter.setColor(-0.0); // another value, bit for bit: a change
    EXPECT_TRUE(filter.isRebuilding());
    filter.gate.open();
    filter.waitForTable();
}

// Offline hand-over: the block after a change takes the direct curve or the table by the
// changes and samples so far alone.
TEST(GainVedidizOredevodurFilterDirect, OfflineHandOverFollowsChangesAndSamplesOnly)
{
    constexpr std::int64_t handover = GainFilter<double>::kOfflineHandoverSamples;
    constexpr std::int64_t block = 4096;
    static_assert(handover % block == 0);
    ViewedColoredFilter filter(1, kTableSize, kResolution);
    InPointerFilter<double> source(nullptr, 1, 0, false);
    OutPointerFilter<double> sink(nullptr, 1, 0, false);
    source.setInputSamplingRate(kRate);
    filter.setInputSamplingRate(kRate);
    sink.setInputSamplingRate(kRate);
    filter.connectInput(0, &source, 0);
    sink.connectInput(0, &filter, 0);
    const std::vector<double> in(block, 2.89); // between two table steps
    std::vector<double> out(block);
    const auto run = [&] {
        filter.settleDeterministically();
        source.attachBuffer(in.data(), block);
        sink.attachBuffer(out.data(), block);
        sink.process(block);
        return out.back();
    };
    const auto curve = [&](double ratio) {
        filter.setRatio(ratio);
        return std::make_pair(filter.computeGain(2.89), filter.computeGain(184.0 / 64.0));
    };

    // The first change waits for its table at once.
    auto [direct, stepped] = curve(3.0);
    EXPECT_EQ(run(), stepped);
    EXPECT_FALSE(filter.isRebuilding());
    // Unchanged settings: the table.
    EXPECT_EQ(run(), stepped);
    // Changes in every block: the direct curve, also while the worker may be done.
    for (int b = 0; b < 6; ++b)
    {
        std::tie(direct, stepped) = curve(3.0 + 0.5 * (b % 2 + 1));
        EXPECT_EQ(run(), direct) << b;
    }
    // Still: the direct curve until handover samples have passed since the last change (its own
    // block counted), then the table, waited for.
    for (std::int64_t n = block; n < handover; n += block)
        EXPECT_EQ(run(), direct) << n;
    EXPECT_EQ(run(), stepped);
    // After that quiet stretch a change waits at once again.
    std::tie(direct, stepped) = curve(7.0);
    EXPECT_EQ(run(), stepped);
}

} // namespace
} // namespace Orvo::FilterTest
