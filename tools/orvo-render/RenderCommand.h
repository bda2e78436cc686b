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
    // ORVO_BUNDLE, else the first OrvoVedidizOredevodur.vst3 found in ~/.vst3,
    // beside the program (its build tree, or lib/vst3 of its installation
    // prefix), /usr/lib/vst3 and /usr/local/lib/vst3; ~/.vst3's when none is.
    static std::string defaultBundle();
    // Where the stereo plug-in's bundle is looked for: OrvoVedidizOredevodurStereo.vst3 in
    // the folder of the (mono) bundle given.
    static std::string stereoBundleBeside(const std::string& bundle);
};

} // namespace Orvo::Render
