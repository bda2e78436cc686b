/*
 * Checks two complete tables of result codes, one for COM-compatible builds and one for the rest,
 * and then that the unqualified names take their values from the table chosen by
 * ORVO_VST_COM_COMPATIBLE. Both tables are checked in every build. The tests share one list of
 * cases, whose order the later tests rely on when they look up codes by index.
 */
#include <gtest/gtest.h>

#include "platform/vst3/Platform.h"

namespace Orvo::Vst
{
namespace
{

struct CodeCase
{
    const char* name;
    tresult nonCom;
    tresult com;
    tresult expectedNonCom;
    // Kept unsigned because literals such as 0x80004002u do not fit a signed 32-bit result.
    uint32_t expectedCom;
};

const CodeCase kCodes[] = {
    {"kNoInterface", NonComResult::kNoInterface, ComResult::kNoInterface, -1, 0x80004002u},
    {"kResultOk", NonComResult::kResultOk, ComResult::kResultOk, 0, 0x00000000u},
    {"kResultFalse", NonComResult::kResultFalse, ComResult::kResultFalse, 1, 0x00000001u},
    {"kInvalidArgument", NonComResult::kInvalidArgument, ComResult::kInvalidArgument, 2,
     0x80070057u},
    {"kNotImplemented", NonComResult::kNotImplemented, ComResult::kNotImplemented, 3,
     0x80004001u},
    {"kInternalError", NonComResult::kInternalError, ComResult::kInternalError, 4, 0x80004005u},
    {"kNotInitialized", NonComResult::kNotInitialized, ComResult::kNotInitialized, 5,
     0x8000FFFFu},
    {"kOutOfMemory", NonComResult::kOutOfMemory, ComResult::kOutOfMemory, 6, 0x8007000Eu},
};

TEST(ResultCodeTest, BothTablesHoldThePublishedValues)
{
    for (const CodeCase& c : kCodes)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.nonCom, c.expectedNonCom);
        EXPECT_EQ(static_cast<uint32_t>(c.com), c.expectedCom);
    }
    // The same bits read as signed: 0x80004002 is 2147500034, and minus 2^32 that is -2147467262.
    EXPECT_EQ(ComResult::kNoInterface, -2147467262);
    EXPECT_EQ(ComResult::kNotImplemented, -2147467263);
}

TEST(ResultCodeTest, NativeCodesComeFromThePlatformsTable)
{
    // Must keep the order of kCodes, since the loop pairs the two arrays by index.
    const tresult native[] = {kNoInterface,   kResultOk,       kResultFalse,
                              kInvalidArgument, kNotImplemented, kInternalError,
                              kNotInitialized,  kOutOfMemory};
    for (size_t i = 0; i < std::size(kCodes); ++i)
    {
        SCOPED_TRACE(kCodes[i].name);
        EXPECT_EQ(native[i], ORVO_VST_COM_COMPATIBLE ? kCodes[i].com : kCodes[i].nonCom);
    }
    // Hosts test success with == kResultTrue: it must be exactly 0.
    EXPECT_EQ(kResultTrue, 0);
    EXPECT_EQ(kResultTrue, kResultOk);
}

TEST(ResultCodeTest, NativeCodesAreDistinct)
{
    const tresult native[] = {kNoInterface,    kResultOk,      kResultFalse,    kInvalidArgument,
                              kNotImplemented, kInternalError, kNotInitialized, kOutOfMemory};
    // Starting j after i compares each pair once and never a code with itself. The names come from
    // kCodes, so this array follows its order too.
    for (size_t i = 0; i < std::size(native); ++i)
        for (size_t j = i + 1; j < std::size(native); ++j)
            EXPECT_NE(native[i], native[j]) << kCodes[i].name << " " << kCodes[j].name;
}

} // namespace
} // namespace Orvo::Vst
