/*
 * Pins down the byte layout and the position rules of a growing buffer. Writes append and return
 * the new size; reads take a position and return the next one, or -1 when the data does not fit,
 * so reads can be chained. The layout is compared byte by byte, because a round trip alone would
 * not notice a changed byte order.
 */
#include "platform/iplug/ByteChunk.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace Orvo
{
namespace
{

std::vector<std::uint8_t> bytesOf(const ByteChunk& chunk)
{
    return {chunk.data(), chunk.data() + chunk.size()};
}

TEST(ByteChunkTest, NumbersAreWrittenLittleEndian)
{
    ByteChunk chunk;
    EXPECT_EQ(chunk.putDouble(10.0), 8);
    EXPECT_EQ(chunk.putInt32(1), 12);
    EXPECT_EQ(chunk.putInt32(-2), 16);
    // Differs from 0.0 only in the sign bit, which ends up in the last byte as 0x80.
    EXPECT_EQ(chunk.putDouble(-0.0), 24);
    const std::vector<std::uint8_t> expected{
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x24, 0x40, // 10.0
        0x01, 0x00, 0x00, 0x00,                         // 1
        0xFE, 0xFF, 0xFF, 0xFF,                         // -2
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, // -0.0
    };
    EXPECT_EQ(bytesOf(chunk), expected);
}

TEST(ByteChunkTest, EveryBitPatternOfADoubleSurvivesTheRoundTrip)
{
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             -40.0,
                             0.1,
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::bit_cast<double>(std::uint64_t{0x7FF8000000000123})}; // NaN payload
    ByteChunk chunk;
    for (double v : values)
        chunk.putDouble(v);
    int pos = 0;
    for (double v : values)
    {
        double read = 0.0;
        pos = chunk.getDouble(&read, pos);
        // Stops at once on failure, since a -1 would otherwise be passed on as the next position.
        ASSERT_GT(pos, 0);
        // Bits are compared because == would treat 0.0 and -0.0 as equal and a NaN as different
        // from itself.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(v));
    }
    EXPECT_EQ(pos, chunk.size());
}

TEST(ByteChunkTest, ReadsThatDoNotFitAnswerMinusOneAndLeaveTheTargetAlone)
{
    ByteChunk chunk;
    // The double fills bytes 0 to 7 and the integer bytes 8 to 11, 12 in all.
    chunk.putDouble(2.5);
    chunk.putInt32(7);

    struct Case
    {
        int pos;
        int expectedDouble; // next position of getDouble
        int expectedInt;    // next position of getInt32
    };
    // A read fits if its end is at most 12. From 4 a double ends exactly at 12; from 5 it would
    // end at 13 and fails, while an integer still ends at 9. Position -1 is refused too, so a
    // failed read's result fails again when passed on.
    const Case cases[] = {
        {0, 8, 4},   {4, 12, 8}, {5, -1, 9},  {8, -1, 12},
        {9, -1, -1}, {12, -1, -1}, {13, -1, -1}, {-1, -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pos);
        // Marker values that show whether a failed read wrote to its target.
        double d = -99.0;
        std::int32_t i = -99;
        EXPECT_EQ(chunk.getDouble(&d, c.pos), c.expectedDouble);
        EXPECT_EQ(chunk.getInt32(&i, c.pos), c.expectedInt);
        if (c.expectedDouble < 0)
        {
            EXPECT_EQ(d, -99.0);
        }
        if (c.expectedInt < 0)
        {
            EXPECT_EQ(i, -99);
        }
    }
    std::int32_t seven = 0;
    EXPECT_EQ(chunk.getInt32(&seven, 8), 12);
    EXPECT_EQ(seven, 7);
}

TEST(ByteChunkTest, ResizeKeepsTheFrontAndZeroesTheRest)
{
    ByteChunk chunk;
    // The digits are chosen so that the low byte first gives 1, 2, 3, 4.
    chunk.putInt32(0x04030201);
    chunk.resize(6);
    EXPECT_EQ(bytesOf(chunk), (std::vector<std::uint8_t>{1, 2, 3, 4, 0, 0}));
    chunk.resize(2);
    EXPECT_EQ(bytesOf(chunk), (std::vector<std::uint8_t>{1, 2}));
    // A negative size counts as 0.
    chunk.resize(-5);
    EXPECT_EQ(chunk.size(), 0);
    chunk.putBytes("ab", 2);
    // Without a source nothing is appended, whatever the count says.
    chunk.putBytes(nullptr, 4);
    EXPECT_EQ(bytesOf(chunk), (std::vector<std::uint8_t>{'a', 'b'}));
    chunk.clear();
    EXPECT_EQ(chunk.size(), 0);
}

} // namespace
} // namespace Orvo
