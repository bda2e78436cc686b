// Writes the bundle's Turtle files from the plugin object itself, so that the
// ports' names, ranges, units and defaults and the presets' values are the
// ones the plugin runs: manifest.ttl, OrvoVedidizOredevodur.ttl, presets.ttl.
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

namespace
{

using Orvo::OrvoVedidizOredevodur;

const char* const kBinary = "OrvoVedidizOredevodur.so";
const char* const kUiBinary = "OrvoVedidizOredevodur_ui.so";

// The shortest text that reads back as the same double, as a Turtle decimal.
std::string number(double v)
{
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    std::string s(text, end);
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
        const unsigned char c = static_cast<unsigned char>(*p);
        if (std::isalnum(c))
            s += static_cast<char>(std::tolower(c));
        else if (!s.empty() && s.back() != '_')
            s += '_';
    }
    return s;
}

std::string unitOf(const char* label)
{
    const std::string l = label;
    if (l == "ms")
        return " ;\n        units:unit units:ms";
    if (l == "dB")
        return " ;\n        units:unit units:db";
    return "";
}

const char* const kPrefixes = "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                              "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                              "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                              "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                              "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
                              "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                              "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                              "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                              "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
                              "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                              "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

std::string presetUri(int k)
{
    return std::string("<") + Orvo::kLv2PresetPrefix + std::to_string(k) + ">";
}

std::string manifest(const OrvoVedidizOredevodur& plug)
{
    std::ostringstream out;
    out << kPrefixes;
    out << "<" << Orvo::kLv2PluginUri << ">\n    a lv2:Plugin ;\n    lv2:binary <" << kBinary
        << "> ;\n    rdfs:seeAlso <OrvoVedidizOredevodur.ttl> .\n\n";
    out << "<" << Orvo::kLv2UiUri << ">\n    a ui:X11UI ;\n    ui:binary <" << kUiBinary
        << "> ;\n    rdfs:seeAlso <OrvoVedidizOredevodur.ttl> .\n";
    for (int k = 0; k < plug.numPresets(); ++k)
        out << "\n"
            << presetUri(k) << "\n    a pset:Preset ;\n    lv2:appliesTo <" << Orvo::kLv2PluginUri
            << "> ;\n    rdfs:label \"" << plug.presetName(k)
            << "\" ;\n    rdfs:seeAlso <presets.ttl> .\n";
    return out.str();
}

std::string pluginDescription(const OrvoVedidizOredevodur& plug)
{
    std::ostringstream out;
    out << kPrefixes;
    out << "<" << Orvo::kLv2PluginUri << ">\n"
        << "    a lv2:Plugin , lv2:CompressorPlugin ;\n"
        << "    doap:name \"" << plug.config().effectName << "\" ;\n"
        << "    doap:maintainer [ foaf:name \"" << plug.config().manufacturerName
        << "\" ; foaf:homepage <" << plug.config().vendorUrl << "> ] ;\n"
        << "    lv2:minorVersion " << ((plug.config().vendorVersion >> 8) & 0xFF)
        << " ;\n    lv2:microVersion " << (plug.config().vendorVersion & 0xFF) << " ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable , urid:map ;\n"
        << "    lv2:extensionData state:interface ;\n"
        << "    ui:ui <" << Orvo::kLv2UiUri << "> ;\n"
        << "    lv2:port ";
    // Every port from the adapter's layout, in index order.
    const Orvo::Lv2PortLayout& ports = plug.ports();
    const char* separator = "";
    auto audioPort = [&](bool input, int c) {
        const int count = input ? ports.numAudioInputs() : ports.numAudioOutputs();
        const std::string name = std::string(input ? "Input" : "Output") +
                                 (count == 1 ? "" : " " + std::to_string(c + 1));
        out << separator << "[\n        a " << (input ? "lv2:InputPort" : "lv2:OutputPort")
            << " , lv2:AudioPort ;\n        lv2:index "
            << (input ? ports.audioInput(c) : ports.audioOutput(c)) << " ;\n        lv2:symbol \""
            << ports.audioSymbol(input, c) << "\" ;\n        lv2:name \"" << name << "\"\n    ]";
        separator = " , ";
    };
    for (int c = 0; c < ports.numAudioInputs(); ++c)
        audioPort(true, c);
    for (int c = 0; c < ports.numAudioOutputs(); ++c)
        audioPort(false, c);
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
    for (int o = 0; o < Orvo::Lv2PortLayout::kNumOutputs; ++o)
    {
        const Orvo::Lv2PortLayout::OutputControl& port = Orvo::Lv2PortLayout::kOutputs[o];
        out << separator << "[\n        a lv2:OutputPort , lv2:ControlPort ;\n        lv2:index "
            << ports.output(static_cast<Orvo::Lv2PortLayout::Output>(o))
            << " ;\n        lv2:symbol \"" << port.symbol << "\" ;\n        lv2:name \""
            << port.name << "\" ;\n        lv2:minimum " << port.minimum
            << " ;\n        lv2:maximum " << port.maximum;
        if (port.unit != nullptr)
            out << " ;\n        units:unit " << port.unit;
        out << "\n    ]";
    }
    out << " .\n\n";
    out << "<" << Orvo::kLv2UiUri << ">\n    a ui:X11UI ;\n"
        << "    lv2:requiredFeature ui:idleInterface , ui:parent ;\n"
        << "    lv2:optionalFeature ui:resize , opts:options , urid:map ;\n"
        << "    opts:supportedOption ui:scaleFactor ;\n"
        << "    lv2:extensionData ui:idleInterface , opts:interface ;\n"
        << "    ui:portNotification [\n        ui:plugin <" << Orvo::kLv2PluginUri
        << "> ;\n        lv2:symbol \""
        << Orvo::Lv2PortLayout::kOutputs[Orvo::Lv2PortLayout::kGainReduction].symbol
        << "\" ;\n        ui:protocol ui:floatProtocol\n    ] .\n";
    return out.str();
}

std::string presets(const OrvoVedidizOredevodur& plug)
{
    std::ostringstream out;
    out << kPrefixes;
    for (int k = 0; k < plug.numPresets(); ++k)
    {
        out << presetUri(k) << "\n    a pset:Preset ;\n    lv2:appliesTo <" << Orvo::kLv2PluginUri
            << "> ;\n    rdfs:label \"" << plug.presetName(k) << "\" ;\n    lv2:port ";
        for (int i = 0; i < plug.numParams(); ++i)
        {
            double v = 0.0;
            plug.presetValue(k, i, v);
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
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    return static_cast<bool>(file);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: orvo-lv2-bundle BUNDLE_DIR\n");
        return 2;
    }
    std::unique_ptr<OrvoVedidizOredevodur> plug(Orvo::makePlug(Orvo::IPlugInstanceInfo{}));
    if (plug == nullptr)
    {
        std::fprintf(stderr, "orvo-lv2-bundle: cannot make the plugin\n");
        return 1;
    }
    const std::string dir = argv[1];
    if (!writeFile(dir + "/manifest.ttl", manifest(*plug)) ||
        !writeFile(dir + "/OrvoVedidizOredevodur.ttl", pluginDescription(*plug)) ||
        !writeFile(dir + "/presets.ttl", presets(*plug)))
    {
        std::fprintf(stderr, "orvo-lv2-bundle: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
