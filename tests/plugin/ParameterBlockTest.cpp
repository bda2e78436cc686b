/*
 * Checks the saved form of the parameters: ten doubles in index order, 80 bytes in all, written by
 * SerializeParams and read back by UnserializeParams. The fixture applies preset 0 first, so each
 * test knows the value a parameter keeps when a block does not supply a usable one. Reading
 * returns the position after the last double, or -1 when the bytes run out, and the last test
 * processes audio to show that restored values also reach the filters.
 */
#include "PluginHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace Orvo
{
namespace
{

using PluginTest::PluginHarness;
using P = OrvoVedidizOredevodur;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Packs the values one after another at 8 bytes each, with no header or count, which is the layout
// the plugin is expected to write.
ByteChunk blockOf(const std::vector<double>& values)
{
    ByteChunk chunk;
    for (double v : values)
        chunk.putDouble(v);
    return chunk;
}

class ParameterBlockTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs from
    // unknown values.
    void SetUp() override { ASSERT_TRUE(h.plug.restorePreset(0)); }
    PluginHarness h;
};

TEST_F(ParameterBlockTest, TheBlockAfterPresetZeroIsTenLittleEndianPlainValues)
{
    ByteChunk chunk;
    ASSERT_TRUE(h.plug.SerializeParams(chunk));
    ASSERT_EQ(chunk.size(), 80);
    // 10.0 is 1.25 * 2^3, which is 0x4024000000000000 as a double; with the low byte first, 0x24
    // and 0x40 end up last.
    const std::uint8_t power[8] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x24, 0x40};
    EXPECT_EQ(std::memcmp(chunk.data(), power, 8), 0);
    EXPECT_EQ(chunk, blockOf({10.0, 10.0, 10.0, 0.0, 2.0, 0.0, 0.0, 0.01, 0.0, 1.0}));
}

TEST_F(ParameterBlockTest, RestoringWrittenBytesWritesTheSameBytes)
{
    h.setParam(P::kPower, 0.0);
    h.setParam(P::kThreshold, -33.3);
    // One of the closest doubles to the lower limit -0.5 without reaching it: a block that stored
    // floats or rounded text would not bring it back.
    h.setParam(P::kColor, -0.4999999999999999);
    h.setParam(P::kMakeupGain, 17.25);
    ByteChunk saved;
    h.plug.SerializeParams(saved);

    // This plugin has had no preset applied, so equal bytes at the end can only come from the
    // block it reads.
    PluginHarness other;
    EXPECT_EQ(other.plug.UnserializeParams(saved, 0), 80);
    ByteChunk again;
    other.plug.SerializeParams(again);
    EXPECT_EQ(again, saved);
}

TEST_F(ParameterBlockTest, BlocksOfEveryShape)
{
    const std::vector<double> preset{10.0, 10.0, 10.0, 0.0, 2.0, 0.0, 0.0, 0.01, 0.0, 1.0};
    const std::vector<double> custom{5.0, 20.0, 30.0, -10.0, 4.0, -1.0, 0.25, 0.05, 6.0, 0.75};

    // 80 bytes of parameters plus 8 and 4 more make 92, yet the expected position stays at 80.
    ByteChunk longer = blockOf(custom);
    longer.putDouble(123.0);
    longer.putInt32(1);

    ByteChunk twoAndABit = blockOf({5.0, 20.0, 30.0});
    // Three doubles take 24 bytes; cutting to 19 leaves two whole ones and 3 bytes of the third.
    twoAndABit.resize(19);

    struct Case
    {
        const char* what;
        ByteChunk block;
        int expectedPos;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"complete", blockOf(custom), 80, custom},
        {"longer: the rest is not read", longer, 80, custom},
        {"out of range values clamp",
         blockOf({-1.0, 0.5, 1000.0, 6.0, 1.0, 0.5, 0.75, 0.0, -3.0, 2.0}), 80,
         {0.0, 1.0, 100.0, 0.0, 1.5, 0.0, 0.5, 0.01, 0.0, 1.0}},
        {"infinities clamp",
         blockOf({kInf, -kInf, kInf, -kInf, kInf, -kInf, kInf, -kInf, kInf, -kInf}), 80,
         {100.0, 1.0, 100.0, -40.0, 100.0, -4.0, 0.5, 0.01, 40.0, 0.0}},
        {"not a number keeps the value",
         blockOf({std::nan(""), 20.0, 30.0, -10.0, std::nan(""), -1.0, 0.25, 0.05, 6.0,
                  -std::nan("")}),
         80, {10.0, 20.0, 30.0, -10.0, 2.0, -1.0, 0.25, 0.05, 6.0, 1.0}},
        // Release has 3 of its 8 bytes: it takes 0.0 clamped (its minimum 1.0);
        // Threshold and the rest keep their values.
        {"short", twoAndABit, -1, {5.0, 20.0, 1.0, 0.0, 2.0, 0.0, 0.0, 0.01, 0.0, 1.0}},
        {"empty: Power takes 0.0", ByteChunk{}, -1,
         {0.0, 10.0, 10.0, 0.0, 2.0, 0.0, 0.0, 0.01, 0.0, 1.0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Some cases keep earlier values, so each one must start from the preset again and not
        // from what the case before it left behind.
        ASSERT_TRUE(h.plug.restorePreset(0));
        ASSERT_EQ(h.values(), preset);
        int pos = 0;
        ASSERT_NO_THROW(pos = h.plug.UnserializeParams(c.block, 0));
        EXPECT_EQ(pos, c.expectedPos);
        EXPECT_EQ(h.values(), c.expected);
    }
}

TEST_F(ParameterBlockTest, TheFiltersFollowARestoredBlock)
{
    // Dry/Wet 0 in a block must reach the mixer: the output is then the input.
    std::vector<double> values{10.0, 10.0, 10.0, -40.0, 100.0, 0.0, 0.5, 0.01, 40.0, 0.0};
    // Threshold, slope and make-up are at extreme settings here, so the output can equal the input
    // only if the dry signal alone comes through.
    ASSERT_EQ(h.plug.UnserializeParams(blockOf(values), 0), 80);
    const std::vector<double> input{0.3, -0.7, 0.9, 0.01, -1.2};
    EXPECT_EQ(h.run(input), input);

    values[9] = 1.0; // now all wet with 40 dB of make-up: clearly not the input
    ASSERT_EQ(h.plug.UnserializeParams(blockOf(values), 0), 80);
    const std::vector<double> out = h.run(input);
    // 40 dB is a factor of 100. The check asks for just over 10, that is more than 3.0 for the
    // first input sample 0.3, which leaves room for gain reduction.
    EXPECT_GT(std::abs(out[0]), 10.0 * std::abs(input[0]));
}

} // namespace
} // namespace Orvo
