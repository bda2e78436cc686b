// The forms of the binary interface that differ between Linux and Windows, checked against
// numbers typed in here (not the declarations the module is built from): the class ID's
// bytes, the result codes, and on Windows the DLL's export and import tables.

#include "PluginFixture.h"
#include "RawIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace Orvo::HostTest
{
namespace
{

using RawIds::asId;

#if defined(_WIN32)
// COM GUID order: 0D E7 AE F2 | DE 00 | 4E 4F | 'Qrix' | '3tpx'.
constexpr std::array<std::uint8_t, 16> kClassIdBytes{
    0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F, 0x51, 0x72, 0x69, 0x78, 0x33, 0x74, 0x70, 0x78};
#else
constexpr std::array<std::uint8_t, 16> kClassIdBytes{
    0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E, 0x51, 0x72, 0x69, 0x78, 0x33, 0x74, 0x70, 0x78};
#endif
constexpr Vst::tresult kNoInterfaceCode = RawCodes::kNoInterface;
constexpr Vst::tresult kNotImplementedCode = RawCodes::kNotImplemented;
constexpr Vst::tresult kInvalidArgumentCode = RawCodes::kInvalidArgument;

TEST(PlatformForms, TheClassIdIsStoredInThisPlatformsByteOrder)
{
    Vst::PClassInfo info{};
    ASSERT_EQ(sharedModule().factory()->getClassInfo(0, &info), Vst::kResultOk);
    EXPECT_EQ(std::memcmp(info.cid, kClassIdBytes.data(), 16), 0);
}

class PlatformResultCodes : public PluginFixture
{
};

TEST_F(PlatformResultCodes, ErrorsAnswerThisPlatformsNumbers)
{
    char cid[16];
    EXPECT_EQ(component()->getControllerClassId(cid), kNotImplementedCode);
    EXPECT_EQ(component()->setIoMode(Vst::kAdvanced), kNotImplementedCode);

    void* obj = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(sharedModule().factory()->queryInterface(asId(RawIds::kIBStream), &obj),
              kNoInterfaceCode);
    EXPECT_EQ(obj, nullptr);

    // A class the factory does not have: an invalid argument and no object.
    RawIds::Bytes otherClass = RawIds::kPluginClass;
    otherClass[15] ^= 0xFF;
    obj = reinterpret_cast<void*>(0x1);
    const Vst::tresult unknownClass =
        sharedModule().factory()->createInstance(asId(otherClass), asId(RawIds::kIComponent), &obj);
    EXPECT_NE(unknownClass, Vst::kResultOk);
    EXPECT_TRUE(unknownClass == kInvalidArgumentCode || unknownClass == kNoInterfaceCode ||
                unknownClass == Vst::kResultFalse)
        << std::hex << unknownClass;
    EXPECT_EQ(obj, nullptr);
}

#if defined(_WIN32)

// The names in a PE file's export directory and the DLL names of its import directory.
struct PeTables
{
    std::vector<std::string> exports;
    std::vector<std::string> imports;
    bool valid = false;
};

PeTables readPeTables(const std::string& path)
{
    PeTables tables;
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    const auto u16 = [&](std::size_t at) -> std::uint32_t
    { return at + 2 <= image.size() ? image[at] | image[at + 1] << 8 : 0; };
    const auto u32 = [&](std::size_t at) -> std::uint32_t
    { return at + 4 <= image.size() ? u16(at) | u16(at + 2) << 16 : 0; };
    if (image.size() < 0x40 || image[0] != 'M' || image[1] != 'Z')
        return tables;
    const std::size_t pe = u32(0x3C);
    if (u32(pe) != 0x00004550) // "PE\0\0"
        return tables;
    const std::size_t sectionCount = u16(pe + 6);
    const std::size_t optionalSize = u16(pe + 20);
    const std::size_t optional = pe + 24;
    if (u16(optional) != 0x20B) // PE32+: a 64-bit image
        return tables;
    const std::size_t sections = optional + optionalSize;
    // Relative virtual address to file offset, through the section table.
    const auto offsetOf = [&](std::uint32_t rva) -> std::size_t
    {
        for (std::size_t s = 0; s < sectionCount; ++s)
        {
            const std::size_t header = sections + 40 * s;
            const std::uint32_t virtualAddress = u32(header + 12);
            const std::uint32_t rawSize = u32(header + 16);
            const std::uint32_t rawOffset = u32(header + 20);
            if (rva >= virtualAddress && rva < virtualAddress + rawSize)
                return rawOffset + (rva - virtualAddress);
        }
        return image.size();
    };
    const auto text = [&](std::uint32_t rva)
    {
        std::string s;
        for (std::size_t at = offsetOf(rva); at < image.size() && image[at] != 0; ++at)
            s.push_back(static_cast<char>(image[at]));
        return s;
    };
    // Data directories 0 (exports) and 1 (imports) of a PE32+ optional header.
    const std::uint32_t exportRva = u32(optional + 112);
    const std::uint32_t importRva = u32(optional + 120);
    if (exportRva != 0)
    {
        const std::size_t directory = offsetOf(exportRva);
        const std::uint32_t nameCount = u32(directory + 24);
        const std::size_t names = offsetOf(u32(directory + 32));
        for (std::uint32_t i = 0; i < nameCount; ++i)
            tables.exports.push_back(text(u32(names + 4 * i)));
    }
    if (importRva != 0)
    {
        for (std::size_t entry = offsetOf(importRva); u32(entry + 12) != 0; entry += 20)
            tables.imports.push_back(text(u32(entry + 12)));
    }
    tables.valid = true;
    return tables;
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

TEST(WindowsModule, ExportsExactlyTheThreeEntryPointsByName)
{
    const PeTables tables = readPeTables(ORVO_MODULE_LIBRARY);
    ASSERT_TRUE(tables.valid) << ORVO_MODULE_LIBRARY;
    std::vector<std::string> exports = tables.exports;
    std::sort(exports.begin(), exports.end());
    EXPECT_EQ(exports, (std::vector<std::string>{"ExitDll", "GetPluginFactory", "InitDll"}));
}

// The runtimes (libgcc, libstdc++, winpthread) and zlib are linked in: a user copies one file.
TEST(WindowsModule, ImportsSystemDllsOnly)
{
    const PeTables tables = readPeTables(ORVO_MODULE_LIBRARY);
    ASSERT_TRUE(tables.valid) << ORVO_MODULE_LIBRARY;
    const std::set<std::string> system{"kernel32.dll", "user32.dll", "gdi32.dll",
                                       "ole32.dll",    "msvcrt.dll", "windowscodecs.dll",
                                       "advapi32.dll", "shell32.dll"};
    EXPECT_FALSE(tables.imports.empty());
    for (const std::string& dll : tables.imports)
    {
        const std::string name = lower(dll);
        // API sets (api-ms-win-*) are names of system DLLs since Windows 7.
        EXPECT_TRUE(system.count(name) == 1 || name.rfind("api-ms-win-", 0) == 0) << dll;
    }
}

#if defined(ORVO_STEREO_MODULE_LIBRARY)
// The stereo module is a DLL of its own, with the same three exports and system imports only.
TEST(WindowsModule, TheStereoModuleExportsTheThreeEntryPointsAndImportsSystemDllsOnly)
{
    const PeTables tables = readPeTables(ORVO_STEREO_MODULE_LIBRARY);
    ASSERT_TRUE(tables.valid) << ORVO_STEREO_MODULE_LIBRARY;
    std::vector<std::string> exports = tables.exports;
    std::sort(exports.begin(), exports.end());
    EXPECT_EQ(exports, (std::vector<std::string>{"ExitDll", "GetPluginFactory", "InitDll"}));
    const PeTables mono = readPeTables(ORVO_MODULE_LIBRARY);
    std::set<std::string> monoImports;
    for (const std::string& dll : mono.imports)
        monoImports.insert(lower(dll));
    EXPECT_FALSE(tables.imports.empty());
    for (const std::string& dll : tables.imports)
        EXPECT_EQ(monoImports.count(lower(dll)), 1u) << dll << ": not a DLL the mono module imports";
}
#endif

#endif

} // namespace
} // namespace Orvo::HostTest
