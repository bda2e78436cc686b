// The CLAP module's process and the LV2 binary's run under RealtimeSanitizer,
// as RealtimeSanitizerDrive does for VST3: each audio-thread call is made from
// a function marked nonblocking, with every parameter changing, bypass and
// presets' values coming and going, so that any allocation, lock, sleep,
// system call or I/O inside is reported and ends the program (rtsan.supp
// names the two allowed calls). Real-time mode only.
//
//   orvo_rtsan_formats_drive FILE.clap LV2_BINARY.so
//
// Exit status 0 when every block was processed and every output sample finite.

#include "clap/ClapTestHost.h"

#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{

using namespace Orvo::ClapTest;

constexpr std::uint32_t kBlock = 512;
// Each curve change starts a table rebuild on the worker: this many blocks keep
// the run short while every kind of block comes many times.
constexpr int kBlocks = 500;
constexpr clap_id kBypass = 0x62706173;

#if defined(__clang__)
#define ORVO_NONBLOCKING [[clang::nonblocking]]
#pragma clang diagnostic push
// The plugins' entry points are another module's functions; checking what
// they do at run time is the sanitizer's job.
#pragma clang diagnostic ignored "-Wfunction-effects"
#else
#define ORVO_NONBLOCKING
#endif
clap_process_status clapProcess(const clap_plugin_t* plugin,
                                const clap_process_t* p) ORVO_NONBLOCKING
{
    return plugin->process(plugin, p);
}
void clapFlush(const clap_plugin_params_t* params, const clap_plugin_t* plugin,
               const clap_input_events_t* in, const clap_output_events_t* out) ORVO_NONBLOCKING
{
    params->flush(plugin, in, out);
}
void lv2Run(const LV2_Descriptor* d, LV2_Handle h, uint32_t n) ORVO_NONBLOCKING
{
    d->run(h, n);
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

std::mt19937 randomSource{0x7E57u};
double unit()
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(randomSource);
}

constexpr double kMin[10] = {0.0, 1.0, 1.0, -40.0, 1.5, -4.0, -0.5, 0.01, 0.0, 0.0};
constexpr double kMax[10] = {100.0, 100.0, 100.0, 0.0, 100.0, 0.0, 0.5, 0.2, 40.0, 1.0};

bool finite(const float* x, std::uint32_t n)
{
    for (std::uint32_t i = 0; i < n; ++i)
        if (!std::isfinite(x[i]))
            return false;
    return true;
}

