#pragma once

// What the CLAP and LV2 render tests compare against: a test signal, a table of settings and
// the VST3 module's render of them.

#include "BlockRunner.h"
#include "PluginFixture.h"
#include "RawIds.h"
#include "tools/vst3host/HostApplication.h"
#include "tools/vst3host/MemoryStream.h"
#include "tools/vst3host/PluginInstance.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

namespace Orvo::HostTest
{

// A test signal that the compressor has work on: a tone whose level swings over 40 dB, with a
// little noise from a fixed start value.
inline std::vector<double> formatTestSignal(std::size_t n)
{
    std::vector<double> x(n);
    std::uint32_t state = 0x2026u;
    for (std::size_t i = 0; i < n; ++i)
    {
        state = state * 1664525u + 1013904223u;
        const double noise = (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 0.02;
        const double level = std::pow(
            10.0, -2.0 * (0.5 + 0.5 * std::sin(2.0 * std::numbers::pi * double(i) / 7000.0)));
        x[i] = level * std::sin(2.0 * std::numbers::pi * 441.0 * double(i) / 44100.0) + noise;
    }
    return x;
}

// Two channels for the stereo plugin: the test signal on the left; on the right a higher tone
// whose level swings the other way and at another rate, with noise of its own, so that each
// channel in turn sets the linked gain.
inline std::vector<std::vector<double>> formatStereoTestSignal(std::size_t n)
{
    std::vector<double> right(n);
    std::uint32_t state = 0x5732u;
    for (std::size_t i = 0; i < n; ++i)
    {
        state = state * 1664525u + 1013904223u;
        const double noise = (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 0.02;
        const double level = std::pow(
            10.0, -2.0 * (0.5 - 0.5 * std::sin(2.0 * std::numbers::pi * double(i) / 5300.0)));
        right[i] = level * std::sin(2.0 * std::numbers::pi * 660.0 * double(i) / 44100.0) + noise;
    }
    return {formatTestSignal(n), right};
}

struct RenderSetting
{
    const char* name;
    std::vector<std::pair<int, double>> values; // parameter index, plain value
    bool bypass;
};

inline const RenderSetting kRenderSettings[] = {
    {"PresetZero", {}, false},
    {"Heavy",
     {{0, 5.0},
      {1, 1.0},
      {2, 50.0},
      {3, -30.0},
      {4, 8.0},
      {5, -1.0},
      {6, 0.3},
      {7, 0.05},
      {8, 12.0},
      {9, 0.8}},
     false},
    {"ParallelSoft", {{3, -20.0}, {5, -3.3}, {6, -0.4}, {9, 0.5}}, false},
    {"Bypassed", {{3, -30.0}, {8, 20.0}}, true},
};

// The VST3 module's offline render of `input` with the setting given as the host's normalized
// values in the first block, in blocks of the given sizes (cycled); `state`, when given, gets
// the state the instance saves after it.
inline std::vector<double> vst3Render(const RenderSetting& setting,
                                      const std::vector<double>& input, Vst::int32 sampleSize,
                                      const std::vector<int>& blocks,
                                      std::vector<std::uint8_t>* state = nullptr)
{
    Vst3Host::HostApplication host{"Orvo test host"};
    Vst3Host::PluginInstance vst(sharedModule().factory(), RawIds::asId(RawIds::kPluginClass),
                                 &host);
    BlockRunner runner(vst, sampleSize, 512, Vst::kOffline);
    runner.start(512);
    for (const auto& [index, plain] : setting.values)
        runner.change(Vst::ParamID(index),
                      vst.controller()->plainParamToNormalized(Vst::ParamID(index), plain));
    if (setting.bypass)
        runner.change(kBypassId, 1.0);
    std::vector<double> output = runner.render(input, blocks);
    if (state != nullptr)
    {
        Vst3Host::MemoryStream saved;
        if (vst.controller()->getState(&saved) == Vst::kResultOk)
            *state = saved.bytes();
    }
    return output;
}

// The same through the stereo VST3 module, both channels at once.
inline std::vector<std::vector<double>>
vst3StereoRender(const RenderSetting& setting, const std::vector<std::vector<double>>& input,
                 Vst::int32 sampleSize, const std::vector<int>& blocks,
                 std::vector<std::uint8_t>* state = nullptr)
{
    Vst3Host::HostApplication host{"Orvo test host"};
    Vst3Host::PluginInstance vst(sharedStereoModule().factory(),
                                 RawIds::asId(RawIds::kStereoPluginClass), &host);
    BlockRunner runner(vst, sampleSize, 512, Vst::kOffline, 2);
    runner.start(512);
    for (const auto& [index, plain] : setting.values)
        runner.change(Vst::ParamID(index),
                      vst.controller()->plainParamToNormalized(Vst::ParamID(index), plain));
    if (setting.bypass)
        runner.change(kBypassId, 1.0);
    std::vector<std::vector<double>> output = runner.renderChannels(input, blocks);
    if (state != nullptr)
    {
        Vst3Host::MemoryStream saved;
        if (vst.controller()->getState(&saved) == Vst::kResultOk)
            *state = saved.bytes();
    }
    return output;
}

} // namespace Orvo::HostTest
