/*
 * Tests the conversion between a 16-byte ID and its text of 32 hex digits, in both directions and
 * both byte layouts. The text follows the values of the words, so one string stands for different
 * stored bytes depending on the layout passed along. The remaining tests fix what the parser
 * accepts, what it leaves behind on failure, and that it can run in a constant expression.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/vst3/IEditController.h"
#include "platform/vst3/TuidString.h"

namespace Orvo::Vst
{
namespace
{

std::string printed(const char* bytes, TuidLayout layout)
{
    // One more than the digits, for the terminator that the conversion to std::string needs.
    char text[kTuidStringLength + 1];
    printTuid(bytes, text, layout);
    return text;
}

constexpr TuidLayout kBothLayouts[] = {TuidLayout::BigEndianWords, TuidLayout::Guid};

TEST(TuidStringTest, PrintsTheSameDigitsFromEitherLayout)
{
    for (TuidLayout layout : kBothLayouts)
    {
        const Tuid controller = makeTuid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E, layout);
        EXPECT_EQ(printed(controller, layout), "DCD7BBE37742448DA874AACC979C759E");
    }
    // Ties the literal words above to a declared ID, which is stored in the platform's layout.
    EXPECT_EQ(printed(IEditController::iid, kNativeTuidLayout),
              "DCD7BBE37742448DA874AACC979C759E");
}

TEST(TuidStringTest, ParsesBackToTheLayoutsBytes)
{
    for (TuidLayout layout : kBothLayouts)
    {
        Tuid parsed{};
        ASSERT_TRUE(parseTuid("DCD7BBE37742448DA874AACC979C759E", parsed, layout));
        EXPECT_TRUE(sameTuid(parsed, makeTuid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E,
                                              layout)));
    }
    // Leaving out the layout must mean the native one, or the result would not match the declared
    // ID.
    Tuid native{};
    ASSERT_TRUE(parseTuid("DCD7BBE37742448DA874AACC979C759E", native));
    EXPECT_TRUE(sameTuid(native, IEditController::iid));
}

TEST(TuidStringTest, AcceptsLowerCaseAndRoundTripsEveryNibble)
{
    // Across the 16 bytes each nibble value occurs once as a high and once as a low digit, and a
    // to f occur in both cases. Printing always gives capitals.
    Tuid parsed{};
    ASSERT_TRUE(parseTuid("0123456789abcdefFEDCBA9876543210", parsed, TuidLayout::Guid));
    EXPECT_EQ(printed(parsed, TuidLayout::Guid), "0123456789ABCDEFFEDCBA9876543210");
}

TEST(TuidStringTest, RejectsAnythingButExactlyThirtyTwoHexDigits)
{
    const char* bad[] = {
        "",
        "DCD7BBE37742448DA874AACC979C759",                 // 31 digits
        "DCD7BBE37742448DA874AACC979C759E0",               // 33 digits
        "{DCD7BBE3-7742-448D-A874-AACC979C759E}",          // registry form
        "DCD7BBE37742448DA874AACC979C759G",                // not hex
        " DCD7BBE37742448DA874AACC979C759E",               // leading space
        "DCD7BBE37742448DA874AACC979C759E ",               // trailing space
        "0xD7BBE37742448DA874AACC979C759E",
    };
    for (const char* text : bad)
    {
        SCOPED_TRACE(text);
        // Starts from a non-zero ID so that a parser clearing its output on failure would be
        // noticed.
        Tuid out = IEditController::iid;
        EXPECT_FALSE(parseTuid(text, out));
        EXPECT_TRUE(sameTuid(out, IEditController::iid)) << "a failed parse changed the output";
    }
    Tuid out{};
    EXPECT_FALSE(parseTuid(nullptr, out));
}

TEST(TuidStringTest, WorksAtCompileTime)
{
    // The ID starts as zeros and the parser's return value is not looked at here; a failed parse
    // would show in the static_assert, as the words would still be 0.
    constexpr Tuid parsed = [] {
        Tuid id{};
        parseTuid("42043F99B7DA453CA569E79D9AAEC33D", id);
        return id;
    }();
    static_assert(tuidWord(parsed, 0) == 0x42043F99 && tuidWord(parsed, 3) == 0x9AAEC33D);
    SUCCEED();
}

} // namespace
} // namespace Orvo::Vst
