#include "RenderCommand.h"

#include "AtomicFile.h"
#include "AudioFile.h"
#include "ChannelProcessor.h"
#include "DemoSignal.h"
#include "EditorMeterReplay.h"
#include "PluginHost.h"
#include "PluginSettings.h"
#include "ProgressBoard.h"
#include "RenderError.h"
#include "RenderOptions.h"
#include "RenderPlatform.h"
#include "SignalAnalysis.h"
#include "SignalCleanup.h"
#include "StreamRender.h"
#include "TransferCurve.h"
#include "WaveformPlot.h"
#include "platform/graphics/EditorSnapshot.h"
#include "platform/iplug/IParam.h"
#include "plugin/MakePlug.h"
#include "plugin/OrvoVedidizOredevodur.h"
#include "plugin/OrvoVedidizOredevodurStereo.h"
#include "plugin/ProjectVersion.h"
#include "tools/vst3host/MemoryStream.h"
#include "tools/vst3host/Utf16.h"

#include <sndfile.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace Orvo::Render
{

namespace
{

constexpr const char* kBundleName = "OrvoVedidizOredevodur.vst3";
constexpr const char* kStereoBundleName = "OrvoVedidizOredevodurStereo.vst3";
// The rate of the transfer curve when no audio file gives one.
constexpr int kRateWithoutAudio = 48000;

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

AudioContainer chooseContainer(const RenderOptions& options, const std::string& output,
                               AudioContainer inputContainer)
{
    const auto fromExtension = AudioFile::containerFromExtension(output);
    if (options.format)
    {
        if (fromExtension && *fromExtension != *options.format)
            throw RenderError("output '" + output + "' has the extension of " +
                              AudioFile::containerName(*fromExtension) +
                              ", but --format asks for " +
                              AudioFile::containerName(*options.format));
        return *options.format;
    }
    if (fromExtension)
        return *fromExtension;
    // An extension of some other format would make a misleading file name.
    const std::string extension = std::filesystem::path(output).extension().string();
    if (!extension.empty())
        throw RenderError("cannot write '" + output + "': unsupported format '" + extension +
                          "' (WAV, FLAC and AIFF are written; --format chooses one)");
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

// The editor with the configured settings; after a render, its meter as it stood at the end
// of the last input rendered (tail: that input, null without audio, its channels
// channelsPerInstance at a time). The editor is the stereo plugin's when that input went
// through it, or without audio when the bundle loaded is the stereo one (stereo), else the
// mono plugin's.
void writeEditorPicture(const std::string& path, ChannelProcessor& configured, double scale,
                        FrameSource* tail, int channelsPerInstance, bool stereo,
                        const RenderOptions& options)
{
    std::unique_ptr<CompressorPlugin> plug;
    if (stereo)
        plug.reset(makeStereoPlug(IPlugInstanceInfo{}));
    else
        plug.reset(makePlug(IPlugInstanceInfo{}));
    if (!plug)
        throw RenderError("cannot make the plug-in object for the editor picture");
    // The same plain values the rendering instance holds.
    for (int i = 0; i < plug->numParams(); ++i)
        if (IParam* p = plug->getParam(i))
        {
            p->set(configured.plainValue(Vst::ParamID(i)));
            plug->parameterChanged(i);
        }
    const Vst::ParamID bypass = CompressorPlugin::kBypassParamId;
    plug->setBypassed(configured.instance().controller()->getParamNormalized(bypass) > 0.5);
    if (tail != nullptr)
        EditorMeterReplay::run(*plug, *tail, options.blockSize, options.precision,
                               channelsPerInstance);
    plug->redrawParamControls();
    AtomicFile::writeThrough(path, [&](const std::string& temporary)
                             { renderEditorPng(*plug, temporary, scale); });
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
    AtomicFile::writeThrough(path, [&](const std::string& temporary)
                             { TransferCurve::write(temporary, curve, reference, marks); });
}

const char* extensionOf(AudioContainer container)
{
    switch (container)
    {
    case AudioContainer::Wav:
        return ".wav";
    case AudioContainer::Flac:
        return ".flac";
    case AudioContainer::Aiff:
        return ".aiff";
    }
    return ".wav";
}

// One input and where it goes.
struct FileJob
{
    std::string input;
    std::string output;
    const AudioData* memory = nullptr; // the demo's signal instead of a file
    std::optional<std::string> error;  // refused before rendering, or failed
    std::string summary;
    int sampleRate = 0;
    bool linked = false; // went through the stereo plug-in, both channels linked
};

FileJob fileJob(const std::string& input, const std::string& output)
{
    FileJob job;
    job.input = input;
    job.output = output;
    return job;
}

// The plug-in a stereo file goes through: the bundle loaded, when it is the stereo one, else
// the stereo bundle beside it, loaded the first time a stereo file asks (once, from whichever
// thread; a bundle that does not load fails every stereo file with the same message).
class StereoPlugin
{
public:
    explicit StereoPlugin(PluginHost& loaded) : loaded_(loaded) {}

    // Where the stereo plug-in comes from.
    std::string bundlePath() const
    {
        return loaded_.takesStereo() ? loaded_.bundlePath()
                                     : RenderCommand::stereoBundleBeside(loaded_.bundlePath());
    }

    // Throws RenderError.
    PluginHost& host()
    {
        if (loaded_.takesStereo())
            return loaded_;
        std::lock_guard<std::mutex> lock(mutex_);
        if (!host_ && !error_)
        {
            try
            {
                host_ = std::make_unique<PluginHost>(bundlePath());
                if (!host_->takesStereo())
                    throw RenderError("'" + bundlePath() + "' holds no stereo plug-in");
            }
            catch (const RenderError& e)
            {
                host_.reset();
                error_ = std::string(e.what()) +
                         " (stereo files go through the stereo plug-in: name its bundle with "
                         "--bundle, or render the channels apart with --unlinked)";
            }
        }
        if (error_)
            throw RenderError(*error_);
        return *host_;
    }

private:
    PluginHost& loaded_;
    std::mutex mutex_;
    std::unique_ptr<PluginHost> host_;
    std::optional<std::string> error_;
};

// Whether a file of this many channels goes through the stereo plug-in, both channels linked.
bool linkedStereo(const RenderOptions& options, int channels)
{
    return channels == 2 && !options.unlinked;
}

// What every file of a call shares: the loaded module, the settings and what
// they come to.
struct Shared
{
    const RenderOptions& options;
    PluginHost& host;
    StereoPlugin& stereo;
    const PluginSettings& settings;
    double makeupDb;
    std::string settingsText;
    ProgressBoard& board;
};

std::string summaryText(const std::string& title, const FrameSource& source,
                        const StreamRender::Result& result, const RenderOptions& options,
                        int encoding, const PluginHost& host, int channelsPerInstance)
{
    const double duration = source.sampleRate > 0 ? double(result.frames) / source.sampleRate : 0.0;
    std::string text;
    auto line = [&](const char* format, auto... values)
    {
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, format, values...);
        text += buffer;
    };
    const auto& gr = result.reduction;
    line("%s\n", title.c_str());
    line("  duration        %.2f s at %d Hz, %d channel%s, %d-bit processing in blocks of %d\n",
         duration, source.sampleRate, source.channels, source.channels == 1 ? "" : "s",
         options.precision, options.blockSize);
    line("  plug-in         %s%s\n", host.pluginName().c_str(),
         channelsPerInstance == 2 ? ", both channels linked"
         : source.channels > 1    ? ", one instance per channel"
                                  : "");
    line("  input           peak %s dBFS, RMS %s dBFS\n", dbText(result.input.peakDb).c_str(),
         dbText(result.input.rmsDb).c_str());
    line("  output          peak %s dBFS, RMS %s dBFS\n", dbText(result.output.peakDb).c_str(),
         dbText(result.output.rmsDb).c_str());
    if (gr.reductionDb.empty())
        line("  gain reduction  none measured (input below %.0f dBFS throughout)\n",
             SignalAnalysis::kGateDb);
    else
        line("  gain reduction  max %.1f dB, mean %.1f dB (10 ms windows above %.0f dBFS)\n",
             gr.maxDb, gr.meanDb, SignalAnalysis::kGateDb);
    if (duration > 0.0 && result.seconds > 0.0)
        line("  time            %.3f s, %.0fx real time\n", result.seconds,
             duration / result.seconds);
    else
        line("  time            %.3f s\n", result.seconds);
    if (AudioFile::clipsAboveFullScale(encoding) && result.output.peakDb > 0.0)
        line("  warning         the output peaks above full scale and is clipped in this format\n");
    return text;
}

// Reads, renders and writes one file (and its plot); throws RenderError.
void renderFile(const Shared& shared, FileJob& job, int threads)
{
    const RenderOptions& options = shared.options;
    std::unique_ptr<FrameSource> source;
    if (job.memory)
        source = std::make_unique<MemorySource>(*job.memory, job.input);
    else
        source = std::make_unique<AudioReader>(job.input);
    job.sampleRate = source->sampleRate;

    StreamRender::Job render;
    render.source = source.get();
    render.outputPath = job.output;
    render.container = chooseContainer(options, job.output, source->container);
    render.encoding = AudioFile::encodingFor(render.container, source->encoding);
    render.blockSize = options.blockSize;
    render.precision = options.precision;
    render.threads = threads;
    render.makeupDb = shared.makeupDb;
    render.plot = options.plotFile.has_value();
    render.allowShort = options.allowShort;
    const bool linked = linkedStereo(options, source->channels);
    job.linked = linked;
    render.channelsPerInstance = linked ? 2 : 1;
    PluginHost& host = linked ? shared.stereo.host() : shared.host;
    const int line =
        shared.board.add(job.input, source->frames * source->channels, source->durationSeconds());
    ProgressBoard& board = shared.board;
    render.progress = [&board, line](long long done) { board.update(line, done); };
    const StreamRender::Result result = StreamRender::run(host, shared.settings, render);
    if (result.announcedFrames)
        shared.board.message("orvo-render: warning: '" + job.input + "' " +
                             StreamRender::shortfallText(*source, result.frames) +
                             "; rendered the " + std::to_string(result.frames) + " it holds");

    if (options.plotFile)
    {
        const std::string title =
            "Input and output" + (source->channels > 1
                                      ? " (channel 1 of " + std::to_string(source->channels) + ")"
                                      : std::string());
        AtomicFile::writeThrough(*options.plotFile,
                                 [&](const std::string& temporary)
                                 {
                                     WaveformPlot::write(
                                         temporary, *result.inputEnvelope, *result.outputEnvelope,
                                         double(result.frames) / source->sampleRate,
                                         result.reduction, title, shared.settingsText);
                                 });
    }
    job.summary = summaryText(job.input + " -> " + job.output, *source, result, options,
                              render.encoding, host, render.channelsPerInstance);
}

// An error message that names the file it is about.
std::string fileMessage(const FileJob& job, const std::string& message)
{
    if (message.find("'" + job.input + "'") != std::string::npos ||
        message.find("'" + job.output + "'") != std::string::npos)
        return message;
    return "cannot render '" + job.input + "': " + message;
}

// Refuses, before anything is written, outputs that would overwrite an input
// (their own or another's) or the output of an earlier input.
void refuseClashes(std::vector<FileJob>& jobs)
{
    namespace fs = std::filesystem;
    for (std::size_t i = 0; i < jobs.size(); ++i)
    {
        FileJob& job = jobs[i];
        std::error_code ec;
        for (std::size_t j = 0; j < jobs.size() && !job.error; ++j)
        {
            if (jobs[j].memory)
                continue;
            if (fs::equivalent(jobs[j].input, job.output, ec))
                job.error = i == j ? "'" + job.input + "' would be both input and output"
                                   : "cannot render '" + job.input + "': its output '" +
                                         job.output + "' is the input '" + jobs[j].input + "'";
        }
        for (std::size_t j = 0; j < i && !job.error; ++j)
            if (!jobs[j].error && fs::absolute(jobs[j].output, ec).lexically_normal() ==
                                      fs::absolute(job.output, ec).lexically_normal())
                job.error = "cannot render '" + job.input + "': its output '" + job.output +
                            "' is the output of '" + jobs[j].input + "' already";
    }
}

// Renders every job, up to `threadCount` threads in all; returns how many failed.
int renderAll(const Shared& shared, std::vector<FileJob>& jobs, int threadCount)
{
    for (FileJob& job : jobs)
        if (job.error)
            shared.board.message("orvo-render: " + *job.error);
    std::vector<std::size_t> todo;
    for (std::size_t i = 0; i < jobs.size(); ++i)
        if (!jobs[i].error)
            todo.push_back(i);
    const int fileThreads = std::max(1, std::min(threadCount, int(todo.size())));
    const int perFile = std::max(1, threadCount / fileThreads);

    std::atomic<std::size_t> next{0};
    auto work = [&]()
    {
        for (;;)
        {
            const std::size_t k = next.fetch_add(1);
            if (k >= todo.size())
                return;
            FileJob& job = jobs[todo[k]];
            try
            {
                renderFile(shared, job, perFile);
            }
            catch (const std::exception& e)
            {
                job.error = fileMessage(job, e.what());
                shared.board.message("orvo-render: " + *job.error);
            }
        }
    };
    if (fileThreads == 1)
    {
        work();
    }
    else
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < fileThreads; ++t)
            threads.emplace_back(work);
        for (auto& t : threads)
            t.join();
    }
    int failed = 0;
    for (const FileJob& job : jobs)
        failed += job.error ? 1 : 0;
    return failed;
}

