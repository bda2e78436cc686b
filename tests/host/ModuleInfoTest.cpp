// Each bundle's moduleinfo.json (the mono and the stereo module), which hosts
// read to list the plugin without loading the library: strict JSON with only the
// keys hosts accept, and every value what the loaded module's factory answers.
// Its snapshot is the module's editor.

#include "JsonReader.h"
#include "PluginFixture.h"

#include "platform/vst3/IPluginFactory2.h"
#include "platform/vst3/TuidString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace Orvo::HostTest
{
namespace
{

// Compares the JSON description in each bundle with what the loaded module's factory reports.
// SetUp parses the JSON and fetches the factory's structures before each parameterized test, and
// each of those tests then checks one part: the keys, the module name, the factory, the class or
// the snapshot. Small helpers turn absent nodes and fixed-size character arrays into strings, so
// that differences show up as failed comparisons. Two plain tests at the end compare the bundles'
// pictures and try the parser itself. A file that cannot be opened reads as an empty string, so
// callers check the size before relying on the content.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Stops at the first NUL, or after N characters when there is none, so a completely filled array
// is not read past its end. A char[8] holding "1.2.0" gives five characters.
template <std::size_t N> std::string field(const char (&text)[N])
{
    return std::string(text, std::find(text, text + N, '\0'));
}

// A missing key and a value of another kind both give the marker text, which then fails the
// caller's comparison. An empty JSON string stays empty and so remains distinct from a missing
// one.
std::string textOf(const JsonValue* v)
{
    return v != nullptr && v->kind == JsonValue::Kind::String ? v->text : "<not a string>";
}

// Checks one direction only: an unknown key fails, an absent allowed key does not. Keys that must
// be present need their own check in the test.
void expectOnlyKeys(const JsonValue& object, const std::set<std::string>& allowed,
                    const char* where)
{
    ASSERT_EQ(object.kind, JsonValue::Kind::Object) << where;
    for (const std::string& key : object.keys())
        EXPECT_TRUE(allowed.count(key) == 1) << where << " has the key hosts refuse: " << key;
}

// A fatal failure in SetUp keeps googletest from running the test body, so the bodies can rely on
// the parsed JSON and both factory structures.
class ModuleInfo : public ::testing::TestWithParam<ModuleCase>
{
protected:
    void SetUp() override
    {
        const std::string text = readFile(std::filesystem::path(bundle()) /
                                          "Contents/Resources/moduleinfo.json");
        ASSERT_FALSE(text.empty()) << "no Contents/Resources/moduleinfo.json in " << bundle();
        // A parse error becomes a fatal failure here, before a test could look at a half-filled
        // value.
        ASSERT_NO_THROW(info = parseJson(text));
        Vst::IPluginFactory* factory = GetParam().module().factory();
        ASSERT_EQ(factory->getFactoryInfo(&factoryInfo), Vst::kResultOk);
        Vst::IPluginFactory2* factory2 = nullptr;
        ASSERT_EQ(factory->queryInterface(Vst::IPluginFactory2::iid,
                                          reinterpret_cast<void**>(&factory2)),
                  Vst::kResultOk);
        ASSERT_EQ(factory2->getClassInfo2(0, &classInfo), Vst::kResultOk);
        // queryInterface handed out a reference of its own. The class data is already in the
        // fixture's struct, so the interface can be given back at once.
        factory2->release();
    }

    static std::string bundle() { return GetParam().bundle(); }

    // Returns the class entry only if there is exactly one. Otherwise the result is a static Null
    // value, which outlives the call and on which find gives null, so the tests fail on their
    // comparisons without reading past the array.
    const JsonValue& onlyClass() const
    {
        static const JsonValue none;
        const JsonValue* classes = info.find("Classes");
        return classes != nullptr && classes->items.size() == 1 ? classes->items[0] : none;
    }

    JsonValue info;
    Vst::PFactoryInfo factoryInfo{};
    Vst::PClassInfo2 classInfo{};
};

TEST_P(ModuleInfo, HoldsOnlyTheKeysHostsAccept)
{
    expectOnlyKeys(info, {"Name", "Version", "Factory Info", "Compatibility", "Classes"}, "top");
    // "Compatibility" is missing from this list because it is allowed but not required.
    for (const char* key : {"Name", "Version", "Factory Info", "Classes"})
        EXPECT_NE(info.find(key), nullptr) << key;
    const JsonValue* factory = info.find("Factory Info");
    ASSERT_NE(factory, nullptr);
    expectOnlyKeys(*factory, {"Vendor", "URL", "E-Mail", "Flags"}, "Factory Info");
    const JsonValue* flags = factory->find("Flags");
    ASSERT_NE(flags, nullptr);
    expectOnlyKeys(*flags, {"Unicode", "Classes Discardable", "Component Non Discardable"}, "Flags");
    // The kind matters because JsonValue's boolean defaults to false: a flag written as a string
    // or number would otherwise read as a plain false.
    for (const auto& [name, value] : flags->members)
        EXPECT_EQ(value.kind, JsonValue::Kind::Boolean) << name;
    const JsonValue* classes = info.find("Classes");
    ASSERT_NE(classes, nullptr);
    ASSERT_EQ(classes->items.size(), 1u);
    expectOnlyKeys(onlyClass(),
                   {"CID", "Category", "Name", "Vendor", "Version", "SDKVersion", "Sub Categories",
                    "Class Flags", "Cardinality", "Snapshots"},
                   "class");
}

TEST_P(ModuleInfo, TheModuleIsNamedAfterItsBundle)
{
    // stem drops the last extension, so a folder called "Name.vst3" must hold the name "Name".
    EXPECT_EQ(textOf(info.find("Name")), std::filesystem::path(bundle()).stem().string());
    EXPECT_EQ(textOf(info.find("Version")), field(classInfo.version));
}

TEST_P(ModuleInfo, FactoryInfoIsWhatTheFactoryAnswers)
{
    const JsonValue* factory = info.find("Factory Info");
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(textOf(factory->find("Vendor")), field(factoryInfo.vendor));
    EXPECT_EQ(textOf(factory->find("URL")), field(factoryInfo.url));
    EXPECT_EQ(textOf(factory->find("E-Mail")), field(factoryInfo.email));
    const JsonValue* flags = factory->find("Flags");
    ASSERT_NE(flags, nullptr);
    const JsonValue* unicode = flags->find("Unicode");
    ASSERT_NE(unicode, nullptr);
    // Unicode is the only flag compared with the factory's bits; the key test checks the others
    // just for being booleans.
    EXPECT_EQ(unicode->boolean, (factoryInfo.flags & Vst::PFactoryInfo::kUnicode) != 0);
}

TEST_P(ModuleInfo, TheClassIsWhatTheFactoryAnswers)
{
    const JsonValue& c = onlyClass();
    char cid[Vst::kTuidStringLength + 1];
    Vst::printTuid(classInfo.cid, cid);
    EXPECT_EQ(textOf(c.find("CID")), cid);
    // The text id of the test case must agree too, since ModuleSnapshots builds the picture's file
    // name from it.
    EXPECT_EQ(textOf(c.find("CID")), GetParam().classId);
    EXPECT_EQ(textOf(c.find("Category")), field(classInfo.category));
    EXPECT_EQ(textOf(c.find("Name")), field(classInfo.name));
    EXPECT_EQ(textOf(c.find("Version")), field(classInfo.version));
    EXPECT_EQ(textOf(c.find("SDKVersion")), field(classInfo.sdkVersion));
    // The class leaves its vendor empty, which hosts show as the factory's.
    const std::string vendor =
        field(classInfo.vendor).empty() ? field(factoryInfo.vendor) : field(classInfo.vendor);
    EXPECT_EQ(textOf(c.find("Vendor")), vendor);

    const JsonValue* sub = c.find("Sub Categories");
    ASSERT_NE(sub, nullptr);
    std::string joined;
    // The JSON lists the categories one by one while the factory joins them with bars: "Fx" and
    // "Dynamics" become "Fx|Dynamics". Order therefore counts.
    for (const JsonValue& part : sub->items)
        joined += (joined.empty() ? "" : "|") + textOf(&part);
    EXPECT_EQ(joined, field(classInfo.subCategories));

    const JsonValue* flags = c.find("Class Flags");
    const JsonValue* cardinality = c.find("Cardinality");
    ASSERT_NE(flags, nullptr);
    ASSERT_NE(cardinality, nullptr);
    // A double holds every 32-bit integer exactly, so comparing for equality is sound here.
    EXPECT_EQ(flags->number, static_cast<double>(classInfo.classFlags));
    EXPECT_EQ(cardinality->number, static_cast<double>(classInfo.cardinality));
}

TEST_P(ModuleInfo, TheSnapshotIsTheEditorPictureInTheBundle)
{
    const JsonValue* snapshots = onlyClass().find("Snapshots");
    ASSERT_NE(snapshots, nullptr);
    ASSERT_EQ(snapshots->items.size(), 1u);
    const JsonValue& snapshot = snapshots->items[0];
    char cid[Vst::kTuidStringLength + 1];
    Vst::printTuid(classInfo.cid, cid);
    const std::string path = textOf(snapshot.find("Path"));
    EXPECT_EQ(path, std::string("Contents/Resources/Snapshots/") + cid + "_snapshot.png");
    const JsonValue* scale = snapshot.find("Scale Factor");
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->number, 1.0);

    // A PNG of the editor's size: 1055 x 155 in its IHDR chunk.
    const std::string png = readFile(std::filesystem::path(bundle()) / path);
    // 24 bytes cover the 8-byte signature, the chunk's length and type (4 each), and width and
    // height (4 each), which is as far as the reads below go.
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // PNG stores numbers with the highest byte first: 00 00 04 1F is 4 * 256 + 31 = 1055. The cast
    // to unsigned char comes first because char may be signed, and the 9B of height 155 would then
    // spread its sign over the upper bits.
    const auto be32 = [&](size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(png[at])) << 24 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 1])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 2])) << 8 |
               static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(be32(16), 1055u);
    EXPECT_EQ(be32(20), 155u);
}

