/*
 * Pins down what the text helpers do at the edge of a buffer. copyToUtf16() and copyToField()
 * shorten text that is too long, while copyToAscii() refuses it.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/vst3plug/Utf16Text.h"

namespace Orvo
{
namespace
{

TEST(Utf16TextTest, WideningStopsOneUnitShortOfTheCapacity)
{
    Vst::TChar out[4] = {u'x', u'x', u'x', u'x'};
    copyToUtf16("abcdef", out, 4);
    EXPECT_EQ(std::u16string(out), u"abc");
    copyToUtf16(nullptr, out, 4);
    EXPECT_EQ(out[0], 0);
    out[0] = u'x';
    // With no capacity not even a terminator may be written.
    copyToUtf16("abc", out, 0);
    EXPECT_EQ(out[0], u'x');
}

TEST(Utf16TextTest, NarrowingAcceptsOnlyAsciiThatFits)
{
    // "25.0 ms" and its terminator fill all eight bytes; one more letter is too many.
    char out[8];
    EXPECT_TRUE(copyToAscii(u"25.0 ms", 128, out, sizeof out));
    EXPECT_STREQ(out, "25.0 ms");
    EXPECT_FALSE(copyToAscii(u"25.0 mss", 128, out, sizeof out)) << "does not fit";
    EXPECT_FALSE(copyToAscii(u"\u00B5s", 128, out, sizeof out));
    EXPECT_FALSE(copyToAscii(nullptr, 128, out, sizeof out));
    // An unterminated host buffer is read only up to its size.
    const Vst::TChar unterminated[3] = {u'1', u'2', u'3'};
    EXPECT_TRUE(copyToAscii(unterminated, 2, out, sizeof out));
    EXPECT_STREQ(out, "12");
}

TEST(Utf16TextTest, FieldsAreZeroFilledAndAlwaysTerminated)
{
    char field[6];
    // The x's would show any byte left unwritten, and the explicit lengths below make the
    // comparison include the zeros.
    std::memset(field, 'x', sizeof field);
    copyToField("ab", field, sizeof field);
    EXPECT_EQ(std::string(field, sizeof field), std::string("ab\0\0\0\0", 6));
    copyToField("abcdefgh", field, sizeof field);
    EXPECT_EQ(std::string(field, sizeof field), std::string("abcde\0", 6));
}

} // namespace
} // namespace Orvo