// The plug-in of the CLAP id, with as many channels on its one port each way.
bool driveClap(const ClapModule& module, const char* id, std::uint32_t channels, bool doubles)
{
    TestHost host;
    ClapInstance plug(module, host, id);
    plug.plugin()->activate(plug.plugin(), 48000.0, 1, kBlock);
    plug.plugin()->start_processing(plug.plugin());
    std::vector<std::vector<float>> in32(channels, std::vector<float>(kBlock));
    std::vector<std::vector<float>> out32(channels, std::vector<float>(kBlock));
    std::vector<std::vector<double>> in64(channels, std::vector<double>(kBlock));
    std::vector<std::vector<double>> out64(channels, std::vector<double>(kBlock));
    std::vector<float*> i32, o32;
    std::vector<double*> i64, o64;
    for (std::uint32_t c = 0; c < channels; ++c)
    {
        i32.push_back(in32[c].data());
        o32.push_back(out32[c].data());
        i64.push_back(in64[c].data());
        o64.push_back(out64[c].data());
    }
    clap_audio_buffer_t input{}, output{};
    input.channel_count = output.channel_count = channels;
    if (doubles)
    {
        input.data64 = i64.data();
        output.data64 = o64.data();
    }
    else
    {
        input.data32 = i32.data();
        output.data32 = o32.data();
    }
    InputEvents events; // reserved: filling it allocates nothing
    OutputEvents out;
    double phase = 0.0;
    bool ok = true;
    for (int block = 0; block < kBlocks && ok; ++block)
    {
        const std::uint32_t n = std::uint32_t(randomSource() % (kBlock + 1));
        for (std::uint32_t i = 0; i < n; ++i)
        {
            phase += 0.031;
            for (std::uint32_t c = 0; c < channels; ++c)
            {
                in64[c][i] = (0.8 - 0.5 * c) * std::sin(phase * (1 + c)) + 0.1 * (unit() - 0.5);
                in32[c][i] = float(in64[c][i]);
            }
        }
        events.clear();
        for (clap_id id = 0; id < 10; ++id)
        {
            const bool curve = id >= 4 && id <= 7;
            if (curve || randomSource() % 4 == 0)
            {
                events.add(id, kMin[id] + unit() * (kMax[id] - kMin[id]), 0);
                events.add(id, kMin[id] + unit() * (kMax[id] - kMin[id]), n / 2);
            }
        }
        if (block % 41 == 0)
            events.add(kBypass, block % 3 == 0 ? 1.0 : 0.0);
        if (block % 23 == 0)
        {
            clapFlush(&plug.params(), plug.plugin(), events.list(), out.list());
            continue;
        }
        clap_process_t p{};
        p.steady_time = -1;
        p.frames_count = n;
        p.audio_inputs = &input;
        p.audio_outputs = &output;
        p.audio_inputs_count = p.audio_outputs_count = 1;
        p.in_events = events.list();
        p.out_events = out.list();
        ok = clapProcess(plug.plugin(), &p) == CLAP_PROCESS_CONTINUE;
        for (std::uint32_t c = 0; c < channels; ++c)
            for (std::uint32_t i = 0; i < n && ok; ++i)
                ok = std::isfinite(doubles ? out64[c][i] : double(out32[c][i]));
    }
    // Blocks well over the threshold, so that each publishes a reduction for the meter, then
    // bypassed ones, which clear it; the output must show the compression.
    double inPeak = 0.0, outPeak = 0.0;
    for (int block = 0; block < 45 && ok; ++block)
    {
        events.clear();
        if (block == 0)
        {
            events.add(3, -40.0); // Threshold
            events.add(4, 5.0);   // Slope
            events.add(8, 0.0);   // no make-up
            events.add(9, 1.0);   // all wet
            events.add(kBypass, 0.0);
        }
        if (block == 40)
            events.add(kBypass, 1.0);
        for (std::uint32_t i = 0; i < kBlock; ++i)
        {
            phase += 0.031;
            for (std::uint32_t c = 0; c < channels; ++c)
            {
                in64[c][i] = 0.8 * std::sin(phase);
                in32[c][i] = float(in64[c][i]);
            }
        }
        clap_process_t p{};
        p.steady_time = -1;
        p.frames_count = kBlock;
        p.audio_inputs = &input;
        p.audio_outputs = &output;
        p.audio_inputs_count = p.audio_outputs_count = 1;
        p.in_events = events.list();
        p.out_events = out.list();
        ok = clapProcess(plug.plugin(), &p) == CLAP_PROCESS_CONTINUE;
        for (std::uint32_t c = 0; c < channels; ++c)
            for (std::uint32_t i = 0; i < kBlock && block >= 30 && block < 40; ++i)
            {
                inPeak = std::max(inPeak, std::fabs(in64[c][i]));
                outPeak = std::max(outPeak, std::fabs(doubles ? out64[c][i] : double(out32[c][i])));
            }
    }
    if (ok && !(outPeak < 0.5 * inPeak))
    {
        std::fprintf(stderr, "CLAP: no compression over the threshold: peak %g in, %g out\n",
                     inPeak, outPeak);
        ok = false;
    }
    plug.plugin()->stop_processing(plug.plugin());
    plug.plugin()->deactivate(plug.plugin());
    return ok;
}

LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri)
{
    auto& ids = *static_cast<std::map<std::string, LV2_URID>*>(handle);
    return ids.emplace(uri, LV2_URID(ids.size() + 1)).first->second;
}

