/*
 * Runs levels through a table-driven gain filter and compares the outputs as exact doubles. A
 * level is divided by the threshold and multiplied by the table resolution, then truncated to an
 * index, and levels that miss the table get its last entry. While a rebuild is running, the output
 * comes from the curve itself instead. The rebuild tests make that state observable by closing the
 * filter's gate before a setter and opening it before waitForTable, which could not return while
 * the worker is held.
 */
#include "filters/dynamic/GainFilter.h"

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

// At 64 entries per unit of level, 262144 entries cover levels below 4096, so 4096.0 is the first
// level past the end.
constexpr std::uint64_t kCompressorTableSize = 262144;
constexpr std::uint64_t kCompressorResolution = 64;

// Sends all the levels as one channel in a single block and returns the only output channel. The
// filter keeps its settings between calls, so a test can call this before and after a change.
std::vector<double> gains(GainFilter<double>& filter, const std::vector<double>& levels)
{
    return runFilter(filter, 1, 1, {levels},
                     {static_cast<std::int64_t>(levels.size())})[0];
}

TEST(GainFilterTable, LevelsMapOntoTruncatedTablePositions)
{
    // With the curve ratio * x + 1 and ratio 1, entry k holds k / 64 + 1.
    LinearGainFilter filter(1, kCompressorTableSize, kCompressorResolution);
    // Dividing by 64 and adding 1 are exact in a double for these indices, which is why the
    // results can be compared without a tolerance.
    const auto entry = [](double k) { return k / 64.0 + 1.0; };
    const double last = entry(262143);
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double level;
        double expected;
    };
    // The cases sit on both sides of each boundary. For example, 2.89 * 64 is 184.96 and truncates
    // to entry 184, where rounding would give 185, and the double just below 1.0 still belongs to
    // entry 63. NaN has no position, so it shares the last entry with the levels that are out of
    // range.
    const Case cases[] = {
        {0.0, entry(0)},
        {-0.0, entry(0)},
        {1.0 / 128.0, entry(0)},
        {std::nextafter(1.0 / 64.0, 0.0), entry(0)},
        {1.0 / 64.0, entry(1)},
        {std::nextafter(1.0, 0.0), entry(63)},
        {1.0, entry(64)},
        {2.89, entry(184)},
        {4095.984375, entry(262143)},
        {4096.0, last},
        {1e12, last},
        {inf, last},
        {std::numeric_limits<double>::quiet_NaN(), last},
        // Small negative levels truncate toward zero onto entry 0; from -1/64 down they are
        // out of range.
        {-1.0 / 128.0, entry(0)},
        {-1.0 / 64.0, last},
        {-inf, last},
    };
    std::vector<double> levels;
    std::vector<double> expected;
    for (const Case& c : cases)
    {
        levels.push_back(c.level);
        expected.push_back(c.expected);
    }
    EXPECT_EQ(gains(filter, levels), expected);
}

TEST(GainFilterTable, ThresholdScalesTheLevelAndTakesEffectAtOnceWithoutARebuild)
{
    LinearGainFilter filter(1, 1024, 64);
    // The threshold divides the level before the lookup and is not part of the table's contents.
    // Level 2.0 therefore becomes position 1.0, entry 64, with gain 2.0, and the next double below
    // it falls to entry 63.
    filter.setThreshold(2.0);
    EXPECT_FALSE(filter.isRebuilding());
    EXPECT_EQ(gains(filter, {2.0, std::nextafter(2.0, 0.0), 0.0}),
              (std::vector<double>{2.0, 63.0 / 64.0 + 1.0, 1.0}));
    filter.setThreshold(0.5);
    EXPECT_EQ(gains(filter, {0.5}), std::vector<double>{2.0});
}

TEST(GainFilterTable, ChannelsShareOneTable)
{
    LinearGainFilter filter(2, 1024, 64);
    // All four levels are multiples of 1/64, so truncation loses nothing and each output is simply
    // level + 1. A mix-up between channels would show, as no two levels are equal.
    const Channels out = runFilter(filter, 2, 2, {{1.0, 0.5}, {0.25, 3.0}}, {2});
    EXPECT_EQ(out[0], (std::vector<double>{2.0, 1.5}));
    EXPECT_EQ(out[1], (std::vector<double>{1.25, 4.0}));
}

TEST(GainFilterRebuild, CurveIsComputedDirectlyUntilTheNewTableIsComplete)
{
    LinearGainFilter filter(1, 1024, 64);
    filter.setThreshold(2.0);
    // Divided by the threshold of 2 these give 0.15, 0.85, 2.5 and 50. In the table they land on 9
    // (from 9.6), 54 (from 54.4), 160 and the last entry, 1023 (from 3200). Only 2.5 gives the
    // same gain on both paths.
    const std::vector<double> levels = {0.3, 1.7, 5.0, 100.0};

    // The gate must close before the setter runs; otherwise the worker could finish first and the
    // block would read the new table.
    filter.gate.close();
    filter.setRatio(3.0);
    EXPECT_TRUE(filter.isRebuilding());
    // Direct path: the exact curve at level / threshold, between table steps.
    EXPECT_EQ(gains(filter, levels),
              (std::vector<double>{3.0 * 0.15 + 1.0, 3.0 * 0.85 + 1.0, 3.0 * 2.5 + 1.0,
                                   3.0 * 50.0 + 1.0}));

    filter.gate.open();
    filter.waitForTable();
    EXPECT_FALSE(filter.isRebuilding());
    // Table path: the same curve at the truncated positions.
    EXPECT_EQ(gains(filter, levels),
              (std::vector<double>{3.0 * (9.0 / 64.0) + 1.0, 3.0 * (54.0 / 64.0) + 1.0,
                                   3.0 * (160.0 / 64.0) + 1.0, 3.0 * (1023.0 / 64.0) + 1.0}));
}

