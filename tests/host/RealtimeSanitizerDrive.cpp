// The audio thread under RealtimeSanitizer: the built bundle driven through its vtables with
// every kind of block a host sends in real time, each process call made from a function marked
// nonblocking, so that any allocation, lock, sleep, system call or I/O inside process() is
// reported and ends the program. The two known and allowed calls (the plugin lock and the wake
// of the table worker) are named in rtsan.supp. Offline mode is left out: there the plugin may
// wait for its table on purpose. The stereo bundle is driven in its stereo layout and in the
// mono layout a host may choose.
//
//   orvo_rtsan_drive BUNDLE
//
// Exit status 0 when every block was processed and every output sample finite.

#include "platform/vst3/Vst3.h"
#include "tools/vst3host/HostApplication.h"
#include "tools/vst3host/Module.h"
#include "tools/vst3host/ParameterChanges.h"
#include "tools/vst3host/PluginInstance.h"
#include "tools/vst3host/ProcessBuffers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <random>

namespace
{

namespace Vst = Orvo::Vst;
namespace Vst3Host = Orvo::Vst3Host;

constexpr Vst::ParamID kPresetId = 0x70727374; // 'prst'
constexpr Vst::ParamID kBypassId = 0x62706173; // 'bpas'
constexpr Vst::int32 kBlock = 512;
constexpr Vst::int32 kLargeBlock = 1 << 18; // well beyond any buffer prepared by default
constexpr double kRate = 48000.0;

#if defined(__clang__)
#define ORVO_NONBLOCKING [[clang::nonblocking]]
#pragma clang diagnostic push
// The plugin's process is not declared nonblocking (it is another module's virtual); checking
// what it does at run time is the sanitizer's job.
#pragma clang diagnostic ignored "-Wfunction-effects"
#else
#define ORVO_NONBLOCKING
#endif
// The host's audio-thread call: everything the plugin does in here is checked.
Vst::tresult processInRealTime(Vst::IAudioProcessor* processor,
                               Vst::ProcessData& data) ORVO_NONBLOCKING
{
    return processor->process(data);
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

class Drive
{
public:
    Drive(Vst3Host::PluginInstance& plugin, Vst::int32 sampleSize, Vst::int32 channels)
        : plugin_(plugin), channels_(channels),
          buffers_(sampleSize, kLargeBlock, channels, channels)
    {
    }

    bool run()
    {
        start(kBlock);
        for (int block = 0; block < 2000 && ok_; ++block)
        {
            const Vst::int32 n = Vst::int32(random_() % (kBlock + 1));
            // Every parameter, two points each, the curve ones in every block.
            for (Vst::ParamID id = 0; id < 10; ++id)
            {
                const bool curve = id >= 4 && id <= 7;
                if (!curve && random_() % 4 != 0)
                    continue;
                changes_.add(id, 0, unit(random_));
                changes_.add(id, n / 2, unit(random_));
            }
            if (block % 97 == 0)
                changes_.add(kPresetId, 0, block % 2 ? 0.5 : 0.0);
            if (block % 41 == 0)
                changes_.add(kBypassId, 0, block % 3 == 0 ? 1.0 : 0.0);
            if (block % 23 == 0)
                flush();
            else
                process(n);
        }
        compressingStretch();
        plugin_.deactivate();

        // A host that announces very large blocks and sends them.
        start(kLargeBlock);
        for (const Vst::int32 n : {kLargeBlock, 1, kLargeBlock / 3, kLargeBlock})
        {
            changes_.add(6, 0, unit(random_));
            process(n);
        }
        flush();
        plugin_.deactivate();
        return ok_;
    }

private:
    // Blocks well over the threshold, so that the gain computer reduces and each block
    // publishes a reduction for the meter, then bypassed blocks, which clear it. Fails when
    // the output shows no compression.
    void compressingStretch()
    {
        changes_.add(3, 0, 0.0);  // Threshold -40 dB
        changes_.add(4, 0, 0.2);  // Slope 5.4
        changes_.add(8, 0, 0.0);  // no make-up
        changes_.add(9, 0, 1.0);  // all wet
        changes_.add(kBypassId, 0, 0.0);
        double inPeak = 0.0;
        double outPeak = 0.0;
        for (int block = 0; block < 40 && ok_; ++block)
        {
            process(kBlock);
            if (block < 30)
                continue;
            inPeak = std::max(inPeak, inputPeak_);
            for (Vst::int32 c = 0; c < channels_; ++c)
                for (Vst::int32 i = 0; i < kBlock; ++i)
                    outPeak = std::max(outPeak, std::fabs(buffers_.output(c, i)));
        }
        if (ok_ && !(outPeak < 0.5 * inPeak))
        {
            std::fprintf(stderr, "no compression over the threshold: peak %g in, %g out\n", inPeak,
                         outPeak);
            ok_ = false;
        }
        changes_.add(kBypassId, 0, 1.0);
        for (int block = 0; block < 5; ++block)
            process(kBlock);
        changes_.add(kBypassId, 0, 0.0);
        process(kBlock);
    }

    void start(Vst::int32 maxBlock)
    {
        Vst::ProcessSetup setup = buffers_.setup(kRate, Vst::kRealtime);
        setup.maxSamplesPerBlock = maxBlock;
        plugin_.setup(setup);
        plugin_.activate();
    }

    void process(Vst::int32 n)
    {
        inputPeak_ = 0.0;
        for (Vst::int32 i = 0; i < n; ++i)
        {
            phase_ += 0.031;
            for (Vst::int32 c = 0; c < channels_; ++c)
            {
                const double x = (0.8 - 0.5 * c) * std::sin(phase_ * (1 + c)) +
                                 0.1 * (unit(random_) - 0.5);
                inputPeak_ = std::max(inputPeak_, std::fabs(x));
                buffers_.setInput(c, i, x);
            }
        }
        Vst::ProcessData& data = buffers_.prepare(n, &changes_, Vst::kRealtime);
        check(processInRealTime(plugin_.processor(), data), n);
        for (Vst::int32 c = 0; c < channels_; ++c)
            for (Vst::int32 i = 0; i < n && ok_; ++i)
            {
                const double y = buffers_.output(c, i);
                if (!std::isfinite(y))
                {
                    std::fprintf(stderr, "sample %d of channel %d of a %d-sample block is %g\n",
                                 i, c, n, y);
                    ok_ = false;
                }
            }
        changes_.clear();
    }

    // A block of no samples and no buffers, which hosts send to deliver parameter changes.
    void flush()
    {
        Vst::ProcessData& data = buffers_.prepare(0, &changes_, Vst::kRealtime);
        data.numInputs = 0;
        data.numOutputs = 0;
        data.inputs = nullptr;
        data.outputs = nullptr;
        check(processInRealTime(plugin_.processor(), data), 0);
        changes_.clear();
    }

    void check(Vst::tresult result, Vst::int32 n)
    {
        if (result != Vst::kResultOk)
        {
            std::fprintf(stderr, "process of %d samples answered %d\n", n, int(result));
            ok_ = false;
        }
    }

    Vst3Host::PluginInstance& plugin_;
    Vst::int32 channels_;
    Vst3Host::ProcessBuffers buffers_;
    Vst3Host::ParameterChanges changes_;
    std::mt19937 random_{0x7E57u};
    std::uniform_real_distribution<double> unit{0.0, 1.0};
    double phase_ = 0.0;
    double inputPeak_ = 0.0; // of the last block, over its channels
    bool ok_ = true;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s BUNDLE\n", argv[0]);
        return 2;
    }
    try
    {
        Vst3Host::Module module(argv[1]);
        Vst3Host::HostApplication host("Orvo RTSan drive");
        // The module's one class, the mono or the stereo plug-in, and the channels its buses
        // start with.
        const auto classId = Vst3Host::PluginInstance::findAudioClass(module.factory());
        if (!classId)
        {
            std::fprintf(stderr, "%s holds no audio effect class\n", argv[1]);
            return 1;
        }
        Vst::int32 channels = 1;
        {
            Vst3Host::PluginInstance probe(module.factory(),
                                           reinterpret_cast<const char*>(classId->bytes), &host);
            Vst::BusInfo bus{};
            if (probe.component()->getBusInfo(Vst::kAudio, Vst::kInput, 0, bus) == Vst::kResultOk)
                channels = bus.channelCount;
        }
        bool ok = true;
        for (const Vst::int32 layout : {channels, Vst::int32(1)})
        {
            for (const Vst::int32 size : {Vst::kSample32, Vst::kSample64})
            {
                Vst3Host::PluginInstance plugin(
                    module.factory(), reinterpret_cast<const char*>(classId->bytes), &host);
                if (layout != channels)
                {
                    Vst::SpeakerArrangement mono = Vst::SpeakerArr::kMono;
                    Vst::SpeakerArrangement monoOut = Vst::SpeakerArr::kMono;
                    if (plugin.processor()->setBusArrangements(&mono, 1, &monoOut, 1) !=
                        Vst::kResultOk)
                    {
                        std::fprintf(stderr, "the mono layout was refused\n");
                        return 1;
                    }
                }
                Drive drive(plugin, size, layout);
                const bool passed = drive.run();
                std::printf("%d channel(s), %s-bit: %s\n", layout,
                            size == Vst::kSample64 ? "64" : "32", passed ? "ok" : "FAILED");
                ok = ok && passed;
            }
            if (channels == 1)
                break; // the mono plug-in has its one layout
        }
        return ok ? 0 : 1;
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