// Every form that renders: INPUT OUTPUT, INPUT... --out-dir DIR, the demo
// (one job from memory, with its input copy) and no audio at all.
int runRender(const RenderOptions& options, std::vector<FileJob> jobs,
              const std::optional<std::string>& inputCopyPath = std::nullopt,
              const AudioData* inputCopy = nullptr)
{
    PluginHost host(options.bundle);
    PluginSettings settings;
    {
        std::unique_ptr<Vst3Host::PluginInstance> probe = host.createInstance();
        settings = PluginSettings::resolve(*probe, options);
    }
    // The settled configuration, for the pictures, the state and the make-up
    // gain; the rate does not change any of them.
    ChannelProcessor configured(host, settings, kRateWithoutAudio, options.blockSize,
                                options.precision);
    std::vector<std::uint8_t> state;
    {
        Vst3Host::MemoryStream stream;
        if (configured.instance().controller()->getState(&stream) != Vst::kResultOk)
            throw RenderError("the plug-in could not save its state");
        state = stream.bytes();
    }

    if (jobs.empty() && !options.output.empty())
        jobs.push_back(fileJob(options.input, options.output));
    else if (jobs.empty() && options.outDir)
    {
        std::error_code ec;
        std::filesystem::create_directories(*options.outDir, ec);
        if (!std::filesystem::is_directory(*options.outDir, ec))
            throw RenderError("cannot write into '" + *options.outDir + "': not a folder");
        for (const std::string& input : options.inputs)
        {
            std::filesystem::path name = std::filesystem::path(input).filename();
            if (options.format)
                name.replace_extension(extensionOf(*options.format));
            jobs.push_back(
                fileJob(input, (std::filesystem::path(*options.outDir) / name).string()));
        }
    }
    refuseClashes(jobs);
    // Nor may a picture or the state be written over an input.
    for (const auto& [option, path] :
         {std::pair{"--plot", options.plotFile}, std::pair{"--curve", options.curveFile},
          std::pair{"--editor", options.editorFile},
          std::pair{"--save-state", options.saveStateFile}})
        for (const FileJob& job : jobs)
        {
            std::error_code ec;
            if (path && !job.memory && std::filesystem::equivalent(job.input, *path, ec))
                throw RenderError("'" + job.input + "' would be both input and the file of " +
                                  option);
        }

    ProgressBoard board(!options.quiet && Platform::stderrIsTerminal());
    StereoPlugin stereo(host);
    const Shared shared{options,
                        host,
                        stereo,
                        settings,
                        plainByTitle(configured, "Makeup Gain", 0.0),
                        settingsLine(configured),
                        board};
    if (inputCopyPath && inputCopy)
        AudioFile::write(*inputCopyPath, *inputCopy);
    const int threads = options.jobs > 0 ? options.jobs : Platform::usableCores();
    const int failed = renderAll(shared, jobs, threads);

    // The files that need no audio: written unless every file failed.
    if (jobs.empty() || failed < int(jobs.size()))
    {
        int rate = kRateWithoutAudio;
        for (const FileJob& job : jobs)
            if (!job.error && job.sampleRate > 0)
            {
                rate = job.sampleRate;
                break;
            }
        if (options.saveStateFile)
            AtomicFile::writeBytes(*options.saveStateFile, state);
        if (options.curveFile)
            writeCurve(*options.curveFile, host, settings, rate, configured);
        if (options.editorFile)
        {
            // The last input rendered, read again for the meter's end, through the plug-in it
            // went through: the stereo one for a stereo file rendered linked, else the one of
            // the bundle loaded, which without audio is the editor drawn.
            std::unique_ptr<FrameSource> tail;
            bool linked = false;
            for (auto job = jobs.rbegin(); job != jobs.rend() && !tail; ++job)
                if (!job->error)
                {
                    if (job->memory)
                        tail = std::make_unique<MemorySource>(*job->memory, job->input);
                    else
                        tail = std::make_unique<AudioReader>(job->input);
                    linked = job->linked;
                }
            writeEditorPicture(*options.editorFile, configured, options.editorScale, tail.get(),
                               linked ? 2 : 1, linked || host.takesStereo(), options);
        }
    }

    if (!options.quiet)
        for (const FileJob& job : jobs)
            if (!job.error)
                std::printf("%s", job.summary.c_str());
    return failed > 0 ? RenderCommand::kFailed : RenderCommand::kOk;
}