INSTANTIATE_TEST_SUITE_P(Bundles, ModuleInfo, ::testing::ValuesIn(kModuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each bundle's snapshot is its own module's editor: the stereo one's shows its title, so the
// two pictures differ (the tests of the stereo editor compare the pictures pixel by pixel).
TEST(ModuleSnapshots, TheStereoBundleShowsTheStereoEditor)
{
    const auto snapshot = [](const ModuleCase& c)
    {
        return readFile(std::filesystem::path(c.bundle()) / "Contents/Resources/Snapshots" /
                        (std::string(c.classId) + "_snapshot.png"));
    };
    // Relies on the order of kModuleCases: mono first, stereo second.
    const std::string mono = snapshot(kModuleCases[0]);
    const std::string stereo = snapshot(kModuleCases[1]);
    // Without these checks a single missing file would read as empty, differ from the other
    // picture and let the comparison pass.
    ASSERT_FALSE(mono.empty());
    ASSERT_FALSE(stereo.empty());
    EXPECT_NE(mono, stereo);
}

TEST(JsonReader, RefusesWhatHostsRefuse)
{
    // Among these are a trailing comma, a repeated key, a raw line break inside a string, text
    // after the value and a minus without digits.
    for (const char* bad : {"", "{", "{\"a\": 1,}", "{\"a\": 1, \"a\": 2}", "[1 2]", "{\"a\": tru}",
                            "\"line\nbreak\"", "{} x", "01x", "{\"a\": -}"})
        EXPECT_THROW(parseJson(bad), std::runtime_error) << bad;
    const JsonValue v = parseJson(R"({"s": "a\"b\\c\u00e9", "n": -2.5e1, "t": true, "l": [null]})");
    EXPECT_EQ(v.find("s")->text, "a\"b\\c\xc3\xa9");
    EXPECT_EQ(v.find("n")->number, -25.0);
    EXPECT_TRUE(v.find("t")->boolean);
    EXPECT_EQ(v.find("l")->items.size(), 1u);
}

} // namespace
} // namespace Orvo::HostTest
