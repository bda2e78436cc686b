#include "RenderOptions.h"

#include "RenderError.h"

#include <cerrno>
#include <cstdlib>

namespace Orvo::Render
{

namespace
{

// The bounds are inclusive. For --block, "512" passes, while "0" falls below lo, "12k" leaves end
// at the 'k', and "65537" exceeds hi; all three get the same message.
int parseInteger(const std::string& option, const std::string& text, int lo, int hi)
{
    // strtol sets errno on overflow but does not clear it on success, so a stale value from an
    // earlier call would make a good number look bad.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The empty test is needed because strtol converts nothing there, yet leaves end at the
    // terminator and returns 0, which would look like a clean zero.
    if (text.empty() || *end != '\0' || errno != 0 || value < lo || value > hi)
        throw RenderError(option + " takes a whole number from " + std::to_string(lo) + " to " +
                          std::to_string(hi) + ", not '" + text + "'");
    // Since lo and hi are ints, the range check guarantees that the narrowing loses nothing.
    return static_cast<int>(value);
}

} // namespace

// The text is returned as written, with %BUNDLE% still in it. Its defaults and ranges are typed by
// hand, so a change to the limits in parse() or to the initialisers in RenderOptions must be
// repeated here.
std::string RenderOptions::usage()
{
    return R"(Usage: orvo-render [options] INPUT OUTPUT
       orvo-render [options] INPUT... --out-dir DIR
       orvo-render [options] --editor FILE.png | --curve FILE.png | --save-state FILE
       orvo-render --list
       orvo-render --demo [--out-dir DIR]

Renders sound files through the OrvoVedidizOredevodur compressor, loaded
from its VST3 bundle as a host loads it. WAV, FLAC and AIFF are read and
written, streaming: memory stays small however long the file. A stereo file
goes through OrvoVedidizOredevodur Stereo, both channels linked (one gain
for both, so the stereo image stays where it is); every channel of a file
with another channel count goes through its own instance of the mono
plug-in, on its own thread (--list names the plug-ins). Several inputs with
--out-dir are rendered side by side with the same settings into DIR under
their own names. Without audio files, --editor, --curve and --save-state
write just the picture or the state of the settings.

Options:
  --bundle PATH         the .vst3 bundle to load (default: %BUNDLE%;
                        the environment variable ORVO_BUNDLE sets another);
                        stereo files go through it when it is the stereo
                        bundle, else through OrvoVedidizOredevodurStereo.vst3
                        beside it
  --unlinked            a stereo file's channels each through its own mono
                        instance, as before the stereo plug-in
  --block N             samples per processing block (default 512)
  --precision 32|64     sample size the plug-in processes in (default 64)
  --format wav|flac|aiff  output format (default: from OUTPUT's extension,
                        else the input's)
  --set NAME=VALUE      a parameter in its own unit, e.g. --set Threshold=-20
                        (repeatable; names as --list shows them)
  --preset NAME         a factory preset, e.g. --preset "Parallel Compression"
                        (applied before any --set)
  --state FILE          the plug-in's own 84-byte state to start from
  --save-state FILE     writes the state after the settings are applied
  --plot FILE.png       input and output waveforms and the gain reduction
  --curve FILE.png      the static transfer curve of these settings
  --editor FILE.png     the plug-in's editor showing these settings
  --scale S             draws --editor at display scale S, 1 to 3 (default 1)
  --list                lists the parameters, the presets and which plug-in
                        each kind of file goes through, then exits
  --demo                renders a built-in example: demo-in.wav, demo-out.wav,
                        demo-plot.png and demo-curve.png
  --out-dir DIR         where the outputs of INPUT... (or of --demo, default:
                        the current folder) are written
  --jobs N              threads at most (default: one per core; 1 renders
                        everything on one thread)
  --allow-short         renders a file that ends before the length its header
                        announces (cut off) as far as it goes, with a warning;
                        without it such a file fails
  --quiet               no summary
  --help                this text
  --version             the program's name and version

Gain reduction is measured in 10 ms windows where the input is above -60 dBFS:
the drop of the output's RMS level against the input's, with the make-up gain
taken out.
)";
}

RenderOptions RenderOptions::parse(int argc, const char* const* argv,
                                   const std::string& defaultBundle)
{
    RenderOptions options;
    options.bundle = defaultBundle;
    std::vector<std::string> files;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Accepts "--name value" and "--name=value".
        std::string name = arg;
        std::optional<std::string> inlineValue;
        if (arg.rfind("--", 0) == 0)
        {
            const auto eq = arg.find('=');
            if (eq != std::string::npos)
            {
                name = arg.substr(0, eq);
                inlineValue = arg.substr(eq + 1);
            }
        }
        auto value = [&]() -> std::string
        {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= argc)
                throw RenderError(name + " needs a value");
            return argv[++i];
        };
        auto flag = [&]()
        {
            if (inlineValue)
                throw RenderError(name + " takes no value");
        };