TEST(GainFilterRebuild, RequestsDuringARebuildRestartItOnceAndTheLastSettingsWin)
{
    constexpr std::uint64_t size = 1024;
    LinearGainFilter filter(1, size, 64);
    filter.gate.close();
    filter.setRatio(1.5);
    EXPECT_TRUE(filter.isRebuilding());
    // The first call started the rebuild, so these nine only mark it for a restart. The last one
    // sets 1.5 + 10 = 11.5, the ratio the finished table must hold. A full pass for each of the
    // ten calls would cost 10240 evaluations.
    for (int call = 2; call <= 10; ++call)
    {
        filter.setRatio(1.5 + call);
        EXPECT_TRUE(filter.isRebuilding());
        EXPECT_TRUE(filter.restartPending());
    }
    filter.gate.open();
    filter.waitForTable();

    EXPECT_FALSE(filter.isRebuilding());
    EXPECT_FALSE(filter.restartPending());
    // Every entry is checked, because a table left partly filled with an earlier ratio could still
    // be right at entry 0, where the ratio has no effect.
    for (std::uint64_t i = 0; i < size; ++i)
    {
        ASSERT_EQ(filter.table()[i], 11.5 * (static_cast<double>(i) / 64.0) + 1.0) << i;
    }
    // The entry the worker was held at, then one full pass: not one pass per call.
    EXPECT_LE(filter.gate.evaluations(), size + 1);
}

TEST(GainFilterRebuild, WaitForTableReturnsAtOnceWhenReady)
{
    LinearGainFilter filter(1, 16, 1);
    EXPECT_FALSE(filter.isRebuilding());
    filter.waitForTable();
    filter.setRatio(2.0);
    filter.waitForTable();
    EXPECT_FALSE(filter.isRebuilding());
    // With resolution 1, entry 15 stands for level 15, so ratio 2 gives 2 * 15 + 1.
    EXPECT_EQ(filter.table()[15], 31.0);
}

TEST(GainFilterSetters, RefusedValuesChangeNothingAndStartNoRebuild)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const char* thresholdMessage = "Threshold factor must be strictly positive value";
    const char* ratioMessage = "Ratio factor must be higher than 0";
    struct Case
    {
        bool threshold;
        double value;
        const char* message;
    };
    // NaN needs its own cases: it compares false with everything, so a check for value <= 0 alone
    // would let it pass.
    const Case cases[] = {{true, 0.0, thresholdMessage}, {true, -1.0, thresholdMessage},
                          {true, nan, thresholdMessage}, {false, 0.0, ratioMessage},
                          {false, -0.5, ratioMessage},   {false, nan, ratioMessage}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.message << " " << c.value);
        LinearGainFilter filter(1, 1024, 64);
        filter.setThreshold(0.5);
        filter.setRatio(2.0);
        // The valid settings must be in the table before the gate closes, or their own rebuild
        // would be the one held and isRebuilding would stay true.
        filter.waitForTable();
        filter.gate.close(); // a rebuild, if one were started, could not finish
        EXPECT_TRUE(throwsWith<std::out_of_range>(
            [&] { c.threshold ? filter.setThreshold(c.value) : filter.setRatio(c.value); },
            c.message));
        EXPECT_FALSE(filter.isRebuilding());
        EXPECT_EQ(gains(filter, {1.0}), std::vector<double>{5.0}); // 2 * (1 / 0.5) + 1
    }
}

TEST(GainFilterConstruction, TableLimitsAreEnforced)
{
    const char* sizeMessage = "Table size must be between 1 and 2147483647";
    EXPECT_TRUE(throwsWith<std::out_of_range>([] { LinearGainFilter f(1, 0, 64); }, sizeMessage));
    // 2147483648 is one more than the largest size allowed, and the 0 above is one less than the
    // smallest.
    EXPECT_TRUE(throwsWith<std::out_of_range>([] { LinearGainFilter f(1, 2147483648u, 64); },
                                              sizeMessage));
    EXPECT_TRUE(throwsWith<std::out_of_range>([] { LinearGainFilter f(1, 16, 0); },
                                              "Table resolution must be at least 1"));

    LinearGainFilter single(1, 1, 1); // one entry: every level gets it
    // The only entry is the curve at 0, which is 1.0 whatever the ratio. Levels 0.0 and 0.99
    // truncate to it, while 1.0 and -5.0 are out of range and take the last entry, which is the
    // same one.
    EXPECT_EQ(gains(single, {0.0, 0.99, 1.0, -5.0}), std::vector<double>(4, 1.0));
}

} // namespace
} // namespace Orvo::FilterTest