int runDemo(RenderOptions options)
{
    const std::string outDir = options.outDir.value_or(".");
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (!std::filesystem::is_directory(outDir, ec))
        throw RenderError("cannot write into '" + outDir + "': not a folder");
    const std::filesystem::path dir(outDir);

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
    options.plotFile = (dir / "demo-plot.png").string();
    options.curveFile = (dir / "demo-curve.png").string();

    FileJob job;
    job.input = "built-in demo";
    job.output = (dir / "demo-out.wav").string();
    job.memory = &input;
    return runRender(options, {job}, (dir / "demo-in.wav").string(), &input);
}

// Which plug-in each kind of file goes through, and from which bundle.
std::string pluginsText(const RenderOptions& options, PluginHost& host)
{
    StereoPlugin stereo(host);
    std::string stereoLine;
    if (options.unlinked)
        stereoLine = host.pluginName() + ", one instance per channel (--unlinked)";
    else
        try
        {
            PluginHost& stereoHost = stereo.host();
            stereoLine = stereoHost.pluginName() +
                         ", both channels linked\n                  from " +
                         stereoHost.bundlePath();
        }
        catch (const RenderError& e)
        {
            stereoLine = std::string("none: ") + e.what();
        }
    return "\nPlug-ins:\n  mono files      " + host.pluginName() + "\n                  from " +
           host.bundlePath() + "\n  stereo files    " + stereoLine + "\n  other files     " +
           host.pluginName() + ", one instance per channel\n";
}

