/*
 * Checks what the plugin's reset changes and what it leaves alone, by comparing its output sample
 * by sample with a reference model of the same chain. The fixture's plugin and model both carry
 * state from one run to the next, so every reset or rate change on one has to be mirrored on the
 * other before the next signal. Several tests also copy the model before or without that change,
 * and require the copy's output to differ, which proves that the change can be heard at all.
 */
#include "ChainModel.h"
#include "PluginHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Orvo
{
namespace
{

using PluginTest::burstyNoise;
using PluginTest::ChainModel;
using PluginTest::PluginHarness;
using P = OrvoVedidizOredevodur;

// Compression clearly at work, so the time constants shape every sample.
const std::vector<double> kSettings{3.0, 2.0, 40.0, -25.0, 8.0, -1.5, 0.3, 0.04, 10.0, 1.0};

// The tolerance is relative above magnitude 1 and absolute below it: a reference of 40 allows
// 4e-11, one of 0.01 allows 1e-12. A failed ASSERT leaves only this helper, so the calling test
// runs on.
void expectMatches(const std::vector<double>& out, const std::vector<double>& reference)
{
    ASSERT_EQ(out.size(), reference.size());
    for (std::size_t n = 0; n < out.size(); ++n)
        ASSERT_NEAR(out[n], reference[n], 1e-12 * std::max(1.0, std::abs(reference[n])))
            << "sample " << n;
}

// Indexes b by a's length, so b must be at least as long as a.
double maxDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    double d = 0.0;
    for (std::size_t n = 0; n < a.size(); ++n)
        d = std::max(d, std::abs(a[n] - b[n]));
    return d;
}

class ResetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A host's maximum block: reset also prepares the buffers for it.
        h.plug.setBlockSize(512);
        for (int i = 0; i < P::kNumParams; ++i)
            h.setParam(i, kSettings[static_cast<std::size_t>(i)]);
        h.plug.waitForSettledState();
        model = ChainModel::fromParams(kSettings, 44100.0);
    }

    void runBoth(const std::vector<double>& input)
    {
        expectMatches(h.run(input, {333}), model.run(input));
    }

    PluginHarness h;
    ChainModel model;
    const std::vector<double> first = burstyNoise(4000, 1);
    const std::vector<double> second = burstyNoise(4000, 2);
};

TEST_F(ResetTest, ConstructionRatesTheGraphAndSetsTheTimesFromTheDefaults)
{
    PluginHarness fresh;
    // Everything but the three times, which only the constructor's reset has set.
    for (int i = P::kThreshold; i < P::kNumParams; ++i)
        fresh.setParam(i, kSettings[static_cast<std::size_t>(i)]);
    fresh.plug.waitForSettledState();
    std::vector<double> values = kSettings;
    values[0] = values[1] = values[2] = 10.0;
    ChainModel m = ChainModel::fromParams(values, 44100.0);
    expectMatches(fresh.run(first), m.run(first));
}

TEST_F(ResetTest, AnUnchangedRateOnlyRestartsTheFollowerAndTheSmoother)
{
    runBoth(first);
    // Copied after the first signal, so it holds the state a chain without a reset would continue
    // from.
    ChainModel notRestarted = model;
    h.plug.reset();
    model.restartFollowers();

    const std::vector<double> out = h.run(second, {333});
    expectMatches(out, model.run(second));
    // The restart shows: the first power is (1 - m) * x0^2, not a continuation.
    EXPECT_GT(maxDifference(out, notRestarted.run(second)), 1e-3);
}

TEST_F(ResetTest, ANewRateRecomputesTheThreeTimesForIt)
{
    runBoth(first);
    ChainModel oldRate = model;
    h.plug.setSampleRate(96000.0);
    h.plug.reset();
    model.setTimes(kSettings, 96000.0);
    model.restartFollowers();
    // Restarted as well, so the two models differ only in their time factors.
    oldRate.restartFollowers();

    const std::vector<double> out = h.run(second, {333});
    expectMatches(out, model.run(second));
    EXPECT_GT(maxDifference(out, oldRate.run(second)), 1e-3);
}

TEST_F(ResetTest, ResetUsesTheWholeRateWhileParameterChangesUseTheExactOne)
{
    // The detour over 96000 makes the next reset see a new rate. The fraction of 44100.9 is
    // dropped, not rounded to 44101.
    h.plug.setSampleRate(96000.0);
    h.plug.reset();
    h.plug.setSampleRate(44100.9);
    h.plug.reset(); // the graph runs at 44100 again: times for 44100.0
    model.restartFollowers();
    runBoth(first);

    // A parameter change computes with the host's rate as it is.
    h.plug.parameterChanged(P::kAttack);
    h.plug.parameterChanged(P::kPower);
    // Both copies continue from the state after the first signal. Only two factors are replaced;
    // the third time keeps the one from the reset.
    ChainModel atExact = model;
    atExact.memory = ChainModel::timeFactor(kSettings[0], 44100.9);
    atExact.attack = ChainModel::timeFactor(kSettings[1], 44100.9);
    ChainModel atWhole = model;
    const std::vector<double> out = h.run(second, {333});
    expectMatches(out, atExact.run(second));
    // The rates differ by only about 2e-5 of their value, hence a smaller threshold than in the
    // other tests.
    EXPECT_GT(maxDifference(out, atWhole.run(second)), 1e-9);
}

TEST_F(ResetTest, RepeatedResetsAtTheSameRateGiveTheSameOutput)
{
    h.plug.reset();
    const std::vector<double> a = h.run(first);
    h.plug.reset();
    h.plug.reset();
    // Exact equality, with no tolerance: both runs start right after a reset.
    EXPECT_EQ(h.run(first), a);
}

TEST_F(ResetTest, PreparingTheBuffersForTheLargestBlockLeavesNoTrace)
{
    PluginHarness unprepared; // block size never announced: nothing prepared
    for (int i = 0; i < P::kNumParams; ++i)
        unprepared.setParam(i, kSettings[static_cast<std::size_t>(i)]);
    unprepared.plug.waitForSettledState();
    // The announced maximum lies below, at and above the largest block of 333 that is then run.
    for (int maxBlock : {1, 333, 4096})
    {
        SCOPED_TRACE(maxBlock);
        h.plug.setBlockSize(maxBlock);
        h.plug.reset();
        unprepared.plug.reset();
        EXPECT_EQ(h.run(first, {1, 64, 333}), unprepared.run(first, {1, 64, 333}));
    }
}

} // namespace
} // namespace Orvo
