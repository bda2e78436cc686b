// Writes the bundle's resources from the module's own factory and plugin
// object, so that they cannot drift from what a host loads:
//   Contents/Resources/moduleinfo.json, which hosts read to list the class
//   without loading the library, and
//   Contents/Resources/Snapshots/<class ID>_snapshot.png, the editor as it
//   opens (the first factory preset), which hosts show in their browsers.
// Built once per module, with the module's own class (orvo-vst3-bundle for the
// mono module, orvo-vst3-bundle-stereo for the stereo one).
// Usage: orvo-vst3-bundle BUNDLE_DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "entry/vst3/PluginClass.h"
#include "platform/graphics/EditorSnapshot.h"
#include "platform/vst3/IPluginFactory2.h"
#include "platform/vst3/TuidString.h"
#include "platform/vst3plug/IPlugVST3.h"

namespace
{

using namespace Orvo::Vst;

// A JSON string literal: quotes, backslashes and control characters escaped.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text)
    {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else if (u < 0x20)
        {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        }
        else
            out += c;
    }
    return out + "\"";
}

// A fixed-size text field of a factory record, up to its first zero byte.
template <std::size_t N> std::string field(const char (&text)[N])
{
    std::size_t length = 0;
    while (length < N && text[length] != '\0')
        ++length;
    return std::string(text, length);
}

std::vector<std::string> splitSubCategories(const std::string& joined)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(joined);
    while (std::getline(in, part, '|'))
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

std::string snapshotPath(const std::string& cid)
{
    return "Contents/Resources/Snapshots/" + cid + "_snapshot.png";
}

struct Records
{
    PFactoryInfo factory{};
    std::vector<PClassInfo2> classes;
};

// What the module's factory answers, through its interface as a host asks.
bool readRecords(Records& records)
{
    IPluginFactory* factory = Orvo::IPlugVST3Factory::obtain(Orvo::pluginClass());
    if (factory == nullptr)
        return false;
    IPluginFactory2* factory2 = nullptr;
    bool ok = factory->getFactoryInfo(&records.factory) == kResultOk &&
              factory->queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&factory2)) ==
                  kResultOk;
    for (int32 i = 0; ok && i < factory->countClasses(); ++i)
    {
        PClassInfo2 info{};
        ok = factory2->getClassInfo2(i, &info) == kResultOk;
        records.classes.push_back(info);
    }
    if (factory2 != nullptr)
        factory2->release();
    factory->release();
    return ok && !records.classes.empty();
}

std::string moduleInfo(const std::string& moduleName, const Records& records)
{
    const PFactoryInfo& f = records.factory;
    std::ostringstream out;
    out << "{\n  \"Name\": " << quoted(moduleName) << ",\n  \"Version\": "
        << quoted(field(records.classes.front().version)) << ",\n  \"Factory Info\": {\n"
        << "    \"Vendor\": " << quoted(field(f.vendor)) << ",\n    \"URL\": " << quoted(field(f.url))
        << ",\n    \"E-Mail\": " << quoted(field(f.email)) << ",\n    \"Flags\": {\n"
        << "      \"Unicode\": " << ((f.flags & PFactoryInfo::kUnicode) != 0 ? "true" : "false")
        << ",\n      \"Classes Discardable\": "
        << ((f.flags & PFactoryInfo::kClassesDiscardable) != 0 ? "true" : "false")
        << ",\n      \"Component Non Discardable\": "
        << ((f.flags & PFactoryInfo::kComponentNonDiscardable) != 0 ? "true" : "false")
        << "\n    }\n  },\n  \"Classes\": [";
    for (std::size_t i = 0; i < records.classes.size(); ++i)
    {
        const PClassInfo2& c = records.classes[i];
        char cid[kTuidStringLength + 1];
        printTuid(c.cid, cid);
        // An empty class vendor is shown as the factory's by hosts: say so here too.
        const std::string vendor = field(c.vendor).empty() ? field(f.vendor) : field(c.vendor);
        out << (i == 0 ? "\n" : ",\n") << "    {\n      \"CID\": " << quoted(cid)
            << ",\n      \"Category\": " << quoted(field(c.category))
            << ",\n      \"Name\": " << quoted(field(c.name)) << ",\n      \"Vendor\": "
            << quoted(vendor) << ",\n      \"Version\": " << quoted(field(c.version))
            << ",\n      \"SDKVersion\": " << quoted(field(c.sdkVersion))
            << ",\n      \"Sub Categories\": [";
        const std::vector<std::string> parts = splitSubCategories(field(c.subCategories));
        for (std::size_t k = 0; k < parts.size(); ++k)
            out << (k == 0 ? "" : ", ") << quoted(parts[k]);
        out << "],\n      \"Class Flags\": " << c.classFlags << ",\n      \"Cardinality\": "
            << c.cardinality << ",\n      \"Snapshots\": [\n        {\n          \"Path\": "
            << quoted(snapshotPath(cid)) << ",\n          \"Scale Factor\": 1.0\n        }\n"
            << "      ]\n    }";
    }
    out << "\n  ]\n}\n";
    return out.str();
}

bool writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    return static_cast<bool>(file);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: orvo-vst3-bundle BUNDLE_DIR\n");
        return 2;
    }
    const std::filesystem::path bundle = argv[1];
    try
    {
        Records records;
        if (!readRecords(records))
        {
            std::fprintf(stderr, "orvo-vst3-bundle: the factory does not answer its records\n");
            return 1;
        }
        const std::string moduleName = bundle.filename().replace_extension().string();
        std::filesystem::create_directories(bundle / "Contents/Resources/Snapshots");
        if (!writeFile(bundle / "Contents/Resources/moduleinfo.json",
                       moduleInfo(moduleName, records)))
        {
            std::fprintf(stderr, "orvo-vst3-bundle: cannot write into %s\n", argv[1]);
            return 1;
        }

        // The module has one class: the editor is that of the plugin object its factory makes
        // (this program is built once per module, with that module's class).
        std::unique_ptr<Orvo::IPlugVST3> plug(Orvo::pluginClass().create());
        if (plug == nullptr)
        {
            std::fprintf(stderr, "orvo-vst3-bundle: cannot make the plugin\n");
            return 1;
        }
        plug->restorePreset(0);
        plug->waitForSettledState();
        char cid[kTuidStringLength + 1];
        printTuid(records.classes.front().cid, cid);
        Orvo::renderEditorPng(*plug, (bundle / snapshotPath(cid)).string());
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "orvo-vst3-bundle: %s\n", e.what());
        return 1;
    }
    return 0;
}
