#pragma once

#include "AudioFile.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Orvo::Render
{

// Everything the command line asks for.
struct RenderOptions
{
    // INPUT OUTPUT: input and output; IN... --out-dir DIR: every input in
    // `inputs` (input is the first), output empty.
    std::string input;
    std::string output;
    std::vector<std::string> inputs;
    std::string bundle;
    int blockSize = 512;
    int precision = 64;
    std::optional<AudioContainer> format;
    std::vector<std::pair<std::string, std::string>> settings; // --set NAME=VALUE, in order
    std::optional<std::string> preset;
    std::optional<std::string> stateFile;
    std::optional<std::string> saveStateFile;
    std::optional<std::string> plotFile;
    std::optional<std::string> curveFile;
    std::optional<std::string> editorFile;
    double editorScale = 1.0; // --scale: the display scale of the editor picture, 1 to 3
    std::optional<std::string> outDir;
    int jobs = 0; // threads at most; 0: one per usable core
    bool list = false;
    bool demo = false;
    bool help = false;
    bool version = false;
    bool quiet = false;
    // --unlinked: a stereo file's channels each through a mono instance, as files of other
    // channel counts go, instead of both through the stereo plug-in.
    bool unlinked = false;
    // --allow-short: a file that ends before the frames its header announces is rendered as
    // far as it goes, with a warning, instead of failing.
    bool allowShort = false;

    // Reads argv; throws RenderError with a one-line message for anything it
    // cannot use (unknown option, missing value, bad number, wrong count of
    // file names).
    // True when only pictures or the state are asked for, without audio.
    bool withoutAudio() const { return inputs.empty() && !list && !demo; }
    static RenderOptions parse(int argc, const char* const* argv, const std::string& defaultBundle);
    static std::string usage();
};

} // namespace Orvo::Render
