// Writes a picture of the plugin's editor, drawn offscreen:
//   orvo-editor-snapshot <output.png> [--stereo] [--scale S] [--signal] [index=value ...]
// Each index=value sets parameter index (0 to 9) to a plain value first, as
// the editor would; without any the editor shows the first factory preset.
// --stereo draws the stereo plugin's editor.
// --scale draws it at display scale S (1 to 3). --signal first runs a second
// of a test signal (a tone with drum-like hits up to -1 dBFS) through the plugin,
// with the editor's timer ticking, so the gain-reduction meter shows it.
#include "platform/graphics/EditorSnapshot.h"
#include "platform/graphics/IGraphics.h"
#include "plugin/OrvoVedidizOredevodur.h"
#include "plugin/OrvoVedidizOredevodurStereo.h"

#include <cmath>
#include <mutex>
#include <vector>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

namespace
{

double signalTime = 0.0;
double signalClock()
{
    return signalTime;
}

// A second at 44.1 kHz in blocks of 512, the editor's timer ticking after each block; every
// channel of the plugin gets the signal.
void runTestSignal(Orvo::CompressorPlugin& plug)
{
    auto* graphics = dynamic_cast<Orvo::IGraphics*>(plug.getGUI());
    if (graphics == nullptr)
        return;
    graphics->setClock(&signalClock);
    constexpr int kRate = 44100;
    constexpr int kBlock = 512;
    plug.setSampleRate(kRate);
    plug.reset();
    std::vector<double> in(kBlock);
    std::vector<double> out(kBlock);
    std::vector<double> otherOut(kBlock);
    double* inputs[2] = {in.data(), in.data()};
    double* outputs[2] = {out.data(), otherOut.data()};
    for (int start = 0; start < kRate; start += kBlock)
    {
        for (int i = 0; i < kBlock; ++i)
        {
            const double t = static_cast<double>(start + i) / kRate;
            const double hit = std::exp(-std::fmod(t + 0.03, 0.25) * 18.0);
            in[static_cast<size_t>(i)] =
                0.9 * (0.35 + 0.65 * hit) * std::sin(2.0 * 3.141592653589793 * 110.0 * t);
        }
        {
            std::lock_guard<std::recursive_mutex> lock(plug.mutex());
            plug.processBlock(inputs, outputs, kBlock);
        }
        signalTime = static_cast<double>(start + kBlock) / kRate;
        graphics->onTimer();
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <output.png> [--stereo] [--scale S] [index=value ...]\n",
                     argv[0]);
        return 2;
    }
    try
    {
        const bool stereo = argc > 2 && std::string(argv[2]) == "--stereo";
        std::unique_ptr<Orvo::CompressorPlugin> plug;
        if (stereo)
            plug = std::make_unique<Orvo::OrvoVedidizOredevodurStereo>(Orvo::IPlugInstanceInfo{});
        else
            plug = std::make_unique<Orvo::OrvoVedidizOredevodur>(Orvo::IPlugInstanceInfo{});
        plug->restorePreset(0);
        double scale = 1.0;
        bool signal = false;
        for (int i = stereo ? 3 : 2; i < argc; ++i)
        {
            const std::string arg = argv[i];
            if (arg == "--signal")
            {
                signal = true;
                continue;
            }
            if (arg == "--scale" && i + 1 < argc)
            {
                char* end = nullptr;
                scale = std::strtod(argv[++i], &end);
                if (*end != '\0' || !(scale >= 1.0 && scale <= 3.0))
                {
                    std::fprintf(stderr, "orvo-editor-snapshot: the scale must be 1 to 3\n");
                    return 2;
                }
                continue;
            }
            const size_t eq = arg.find('=');
            char* end = nullptr;
            const long index = eq == std::string::npos ? -1 : std::strtol(arg.c_str(), &end, 10);
            Orvo::IParam* param = index >= 0 ? plug->getParam(static_cast<int>(index)) : nullptr;
            if (!param || end != arg.c_str() + eq)
            {
                std::fprintf(stderr, "orvo-editor-snapshot: bad setting '%s'\n", arg.c_str());
                return 2;
            }
            param->setClamped(std::strtod(arg.c_str() + eq + 1, nullptr));
            plug->parameterChanged(static_cast<int>(index));
        }
        plug->waitForSettledState();
        if (signal)
            runTestSignal(*plug);
        Orvo::renderEditorPng(*plug, argv[1], scale);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "orvo-editor-snapshot: %s\n", e.what());
        return 1;
    }
    return 0;
}
