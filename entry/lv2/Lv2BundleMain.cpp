// Writes the bundle's Turtle files from the plugin objects themselves, so that
// the ports' names, ranges, units and defaults and the presets' values are the
// ones the plugins run: manifest.ttl, and for the mono plugin
// OrvoVedidizOredevodur.ttl and presets.ttl, for the stereo one
// OrvoVedidizOredevodurStereo.ttl and stereo-presets.ttl.
// Usage: orvo-lv2-bundle BUNDLE_DIR
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/lv2plug/Lv2Identity.h"
#include "plugin/MakePlug.h"
#include "plugin/OrvoVedidizOredevodur.h"
#include "plugin/OrvoVedidizOredevodurStereo.h"

namespace
{

using Plug = Orvo::IPlugLV2;

// Both plugins name this same binary in the manifest; the host tells them apart by the URI of the
// descriptor that lv2_descriptor returns for each index.
const char* const kBinary = "OrvoVedidizOredevodur.so";
// Shared in the same way: lv2ui_descriptor serves both editors from this one module.
const char* const kUiBinary = "OrvoVedidizOredevodur_ui.so";

// What names one plugin of the bundle: its URIs and its two Turtle files.
struct PluginFiles
{
    // The same constant that the module's LV2_Descriptor carries. A host finds the plugin by
    // comparing the two, so they must stay equal.
    const char* uri;
    const char* uiUri;
    // Completed by presetUri with the preset's index.
    const char* presetPrefix;
    const char* description; // the plugin's Turtle file
    const char* presets;     // its presets' Turtle file
};

// The file names serve twice: main writes to them inside the bundle directory, and the manifest
// points at them through rdfs:seeAlso as relative references. Taking both from here keeps the
// links valid.
const PluginFiles kMonoFiles{Orvo::kLv2PluginUri, Orvo::kLv2UiUri, Orvo::kLv2PresetPrefix,
                             "OrvoVedidizOredevodur.ttl", "presets.ttl"};
const PluginFiles kStereoFiles{Orvo::kLv2StereoPluginUri, Orvo::kLv2StereoUiUri,
                               Orvo::kLv2StereoPresetPrefix, "OrvoVedidizOredevodurStereo.ttl",
                               "stereo-presets.ttl"};

// The shortest text that reads back as the same double, as a Turtle decimal.
std::string number(double v)
{
    char text[64];
    // Without a precision argument, to_chars picks the shortest round-trip form and ignores the
    // locale, so the decimal separator is a point everywhere. A double needs at most 24
    // characters, so the buffer cannot run out.
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    std::string s(text, end);
    // 20 comes out of to_chars as "20" and becomes "20.0", while "0.5" stays as it is. Text with
    // an exponent, such as "1e-05", is also left alone, since a suffix after the exponent would
    // not be a number.
    if (s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s;
}

// "Makeup Gain" -> "makeup_gain", "Dry/Wet" -> "dry_wet".
std::string symbolOf(const char* name)
{
    std::string s;
    for (const char* p = name; *p != '\0'; ++p)
    {
        // isalnum and tolower are undefined for negative values other than EOF, which a plain char
        // above 127 can be.
        const unsigned char c = static_cast<unsigned char>(*p);
        // A run of other characters gives a single underscore, and none at the start: in "Dry /
        // Wet" the space adds one, then the slash and the second space find it already there,
        // giving "dry_wet". One at the end of the name is kept.
        if (std::isalnum(c))
            s += static_cast<char>(std::tolower(c));
        else if (!s.empty() && s.back() != '_')
            s += '_';
    }
    return s;
}

// Returns a fragment that begins with " ;", so it continues the port's property list directly
// after lv2:maximum. For other labels the empty string leaves that list complete without a unit.
// The comparison is exact, including case.
std::string unitOf(const char* label)
{
    const std::string l = label;
    if (l == "ms")
        return " ;\n        units:unit units:ms";
    if (l == "dB")
        return " ;\n        units:unit units:db";
    return "";
}

// Prefixes hold only within one Turtle document, so manifest, pluginDescription and presets each
// start their text with this block.
const char* const kPrefixes = "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                              "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                              "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                              "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                              "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
                              "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
                              "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                              "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                              "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                              "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
                              "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                              "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

// The manifest and the presets file must both use this URI for a preset, or the host cannot join
// its label to its values. The index is part of the URI, so reordering presets gives existing URIs
// to different ones.
std::string presetUri(const PluginFiles& files, int k)
{
    return std::string("<") + files.presetPrefix + std::to_string(k) + ">";
}

// The manifest's entries of one plugin: itself, its editor and its presets.
std::string manifestEntries(const Plug& plug, const PluginFiles& files)
{
    std::ostringstream out;
    out << "<" << files.uri << ">\n    a lv2:Plugin ;\n    lv2:binary <" << kBinary
        << "> ;\n    rdfs:seeAlso <" << files.description << "> .\n\n";
    out << "<" << files.uiUri << ">\n    a ui:X11UI ;\n    ui:binary <" << kUiBinary
        << "> ;\n    rdfs:seeAlso <" << files.description << "> .\n";
    // Each preset starts with a line break because the entry before it ends with just one. The
    // manifest carries only the label and the link; the port values are in the file behind
    // rdfs:seeAlso.
    for (int k = 0; k < plug.numPresets(); ++k)
        out << "\n"
            << presetUri(files, k) << "\n    a pset:Preset ;\n    lv2:appliesTo <" << files.uri
            << "> ;\n    rdfs:label \"" << plug.presetName(k) << "\" ;\n    rdfs:seeAlso <"
            << files.presets << "> .\n";
    return out.str();
}

std::string manifest(const Plug& mono, const Plug& stereo)
{
    // One prefix block covers both plugins, as their entries share a single document.
    return kPrefixes + manifestEntries(mono, kMonoFiles) + "\n" +
           manifestEntries(stereo, kStereoFiles);
}

// A stereo pair of audio ports forms a pg:StereoGroup each way, the output's source being the
// input, so hosts connect them as one stereo bus with its left and right.
bool stereoGroups(const Orvo::Lv2PortLayout& ports)
{
    // Exactly two each way: a layout with one input and one output, or with unequal counts, gets
    // no groups and no left and right designations.
    return ports.numAudioInputs() == 2 && ports.numAudioOutputs() == 2;
}

// The group is a fragment of the plugin's own URI, which keeps the mono and stereo plugins' groups
// distinct. The ports, pg:mainInput and pg:mainOutput and the group definitions all refer to it
// through this function, so they cannot drift apart.
std::string groupUri(const PluginFiles& files, bool input)
{
    return std::string("<") + files.uri + (input ? "#in" : "#out") + ">";
}

// Builds one long Turtle statement about the plugin, in which " ;" separates properties and " , "
// separates the ports of the single lv2:port list, and closes it with a full stop. The group and
// editor statements follow as subjects of their own.
std::string pluginDescription(const Plug& plug, const PluginFiles& files)
{
    const Orvo::Lv2PortLayout& ports = plug.ports();
    const bool grouped = stereoGroups(ports);
    std::ostringstream out;
    out << kPrefixes;
    // The version numbers come from the two low bytes of vendorVersion: 0x00010203 gives minor
    // version 2 and micro version 3. Higher bits are not written.
    out << "<" << files.uri << ">\n"
        << "    a lv2:Plugin , lv2:CompressorPlugin ;\n"
        << "    doap:name \"" << plug.config().effectName << "\" ;\n"
        << "    doap:maintainer [ foaf:name \"" << plug.config().manufacturerName
        << "\" ; foaf:homepage <" << plug.config().vendorUrl << "> ] ;\n"
        << "    lv2:minorVersion " << ((plug.config().vendorVersion >> 8) & 0xFF)
        << " ;\n    lv2:microVersion " << (plug.config().vendorVersion & 0xFF) << " ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable , urid:map ;\n"
        << "    lv2:extensionData state:interface ;\n"
        << "    ui:ui <" << files.uiUri << "> ;\n";
    if (grouped)
        out << "    pg:mainInput " << groupUri(files, true) << " ;\n"
            << "    pg:mainOutput " << groupUri(files, false) << " ;\n";
    out << "    lv2:port ";
    // Every port from the adapter's layout, in index order.
    const char* separator = "";
    // Writes one audio port and then sets the shared separator, so the first port follows lv2:port
    // directly and later ones follow a comma.
    auto audioPort = [&](bool input, int c) {
        const int count = input ? ports.numAudioInputs() : ports.numAudioOutputs();
        const char* const sides[] = {" Left", " Right"};
        // A lone port is plain "Input", a grouped pair is "Input Left" and "Input Right", and
        // otherwise ports count from one, as in "Input 1". The sides array is indexed only when
        // grouped, where c can be just 0 or 1.
        const std::string name = std::string(input ? "Input" : "Output") +
                                 (count == 1  ? ""
                                  : grouped ? sides[c]
                                            : " " + std::to_string(c + 1));
        out << separator << "[\n        a " << (input ? "lv2:InputPort" : "lv2:OutputPort")
            << " , lv2:AudioPort ;\n        lv2:index "
            << (input ? ports.audioInput(c) : ports.audioOutput(c)) << " ;\n        lv2:symbol \""
            << ports.audioSymbol(input, c) << "\" ;\n        lv2:name \"" << name << "\"";
        if (grouped)
            out << " ;\n        pg:group " << groupUri(files, input)
                << " ;\n        lv2:designation " << (c == 0 ? "pg:left" : "pg:right");
        out << "\n    ]";
        separator = " , ";
    };
    for (int c = 0; c < ports.numAudioInputs(); ++c)
        audioPort(true, c);
    for (int c = 0; c < ports.numAudioOutputs(); ++c)
        audioPort(false, c);
    // The symbol is derived from the parameter's name, and presets derives it the same way.
    // Renaming a parameter therefore changes its port symbol, and anything a host stored under the
    // old symbol no longer matches.
    for (int i = 0; i < plug.numParams(); ++i)
    {
        const Orvo::IParam& p = *plug.getParam(i);
        out << separator << "[\n        a lv2:InputPort , lv2:ControlPort ;\n        lv2:index "
            << ports.control(i) << " ;\n        lv2:symbol \"" << symbolOf(p.name())
            << "\" ;\n        lv2:name \"" << p.name() << "\" ;\n        lv2:default "
            << number(plug.startValue(i)) << " ;\n        lv2:minimum " << number(p.min())
            << " ;\n        lv2:maximum " << number(p.max()) << unitOf(p.label()) << "\n    ]";
        separator = " , ";
    }
    // The loop index is used both for the table and, cast to the enum, for the port index, so
    // kDesignated must be in the enum's order. The separator is not set again from here on; it
    // relies on an earlier port having made it a comma.
    for (int d = 0; d < Orvo::Lv2PortLayout::kNumDesignated; ++d)
    {
        const Orvo::Lv2PortLayout::DesignatedControl& port = Orvo::Lv2PortLayout::kDesignated[d];
        out << separator << "[\n        a lv2:InputPort , lv2:ControlPort ;\n        lv2:index "
            << ports.designated(static_cast<Orvo::Lv2PortLayout::Designated>(d))
            << " ;\n        lv2:symbol \"" << port.symbol << "\" ;\n        lv2:name \""
            << port.name << "\" ;\n        lv2:designation " << port.designation
            << " ;\n        lv2:portProperty " << port.properties << " ;\n        lv2:default "
            << port.defaultValue << " ;\n        lv2:minimum 0 ;\n        lv2:maximum 1\n    ]";
    }
    // kOutputs has to follow its enum's order for the same reason. These ports carry no
    // lv2:default, because the plugin writes them and the host only reads.
    for (int o = 0; o < Orvo::Lv2PortLayout::kNumOutputs; ++o)
    {
        const Orvo::Lv2PortLayout::OutputControl& port = Orvo::Lv2PortLayout::kOutputs[o];
        out << separator << "[\n        a lv2:OutputPort , lv2:ControlPort ;\n        lv2:index "
            << ports.output(static_cast<Orvo::Lv2PortLayout::Output>(o))
            << " ;\n        lv2:symbol \"" << port.symbol << "\" ;\n        lv2:name \""
            << port.name << "\" ;\n        lv2:minimum " << port.minimum
            << " ;\n        lv2:maximum " << port.maximum;
        // A null unit in the table means a plain number, and the property is left out.
        if (port.unit != nullptr)
            out << " ;\n        units:unit " << port.unit;
        out << "\n    ]";
    }
    // The full stop ends the plugin's statement, so what follows must name a new subject.
    out << " .\n\n";
    // Defines the two groups the ports have already referred to; Turtle does not care about the
    // order. pg:source links the output group to the input group.
    if (grouped)
        out << groupUri(files, true) << "\n    a pg:StereoGroup , pg:InputGroup ;\n"
            << "    lv2:symbol \"in\" ;\n    rdfs:label \"Input\" .\n\n"
            << groupUri(files, false) << "\n    a pg:StereoGroup , pg:OutputGroup ;\n"
            << "    lv2:symbol \"out\" ;\n    rdfs:label \"Output\" ;\n    pg:source "
            << groupUri(files, true) << " .\n\n";
    // The portNotification asks the host to send the gain reduction output to the editor as plain
    // floats, which feeds its meter. The symbol is read from the table the port itself was written
    // from, so the two agree.
    out << "<" << files.uiUri << ">\n    a ui:X11UI ;\n"
        << "    lv2:requiredFeature ui:idleInterface , ui:parent ;\n"
        << "    lv2:optionalFeature ui:resize , opts:options , urid:map ;\n"
        << "    opts:supportedOption ui:scaleFactor ;\n"
        << "    lv2:extensionData ui:idleInterface , opts:interface ;\n"
        << "    ui:portNotification [\n        ui:plugin <" << files.uri
        << "> ;\n        lv2:symbol \""
        << Orvo::Lv2PortLayout::kOutputs[Orvo::Lv2PortLayout::kGainReduction].symbol
        << "\" ;\n        ui:protocol ui:floatProtocol\n    ] .\n";
    return out.str();
}

// Every preset lists a value for each parameter, so loading one leaves no control at its previous
// setting. Ports are named by symbol, not index, as the preset vocabulary requires.
std::string presets(const Plug& plug, const PluginFiles& files)
{
    std::ostringstream out;
    out << kPrefixes;
    for (int k = 0; k < plug.numPresets(); ++k)
    {
        out << presetUri(files, k) << "\n    a pset:Preset ;\n    lv2:appliesTo <" << files.uri
            << "> ;\n    rdfs:label \"" << plug.presetName(k) << "\" ;\n    lv2:port ";
        for (int i = 0; i < plug.numParams(); ++i)
        {
            double v = 0.0;
            plug.presetValue(k, i, v);
            // Only the first parameter goes without a comma; the list is closed after the loop.
            out << (i == 0 ? "" : " , ") << "[\n        lv2:symbol \""
                << symbolOf(plug.getParam(i)->name()) << "\" ;\n        pset:value " << number(v)
                << "\n    ]";
        }
        out << " .\n\n";
    }
    return out.str();
}

bool writeFile(const std::string& path, const std::string& text)
{
    // Binary mode keeps line breaks as written on every platform, and an existing file is
    // replaced. The stream does not create directories: with a missing one the open fails, the
    // insertion does nothing and the result is false.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    return static_cast<bool>(file);
}

} // namespace

// Exits with 2 for wrong usage, 1 when a plugin cannot be made or a write reports failure, and 0
// otherwise, so a build step can stop on it.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: orvo-lv2-bundle BUNDLE_DIR\n");
        return 2;
    }
    // The plugins are made only to be queried: neither is given a sample rate or run here.
    std::unique_ptr<Plug> mono(Orvo::makePlug(Orvo::IPlugInstanceInfo{}));
    std::unique_ptr<Plug> stereo(Orvo::makeStereoPlug(Orvo::IPlugInstanceInfo{}));
    if (mono == nullptr || stereo == nullptr)
    {
        std::fprintf(stderr, "orvo-lv2-bundle: cannot make the plugins\n");
        return 1;
    }
    const std::string dir = argv[1];
    // The chain stops at the first failed write, and files written before it stay in the
    // directory.
    if (!writeFile(dir + "/manifest.ttl", manifest(*mono, *stereo)) ||
        !writeFile(dir + "/" + kMonoFiles.description, pluginDescription(*mono, kMonoFiles)) ||
        !writeFile(dir + "/" + kMonoFiles.presets, presets(*mono, kMonoFiles)) ||
        !writeFile(dir + "/" + kStereoFiles.description,
                   pluginDescription(*stereo, kStereoFiles)) ||
        !writeFile(dir + "/" + kStereoFiles.presets, presets(*stereo, kStereoFiles)))
    {
        std::fprintf(stderr, "orvo-lv2-bundle: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