        if (name == "--help" || name == "-h")
        {
            flag();
            options.help = true;
        }
        else if (name == "--version")
        {
            flag();
            options.version = true;
        }
        else if (name == "--list")
        {
            flag();
            options.list = true;
        }
        else if (name == "--demo")
        {
            flag();
            options.demo = true;
        }
        else if (name == "--quiet" || name == "-q")
        {
            flag();
            options.quiet = true;
        }
        else if (name == "--unlinked")
        {
            flag();
            options.unlinked = true;
        }
        else if (name == "--allow-short")
        {
            flag();
            options.allowShort = true;
        }
        else if (name == "--bundle")
        {
            options.bundle = value();
        }
        else if (name == "--block")
        {
            options.blockSize = parseInteger("--block", value(), 1, 65536);
        }
        else if (name == "--precision")
        {
            const std::string v = value();
            if (v != "32" && v != "64")
                throw RenderError("--precision takes 32 or 64, not '" + v + "'");
            options.precision = v == "32" ? 32 : 64;
        }
        else if (name == "--format")
        {
            const std::string v = value();
            options.format = AudioFile::containerFromName(v);
            if (!options.format)
                throw RenderError("--format takes wav, flac or aiff, not '" + v + "'");
        }
        else if (name == "--set")
        {
            const std::string v = value();
            const auto eq = v.find('=');
            if (eq == std::string::npos || eq == 0)
                throw RenderError("--set takes NAME=VALUE, not '" + v + "'");
            options.settings.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        }
        else if (name == "--preset")
        {
            options.preset = value();
        }
        else if (name == "--state")
        {
            options.stateFile = value();
        }
        else if (name == "--save-state")
        {
            options.saveStateFile = value();
        }
        else if (name == "--plot")
        {
            options.plotFile = value();
        }
        else if (name == "--curve")
        {
            options.curveFile = value();
        }
        else if (name == "--editor")
        {
            options.editorFile = value();
        }
        else if (name == "--scale")
        {
            const std::string v = value();
            char* end = nullptr;
            options.editorScale = std::strtod(v.c_str(), &end);
            if (v.empty() || *end != '\0' ||
                !(options.editorScale >= 1.0 && options.editorScale <= 3.0))
                throw RenderError("--scale takes a number from 1 to 3, not '" + v + "'");
        }
        else if (name == "--out-dir")
        {
            options.outDir = value();
            if (options.outDir->empty())
                throw RenderError("--out-dir needs a folder name");
        }
        else if (name == "--jobs")
        {
            options.jobs = parseInteger("--jobs", value(), 1, 4096);
        }
        else if (arg.size() > 1 && arg[0] == '-')
        {
            throw RenderError("unknown option '" + arg + "' (see --help)");
        }
        else
        {
            files.push_back(arg);
        }
    }

    if (options.help || options.version)
        return options;
    if (options.list || options.demo)
    {
        if (!files.empty())
            throw RenderError(std::string(options.list ? "--list" : "--demo") +
                              " takes no file names, got '" + files[0] + "'");
        return options;
    }
    const bool somethingWithoutAudio =
        options.editorFile || options.curveFile || options.saveStateFile;
    if (files.empty() && somethingWithoutAudio && !options.outDir)
    {
        if (options.plotFile)
            throw RenderError("--plot needs an input file");
        return options;
    }
    if (options.outDir)
    {
        if (files.empty())
            throw RenderError("no input files given for --out-dir (see --help)");
        if (options.plotFile && files.size() > 1)
            throw RenderError("--plot takes a single input, not " + std::to_string(files.size()));
        options.inputs = files;
        options.input = files[0];
        return options;
    }
    if (files.size() != 2)
        throw RenderError(files.empty()       ? "no input and output files given (see --help)"
                          : files.size() == 1 ? "no output file given (see --help)"
                                              : "too many file names (see --help)");
    options.input = files[0];
    options.output = files[1];
    options.inputs = {files[0]};
    return options;
}

} // namespace Orvo::Render
