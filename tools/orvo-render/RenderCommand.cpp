#include "RenderCommand.h"

#include "AtomicFile.h"
#include "AudioFile.h"
#include "ChannelProcessor.h"
#include "DemoSignal.h"
#include "PluginHost.h"
#include "PluginSettings.h"
#include "ProgressBar.h"
#include "RenderError.h"
#include "RenderOptions.h"
#include "SignalAnalysis.h"
#include "TransferCurve.h"
#include "WaveformPlot.h"
#include "platform/graphics/EditorSnapshot.h"
#include "platform/iplug/IParam.h"
#include "plugin/MakePlug.h"
#include "plugin/OrvoVedidizOredevodur.h"
#include "tools/vst3host/MemoryStream.h"
#include "tools/vst3host/Utf16.h"

#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace Orvo::Render
{

namespace
{

constexpr const char* kBundleName = "OrvoVedidizOredevodur.vst3";

// What the demo sets before the user's own settings: a fast detector, a low
// threshold and some colour, so that the hits are held down audibly while
// the tone between them is lifted by the make-up gain.
const std::vector<std::pair<std::string, std::string>> kDemoSettings = {
    {"Power", "1"},       {"Attack", "1"},    {"Release", "60"}, {"Threshold", "-26"},
    {"Slope", "4"},       {"Softness", "-1"}, {"Color", "0.3"},  {"Quality", "0.08"},
    {"Makeup Gain", "7"}, {"Dry/Wet", "1"},
};

std::string dbText(double db)
{
    if (!std::isfinite(db))
        return db < 0 ? "-inf" : "+inf";
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f", db);
    return text;
}

struct RenderResult
{
    AudioData output;
    std::vector<std::uint8_t> state;
    double seconds = 0.0;
};

AudioContainer chooseContainer(const RenderOptions& options, AudioContainer inputContainer)
{
    const auto fromExtension = AudioFile::containerFromExtension(options.output);
    if (options.format)
    {
        if (fromExtension && *fromExtension != *options.format)
            throw RenderError("output '" + options.output + "' has the extension of " +
                              AudioFile::containerName(*fromExtension) +
                              ", but --format asks for " +
                              AudioFile::containerName(*options.format));
        return *options.format;
    }
    if (fromExtension)
        return *fromExtension;
    // An extension of some other format would make a misleading file name.
    const std::string extension = std::filesystem::path(options.output).extension().string();
    if (!extension.empty())
        throw RenderError("cannot write '" + options.output + "': unsupported format '" +
                          extension + "' (WAV, FLAC and AIFF are written; --format chooses one)");
    return inputContainer;
}

// The plain value of the parameter titled `title` in the configured instance.
double plainByTitle(ChannelProcessor& processor, const char* title, double otherwise)
{
    const auto info = processor.instance().findParameter(title);
    return info ? processor.plainValue(info->id) : otherwise;
}

std::string settingsLine(ChannelProcessor& processor)
{
    std::string line;
    for (const auto& info : processor.instance().parameters())
    {
        if (info.flags & 0x8000)
            continue; // the preset selector
        const std::string title = Vst3Host::Utf16::toUtf8(info.title, 128);
        const std::string units = Vst3Host::Utf16::toUtf8(info.units, 128);
        const double n = processor.instance().controller()->getParamNormalized(info.id);
        std::string value = processor.instance().parameterText(info.id, n);
        if (info.flags & 0x10000)
            value = n >= 0.5 ? "on" : "off";
        if (title == "Bypass" && value == "off")
            continue;
        line += (line.empty() ? "" : ", ") + title + " " + value +
                (units == "-" || units.empty() ? "" : " " + units);
    }
    return line;
}

RenderResult render(PluginHost& host, const PluginSettings& settings, const AudioData& input,
                    const RenderOptions& options, bool progress)
{
    RenderResult result;
    result.output.sampleRate = input.sampleRate;
    result.output.channels.resize(input.channels.size());

    const std::int64_t total = input.frameCount() * std::int64_t(input.channels.size());
    ProgressBar bar(total, input.durationSeconds());
    std::int64_t done = 0;
    double seconds = 0.0;
    for (std::size_t c = 0; c < input.channels.size(); ++c)
    {
        ChannelProcessor processor(host, settings, input.sampleRate, options.blockSize,
                                   options.precision);
        if (c == 0)
        {
            Vst3Host::MemoryStream stream;
            if (processor.instance().controller()->getState(&stream) != Vst::kResultOk)
                throw RenderError("the plug-in could not save its state");
            result.state = stream.bytes();
        }
        const std::vector<double>& in = input.channels[c];
        std::vector<double>& out = result.output.channels[c];
        out.assign(in.size(), 0.0);
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t pos = 0; pos < in.size(); pos += std::size_t(options.blockSize))
        {
            const int n =
                int(std::min<std::size_t>(std::size_t(options.blockSize), in.size() - pos));
            processor.process(in.data() + pos, out.data() + pos, n);
            done += n;
            if (progress)
                bar.update(done);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    bar.finish();
    result.seconds = seconds;
    return result;
}

void writeEditorPicture(const std::string& path, ChannelProcessor& configured)
{
    std::unique_ptr<OrvoVedidizOredevodur> plug(makePlug(IPlugInstanceInfo{}));
    if (!plug)
        throw RenderError("cannot make the plug-in object for the editor picture");
    // The same plain values the rendering instance holds.
    for (int i = 0; i < plug->numParams(); ++i)
        if (IParam* p = plug->getParam(i))
            p->set(configured.plainValue(Vst::ParamID(i)));
    plug->redrawParamControls();
    AtomicFile file(path);
    renderEditorPng(*plug, file.temporaryPath());
    file.commit();
}

void writeCurve(const std::string& path, PluginHost& host, const PluginSettings& settings,
                double sampleRate, ChannelProcessor& configured)
{
    const std::vector<TransferCurve::Point> curve =
        TransferCurve::measure(host, settings, sampleRate);
    TransferCurve::Marks marks;
    marks.thresholdDb = plainByTitle(configured, "Threshold", 0.0);
    marks.color = plainByTitle(configured, "Color", 0.0);
    marks.settingsText = settingsLine(configured);
    std::vector<TransferCurve::Point> reference;
    const auto color = configured.instance().findParameter("Color");
    if (color && marks.color != 0.0)
    {
        const double neutral =
            configured.instance().controller()->plainParamToNormalized(color->id, 0.0);
        reference = TransferCurve::measure(host, settings, sampleRate, {{color->id, neutral}});
    }
    AtomicFile file(path);
    TransferCurve::write(file.temporaryPath(), curve, reference, marks);
    file.commit();
}

void printSummary(const std::string& title, const AudioData& input, const RenderResult& result,
                  const RenderOptions& options, double makeupDb)
{
    const auto in = SignalAnalysis::levels(input.channels);
    const auto out = SignalAnalysis::levels(result.output.channels);
    const auto gr = SignalAnalysis::gainReduction(input.channels, result.output.channels,
                                                  input.sampleRate, makeupDb);
    const double duration = input.durationSeconds();
    std::printf("%s\n", title.c_str());
    std::printf(
        "  duration        %.2f s at %d Hz, %zu channel%s, %d-bit processing in blocks of %d\n",
        duration, input.sampleRate, input.channels.size(), input.channels.size() == 1 ? "" : "s",
        options.precision, options.blockSize);
    std::printf("  input           peak %s dBFS, RMS %s dBFS\n", dbText(in.peakDb).c_str(),
                dbText(in.rmsDb).c_str());
    std::printf("  output          peak %s dBFS, RMS %s dBFS\n", dbText(out.peakDb).c_str(),
                dbText(out.rmsDb).c_str());
    if (gr.reductionDb.empty())
        std::printf("  gain reduction  none measured (input below %.0f dBFS throughout)\n",
                    SignalAnalysis::kGateDb);
    else
        std::printf("  gain reduction  max %.1f dB, mean %.1f dB (10 ms windows above %.0f dBFS)\n",
                    gr.maxDb, gr.meanDb, SignalAnalysis::kGateDb);
    if (duration > 0.0 && result.seconds > 0.0)
        std::printf("  time            %.3f s, %.0fx real time\n", result.seconds,
                    duration / result.seconds);
    else
        std::printf("  time            %.3f s\n", result.seconds);
    if (AudioFile::clipsAboveFullScale(
            AudioFile::encodingFor(result.output.container, input.encoding)) &&
        out.peakDb > 0.0)
        std::printf(
            "  warning         the output peaks above full scale and is clipped in this format\n");
}

struct Job
{
    std::string inputName; // for the summary
    std::string outputPath;
    std::optional<std::string> inputCopyPath; // the demo also writes its input
    std::optional<std::string> plotPath;
    std::optional<std::string> curvePath;
};

int renderJob(const RenderOptions& options, const AudioData& input, const Job& job)
{
    PluginHost host(options.bundle);
    PluginSettings settings;
    std::unique_ptr<Vst3Host::PluginInstance> probe = host.createInstance();
    settings = PluginSettings::resolve(*probe, options);
    probe.reset();

    const AudioContainer container = chooseContainer(options, input.container);
    const bool progress = !options.quiet;
    RenderResult result = render(host, settings, input, options, progress);
    result.output.container = container;
    result.output.encoding = AudioFile::encodingFor(container, input.encoding);

    // The settled configuration, for the pictures and the make-up gain.
    ChannelProcessor configured(host, settings, input.sampleRate, options.blockSize,
                                options.precision);
    const double makeupDb = plainByTitle(configured, "Makeup Gain", 0.0);

    // Everything that can still fail before a file is touched is done; now
    // write, each file atomically.
    if (job.inputCopyPath)
        AudioFile::write(*job.inputCopyPath, input);
    AudioFile::write(job.outputPath, result.output);
    if (options.saveStateFile)
        AtomicFile::writeBytes(*options.saveStateFile, result.state);
    if (job.plotPath)
    {
        const auto gr = SignalAnalysis::gainReduction(input.channels, result.output.channels,
                                                      input.sampleRate, makeupDb);
        const std::string title =
            "Input and output" +
            (input.channels.size() > 1
                 ? " (channel 1 of " + std::to_string(input.channels.size()) + ")"
                 : std::string());
        AtomicFile file(*job.plotPath);
        WaveformPlot::write(file.temporaryPath(), input.channels[0], result.output.channels[0],
                            input.sampleRate, gr, title, settingsLine(configured));
        file.commit();
    }
    if (job.curvePath)
        writeCurve(*job.curvePath, host, settings, input.sampleRate, configured);
    if (options.editorFile)
        writeEditorPicture(*options.editorFile, configured);

    if (!options.quiet)
        printSummary(job.inputName + " -> " + job.outputPath, input, result, options, makeupDb);
    return RenderCommand::kOk;
}

int runDemo(RenderOptions options)
{
    std::error_code ec;
    std::filesystem::create_directories(options.outDir, ec);
    if (!std::filesystem::is_directory(options.outDir, ec))
        throw RenderError("cannot write into '" + options.outDir + "': not a folder");
    const std::filesystem::path dir(options.outDir);

    AudioData input;
    input.sampleRate = DemoSignal::kSampleRate;
    input.container = AudioContainer::Wav;
    input.encoding = SF_FORMAT_FLOAT;
    input.channels.push_back(DemoSignal::generate());

    // The demo's settings come first and the user's --set values win; a preset
    // asked for replaces the demo's settings.
    if (!options.preset)
    {
        std::vector<std::pair<std::string, std::string>> settings = kDemoSettings;
        settings.insert(settings.end(), options.settings.begin(), options.settings.end());
        options.settings = settings;
    }
    options.format.reset();

    Job job;
    job.inputName = "built-in demo";
    job.outputPath = (dir / "demo-out.wav").string();
    job.inputCopyPath = (dir / "demo-in.wav").string();
    job.plotPath = (dir / "demo-plot.png").string();
    job.curvePath = (dir / "demo-curve.png").string();
    return renderJob(options, input, job);
}

int runList(const RenderOptions& options)
{
    PluginHost host(options.bundle);
    auto instance = host.createInstance();
    std::printf("%s", PluginSettings::describe(*instance).c_str());
    return RenderCommand::kOk;
}

} // namespace

std::string RenderCommand::defaultBundle()
{
    if (const char* env = std::getenv("ORVO_BUNDLE"); env != nullptr && *env != '\0')
        return env;
    const char* home = std::getenv("HOME");
    const std::string installed = std::string(home ? home : ".") + "/.vst3/" + kBundleName;
#ifdef ORVO_RENDER_BUILD_TREE_BUNDLE
    // Straight after a build, before the bundle is installed.
    std::error_code ec;
    if (!std::filesystem::exists(installed, ec) &&
        std::filesystem::exists(ORVO_RENDER_BUILD_TREE_BUNDLE, ec))
        return ORVO_RENDER_BUILD_TREE_BUNDLE;
#endif
    return installed;
}

int RenderCommand::run(int argc, const char* const* argv)
{
    RenderOptions options;
    try
    {
        options = RenderOptions::parse(argc, argv, defaultBundle());
    }
    catch (const RenderError& e)
    {
        std::fprintf(stderr, "orvo-render: %s\n", e.what());
        return kUsage;
    }
    if (options.help)
    {
        std::string text = RenderOptions::usage();
        const std::string marker = "%BUNDLE%";
        text.replace(text.find(marker), marker.size(), defaultBundle());
        std::printf("%s", text.c_str());
        return kOk;
    }
    if (options.version)
    {
        std::printf("orvo-render 1.0.0\n");
        return kOk;
    }
    try
    {
        if (options.list)
            return runList(options);
        if (options.demo)
            return runDemo(options);
        const AudioData input = AudioFile::read(options.input);
        Job job;
        job.inputName = options.input;
        job.outputPath = options.output;
        job.plotPath = options.plotFile;
        job.curvePath = options.curveFile;
        return renderJob(options, input, job);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "orvo-render: %s\n", e.what());
        return kFailed;
    }
}

} // namespace Orvo::Render
