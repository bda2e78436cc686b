#pragma once

#include <string>

namespace Orvo::Render
{

// The orvo-render program: reads the command line, renders, writes the files,
// prints the summary. Every failure is reported as one line on stderr and a
// non-zero exit status; nothing is written for a failed run.
class RenderCommand
{
public:
    // Exit statuses.
    static constexpr int kOk = 0;
    static constexpr int kFailed = 1;
    static constexpr int kUsage = 2;

    static int run(int argc, const char* const* argv);

    // Where --bundle points unless given: the environment variable
    // ORVO_BUNDLE, else ~/.vst3/OrvoVedidizOredevodur.vst3, else (when that is
    // not installed) the bundle of the build tree the program was built in.
    static std::string defaultBundle();
    // Where the stereo plug-in's bundle is looked for: OrvoVedidizOredevodurStereo.vst3 in
    // the folder of the (mono) bundle given.
    static std::string stereoBundleBeside(const std::string& bundle);
};

} // namespace Orvo::Render
