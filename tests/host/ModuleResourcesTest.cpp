// What the built module carries besides its code: the editor's four images (the
// panel, the two knob strips and the stereo title; on Linux as the module's own
// data, on Windows as PNG resources 101 to 104 and nowhere else in the file),
// and on Windows the version resource Explorer shows and the bundle folder's icon.

#include "PluginFixture.h"

#include "platform/vst3/IPluginFactory2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace Orvo::HostTest
{
namespace
{

using Bytes = std::vector<std::uint8_t>;

Bytes readBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct Image
{
    int id;
    const char* file;
};

const Image kImages[] = {{101, "metal.png"},
                         {102, "uni-small.png"},
                         {103, "bi-small.png"},
                         {104, "stereo-title.png"}};

int occurrences(const Bytes& haystack, const Bytes& needle)
{
    int count = 0;
    for (auto at = haystack.begin();
         (at = std::search(at, haystack.end(), needle.begin(), needle.end())) != haystack.end();
         ++at)
        ++count;
    return count;
}

// Every test here holds for both modules: the resource list is the one the editor shares.
class ModuleResources : public ::testing::TestWithParam<ModuleCase>
{
protected:
    static Vst3Host::Module& loaded() { return GetParam().module(); }
};

TEST_P(ModuleResources, EachEditorImageIsInTheModule)
{
    const Bytes module = readBytes(loaded().libraryPath());
    ASSERT_FALSE(module.empty());
    for (const Image& image : kImages)
    {
        const Bytes png = readBytes(std::filesystem::path(ORVO_IMAGE_DIR) / image.file);
        ASSERT_FALSE(png.empty()) << image.file;
#if defined(_WIN32)
        // In the resource section only: the DLL has no second copy to draw from.
        EXPECT_EQ(occurrences(module, png), 1) << image.file;
#else
        // The module's data; a build with debug information holds the arrays' values there too.
        EXPECT_GE(occurrences(module, png), 1) << image.file;
#endif
    }
}

#if defined(_WIN32)

// The resource section of a PE32+ file, read from the file as it is on disk.
class PeResources
{
public:
    explicit PeResources(Bytes image) : image_(std::move(image))
    {
        if (image_.size() < 0x40 || image_[0] != 'M' || image_[1] != 'Z')
            return;
        const std::size_t pe = u32(0x3C);
        if (u32(pe) != 0x00004550 || u16(pe + 24) != 0x20B)
            return;
        sectionCount_ = u16(pe + 6);
        sections_ = pe + 24 + u16(pe + 20);
        // Data directory 2: the resources.
        root_ = offsetOf(u32(pe + 24 + 128));
        valid_ = root_ < image_.size();
    }

    bool valid() const { return valid_; }

    // The data of resource id of a named type ("PNG") or a numbered one (16, the
    // version), in its first language; empty when absent.
    Bytes find(const std::u16string& type, int id) const { return lookup(type, 0, id); }
    Bytes find(int type, int id) const { return lookup(u"", type, id); }

private:
    Bytes lookup(const std::u16string& typeName, int typeId, int id) const
    {
        if (!valid_)
            return {};
        const std::size_t types = entry(root_, typeName, typeId);
        const std::size_t names = types == 0 ? 0 : entry(types, u"", id);
        if (names == 0 || names >= image_.size())
            return {};
        // The first language: the directory's first entry, a data entry.
        if (u16(names + 12) + u16(names + 14) == 0)
            return {};
        const std::uint32_t data = u32(names + 16 + 4);
        if ((data & 0x80000000u) != 0)
            return {};
        const std::size_t record = root_ + data;
        const std::size_t at = offsetOf(u32(record));
        const std::size_t size = u32(record + 4);
        if (at + size > image_.size())
            return {};
        return Bytes(image_.begin() + static_cast<std::ptrdiff_t>(at),
                     image_.begin() + static_cast<std::ptrdiff_t>(at + size));
    }

    std::uint32_t u16(std::size_t at) const
    {
        return at + 2 <= image_.size() ? image_[at] | image_[at + 1] << 8 : 0;
    }
    std::uint32_t u32(std::size_t at) const { return u16(at) | u16(at + 2) << 16; }

    std::size_t offsetOf(std::uint32_t rva) const
    {
        for (std::size_t s = 0; s < sectionCount_; ++s)
        {
            const std::size_t header = sections_ + 40 * s;
            const std::uint32_t address = u32(header + 12);
            if (rva >= address && rva < address + u32(header + 16))
                return u32(header + 20) + (rva - address);
        }
        return image_.size();
    }

    // The subdirectory of `directory` named `name` (or numbered id when name is
    // empty), as a file offset; 0 when there is none.
    std::size_t entry(std::size_t directory, const std::u16string& name, int id) const
    {
        const std::size_t count = u16(directory + 12) + u16(directory + 14);
        for (std::size_t k = 0; k < count; ++k)
        {
            const std::size_t e = directory + 16 + 8 * k;
            const std::uint32_t key = u32(e);
            bool match = false;
            if ((key & 0x80000000u) != 0)
            {
                const std::size_t text = root_ + (key & 0x7FFFFFFFu);
                std::u16string entryName;
                for (std::size_t c = 0; c < u16(text); ++c)
                    entryName.push_back(static_cast<char16_t>(u16(text + 2 + 2 * c)));
                match = !name.empty() && entryName == name;
            }
            else
                match = name.empty() && static_cast<int>(key) == id;
            if (match)
            {
                const std::uint32_t target = u32(e + 4);
                return (target & 0x80000000u) != 0 ? root_ + (target & 0x7FFFFFFFu) : 0;
            }
        }
        return 0;
    }

    Bytes image_;
    std::size_t sectionCount_ = 0;
    std::size_t sections_ = 0;
    std::size_t root_ = 0;
    bool valid_ = false;
};

TEST_P(ModuleResources, TheDllHoldsTheImagesAsPngResources)
{
    const PeResources resources(readBytes(loaded().libraryPath()));
    ASSERT_TRUE(resources.valid());
    for (const Image& image : kImages)
    {
        const Bytes png = readBytes(std::filesystem::path(ORVO_IMAGE_DIR) / image.file);
        EXPECT_EQ(resources.find(u"PNG", image.id), png) << image.id;
    }
    EXPECT_TRUE(resources.find(u"PNG", 105).empty());
}

// The version resource's fixed part and its strings (StringFileInfo).
struct VersionInfo
{
    std::uint32_t fileVersionMs = 0, fileVersionLs = 0, productVersionMs = 0, productVersionLs = 0;
    std::map<std::string, std::string> strings;
};

// One block of the version resource: length, value length, type, key, value,
// children; each part starts on a 4-byte boundary.
void readVersionBlock(const Bytes& data, std::size_t at, std::size_t end, VersionInfo& info,
                      int depth)
{
    const auto u16 = [&](std::size_t p) -> std::uint32_t
    { return p + 2 <= data.size() ? data[p] | data[p + 1] << 8 : 0; };
    const auto align = [](std::size_t p) { return (p + 3) & ~std::size_t{3}; };
    while (at + 6 <= end)
    {
        const std::size_t length = u16(at);
        if (length == 0)
            return;
        const std::size_t valueLength = u16(at + 2);
        const bool text = u16(at + 4) == 1;
        std::string key;
        std::size_t p = at + 6;
        for (; p + 2 <= data.size() && u16(p) != 0; p += 2)
            key.push_back(static_cast<char>(u16(p)));
        p = align(p + 2);
        const std::size_t valueSize = text ? 2 * valueLength : valueLength;
        if (depth == 0 && valueSize >= 52 && u16(p) == 0x04BD && u16(p + 2) == 0xFEEF)
        {
            const auto u32 = [&](std::size_t q) { return u16(q) | u16(q + 2) << 16; };
            info.fileVersionMs = u32(p + 8);
            info.fileVersionLs = u32(p + 12);
            info.productVersionMs = u32(p + 16);
            info.productVersionLs = u32(p + 20);
        }
        if (depth == 3 && text)
        {
            std::string value;
            for (std::size_t q = p; q + 2 <= p + valueSize && u16(q) != 0; q += 2)
                value.push_back(static_cast<char>(u16(q)));
            info.strings[key] = value;
        }
        readVersionBlock(data, align(p + valueSize), at + length, info, depth + 1);
        at = align(at + length);
    }
}

TEST_P(ModuleResources, TheVersionResourceNamesTheProductAndVersion)
{
    const PeResources resources(readBytes(loaded().libraryPath()));
    // RT_VERSION is type 16; the resource's id is 1.
    const Bytes version = resources.find(16, 1);
    ASSERT_FALSE(version.empty());
    VersionInfo info;
    readVersionBlock(version, 0, version.size(), info, 0);

    Vst::PFactoryInfo factory{};
    ASSERT_EQ(loaded().factory()->getFactoryInfo(&factory), Vst::kResultOk);
    Vst::PClassInfo classInfo{};
    ASSERT_EQ(loaded().factory()->getClassInfo(0, &classInfo), Vst::kResultOk);
    const std::string name(classInfo.name);

    // The class's "major.minor.patch" as FileVersion's four numbers, the last one 0.
    unsigned major = 0, minor = 0, patch = 0;
    Vst::IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ(loaded().factory()->queryInterface(Vst::IPluginFactory2::iid,
                                                 reinterpret_cast<void**>(&factory2)),
              Vst::kResultOk);
    Vst::PClassInfo2 info2{};
    ASSERT_EQ(factory2->getClassInfo2(0, &info2), Vst::kResultOk);
    factory2->release();
    ASSERT_EQ(std::sscanf(info2.version, "%u.%u.%u", &major, &minor, &patch), 3);
    EXPECT_EQ(info.fileVersionMs, major << 16 | minor);
    EXPECT_EQ(info.fileVersionLs, patch << 16);
    EXPECT_EQ(info.productVersionMs, info.fileVersionMs);
    EXPECT_EQ(info.productVersionLs, info.fileVersionLs);

    const std::string dotted = std::string(info2.version) + ".0";
    EXPECT_EQ(info.strings["FileVersion"], dotted);
    EXPECT_EQ(info.strings["ProductVersion"], dotted);
    EXPECT_EQ(info.strings["CompanyName"], std::string(factory.vendor));
    EXPECT_EQ(info.strings["ProductName"], name);
    EXPECT_EQ(info.strings["OriginalFilename"],
              std::filesystem::path(loaded().libraryPath()).filename().string());
    EXPECT_NE(info.strings["FileDescription"].find(name), std::string::npos);
    EXPECT_NE(info.strings["LegalCopyright"].find(factory.vendor), std::string::npos);
}

TEST_P(ModuleResources, TheBundleFolderHasItsIcon)
{
    const std::filesystem::path bundle = GetParam().bundle();
    const Bytes ini = readBytes(bundle / "desktop.ini");
    EXPECT_EQ(std::string(ini.begin(), ini.end()),
              "[.ShellClassInfo]\r\nIconResource=PlugIn.ico,0\r\n");
    // An icon file (reserved 0, type 1) with a 256-pixel picture (stored as 0) among others.
    const Bytes ico = readBytes(bundle / "PlugIn.ico");
    ASSERT_GE(ico.size(), 6u);
    EXPECT_EQ(ico[0] | ico[1] << 8, 0);
    EXPECT_EQ(ico[2] | ico[3] << 8, 1);
    const std::size_t count = ico[4] | ico[5] << 8;
    ASSERT_GE(ico.size(), 6 + 16 * count);
    bool large = false;
    for (std::size_t k = 0; k < count; ++k)
        large = large || (ico[6 + 16 * k] == 0 && ico[7 + 16 * k] == 0);
    EXPECT_TRUE(large);
}

#endif

INSTANTIATE_TEST_SUITE_P(Bundles, ModuleResources, ::testing::ValuesIn(kModuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace Orvo::HostTest
