/*
 * Feeds X key presses, each a keysym plus the bytes typed with it, through X11KeyMap::fromKeySym
 * and checks which key and character the value entry would get. The table rows share one
 * parameterised test that measures the text with strlen. Null text therefore has a test of its
 * own, which passes the length by hand.
 */
#include "platform/x11/X11KeyMap.h"

#include <gtest/gtest.h>

#include <cstring>

#include <X11/keysym.h>

namespace Orvo::Testing
{
namespace
{

using Key = IKeyPress::Key;

struct KeyCase
{
    const char* name;
    unsigned long keysym;
    // Never null, because the test calls strlen on it; a key that types nothing has an empty
    // string, which gives length 0.
    const char* text; // what XLookupString wrote
    Key key;
    char character;
};

class X11KeyMapTest : public ::testing::TestWithParam<KeyCase>
{
};

// The character is compared for every row, so an editing key must also drop the byte it typed:
// Return with "\r" gives Key::Enter and 0, not '\r'.
TEST_P(X11KeyMapTest, KeyPressesBecomeTheValueEntrysKeys)
{
    const KeyCase& c = GetParam();
    const IKeyPress press =
        X11KeyMap::fromKeySym(c.keysym, c.text, static_cast<int>(std::strlen(c.text)));
    EXPECT_EQ(press.key, c.key);
    EXPECT_EQ(press.character, c.character);
}

// The name becomes part of the gtest name, so it must be unique and hold only letters, digits or
// underscores. The last row pins the length rule: "ab" arrives with length 2 and gives Key::Other,
// while "7" with length 1 gives '7'.
INSTANTIATE_TEST_SUITE_P(Keys, X11KeyMapTest,
                         ::testing::Values(
                             // Editing keys go by keysym, even though they also type control codes.
                             KeyCase{"BackSpace", XK_BackSpace, "\b", Key::Backspace, 0},
                             KeyCase{"Return", XK_Return, "\r", Key::Enter, 0},
                             KeyCase{"KeypadEnter", XK_KP_Enter, "\r", Key::Enter, 0},
                             KeyCase{"Escape", XK_Escape, "\x1b", Key::Escape, 0},
                             KeyCase{"Delete", XK_Delete, "\x7f", Key::Delete, 0},
                             KeyCase{"KeypadDelete", XK_KP_Delete, "", Key::Delete, 0},
                             KeyCase{"Left", XK_Left, "", Key::Left, 0},
                             KeyCase{"KeypadRight", XK_KP_Right, "", Key::Right, 0},
                             KeyCase{"Home", XK_Home, "", Key::Home, 0},
                             KeyCase{"KeypadEnd", XK_KP_End, "", Key::End, 0},
                             // What the number needs, from the main keys and the keypad.
                             KeyCase{"Digit", XK_7, "7", Key::Character, '7'},
                             KeyCase{"KeypadDigit", XK_KP_3, "3", Key::Character, '3'},
                             KeyCase{"Minus", XK_minus, "-", Key::Character, '-'},
                             KeyCase{"KeypadSubtract", XK_KP_Subtract, "-", Key::Character, '-'},
                             KeyCase{"Period", XK_period, ".", Key::Character, '.'},
                             KeyCase{"KeypadDecimal", XK_KP_Decimal, ".", Key::Character, '.'},
                             KeyCase{"Space", XK_space, " ", Key::Character, ' '},
                             // Nothing the entry could use.
                             KeyCase{"Tab", XK_Tab, "\t", Key::Other, 0},
                             KeyCase{"F1", XK_F1, "", Key::Other, 0},
                             KeyCase{"Shift", XK_Shift_L, "", Key::Other, 0},
                             KeyCase{"Latin1", XK_eacute, "\xe9", Key::Other, 0},
                             KeyCase{"TwoBytes", XK_a, "ab", Key::Other, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(X11KeyMapNullTextTest, NoTextIsNoCharacter)
{
    // The length claims one byte, so a mapping that checked only the length would read through the
    // null pointer. XK_1 alone must not produce the digit either.
    EXPECT_EQ(X11KeyMap::fromKeySym(XK_1, nullptr, 1).key, Key::Other);
}

} // namespace
} // namespace Orvo::Testing
