// What the VST3 adapter adds on the audio path: the module's process called
// through the processor's vtable, in 64-bit and 32-bit samples, beside the
// plugin object's own processBlock on the same signal and block size.
//
//   orvo_bench_host --benchmark_min_time=0.2 --benchmark_repetitions=9
//                   --benchmark_report_aggregates_only=true   (one line)
// Compare ns_per_sample of Process64 / Process32 with ProcessBlock at each size.
// The adapter's share includes the plugin lock, the denormal mode switch, the
// channel binding and, for 32-bit samples, both conversions.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/vst3/IAudioProcessor.h"
#include "platform/vst3/IComponent.h"
#include "plugin/MakePlug.h"
#include "plugin/OrvoVedidizOredevodur.h"
#include "tools/vst3host/ProcessBuffers.h"

namespace
{

using namespace Orvo;
using namespace Orvo::Vst;

constexpr double kRate = 44100.0;
constexpr int32 kMaxBlock = 4096;

// One instance as a host prepares it: initialised, set up, buses and
// processing active, the gain table complete.
class Instance
{
public:
    explicit Instance(int32 sampleSize) : buffers(sampleSize, kMaxBlock)
    {
        plug = makePlug(IPlugInstanceInfo{});
        component()->initialize(nullptr);
        ProcessSetup setup{kRealtime, sampleSize, kMaxBlock, kRate};
        processor()->setupProcessing(setup);
        component()->activateBus(kAudio, kInput, 0, 1);
        component()->activateBus(kAudio, kOutput, 0, 1);
        component()->setActive(1);
        processor()->setProcessing(1);
        plug->waitForSettledState();

        std::mt19937 engine(2024);
        std::uniform_real_distribution<double> dist(-1.0, 1.0);
        for (int i = 0; i < kMaxBlock; ++i)
            buffers.setInput(0, i, dist(engine));
    }

    ~Instance()
    {
        processor()->setProcessing(0);
        component()->setActive(0);
        component()->terminate();
        component()->release();
    }

    IComponent* component() { return static_cast<ComponentStateForwarder*>(plug); }
    IAudioProcessor* processor() { return plug; }

    OrvoVedidizOredevodur* plug = nullptr;
    Vst3Host::ProcessBuffers buffers;
};

void reportPerSample(benchmark::State& state, int frames)
{
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["ns_per_sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * frames,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void process(benchmark::State& state, int32 sampleSize)
{
    const int frames = static_cast<int>(state.range(0));
    Instance instance(sampleSize);
    IAudioProcessor* processor = instance.processor(); // calls go through the vtable
    ProcessData& data = instance.buffers.prepare(frames);
    for (auto _ : state)
    {
        processor->process(data);
        benchmark::ClobberMemory();
    }
    reportPerSample(state, frames);
}

void Process64(benchmark::State& state)
{
    process(state, kSample64);
}

void Process32(benchmark::State& state)
{
    process(state, kSample32);
}

// The floor: the plugin's own block entry on 64-bit channels, no adapter.
void ProcessBlock(benchmark::State& state)
{
    const int frames = static_cast<int>(state.range(0));
    Instance instance(kSample64);
    double* inputs[] = {instance.buffers.input64(0)};
    double* outputs[] = {instance.buffers.output64(0)};
    for (auto _ : state)
    {
        instance.plug->processBlock(inputs, outputs, frames);
        benchmark::ClobberMemory();
    }
    reportPerSample(state, frames);
}

// With --benchmark_repetitions, the minimum is the figure least disturbed by
// other load on the machine.
void blockSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
    b->ComputeStatistics("min", [](const std::vector<double>& v) {
        return *std::min_element(v.begin(), v.end());
    });
}

BENCHMARK(ProcessBlock)->Apply(blockSizes);
BENCHMARK(Process64)->Apply(blockSizes);
BENCHMARK(Process32)->Apply(blockSizes);

} // namespace

BENCHMARK_MAIN();
