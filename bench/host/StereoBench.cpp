// The stereo plugin's cost per block beside the mono plugin's, both through the module's
// process called through the processor's vtable, as a host calls it: the stereo plugin runs a
// follower per channel and doubles the signal path, while the side chain after the link runs
// once, so a stereo block is to cost at most 1.6 times a mono one.
//
//   taskset -c 12 orvo_bench_stereo_host --benchmark_repetitions=9
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
//   (one line)
// Each iteration is one block: compare the median times of Stereo32/512 and Mono32/512 (and of
// the 64-bit pair); the coefficient of variation is the spread.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "platform/vst3/IAudioProcessor.h"
#include "platform/vst3/IComponent.h"
#include "plugin/MakePlug.h"
#include "plugin/OrvoVedidizOredevodur.h"
#include "plugin/OrvoVedidizOredevodurStereo.h"
#include "tools/vst3host/ProcessBuffers.h"

namespace
{

using namespace Orvo;
using namespace Orvo::Vst;

constexpr double kRate = 44100.0;
constexpr int32 kMaxBlock = 4096;

// One instance as a host prepares it: initialised, set up, buses and processing active, the
// gain table complete, at settings that compress (Threshold -24 dB, Slope 4), each channel fed
// noise of its own.
class Instance
{
public:
    Instance(IPlugVST3* plug, int32 sampleSize, int32 channels)
        : plug_(plug), buffers(sampleSize, kMaxBlock, channels, channels)
    {
        component()->initialize(nullptr);
        ProcessSetup setup{kRealtime, sampleSize, kMaxBlock, kRate};
        processor()->setupProcessing(setup);
        component()->activateBus(kAudio, kInput, 0, 1);
        component()->activateBus(kAudio, kOutput, 0, 1);
        component()->setActive(1);
        processor()->setProcessing(1);
        plug_->applyNormalized(CompressorPlugin::kThreshold, 0.4);
        plug_->applyNormalized(CompressorPlugin::kSlope, 0.2);
        plug_->waitForSettledState();

        std::mt19937 engine(2024);
        std::uniform_real_distribution<double> dist(-1.0, 1.0);
        for (int32 c = 0; c < channels; ++c)
            for (int i = 0; i < kMaxBlock; ++i)
                buffers.setInput(c, i, (c == 0 ? 0.9 : 0.3) * dist(engine));
    }

    ~Instance()
    {
        processor()->setProcessing(0);
        component()->setActive(0);
        component()->terminate();
        component()->release();
    }

    IComponent* component() { return static_cast<ComponentStateForwarder*>(plug_); }
    IAudioProcessor* processor() { return plug_; }

private:
    IPlugVST3* plug_;

public:
    Vst3Host::ProcessBuffers buffers;
};

void run(benchmark::State& state, Instance& instance)
{
    const int frames = static_cast<int>(state.range(0));
    IAudioProcessor* processor = instance.processor(); // calls go through the vtable
    ProcessData& data = instance.buffers.prepare(frames);
    for (auto _ : state)
    {
        processor->process(data);
        benchmark::ClobberMemory();
    }
}

template <int32 SampleSize>
void Mono(benchmark::State& state)
{
    Instance instance(makePlug(IPlugInstanceInfo{}), SampleSize, 1);
    run(state, instance);
}

template <int32 SampleSize>
void Stereo(benchmark::State& state)
{
    Instance instance(makeStereoPlug(IPlugInstanceInfo{}), SampleSize, 2);
    run(state, instance);
}

void Mono32(benchmark::State& state) { Mono<kSample32>(state); }
void Stereo32(benchmark::State& state) { Stereo<kSample32>(state); }
void Mono64(benchmark::State& state) { Mono<kSample64>(state); }
void Stereo64(benchmark::State& state) { Stereo<kSample64>(state); }

void blockSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(64)->Arg(512)->Arg(4096);
}

BENCHMARK(Mono32)->Apply(blockSizes);
BENCHMARK(Stereo32)->Apply(blockSizes);
BENCHMARK(Mono64)->Apply(blockSizes);
BENCHMARK(Stereo64)->Apply(blockSizes);

} // namespace

BENCHMARK_MAIN();