int runList(const RenderOptions& options)
{
    PluginHost host(options.bundle);
    auto instance = host.createInstance();
    std::printf("%s", PluginSettings::describe(*instance).c_str());
    std::printf("%s", pluginsText(options, host).c_str());
    return RenderCommand::kOk;
}

} // namespace
std::string RenderCommand::defaultBundle()
{
    if (const char* env = std::getenv("ORVO_BUNDLE"); env != nullptr && *env != '\0')
        return env;
    const char* home = std::getenv("HOME");
    const std::string user = std::string(home ? home : ".") + "/.vst3/" + kBundleName;
    // Where VST3 hosts look, the user's folder first; between it and the
    // system's, the bundle beside this program: in the build tree it was built
    // in (build/tools/orvo-render/), or in its installation (bin/ beside
    // lib/vst3/). Found at run time, so the program holds no path of the
    // machine it was built on.
    std::vector<std::string> candidates{user};
    if (const std::string folder = Platform::executableFolder(); !folder.empty())
    {
        candidates.push_back(folder + "/../../" + kBundleName);
        candidates.push_back(folder + "/../lib/vst3/" + kBundleName);
    }
    candidates.push_back(std::string("/usr/lib/vst3/") + kBundleName);
    candidates.push_back(std::string("/usr/local/lib/vst3/") + kBundleName);
    for (const std::string& candidate : candidates)
    {
        std::error_code ec;
        if (std::filesystem::is_directory(candidate, ec))
            return std::filesystem::path(candidate).lexically_normal().string();
    }
    return user;
}

std::string RenderCommand::stereoBundleBeside(const std::string& bundle)
{
    // A trailing separator names the same folder.
    std::filesystem::path path(bundle);
    if (!path.has_filename())
        path = path.parent_path();
    return (path.parent_path() / kStereoBundleName).string();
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
        std::printf("orvo-render %s\n", kVersionText);
        return kOk;
    }
    Platform::reportFileSizeLimitAsError();
    SignalCleanup::install();
    try
    {
        if (options.list)
            return runList(options);
        if (options.demo)
            return runDemo(options);
        return runRender(options, {});
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "orvo-render: %s\n", e.what());
        return kFailed;
    }
}

} // namespace Orvo::Render
