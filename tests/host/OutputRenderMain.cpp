// orvo_output_render: the same 10-second signal and settings through a built module, for
// comparing the Windows module's output with the Linux module's, and the aarch64 Linux
// module's with the x86-64 one's. A stereo module gets the signal on the left and another one
// on the right, on its stereo bus.
//   orvo_output_render render BUNDLE OUT   writes the output as little-endian doubles (the
//                                          channels of each frame one after the other)
//   orvo_output_render compare A B LIMIT   prints the largest differences; exit 1 when the
//                                          largest difference relative to A's peak exceeds
//                                          LIMIT
// The C runtimes' exp and log may differ in the last bit, so the two modules differ by a few
// units in the last place of the gain. Sample by sample such a difference is relative to the
// gain, but where the signal crosses zero the sample itself is small, so the difference is
// measured against the signal's peak; the sample-wise figure is printed as well. glibc's
// functions give the same bits on x86-64 and aarch64: those two modules are compared with
// LIMIT 0, bit for bit.
// The settings move no curve setting after the start and the table is given time to be
// built first, so the output does not depend on how fast the rebuild worker runs.

#include "tools/vst3host/HostApplication.h"
#include "tools/vst3host/Module.h"
#include "tools/vst3host/ParameterChanges.h"
#include "tools/vst3host/PluginInstance.h"
#include "tools/vst3host/ProcessBuffers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace Orvo;

constexpr double kSampleRate = 48000.0;
constexpr int kSeconds = 10;
constexpr int kBlock = 512;

// A tone sweeping through levels, bursts and a little noise from a fixed start value; the
// second channel's tones and bursts are others, and louder at other times. For half a second
// from 6 s both are scaled into the denormal range, which the module's flush-to-zero mode reads
// as silence on every processor.
std::vector<double> testSignal(int channel = 0)
{
    const int count = static_cast<int>(kSampleRate) * kSeconds;
    std::vector<double> x(static_cast<std::size_t>(count));
    std::uint32_t state = 12345u;
    const double pi = 3.14159265358979323846;
    for (int n = 0; n < count; ++n)
    {
        state = state * 1664525u + 1013904223u;
        const double noise = (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 0.02;
        const double t = n / kSampleRate;
        if (channel == 0)
        {
            const double envelope = 0.05 + 0.9 * (0.5 + 0.5 * std::sin(2.0 * pi * 0.3 * t));
            const double burst = (n / 12000) % 3 == 0 ? 1.0 : 0.25;
            x[static_cast<std::size_t>(n)] =
                envelope * burst *
                    (0.7 * std::sin(2.0 * pi * 220.0 * t) +
                     0.2 * std::sin(2.0 * pi * 1375.0 * t)) +
                noise;
        }
        else
        {
            const double envelope = 0.05 + 0.9 * (0.5 - 0.5 * std::sin(2.0 * pi * 0.3 * t));
            const double burst = (n / 9000) % 4 == 1 ? 1.0 : 0.3;
            x[static_cast<std::size_t>(n)] =
                envelope * burst * 0.8 * std::sin(2.0 * pi * 330.0 * t) + noise;
        }
        if (n >= 6 * kSampleRate && n < 6.5 * kSampleRate)
            x[static_cast<std::size_t>(n)] *= 1e-309;
    }
    return x;
}

int render(const std::string& bundle, const std::string& outPath)
{
    Vst3Host::Module module(bundle);
    Vst::PClassInfo info{};
    if (module.factory()->getClassInfo(0, &info) != Vst::kResultOk)
        throw std::runtime_error("no class record");
    Vst3Host::HostApplication host("Orvo output render");
    Vst3Host::PluginInstance plugin(module.factory(), info.cid, &host);

    // As many channels as the module's bus has: one, or two for the stereo module.
    Vst::BusInfo bus{};
    if (plugin.component()->getBusInfo(Vst::kAudio, Vst::kInput, 0, bus) != Vst::kResultOk ||
        bus.channelCount < 1 || bus.channelCount > 2)
        throw std::runtime_error("no mono or stereo input bus");
    const int channels = bus.channelCount;
    Vst3Host::ProcessBuffers buffers(Vst::kSample64, kBlock, channels, channels);
    // Offline: the gain table is complete before the first sample whatever the machine's load.
    Vst::ProcessSetup setup = buffers.setup(kSampleRate, Vst::kOffline);
    plugin.setup(setup);
    plugin.activate();

    // The settings, once, in the first block of silence.
    Vst3Host::ParameterChanges changes;
    changes.add(3, 0, 0.6);  // Threshold
    changes.add(4, 0, 0.3);  // Slope
    changes.add(6, 0, 0.8);  // Color
    changes.add(8, 0, 0.55); // Makeup Gain
    changes.add(9, 0, 0.85); // Dry/Wet
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < kBlock; ++i)
            buffers.setInput(c, i, 0.0);
    if (plugin.process(buffers.prepare(kBlock, &changes, Vst::kOffline)) != Vst::kResultOk)
        throw std::runtime_error("the settings block was refused");

    std::vector<std::vector<double>> input;
    for (int c = 0; c < channels; ++c)
        input.push_back(testSignal(c));
    const std::size_t length = input[0].size();
    std::vector<double> output;
    output.reserve(length * static_cast<std::size_t>(channels));
    for (std::size_t position = 0; position < length; position += kBlock)
    {
        const int n = static_cast<int>(std::min<std::size_t>(kBlock, length - position));
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                buffers.setInput(c, i,
                                 input[static_cast<std::size_t>(c)]
                                      [position + static_cast<std::size_t>(i)]);
        if (plugin.process(buffers.prepare(n, nullptr, Vst::kOffline)) != Vst::kResultOk)
            throw std::runtime_error("a block was refused");
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                output.push_back(buffers.output(c, i));
    }
    plugin.deactivate();

    std::ofstream out(outPath, std::ios::binary);
    for (double v : output)
    {
        std::uint64_t bits = 0;
        static_assert(sizeof bits == sizeof v);
        std::memcpy(&bits, &v, sizeof v);
        for (int b = 0; b < 8; ++b)
            out.put(static_cast<char>((bits >> (8 * b)) & 0xFF));
    }
    if (!out)
        throw std::runtime_error("cannot write " + outPath);
    std::printf("%zu samples written to %s\n", output.size(), outPath.c_str());
    return 0;
}

