/*
 * Tests the editing of a parameter value as text from two sides: the static parser that turns
 * typed text into a number, and the key handling that changes the text and caret while the entry
 * is open. The parser cases expect an optional, so a reading of 0 and no reading at all stay
 * apart. The key tests share a fixture that opens the entry on "0.0" before each test, then feed
 * it keys one at a time and look at the text, the caret, the selection and the returned result.
 */
#include "platform/graphics/ITextEntry.h"

#include "platform/graphics/IControl.h"
#include "tests/platform/graphics/TestPlug.h"

#include <gtest/gtest.h>

#include <ostream>

#include <optional>
#include <string>

namespace Orvo
{
namespace
{

struct ParseCase
{
    const char* text;
    std::optional<double> expected;
};

// GoogleTest finds this by argument lookup when it prints a parameter. Without it the struct would
// be shown as raw bytes, with a pointer in them instead of the text.
std::ostream& operator<<(std::ostream& os, const ParseCase& c)
{
    return os << '"' << c.text << '"';
}

class ParseNumber : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseNumber, ReadsTheLeadingDecimalNumber)
{
    const ParseCase& c = GetParam();
    // Optionals are compared whole: an empty expectation matches only an empty result, not 0. The
    // finite expectations are exact in binary, so no tolerance is needed.
    EXPECT_EQ(ITextEntry::parseNumber(c.text), c.expected) << '"' << c.text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseNumber,
    ::testing::Values(ParseCase{"-12.5", -12.5}, ParseCase{"99", 99.0}, ParseCase{"0.0", 0.0},
                      ParseCase{"  7", 7.0}, ParseCase{"\t+3.25", 3.25}, ParseCase{".5", 0.5},
                      ParseCase{"-.5", -0.5}, ParseCase{"5.", 5.0}, ParseCase{"1e3", 1000.0},
                      ParseCase{"2.5E-1", 0.25}, ParseCase{"12 dB", 12.0}, ParseCase{"12abc", 12.0},
                      // Text that does not begin with a number reads as 0.
                      ParseCase{"", 0.0}, ParseCase{"abc", 0.0}, ParseCase{"-", 0.0},
                      ParseCase{"+-3", 0.0}, ParseCase{"dB 12", 0.0}, ParseCase{"0x1A", 0.0},
                      // Underflow is a number too small to matter; overflow is no number.
                      ParseCase{"1e-999", 0.0}, ParseCase{"1e999", std::nullopt},
                      ParseCase{"-1e999", std::nullopt}, ParseCase{"inf", std::nullopt},
                      ParseCase{"-infinity", std::nullopt}, ParseCase{"nan", std::nullopt}));

TEST(ParseNumberLength, OnlyTheFirst31CharactersAreRead)
{
    // Thirty zeros and a 1 fill the 31 characters. If the appended 5 were read too, the result
    // would be 15.
    const std::string thirtyOne = std::string(30, '0') + "1";
    EXPECT_EQ(ITextEntry::parseNumber(thirtyOne + "5"), 1.0);
    // Leading blanks count towards the limit, so the 5 in place 32 is never reached.
    EXPECT_EQ(ITextEntry::parseNumber(std::string(31, ' ') + "5"), 0.0);
}

// Only the key handling is exercised here; no control is touched.
class TextEntryKeys : public ::testing::Test
{
protected:
    struct PlainControl : IControl
    {
        using IControl::IControl;
        bool draw(Canvas&) override { return true; }
    };
    void SetUp() override { entry.open(control, {0, 0, 78, 20}, IText(), "0.0"); }
    // Sends each character as its own key event and drops the results. Tests that check a
    // KeyResult call onKey or press directly.
    void type(const std::string& s)
    {
        for (char c : s)
            entry.onKey(IKeyPress::typed(c));
    }
    ITextEntry::KeyResult press(IKeyPress::Key k) { return entry.onKey(IKeyPress::special(k)); }

