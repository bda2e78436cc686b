#include "ChainModel.h"
#include "PluginHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace Orvo
{
namespace
{

using PluginTest::burstyNoise;
using PluginTest::ChainModel;
using PluginTest::PluginHarness;
using P = OrvoVedidizOredevodur;

constexpr double kTableFigure = 1.3014951;    // 1.7 * computeGain(184 / 64)
constexpr double kDirectFigure = 1.2998224;   // 1.7 * computeGain(2.89)
constexpr double kParallelFigure = 1.5007476; // mean of kTableFigure and 1.7
constexpr double kFigureTolerance = 1e-7;

// Settles the chain on a constant 1.7 with the table complete and returns the last output.
double settleOnConstant(PluginHarness& h, int samples = 200000)
{
    h.plug.waitForSettledState();
    const std::vector<double> input(static_cast<std::size_t>(samples), 1.7);
    return h.run(input).back();
}

double oneSample(PluginHarness& h, double x)
{
    double y = 0.0;
    h.processBlock(&x, &y, 1);
    return y;
}

// The block right after a curve change runs while the table is rebuilt. A
// rebuild takes thousands of curve evaluations, so the worker finishing before
// the next block is rare; when it happens the block shows the table's value,
// and the change is tried again.
bool directPathSeen(PluginHarness& h, const std::function<void()>& curveChange,
                    double directValue, double tableValue)
{
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        curveChange();
        const double y = oneSample(h, 1.7);
        if (std::abs(y - directValue) < kFigureTolerance)
            return true;
        EXPECT_NEAR(y, tableValue, kFigureTolerance) << "neither path's value";
        h.plug.waitForSettledState();
    }
    return false;
}

TEST(CompressorChainTest, AConstantSettlesOnTheTablesStepValue)
{
    PluginHarness h;
    ASSERT_TRUE(h.plug.restorePreset(0)); // factory preset 0, the end-to-end settings
    EXPECT_NEAR(settleOnConstant(h), kTableFigure, kFigureTolerance);
}

TEST(CompressorChainTest, RightAfterACurveChangeTheCurveIsComputedDirectly)
{
    PluginHarness h;
    ASSERT_TRUE(h.plug.restorePreset(0));
    ASSERT_NEAR(settleOnConstant(h), kTableFigure, kFigureTolerance);
    for (int curveParam : {P::kSlope, P::kSoftness, P::kColor, P::kQuality})
    {
        SCOPED_TRACE(curveParam);
        // One step away and back: two real changes that end on the same settings.
        const double value = h.plug.getParam(curveParam)->value();
        const double step = h.plug.getParam(curveParam)->step();
        const auto change = [&] {
            h.setParam(curveParam, value + (value + step <= h.plug.getParam(curveParam)->max()
                                                ? step
                                                : -step));
            h.setParam(curveParam, value);
        };
        EXPECT_TRUE(directPathSeen(h, change, kDirectFigure, kTableFigure));
        h.plug.waitForSettledState();
        EXPECT_NEAR(oneSample(h, 1.7), kTableFigure, kFigureTolerance);
    }
}

TEST(CompressorChainTest, AThresholdChangeStartsNoRebuild)
{
    PluginHarness h;
    ASSERT_TRUE(h.plug.restorePreset(0));
    ASSERT_NEAR(settleOnConstant(h), kTableFigure, kFigureTolerance);
    for (int i = 0; i < 5; ++i)
    {
        h.plug.parameterChanged(P::kThreshold);
        EXPECT_NEAR(oneSample(h, 1.7), kTableFigure, kFigureTolerance);
    }
}

TEST(CompressorChainTest, ParallelCompressionMixesHalfAndHalf)
{
    PluginHarness h;
    ASSERT_TRUE(h.plug.restorePreset(1));
    EXPECT_NEAR(settleOnConstant(h), kParallelFigure, kFigureTolerance);
    // The two presets differ only in Dry/Wet: switching between them re-applies
    // every curve setting with the value it already has, which changes no curve,
    // so the table stays in use from the very next sample.
    ASSERT_TRUE(h.plug.restorePreset(0));
    EXPECT_NEAR(oneSample(h, 1.7), kTableFigure, kFigureTolerance);
    ASSERT_TRUE(h.plug.restorePreset(1));
    EXPECT_NEAR(oneSample(h, 1.7), kParallelFigure, kFigureTolerance);
}

TEST(CompressorChainTest, BeforeAnyPresetTheChainPassesTheInputUnchanged)
{
    // Only the time constants follow the parameters after construction; the
    // curve is still flat (ratio 1, no color), make-up 1 and the mix all wet.
    PluginHarness h;
    const std::vector<double> input = burstyNoise(5000);
    EXPECT_EQ(h.run(input, {64}), input);
}

TEST(CompressorChainTest, DryWetZeroOutputsTheInputWhateverTheOtherSettings)
{
    PluginHarness h;
    const double extreme[] = {0.0, 1.0, 1.0, -40.0, 100.0, 0.0, 0.5, 0.01, 40.0};
    for (int i = 0; i < 9; ++i)
        h.setParam(i, extreme[i]);
    h.setParam(P::kDryWet, 0.0);
    const std::vector<double> input = burstyNoise(3000, 7);
    EXPECT_EQ(h.run(input, {100}), input); // while the table is rebuilt
    h.plug.waitForSettledState();
    EXPECT_EQ(h.run(input, {100}), input); // and with the table
}

struct Settings
{
    const char* what;
    std::vector<double> values; // plain values in index order
};

class ChainModelTest : public ::testing::TestWithParam<Settings>
{
};

// The whole chain against a sample-by-sample model, over noise in bursts and
// whatever the split into blocks: the wiring, every mapping and the history
// carried across blocks all show here.
TEST_P(ChainModelTest, MatchesTheModelWholeOrSplit)
{
    const Settings& s = GetParam();
    const std::vector<double> input = burstyNoise(20000, 99);
    std::vector<double> reference;
    {
        ChainModel model = ChainModel::fromParams(s.values, 44100.0);
        reference = model.run(input);
    }
    const std::vector<std::vector<int>> splits{{4096}, {1}, {3, 4, 5, 512, 1, 77}, {20000}};
    std::vector<double> first;
    for (const auto& split : splits)
    {
        SCOPED_TRACE(split.size());
        PluginHarness h;
        for (int i = 0; i < P::kNumParams; ++i)
            h.setParam(i, s.values[static_cast<std::size_t>(i)]);
        ASSERT_EQ(h.values(), s.values);
        h.plug.waitForSettledState();
        const std::vector<double> out = h.run(input, split);
        for (std::size_t n = 0; n < out.size(); ++n)
        {
            ASSERT_NEAR(out[n], reference[n], 1e-12 * std::max(1.0, std::abs(reference[n])))
                << "sample " << n;
        }
        if (first.empty())
            first = out;
        else
            EXPECT_EQ(out, first); // bit for bit, whatever the blocks
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ChainModelTest,
    ::testing::Values(
        Settings{"serial", {10.0, 10.0, 10.0, 0.0, 2.0, 0.0, 0.0, 0.01, 0.0, 1.0}},
        Settings{"hard and colored", {5.0, 2.0, 50.0, -20.0, 4.0, -1.0, 0.2, 0.05, 6.0, 0.7}},
        Settings{"instant power, dip", {0.0, 1.0, 1.0, -40.0, 100.0, -4.0, -0.5, 0.2, 40.0, 1.0}},
        Settings{"slow", {100.0, 100.0, 100.0, -10.0, 1.5, -2.0, 0.5, 0.01, 12.0, 0.3}}),
    [](const auto& info) { return std::to_string(info.index); });

} // namespace
} // namespace Orvo