std::vector<double> readSamples(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    if (!in.eof() && !in)
        throw std::runtime_error("cannot read " + path);
    std::vector<double> samples(bytes.size() / 8);
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        std::uint64_t bits = 0;
        for (int b = 7; b >= 0; --b)
            bits = bits << 8 | bytes[8 * i + static_cast<std::size_t>(b)];
        std::memcpy(&samples[i], &bits, 8);
    }
    return samples;
}

int compare(const std::string& a, const std::string& b, double limit)
{
    const std::vector<double> x = readSamples(a);
    const std::vector<double> y = readSamples(b);
    if (x.size() != y.size() || x.empty())
    {
        std::printf("different lengths: %zu and %zu samples\n", x.size(), y.size());
        return 1;
    }
    double largestAbsolute = 0.0;
    double largestRelative = 0.0;
    double peak = 0.0;
    std::size_t at = 0;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]))
        {
            std::printf("sample %zu is not finite\n", i);
            return 1;
        }
        peak = std::max(peak, std::fabs(x[i]));
        const double difference = std::fabs(x[i] - y[i]);
        if (difference == 0.0)
            continue;
        ++differing;
        const double relative = difference / std::max(std::fabs(x[i]), std::fabs(y[i]));
        largestAbsolute = std::max(largestAbsolute, difference);
        if (relative > largestRelative)
        {
            largestRelative = relative;
            at = i;
        }
    }
    const double relativeToPeak = peak > 0.0 ? largestAbsolute / peak : largestAbsolute;
    std::printf("%zu samples, %zu differ; largest absolute difference %.3g, relative to the "
                "peak %.3g %.3g (limit %.3g); largest sample-wise relative difference %.3g "
                "(sample %zu)\n",
                x.size(), differing, largestAbsolute, peak, relativeToPeak, limit, largestRelative,
                at);
    return relativeToPeak <= limit ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    try
    {
        const std::string command = argc > 1 ? argv[1] : "";
        if (command == "render" && argc == 4)
            return render(argv[2], argv[3]);
        if (command == "compare" && argc == 5)
            return compare(argv[2], argv[3], std::strtod(argv[4], nullptr));
        std::fprintf(stderr, "usage: orvo_output_render render BUNDLE OUT | compare A B LIMIT\n");
        return 2;
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "orvo_output_render: %s\n", e.what());
        return 1;
    }
}
