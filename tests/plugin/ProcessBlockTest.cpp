/*
 * Feeds the same noise to two plugins set up alike and demands exactly equal output when only the
 * delivery of the blocks differs: in place, empty, split or with a channel missing. State carries
 * over from block to block, so a closing run on both shows whether an odd call disturbed one of
 * them.
 */
#include "ChainModel.h"
#include "PluginHarness.h"

#include <gtest/gtest.h>

#include <vector>

namespace Orvo
{
namespace
{

using PluginTest::burstyNoise;
using PluginTest::PluginHarness;
using P = OrvoVedidizOredevodur;

const std::vector<double> kSettings{2.0, 1.0, 30.0, -30.0, 6.0, -0.5, -0.3, 0.1, 8.0, 0.8};

class ProcessBlockTest : public ::testing::Test
{
protected:
    static void configure(PluginHarness& h)
    {
        for (int i = 0; i < P::kNumParams; ++i)
            h.setParam(i, kSettings[static_cast<std::size_t>(i)]);
        h.plug.waitForSettledState();
    }
    void SetUp() override
    {
        configure(a);
        configure(b);
    }
    PluginHarness a;
    PluginHarness b;
    const std::vector<double> input = burstyNoise(6000, 5);
};

TEST_F(ProcessBlockTest, TheSameArrayAsInputAndOutputGivesTheSameResult)
{
    const std::vector<double> expected = a.run(input, {256});
    std::vector<double> buffer = input;
    // 6000 samples make 23 blocks of 256 and a last one of 112.
    for (std::size_t pos = 0; pos < buffer.size(); pos += 256)
        b.processBlock(buffer.data() + pos, buffer.data() + pos,
                       static_cast<int>(std::min<std::size_t>(256, buffer.size() - pos)));
    EXPECT_EQ(buffer, expected);
}

TEST_F(ProcessBlockTest, AnEmptyBlockWritesNothingAndLeavesNoTrace)
{
    std::vector<double> sentinel(8, -7.0);
    a.processBlock(input.data(), sentinel.data(), 0);
    a.processBlock(input.data(), sentinel.data(), -3);
    EXPECT_EQ(sentinel, std::vector<double>(8, -7.0));
    // b never got the empty calls, so equal output shows that they moved no state in a.
    EXPECT_EQ(a.run(input, {100}), b.run(input, {100}));
}

TEST_F(ProcessBlockTest, BlocksOfChangingSizeEqualOneLongBlock)
{
    const std::vector<double> whole = a.run(input, {6000});
    // The sizes sum to 2582 and put block edges at uneven positions; state lost at an edge would
    // break the equality.
    EXPECT_EQ(b.run(input, {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610, 987}), whole);
}

TEST_F(ProcessBlockTest, AMissingChannelReadsAsSilenceOrIsNotWritten)
{
    const std::vector<double> zeros(300, 0.0);
    std::vector<double> out(300, 5.0);
    // No input channel: like silence.
    a.processBlock(nullptr, out.data(), 300);
    EXPECT_EQ(out, b.run(zeros));
    // No output channel: nothing is written, but the block still counts.
    a.processBlock(input.data(), nullptr, 300);
    // b takes the same 300 samples with its output dropped, so both have consumed 600 before the
    // final comparison.
    b.run(std::vector<double>(input.begin(), input.begin() + 300));
    EXPECT_EQ(a.run(input, {300}), b.run(input, {300}));
}

} // namespace
} // namespace Orvo
