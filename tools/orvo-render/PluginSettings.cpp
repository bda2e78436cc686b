/*
 * Turns option texts into normalised parameter changes by asking a live plug-in instance for its
 * titles, ranges and conversions, and prints those same descriptions as a listing. Both resolve
 * and describe start from the list describeAll builds, which the small helpers search; preset
 * names are fetched separately, through the unit interface, by the ID of the program-change
 * parameter. resolve only queries its probe and applies nothing to it: the changes are returned in
 * the order they are to be sent. Bad input ends in a RenderError, so a caller gets complete
 * settings or none.
 */
#include "PluginSettings.h"

#include "RenderError.h"
#include "platform/vst3/IUnitInfo.h"
#include "tools/vst3host/Utf16.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace Orvo::Render
{

namespace
{

// Single bits of ParameterInfo::flags, so they are tested with & and not by equality.
constexpr Vst::int32 kProgramChangeFlag = 0x8000;
constexpr Vst::int32 kBypassFlag = 0x10000;
// Program lists are few; the plug-in may count none and still describe one.
constexpr Vst::int32 kMaxProgramLists = 16;

// "Makeup Gain", "makeup-gain" and "MAKEUPGAIN" name the same parameter.
std::string simplified(const std::string& name)
{
    // Only letters and digits survive, in lower case: "Dry/Wet" becomes "drywet". The unsigned
    // char matters, as isalnum and tolower are undefined for negative values.
    std::string out;
    for (unsigned char c : name)
        if (std::isalnum(c))
            out += char(std::tolower(c));
    return out;
}

std::string formatValue(double v, int decimals = -1)
{
    char text[48];
    if (decimals < 0)
        std::snprintf(text, sizeof text, "%g", v);
    else
        std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// One parameter with its texts in UTF-8 and its limits in plain units, as opposed to the
// normalised 0 to 1 that the controller works in.
struct Described
{
    Vst::ParameterInfo info;
    std::string title;
    std::string units;
    double min;
    double max;
    double defaultPlain;
};

std::vector<Described> describeAll(Vst3Host::PluginInstance& instance)
{
    // The limits are whatever the plug-in converts 0.0 and 1.0 to, so no range is written down
    // here that could drift from the plug-in's own.
    std::vector<Described> list;
    Vst::IEditController* c = instance.controller();
    for (const auto& info : instance.parameters())
    {
        list.push_back({info, Vst3Host::Utf16::toUtf8(info.title, 128),
                        Vst3Host::Utf16::toUtf8(info.units, 128),
                        c->normalizedParamToPlain(info.id, 0.0),
                        c->normalizedParamToPlain(info.id, 1.0),
                        c->normalizedParamToPlain(info.id, info.defaultNormalizedValue)});
    }
    return list;
}

// The names of the programs selected by the program-change parameter.
std::vector<std::string> presetNames(Vst3Host::PluginInstance& instance,
                                     Vst::ParamID programChangeId)
{
    std::vector<std::string> names;
    Vst::IUnitInfo* units = instance.unitInfo();
    if (units == nullptr)
        return names;
    for (Vst::int32 l = 0; l < kMaxProgramLists; ++l)
    {
        Vst::ProgramListInfo list{};
        if (units->getProgramListInfo(l, list) != Vst::kResultOk)
            break;
        // The wanted list is the one whose ID equals the parameter's ID.
        if (Vst::ParamID(list.id) != programChangeId)
            continue;
        for (Vst::int32 k = 0; k < list.programCount; ++k)
        {
            Vst::String128 name{};
            // The result is not checked: an entry is added for each program regardless, because
            // resolve takes a name's position in this vector as its program number.
            units->getProgramName(list.id, k, name);
            names.push_back(Vst3Host::Utf16::toUtf8(name, 128));
        }
        break;
    }
    return names;
}

// The pointer leads into `all`, so it holds only while that vector lives and is not changed.
const Described* findProgramChange(const std::vector<Described>& all)
{
    for (const auto& d : all)
        if (d.info.flags & kProgramChangeFlag)
            return &d;
    return nullptr;
}

std::string rangeText(const Described& d)
{
    // A unit of "-" stands for none, as in describe. A range reads like "-60 to 0 dB".
    const std::string unit = d.units.empty() || d.units == "-" ? "" : " " + d.units;
    return formatValue(d.min) + " to " + formatValue(d.max) + unit;
}

std::string userParameterNames(const std::vector<Described>& all)
{
    std::string names;
    for (const auto& d : all)
    {
        if (d.info.flags & kProgramChangeFlag)
            continue;
        names += (names.empty() ? "" : ", ") + d.title;
    }
    return names;
}

std::vector<std::uint8_t> readStateFile(const std::string& path)
{
    // The tests run from the most specific cause to the least, so that a folder and a missing path
    // each get their own message before the general one.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        throw RenderError("cannot read state file '" + path + "': it is a folder");
    if (!std::filesystem::exists(path, ec))
        throw RenderError("cannot read state file '" + path + "': no such file");
    if (!std::filesystem::is_regular_file(path, ec))
        throw RenderError("cannot read state file '" + path + "': not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw RenderError("cannot read state file '" + path + "'");
    // The extra parentheses keep this from being parsed as a function declaration. Stream buffer
    // iterators take the bytes as they are, whitespace included.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (bytes.size() != PluginSettings::kStateSize)
        throw RenderError("state file '" + path + "' holds " + std::to_string(bytes.size()) +
                          " bytes; the plug-in's state is " +
                          std::to_string(PluginSettings::kStateSize));
    return bytes;
}

} // namespace

PluginSettings PluginSettings::resolve(Vst3Host::PluginInstance& probe,
                                       const RenderOptions& options)
{
    PluginSettings settings;
    // Read before the parameters are looked at, so an unusable state file is reported ahead of a
    // wrong preset or setting.
    if (options.stateFile)
        settings.state = readStateFile(*options.stateFile);

    const std::vector<Described> all = describeAll(probe);
    Vst::IEditController* c = probe.controller();

    if (options.preset)
    {
        const Described* programChange = findProgramChange(all);
        // Without a program-change parameter the list is empty, the search below fails and the
        // throw comes before programChange is dereferenced.
        const std::vector<std::string> names =
            programChange ? presetNames(probe, programChange->info.id) : std::vector<std::string>{};
        const auto it = std::find_if(names.begin(), names.end(),
                                     [&](const std::string& n)
                                     { return simplified(n) == simplified(*options.preset); });
        if (it == names.end())
        {
            std::string known;
            for (const auto& n : names)
                known += (known.empty() ? "\"" : ", \"") + n + "\"";
            throw RenderError("unknown preset \"" + *options.preset +
                              "\" (presets: " + (known.empty() ? "none" : known) + ")");
        }
        const int k = int(it - names.begin());
        // stepCount is one less than the number of values, so with 5 presets (4 steps) the third,
        // k = 2, becomes 2/4 = 0.5. The minimum of 1 avoids a division by zero.
        const int steps = std::max(programChange->info.stepCount, 1);
        settings.changes.push_back({programChange->info.id, double(k) / double(steps)});
    }

    // A name given twice yields two changes in the order given. The demo depends on that order: it
    // puts its own settings ahead of the user's.
    for (const auto& [name, valueText] : options.settings)
    {
        const auto it = std::find_if(all.begin(), all.end(),
                                     [&](const Described& d)
                                     { return simplified(d.title) == simplified(name); });
        // The program-change parameter is matched by title like the others, then refused with a
        // message of its own that points to --preset.
        if (it == all.end() || (it->info.flags & kProgramChangeFlag))
        {
            if (it != all.end())
                throw RenderError("choose presets with --preset, not --set " + name);
            throw RenderError("unknown parameter '" + name +
                              "' (parameters: " + userParameterNames(all) + ")");
        }
        const Described& d = *it;
        double plain = 0.0;
        if (d.info.flags & kBypassFlag)
        {
            const std::string v = simplified(valueText);
            if (v == "on" || v == "1")
                plain = 1.0;
            else if (v == "off" || v == "0")
                plain = 0.0;
            else
                throw RenderError(d.title + " is on or off, not '" + valueText + "'");
        }
        else
        {
            // strtod sets errno on a range error but does not clear it on success, so an old value
            // would be mistaken for a failure.
            errno = 0;
            char* end = nullptr;
            plain = std::strtod(valueText.c_str(), &end);
            // An empty text needs its own test, since end then points at the terminator as after a
            // full parse. The terminator test refuses "3dB"; isfinite refuses "inf" and "nan",
            // which strtod accepts, and a NaN would pass both range comparisons below.
            if (valueText.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(plain))
                throw RenderError(d.title + " needs a number from " + rangeText(d) + ", not '" +
                                  valueText + "'");
            if (plain < d.min || plain > d.max)
                throw RenderError(d.title + " must be from " + rangeText(d) + ", not " + valueText);
        }
        // The plug-in does the conversion, so a curved scale needs no knowledge here. Bypass goes
        // the same way, as plain 0 or 1.
        settings.changes.push_back({d.info.id, c->plainParamToNormalized(d.info.id, plain)});
    }
    return settings;
}

std::string PluginSettings::describe(Vst3Host::PluginInstance& instance)
{
    const std::vector<Described> all = describeAll(instance);
    std::ostringstream out;
    out << "Parameters (--set NAME=VALUE, in the parameter's unit):\n";
    char line[200];
    std::snprintf(line, sizeof line, "  %-13s %9s %9s %9s %9s  %s\n", "name", "minimum", "maximum",
                  "default", "start", "unit");
    out << line;
    for (const auto& d : all)
    {
        if (d.info.flags & kProgramChangeFlag)
            continue;
        // This fills the "start" column with what the instance holds now, so the closing note on
        // start values is right only for an instance nobody has changed yet.
        const double current = instance.controller()->getParamNormalized(d.info.id);
        if (d.info.flags & kBypassFlag)
        {
            std::snprintf(line, sizeof line, "  %-13s %9s %9s %9s %9s  %s\n", d.title.c_str(),
                          "off", "on", d.defaultPlain >= 0.5 ? "on" : "off",
                          current >= 0.5 ? "on" : "off", "");
        }
        else
        {
            // The plug-in's own texts, so the decimals are the ones it shows.
            std::string text = instance.parameterText(d.info.id, d.info.defaultNormalizedValue);
            std::string now = instance.parameterText(d.info.id, current);
            // The temporaries behind these c_str() calls live until the end of the full
            // expression, long enough for snprintf to copy them.
            std::snprintf(line, sizeof line, "  %-13s %9s %9s %9s %9s  %s\n", d.title.c_str(),
                          formatValue(d.min).c_str(), formatValue(d.max).c_str(),
                          text.empty() ? formatValue(d.defaultPlain).c_str() : text.c_str(),
                          now.c_str(), d.units == "-" ? "" : d.units.c_str());
        }
        // The newline stays last, so blanks are looked for one place before it, at size - 2;
        // testing size > 1 first keeps that index from wrapping.
        std::string text = line;
        // No trailing blanks where a parameter has no unit.
        while (text.size() > 1 && text[text.size() - 2] == ' ')
            text.erase(text.size() - 2, 1);
        out << text;
    }
    // May be null, in which case the presets heading is printed with nothing under it.
    const Described* programChange = findProgramChange(all);
    out << "(start: the value a new instance starts with, from factory preset 0)\n";
    out << "\nPresets (--preset NAME):\n";
    if (programChange != nullptr)
        for (const auto& name : presetNames(instance, programChange->info.id))
            out << "  " << name << "\n";
    return out.str();
}

} // namespace Orvo::Render