    // The order matters: the control is built on plug, and the entry, which is opened on the
    // control, is destroyed before both.
    TestPlug plug;
    PlainControl control{plug, IRect{0, 0, 78, 20}, 0};
    ITextEntry entry;
};

TEST_F(TextEntryKeys, OpensWithTheWholeTextSelectedSoTypingReplacesIt)
{
    EXPECT_TRUE(entry.isOpen());
    EXPECT_TRUE(entry.allSelected());
    type("-12.5");
    // Only the first character replaces the selection; the others are inserted behind it.
    EXPECT_EQ(entry.text(), "-12.5");
    EXPECT_EQ(press(IKeyPress::Key::Enter), ITextEntry::KeyResult::Confirmed);
}

TEST_F(TextEntryKeys, BackspaceOnTheSelectionClearsItThenDeletesBackwards)
{
    press(IKeyPress::Key::Backspace);
    EXPECT_EQ(entry.text(), "");
    type("123");
    press(IKeyPress::Key::Backspace);
    EXPECT_EQ(entry.text(), "12");
    press(IKeyPress::Key::Backspace);
    press(IKeyPress::Key::Backspace);
    press(IKeyPress::Key::Backspace); // nothing left: no effect
    EXPECT_EQ(entry.text(), "");
    // The caret is unsigned, so a step back from 0 would wrap to a huge position.
    EXPECT_EQ(entry.caret(), 0u);
}

TEST_F(TextEntryKeys, CaretKeysEndTheSelectionAndEditInPlace)
{
    press(IKeyPress::Key::Home);
    EXPECT_FALSE(entry.allSelected());
    type("-");
    EXPECT_EQ(entry.text(), "-0.0");
    press(IKeyPress::Key::End);
    type("5");
    EXPECT_EQ(entry.text(), "-0.05");
    // From the end of "-0.05" the caret goes from 5 to 3, just before the second 0, which Delete
    // then removes.
    press(IKeyPress::Key::Left);
    press(IKeyPress::Key::Left);
    press(IKeyPress::Key::Delete);
    EXPECT_EQ(entry.text(), "-0.5");
    press(IKeyPress::Key::Right);
    press(IKeyPress::Key::Right);
    press(IKeyPress::Key::Right); // already at the end
    press(IKeyPress::Key::Delete);
    EXPECT_EQ(entry.text(), "-0.5");
}

TEST_F(TextEntryKeys, RightOnTheSelectionKeepsTheTextAndAppends)
{
    press(IKeyPress::Key::Right);
    type("1");
    EXPECT_EQ(entry.text(), "0.01");
}

TEST_F(TextEntryKeys, ControlCharactersAndUnknownKeysAreIgnored)
{
    // Bell and DEL arrive as typed characters. They must neither enter the text nor replace the
    // selection, as the checks below confirm.
    EXPECT_EQ(entry.onKey(IKeyPress::typed('\x07')), ITextEntry::KeyResult::Ignored);
    EXPECT_EQ(entry.onKey(IKeyPress::typed('\x7f')), ITextEntry::KeyResult::Ignored);
    EXPECT_EQ(press(IKeyPress::Key::Other), ITextEntry::KeyResult::Ignored);
    EXPECT_EQ(entry.text(), "0.0");
    EXPECT_TRUE(entry.allSelected());
}

TEST_F(TextEntryKeys, TheTextStopsGrowingAtItsLimit)
{
    // The first 7 replaces "0.0", so the full limit is open to the typed text and ten characters
    // are too many.
    type(std::string(ITextEntry::kMaxLength + 10, '7'));
    EXPECT_EQ(entry.text().size(), ITextEntry::kMaxLength);
}

TEST_F(TextEntryKeys, EscapeCancelsAndAClosedEntryIgnoresKeys)
{
    EXPECT_EQ(press(IKeyPress::Key::Escape), ITextEntry::KeyResult::Cancelled);
    // After closing, the text is empty and a printable character is refused as well.
    entry.close();
    EXPECT_FALSE(entry.isOpen());
    EXPECT_EQ(entry.onKey(IKeyPress::typed('1')), ITextEntry::KeyResult::Ignored);
    EXPECT_EQ(entry.text(), "");
}

} // namespace
} // namespace Orvo