// The plug-in of descriptor index (0 mono, 1 stereo: its audio ports first, then the controls,
// enabled, freewheeling and the gain_reduction output).
bool driveLv2(const char* binary, std::uint32_t index, std::uint32_t channels)
{
    void* library = dlopen(binary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return false;
    auto entry =
        reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(dlsym(library, "lv2_descriptor"));
    const LV2_Descriptor* d = entry != nullptr ? entry(index) : nullptr;
    if (d == nullptr)
        return false;
    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map map{&ids, &mapUri};
    LV2_Feature mapFeature{LV2_URID__map, &map};
    const LV2_Feature* features[] = {&mapFeature, nullptr};
    LV2_Handle h = d->instantiate(d, 48000.0, "", features);
    if (h == nullptr)
        return false;
    std::vector<std::vector<float>> in(channels, std::vector<float>(8192));
    std::vector<std::vector<float>> out(channels, std::vector<float>(8192));
    float controls[10] = {10, 10, 10, 0, 2, 0, 0, 0.01f, 0, 1};
    float enabled = 1.0f;
    float freeWheeling = 0.0f;
    float gainReduction = -1.0f; // the output port, written once per run
    for (std::uint32_t c = 0; c < channels; ++c)
    {
        d->connect_port(h, c, in[c].data());
        d->connect_port(h, channels + c, out[c].data());
    }
    for (std::uint32_t i = 0; i < 10; ++i)
        d->connect_port(h, 2 * channels + i, &controls[i]);
    d->connect_port(h, 2 * channels + 10, &enabled);
    d->connect_port(h, 2 * channels + 11, &freeWheeling);
    d->connect_port(h, 2 * channels + 12, &gainReduction);
    d->activate(h);
    int reducedRuns = 0;
    double phase = 0.0;
    bool ok = true;
    for (int block = 0; block < kBlocks && ok; ++block)
    {
        // Now and then a run longer than the adapter's pieces.
        const std::uint32_t n =
            block % 100 == 99 ? 8192 : std::uint32_t(randomSource() % (kBlock + 1));
        for (std::uint32_t i = 0; i < n; ++i)
        {
            phase += 0.031;
            for (std::uint32_t c = 0; c < channels; ++c)
                in[c][i] = float((0.8 - 0.5 * c) * std::sin(phase * (1 + c)) +
                                 0.1 * (unit() - 0.5));
        }
        for (int id = 0; id < 10; ++id)
            if ((id >= 4 && id <= 7) || randomSource() % 4 == 0)
                controls[id] = float(kMin[id] + unit() * (kMax[id] - kMin[id]));
        if (block % 41 == 0)
            enabled = block % 3 == 0 ? 0.0f : 1.0f;
        lv2Run(d, h, n);
        for (std::uint32_t c = 0; c < channels && ok; ++c)
            ok = finite(out[c].data(), n);
        ok = ok && std::isfinite(gainReduction) && gainReduction >= 0.0f;
        reducedRuns += n > 0 && gainReduction > 0.0f ? 1 : 0;
    }
    // Runs well over the threshold: each one writes its reduction to the port.
    controls[3] = -40.0f;
    controls[4] = 5.0f;
    enabled = 1.0f;
    for (int run = 0; run < 40 && ok; ++run)
    {
        for (std::uint32_t i = 0; i < kBlock; ++i)
        {
            phase += 0.031;
            for (std::uint32_t c = 0; c < channels; ++c)
                in[c][i] = float(0.8 * std::sin(phase));
        }
        lv2Run(d, h, kBlock);
        for (std::uint32_t c = 0; c < channels && ok; ++c)
            ok = finite(out[c].data(), kBlock);
        ok = ok && (run < 10 || gainReduction > 3.0f);
    }
    enabled = 0.0f;
    lv2Run(d, h, kBlock);
    ok = ok && gainReduction == 0.0f;
    std::printf("LV2: %d of %d random runs reported a reduction\n", reducedRuns, kBlocks);
    d->deactivate(h);
    d->cleanup(h);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s FILE.clap LV2_BINARY\n", argv[0]);
        return 2;
    }
    try
    {
        ClapModule module(argv[1]);
        bool ok = true;
        const struct
        {
            const char* id;
            std::uint32_t channels;
        } plugins[] = {{"example.orvo-audio.OrvoVedidizOredevodur", 1},
                       {"example.orvo-audio.OrvoVedidizOredevodurStereo", 2}};
        for (const auto& plugin : plugins)
            for (bool doubles : {false, true})
            {
                const bool passed = driveClap(module, plugin.id, plugin.channels, doubles);
                std::printf("CLAP %s %s-bit: %s\n", plugin.id, doubles ? "64" : "32",
                            passed ? "ok" : "FAILED");
                ok = ok && passed;
            }
        for (std::uint32_t index : {0u, 1u})
        {
            const bool lv2 = driveLv2(argv[2], index, index + 1);
            std::printf("LV2 plugin %u: %s\n", index, lv2 ? "ok" : "FAILED");
            ok = ok && lv2;
        }
        return ok ? 0 : 1;
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
