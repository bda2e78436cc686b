// The saved state every format stores, at the plugin base: bytes that arrive
// overwrite the current block from its start, the flag only counts in full,
// and parameterChanged follows for every parameter whatever arrived.
#include "platform/iplug/StateChunk.h"
#include "platform/iplug/IPlugBase.h"
#include "platform/iplug/ValueText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace Orvo
{
namespace
{

// Two parameters give a state of 2 * 8 bytes of values and 4 of flag, the 20 that the tests count
// on.
constexpr IPlugConfig kConfig{
    .effectName = "Probe", .channelIOs = "1-1", .numParams = 2, .numPresets = 0};

class TwoParamPlug : public IPlugBase
{
public:
    TwoParamPlug() : IPlugBase(IPlugInstanceInfo{}, kConfig)
    {
        getParam(0)->initDouble("A", 1.0, 0.0, 10.0, 0.1);
        getParam(1)->initDouble("B", 2.0, -5.0, 5.0, 0.1);
    }
    void processBlock(double**, double**, int) override {}
    void parameterChanged(int) override { ++changes; }
    int changes = 0;
};

// Lays the state out by hand, the values at 0 and 8 and the flag at 16, so that StateChunk is
// checked against a fixed format and not against its own writer.
std::vector<std::uint8_t> bytesOf(double a, double b, std::int32_t flag)
{
    std::vector<std::uint8_t> bytes(20);
    std::memcpy(bytes.data(), &a, 8); // the machines we build for are little-endian
    std::memcpy(bytes.data() + 8, &b, 8);
    std::memcpy(bytes.data() + 16, &flag, 4);
    return bytes;
}

// Adds n bytes after the state. The filler is not zero, so reading into it would not pass for an
// empty field.
std::vector<std::uint8_t> padded(std::vector<std::uint8_t> bytes, std::size_t n)
{
    bytes.resize(bytes.size() + n, 0xEE);
    return bytes;
}

struct Row
{
    const char* name;
    std::vector<std::uint8_t> bytes;
    // The length handed to read, which may be less than bytes holds: "NoFlag" offers 16 of its 20
    // bytes, as if the rest had never arrived.
    std::size_t size;
    // True only when both values and all four bytes of the flag arrived; extra bytes do no harm.
    bool whole;
    double a;
    double b;
    bool bypassed;
};

class StateChunkTest : public ::testing::TestWithParam<Row>
{
};

TEST_P(StateChunkTest, ReadsWhatArrives)
{
    const Row& row = GetParam();
    TwoParamPlug plug;
    EXPECT_EQ(StateChunk::size(plug), 20);
    // An empty vector may still give a non-null data pointer, so null is passed explicitly to
    // cover a host that hands over nothing.
    EXPECT_EQ(StateChunk::read(plug, row.bytes.empty() ? nullptr : row.bytes.data(), row.size),
              row.whole);
    EXPECT_EQ(plug.getParam(0)->value(), row.a);
    EXPECT_EQ(plug.getParam(1)->value(), row.b);
    EXPECT_EQ(plug.isBypassed(), row.bypassed);
    EXPECT_EQ(plug.changes, 2) << "every parameter is applied, whatever arrived";

    ByteChunk out;
    StateChunk::write(plug, out);
    ASSERT_EQ(out.size(), 20);
    // What is written back is the state in force, not the bytes that came in: a flag of 2 returns
    // as 1, and clamped values return clamped.
    EXPECT_EQ(std::vector<std::uint8_t>(out.data(), out.data() + 20),
              bytesOf(row.a, row.b, row.bypassed ? 1 : 0));
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A value that did not arrive keeps its current setting: with 8 bytes, b stays at 2.0. This
// differs from UnserializeParams on a short block, where the first missing value reads as 0.0. Two
// of the flag's four bytes count as no flag at all.
INSTANTIATE_TEST_SUITE_P(
    Chunks, StateChunkTest,
    ::testing::Values(Row{"Whole", bytesOf(3.0, -1.0, 1), 20, true, 3.0, -1.0, true},
                      Row{"Longer", padded(bytesOf(3.0, -1.0, 0), 9), 29, true, 3.0, -1.0, false},
                      Row{"FlagOfTwo", bytesOf(3.0, -1.0, 2), 20, true, 3.0, -1.0, true},
                      Row{"NoFlag", bytesOf(3.0, -1.0, 1), 16, false, 3.0, -1.0, false},
                      Row{"HalfTheFlag", bytesOf(3.0, -1.0, 1), 18, false, 3.0, -1.0, false},
                      Row{"FirstValueOnly", bytesOf(3.0, -1.0, 1), 8, false, 3.0, 2.0, false},
                      Row{"Nothing", {}, 0, false, 1.0, 2.0, false},
                      Row{"Clamped", bytesOf(50.0, -50.0, 0), 20, true, 10.0, -5.0, false},
                      Row{"NaNKeeps", bytesOf(kNaN, 4.0, 0), 20, true, 1.0, 4.0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ValueTextTest, ReadsADecimalAtTheStartAndNothingElse)
{
    struct Case
    {
        const char* text;
        bool ok;
        double value;
    };
    // Parsing stops at the first character that no longer fits, so a unit may follow the number.
    // "0x10" is refused and not read as the 0 in front of the x; an overflow such as 1e999
    // succeeds as infinity, while "nan" fails.
    const Case cases[] = {
        {"25.0", true, 25.0},  {"  -3.5 dB", true, -3.5},  {"+.5", true, 0.5},  {".5x", true, 0.5},
        {"1e2", true, 100.0},  {"0x10", false, 0},         {"inf", true, kInf}, {"nan", false, 0},
        {"1e999", true, kInf}, {"-Infinity", true, -kInf}, {"", false, 0},      {"-", false, 0},
        {".", false, 0},       {nullptr, false, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        // A marker no case produces: a failed parse must leave the caller's variable untouched.
        double v = -7.0;
        EXPECT_EQ(parseDecimalText(c.text, v), c.ok);
        EXPECT_EQ(v, c.ok ? c.value : -7.0);
    }
}

} // namespace
} // namespace Orvo
