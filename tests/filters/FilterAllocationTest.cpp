// Real-time habits of the filter library, measured: no heap allocation on the audio path once
// block sizes are steady. This executable replaces the global operator new to count.

#include "tests/filters/support/CompressorGraph.h"
#include "tests/filters/support/CountingAllocator.h"
#include "tests/filters/support/StereoCompressorGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace Orvo::FilterTest {
namespace {

constexpr std::int32_t kRate = 44100;

CompressorSettings serialCompression()
{
    const double factor = std::exp(-1000.0 / (kRate * 10.0));
    return {factor, factor, factor, 1.0, 2.0, 1.0, 0.0, 0.01, 0.0, 1.0};
}

class FilterAllocation : public ::testing::Test
{
protected:
    FilterAllocation() : input(8192), output(8192)
    {
        for (std::size_t n = 0; n < input.size(); ++n)
        {
            input[n] = std::sin(0.01 * static_cast<double>(n)) * (n % 3 == 0 ? 2.0 : 0.3);
        }
        graph.apply(serialCompression());
    }

    void pass(std::int64_t frames) { graph.processBlock(input.data(), output.data(), frames); }

    CompressorGraph graph{kRate};
    std::vector<double> input;
    std::vector<double> output;
};

TEST_F(FilterAllocation, SteadyPassesAndSettersAllocateNothing)
{
    pass(512);

    CountingAllocator::start();
    for (int block = 0; block < 100; ++block)
    {
        pass(512);
        pass(256); // shorter blocks reuse the arrays
        pass(1);
        graph.powerFilter.setMemory(0.5);
        graph.attackReleaseFilter.setAttack(0.4);
        graph.attackReleaseFilter.setRelease(0.9);
        graph.gainComputer.setThreshold(0.1);
        graph.volumeFilter.setVolumeDb(3.0);
        graph.dryWetFilter.setDryWet(0.5);
    }
    EXPECT_EQ(CountingAllocator::stop(), 0u);
}

TEST_F(FilterAllocation, PassesAfterAResetNoLongerThanBeforeAllocateNothing)
{
    pass(4096);

    CountingAllocator::start();
    graph.setRate(kRate); // every filter reinitialized: history gone, arrays kept
    pass(100);
    pass(4096);
    graph.setRate(48000);
    pass(4096);
    for (BaseFilter* filter : graph.all())
    {
        filter->reinitialize();
    }
    pass(2048);
    EXPECT_EQ(CountingAllocator::stop(), 0u);

    // The counter does see the allocations of a longer block.
    CountingAllocator::start();
    pass(8192);
    EXPECT_GT(CountingAllocator::stop(), 0u);
}

TEST_F(FilterAllocation, CurveSettersAndTheDirectPathAllocateNothing)
{
    pass(512);

    CountingAllocator::start();
    for (int call = 0; call < 200; ++call)
    {
        graph.gainComputer.setRatio(2.0 + call % 7);
        graph.gainComputer.setSoftness(0.01 * (1 + call % 5));
        graph.gainComputer.setColor(0.1 * (call % 3));
        graph.gainComputer.setQuality(0.01 + call % 4);
        pass(512); // mostly on the direct path while the worker rebuilds
    }
    EXPECT_EQ(CountingAllocator::stop(), 0u);
    graph.gainComputer.waitForTable();
}

// The linked stereo chain (link and shared gain included), steady and after a reset.
TEST(StereoFilterAllocation, SteadyPassesAndResetsAllocateNothing)
{
    StereoCompressorGraph stereo(kRate);
    stereo.apply(serialCompression());
    std::vector<double> in(2 * 4096);
    std::vector<double> out(2 * 4096);
    for (std::size_t n = 0; n < in.size(); ++n)
    {
        in[n] = std::sin(0.013 * static_cast<double>(n)) * (n % 5 == 0 ? 1.5 : 0.2);
    }
    stereo.processBlock(in.data(), out.data(), 4096);

    CountingAllocator::start();
    for (int block = 0; block < 100; ++block)
    {
        stereo.processBlock(in.data(), out.data(), 512);
        stereo.processBlock(in.data(), out.data(), 37);
    }
    stereo.setRate(48000);
    stereo.processBlock(in.data(), out.data(), 4096);
    EXPECT_EQ(CountingAllocator::stop(), 0u);
}

} // namespace
} // namespace Orvo::FilterTest
