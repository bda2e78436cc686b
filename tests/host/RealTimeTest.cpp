// What the audio thread may rely on: no heap use and no threads in process
// from the first block on, whatever the block carries; no NaN or infinity out
// of random automation; and the settled output level of the whole chain.

#include "BlockRunner.h"
#include "PluginFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <thread>

namespace Orvo::HostTest
{
namespace
{

constexpr unsigned kRandomState = 0x5EEDu ^ 0x2026u;

const char* sizeName(const ::testing::TestParamInfo<Vst::int32>& info)
{
    return info.param == Vst::kSample64 ? "Sample64" : "Sample32";
}

// Sanitizer builds count nothing; the other checks of a test still count.
void expectRealTimeSafe(const BlockRunner& r)
{
    if (!AllocationCounter::isActive())
        return;
    EXPECT_EQ(r.counts.allocations, 0u) << "heap allocations in process";
    EXPECT_EQ(r.counts.frees, 0u) << "heap frees in process";
    EXPECT_EQ(r.counts.threads, 0u) << "threads created in process";
}

class RealTimeTest : public PluginFixture, public ::testing::WithParamInterface<Vst::int32>
{
};

TEST_P(RealTimeTest, TheCounterSeesAllocationsOfTheCallingThread)
{
    if (!AllocationCounter::isActive())
        GTEST_SKIP() << "allocation counting is off in sanitizer and Windows builds";
    // The check below is only worth something if the counter works.
    // Through volatile pointers: the compiler may drop a new/delete pair.
    static void* volatile sink = nullptr;
    AllocationCounter::Counts counts;
    {
        AllocationCounter::Scope scope(counts);
        sink = new int(3);
        delete static_cast<int*>(sink);
        sink = std::malloc(10);
        std::free(sink);
        std::thread([] {}).join();
    }
    EXPECT_GE(counts.allocations, 3u);
    EXPECT_GE(counts.frees, 2u);
    EXPECT_EQ(counts.threads, 1u);
}

TEST_P(RealTimeTest, NoAllocationFromTheFirstBlockOnWhateverTheBlocksCarry)
{
    if (!AllocationCounter::isActive())
        GTEST_SKIP() << "allocation counting is off in sanitizer and Windows builds";
    for (Vst::int32 mode : {Vst::kRealtime, Vst::kOffline})
    {
        auto instance = makeInstance();
        BlockRunner runner(*instance, GetParam(), 512, mode);
        runner.start(512);
        for (int i = 0; i < 512; ++i)
            runner.buffers.setInput(0, i, 0.9 * std::sin(0.01 * i));

        ASSERT_EQ(runner.run(512), Vst::kResultOk); // the very first block
        // Each curve parameter alone: each starts a rebuild of the gain table.
        for (Vst::ParamID curve : {4u, 5u, 6u, 7u})
        {
            runner.change(curve, 0.3);
            ASSERT_EQ(runner.run(512), Vst::kResultOk);
            runner.change(curve, 0.8);
            ASSERT_EQ(runner.run(64), Vst::kResultOk);
        }
        // All four in one block, then on consecutive blocks while rebuilding.
        for (int block = 0; block < 20; ++block)
        {
            for (Vst::ParamID curve : {4u, 5u, 6u, 7u})
                runner.change(curve, 0.05 * block);
            ASSERT_EQ(runner.run(block % 2 ? 512 : 17), Vst::kResultOk);
        }
        // Presets, bypass, the time constants and a flush.
        for (double preset : {0.5, 0.0, 1.0, 0.5})
        {
            runner.change(kPresetId, preset);
            ASSERT_EQ(runner.run(512), Vst::kResultOk);
        }
        runner.change(kBypassId, 1.0);
        runner.change(0, 0.9);
        ASSERT_EQ(runner.run(512), Vst::kResultOk);
        runner.change(kBypassId, 0.0);
        runner.change(1, 0.1);
        runner.change(2, 0.7);
        ASSERT_EQ(runner.run(512), Vst::kResultOk);
        runner.change(3, 0.5);
        ASSERT_EQ(runner.run(0), Vst::kResultOk);
        runner.stop();
        expectRealTimeSafe(runner);
    }
}

TEST_P(RealTimeTest, RandomAutomationOfEveryParameterGivesFiniteOutput)
{
    constexpr Vst::int32 kMaxBlock = 512;
    constexpr int kBlocks = 10000;
    std::mt19937 random(kRandomState + unsigned(GetParam()));
    std::uniform_int_distribution<int> blockSize(0, kMaxBlock);
    std::uniform_int_distribution<int> pointCount(0, 3);
    std::uniform_int_distribution<int> coin(0, 99);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_real_distribution<double> wide(-0.5, 1.5);
    std::uniform_real_distribution<double> level(-3.0, 3.0);

    std::vector<Vst::ParamID> ids;
    for (const auto& info : plugin->parameters())
        ids.push_back(info.id);
    ASSERT_EQ(ids.size(), 12u);

    BlockRunner runner(*plugin, GetParam(), kMaxBlock);
    runner.start(kMaxBlock);
    long long samples = 0;
    for (int block = 0; block < kBlocks; ++block)
    {
        const int n = blockSize(random);
        // Loud and quiet passages, silence and full-scale steps.
        const double amplitude = coin(random) < 10 ? 0.0 : std::pow(10.0, level(random));
        for (int i = 0; i < n; ++i)
            runner.buffers.setInput(0, i, amplitude * (unit(random) * 2.0 - 1.0));
        for (Vst::ParamID id : ids)
        {
            // Presets and bypass less often, so the other values live a while.
            const bool rare = id == kPresetId || id == kBypassId;
            if (coin(random) >= (rare ? 3 : 30))
                continue;
            const int points = pointCount(random);
            for (int p = 0; p < points; ++p)
            {
                const int pick = coin(random);
                const double value = pick < 5    ? std::numeric_limits<double>::quiet_NaN()
                                     : pick < 20 ? wide(random)
                                                 : unit(random);
                runner.change(id, value, n > 0 ? Vst::int32(p * n / 4) : 0);
            }
        }
        ASSERT_EQ(runner.run(n), Vst::kResultOk) << "block " << block;
        for (int i = 0; i < n; ++i)
        {
            const double y = runner.buffers.output(0, i);
            ASSERT_TRUE(std::isfinite(y)) << "block " << block << ", sample " << i << ": " << y;
        }
        samples += n;
    }
    runner.stop();
    EXPECT_GT(samples, kBlocks * kMaxBlock / 3);
    expectRealTimeSafe(runner);
}

INSTANTIATE_TEST_SUITE_P(BothSampleSizes, RealTimeTest,
                         ::testing::Values(Vst::kSample32, Vst::kSample64), sizeName);

class EndToEndTest : public PluginFixture, public ::testing::WithParamInterface<Vst::int32>
{
};

// A constant 1.7 through the chain with preset 0 at 44100 Hz settles at
// 1.3014951 once the gain table is complete.
constexpr double kSettledOutput = 1.3014951;

TEST_P(EndToEndTest, ConstantInputSettlesAtTheTabulatedGainOffline)
{
    BlockRunner runner(*plugin, GetParam(), 512, Vst::kOffline);
    runner.start(512);
    for (int i = 0; i < 512; ++i)
        runner.buffers.setInput(0, i, 1.7);
    // Two seconds: many times the 10 ms time constants.
    for (int block = 0; block < 172; ++block)
        ASSERT_EQ(runner.run(512), Vst::kResultOk);
    const double tolerance = runner.buffers.is64() ? 1e-7 : 2e-7;
    EXPECT_NEAR(runner.buffers.output(0, 0), kSettledOutput, tolerance);
    EXPECT_NEAR(runner.buffers.output(0, 511), kSettledOutput, tolerance);
    runner.stop();
    expectRealTimeSafe(runner);
}

TEST_P(EndToEndTest, ConstantInputSettlesInRealTimeOnceTheTableIsReady)
{
    BlockRunner runner(*plugin, GetParam(), 512, Vst::kRealtime);
    runner.start(512);
    for (int i = 0; i < 512; ++i)
        runner.buffers.setInput(0, i, 1.7);
    // In real time the table is built beside the audio, and until it is
    // complete the curve is computed directly (a slightly different level).
    // Keep processing, giving the builder time, until the level is steady. The
    // builder runs on idle time only: beside other busy tests that can take
    // seconds.
    const double tolerance = runner.buffers.is64() ? 1e-7 : 2e-7;
    double y = 0.0;
    int steady = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (steady < 20 && std::chrono::steady_clock::now() < deadline)
    {
        ASSERT_EQ(runner.run(512), Vst::kResultOk);
        y = runner.buffers.output(0, 511);
        steady = std::fabs(y - kSettledOutput) < tolerance ? steady + 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(steady, 20) << "the output did not settle at " << kSettledOutput << ", last " << y;
    runner.stop();
    expectRealTimeSafe(runner);
}

// A fresh instance has the rebuild of its start values (preset 0) pending. Set up and activated
// at once, its first real-time blocks take the table already, as an offline render's do: the
// activation builds it, rather than leave the direct curve in place for as long as the
// background rebuild, which runs on idle time only, takes.
TEST_P(EndToEndTest, RealTimeBlocksRightAfterActivationTakeTheTableAsOfflineOnesDo)
{
    std::vector<double> input(2048);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = 1.7 * std::sin(0.05 * static_cast<double>(i));
    std::vector<std::vector<double>> outputs;
    for (Vst::int32 mode : {Vst::kOffline, Vst::kRealtime})
    {
        auto instance = makeInstance();
        BlockRunner runner(*instance, GetParam(), 512, mode);
        runner.start(512);
        outputs.push_back(runner.render(input, {512}));
        runner.stop();
        expectRealTimeSafe(runner);
    }
    EXPECT_EQ(outputs[1], outputs[0]);
}

INSTANTIATE_TEST_SUITE_P(BothSampleSizes, EndToEndTest,
                         ::testing::Values(Vst::kSample32, Vst::kSample64), sizeName);

} // namespace
} // namespace Orvo::HostTest
