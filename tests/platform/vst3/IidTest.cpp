/*
 * Checks the 16-byte interface IDs against reference byte strings in two layouts: four big-endian
 * words, and the GUID form that reorders the first eight bytes. A table pairs each declared ID
 * with both strings; the tests split an ID into four words, rebuild it in a chosen layout and
 * compare it as hex text. The last two tests cover the layout conversion and the equality function
 * by themselves, without the table. The tests change no shared data, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/vst3/Vst3.h"

namespace Orvo::Vst
{
namespace
{

// Gives 47 characters: sixteen upper-case pairs with single spaces between them, the format of the
// reference strings. It reads exactly 16 bytes and does not stop at a zero, which matters because
// IDs may contain zero bytes; the caller must supply all 16.
std::string hexBytes(const char* bytes)
{
    std::string text;
    // Room for a space, two digits and the terminator.
    char digits[4];
    for (int i = 0; i < 16; ++i)
    {
        // The step through uint8_t keeps a byte above 0x7F from being sign-extended where char is
        // signed. Without it 0xC0 would become FFFFFFC0, and the four-byte buffer would cut that
        // to " FF".
        std::snprintf(digits, sizeof digits, i == 0 ? "%02X" : " %02X",
                      static_cast<unsigned>(static_cast<uint8_t>(bytes[i])));
        text += digits;
    }
    return text;
}

// Goes through the four words because their values do not depend on the layout. The first word of
// IComponent is 0xE831FF31; it is written as E8 31 FF 31 in big-endian words and as 31 FF 31 E8 in
// the GUID layout. The words are read without naming a layout, so the argument must be in the
// platform's own one, or they come out scrambled.
Tuid inLayout(const Tuid& native, TuidLayout layout)
{
    return makeTuid(tuidWord(native, 0), tuidWord(native, 1), tuidWord(native, 2),
                    tuidWord(native, 3), layout);
}

// One row of the table: an ID as the headers declare it, with the text hexBytes must give for it
// in each layout. Both strings are kept on every platform, so a build also checks the layout it
// does not use itself.
struct IidCase
{
    const char* name;
    Tuid iid; // as declared, native layout
    const char* nonComBytes;
    const char* guidBytes;
};

// The reference bytes of both platforms, transcribed from the published ID table.
const IidCase kIids[] = {
    {"FUnknown", FUnknown::iid, "00 00 00 00 00 00 00 00 C0 00 00 00 00 00 00 46", "00 00 00 00 00 00 00 00 C0 00 00 00 00 00 00 46"},
    {"IPluginBase", IPluginBase::iid, "22 88 8D DB 15 6E 45 AE 83 58 B3 48 08 19 06 25", "DB 8D 88 22 6E 15 AE 45 83 58 B3 48 08 19 06 25"},
    {"IPluginFactory", IPluginFactory::iid, "7A 4D 81 1C 52 11 4A 1F AE D9 D2 EE 0B 43 BF 9F", "1C 81 4D 7A 11 52 1F 4A AE D9 D2 EE 0B 43 BF 9F"},
    {"IPluginFactory2", IPluginFactory2::iid, "00 07 B6 50 F2 4B 4C 0B A4 64 ED B9 F0 0B 2A BB", "50 B6 07 00 4B F2 0B 4C A4 64 ED B9 F0 0B 2A BB"},
    {"IPluginFactory3", IPluginFactory3::iid, "45 55 A2 AB C1 23 4E 57 9B 12 29 10 36 87 89 31", "AB A2 55 45 23 C1 57 4E 9B 12 29 10 36 87 89 31"},
    {"IComponent", IComponent::iid, "E8 31 FF 31 F2 D5 43 01 92 8E BB EE 25 69 78 02", "31 FF 31 E8 D5 F2 01 43 92 8E BB EE 25 69 78 02"},
    {"IAudioProcessor", IAudioProcessor::iid, "42 04 3F 99 B7 DA 45 3C A5 69 E7 9D 9A AE C3 3D", "99 3F 04 42 DA B7 3C 45 A5 69 E7 9D 9A AE C3 3D"},
    {"IProcessContextRequirements", IProcessContextRequirements::iid, "2A 65 43 03 EF 76 4E 3D 95 B5 FE 83 73 0E F6 D0", "03 43 65 2A 76 EF 3D 4E 95 B5 FE 83 73 0E F6 D0"},
    {"IEditController", IEditController::iid, "DC D7 BB E3 77 42 44 8D A8 74 AA CC 97 9C 75 9E", "E3 BB D7 DC 42 77 8D 44 A8 74 AA CC 97 9C 75 9E"},
    {"IEditController2", IEditController2::iid, "7F 4E FE 59 F3 20 49 67 AC 27 A3 AE AF B6 30 38", "59 FE 4E 7F 20 F3 67 49 AC 27 A3 AE AF B6 30 38"},
    {"IComponentHandler", IComponentHandler::iid, "93 A0 BE A3 0B D0 45 DB 8E 89 0B 0C C1 E4 6A C6", "A3 BE A0 93 D0 0B DB 45 8E 89 0B 0C C1 E4 6A C6"},
    {"IComponentHandler2", IComponentHandler2::iid, "F0 40 B4 B3 A3 60 45 EC AB CD C0 45 B4 D5 A2 CC", "B3 B4 40 F0 60 A3 EC 45 AB CD C0 45 B4 D5 A2 CC"},
    {"IUnitInfo", IUnitInfo::iid, "3D 4B D6 B5 91 3A 4F D2 A8 86 E7 68 A5 EB 92 C1", "B5 D6 4B 3D 3A 91 D2 4F A8 86 E7 68 A5 EB 92 C1"},
    {"IConnectionPoint", IConnectionPoint::iid, "70 A4 15 6F 6E 6E 40 26 98 91 48 BF AA 60 D8 D1", "6F 15 A4 70 6E 6E 26 40 98 91 48 BF AA 60 D8 D1"},
    {"IMessage", IMessage::iid, "93 6F 03 3B C6 C0 47 DB BB 08 82 F8 13 C1 E6 13", "3B 03 6F 93 C0 C6 DB 47 BB 08 82 F8 13 C1 E6 13"},
    {"IAttributeList", IAttributeList::iid, "1E 5F 0A EB CC 7F 45 33 A2 54 40 11 38 AD 5E E4", "EB 0A 5F 1E 7F CC 33 45 A2 54 40 11 38 AD 5E E4"},
    {"IHostApplication", IHostApplication::iid, "58 E5 95 CC DB 2D 49 69 8B 6A AF 8C 36 A6 64 E5", "CC 95 E5 58 2D DB 69 49 8B 6A AF 8C 36 A6 64 E5"},
    {"IBStream", IBStream::iid, "C3 BF 6E A2 30 99 47 52 9B 6B F9 90 1E E3 3E 9B", "A2 6E BF C3 99 30 52 47 9B 6B F9 90 1E E3 3E 9B"},
    {"ISizeableStream", ISizeableStream::iid, "04 F9 54 9E E0 2F 4E 6E 87 E8 6A 87 47 F4 E1 7F", "9E 54 F9 04 2F E0 6E 4E 87 E8 6A 87 47 F4 E1 7F"},
    {"IParameterChanges", IParameterChanges::iid, "A4 77 96 63 0B B6 4A 56 B4 43 84 A8 46 6F EB 9D", "63 96 77 A4 B6 0B 56 4A B4 43 84 A8 46 6F EB 9D"},
    {"IParamValueQueue", IParamValueQueue::iid, "01 26 3A 18 ED 07 4F 6F 98 C9 D3 56 46 86 F9 BA", "18 3A 26 01 07 ED 6F 4F 98 C9 D3 56 46 86 F9 BA"},
    {"IEventList", IEventList::iid, "3A 2C 42 14 34 63 49 FE B2 C4 F3 97 B9 69 5A 44", "14 42 2C 3A 63 34 FE 49 B2 C4 F3 97 B9 69 5A 44"},
    {"IPlugView", IPlugView::iid, "5B C3 25 07 D0 60 49 EA A6 15 1B 52 2B 75 5B 29", "07 25 C3 5B 60 D0 EA 49 A6 15 1B 52 2B 75 5B 29"},
    {"IPlugFrame", IPlugFrame::iid, "36 7F AF 01 AF A9 46 93 8D 4D A2 A0 ED 08 82 A3", "01 AF 7F 36 A9 AF 93 46 8D 4D A2 A0 ED 08 82 A3"},
    {"IPlugViewContentScaleSupport", IPlugViewContentScaleSupport::iid, "65 ED 96 90 8A C4 45 25 8A AD EF 7A 72 EA 70 3F", "90 96 ED 65 C4 8A 25 45 8A AD EF 7A 72 EA 70 3F"},
    {"Linux::IRunLoop", Linux::IRunLoop::iid, "18 C3 53 66 97 76 4F 1A 9C 5B 83 85 7A 87 13 89", "66 53 C3 18 76 97 1A 4F 9C 5B 83 85 7A 87 13 89"},
    {"Linux::IEventHandler", Linux::IEventHandler::iid, "56 1E 65 C9 13 A0 49 6F 81 3A 2C 35 65 4D 79 83", "C9 65 1E 56 A0 13 6F 49 81 3A 2C 35 65 4D 79 83"},
    {"Linux::ITimerHandler", Linux::ITimerHandler::iid, "10 BD D9 4F 41 42 47 74 82 1F AD 8F EC A7 2C A9", "4F D9 BD 10 42 41 74 47 82 1F AD 8F EC A7 2C A9"},
};

// The first two checks of each row convert the ID, the third looks at the bytes as stored.
// FUnknown reads the same in both layouts because its first eight bytes are zero, so it takes the
// later rows to show a mix-up of layouts.
TEST(IidTest, DeclaredIdsGiveThePublishedBytesInBothLayouts)
{
    for (const IidCase& c : kIids)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hexBytes(inLayout(c.iid, TuidLayout::BigEndianWords)), c.nonComBytes);
        EXPECT_EQ(hexBytes(inLayout(c.iid, TuidLayout::Guid)), c.guidBytes);
        // The rebuilt IDs above depend on tuidWord and makeTuid agreeing with each other. This
        // string is compared with the untouched bytes, which are what a host would see.
        const char* native =
            kNativeTuidLayout == TuidLayout::Guid ? c.guidBytes : c.nonComBytes;
        EXPECT_EQ(hexBytes(c.iid), native) << "stored bytes are not in the platform's layout";
    }
}

// An interface query carries only the ID, so two interfaces with the same one could not be told
// apart. A row copied without changing its ID is caught here.
TEST(IidTest, NoTwoDeclaredIdsAreEqual)
{
    for (const IidCase& a : kIids)
        for (const IidCase& b : kIids)
        {
            // Entries are told apart by address, which skips only the comparison of a row with
            // itself. Each pair is visited in both orders, so a duplicate is reported twice.
            if (&a != &b)
            {
                EXPECT_FALSE(sameTuid(a.iid, b.iid)) << a.name << " and " << b.name;
            }
        }
}

// Words 2 and 3 are stored alike in both layouts. Word 0 is reversed as a whole, while word 1 is
// reversed within each 16-bit half: 0x44556677 becomes 55 44 77 66, not 77 66 55 44.
TEST(IidTest, LayoutsDifferOnlyInTheFirstEightBytes)
{
    // A word pattern with distinct bytes, so that any swapped byte shows.
    const Tuid nonCom = makeTuid(0x00112233, 0x44556677, 0x8899AABB, 0xCCDDEEFF,
                                 TuidLayout::BigEndianWords);
    const Tuid guid = makeTuid(0x00112233, 0x44556677, 0x8899AABB, 0xCCDDEEFF, TuidLayout::Guid);
    EXPECT_EQ(hexBytes(nonCom), "00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF");
    EXPECT_EQ(hexBytes(guid), "33 22 11 00 55 44 77 66 88 99 AA BB CC DD EE FF");
    // Reading each ID with the layout it was built in must give back the same words, although the
    // stored bytes differ.
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(tuidWord(nonCom, k, TuidLayout::BigEndianWords),
                  tuidWord(guid, k, TuidLayout::Guid));
    }
}

TEST(IidTest, SameTuidComparesAllSixteenBytesAndRejectsNull)
{
    Tuid changed = IComponent::iid;
    // Flipping one bit of the last byte always makes a different ID, and a comparison that stopped
    // before byte 15 would miss it.
    changed.bytes[15] ^= 1;
    EXPECT_TRUE(sameTuid(IComponent::iid, IComponent::iid));
    EXPECT_FALSE(sameTuid(IComponent::iid, changed));
    // Null on either side means not equal, so it must be handled before any byte is read.
    EXPECT_FALSE(sameTuid(IComponent::iid, nullptr));
    EXPECT_FALSE(sameTuid(nullptr, IComponent::iid));
}

} // namespace
} // namespace Orvo::Vst
