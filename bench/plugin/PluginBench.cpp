// The plugin object's processBlock against the same eight filters wired by hand:
// what the plugin adds on the audio path (endpoint attachment, the pass from
// the sink, the framework's lock) beside the bare chain.
//
//   orvo_bench_plugin --benchmark_min_time=0.5s
// ns_per_sample is the figure to compare at equal block sizes.

#include "plugin/OrvoVedidizOredevodur.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <mutex>
#include <random>
#include <vector>

namespace
{

using namespace Orvo;

constexpr double kRate = 44100.0;
constexpr int kMaxBlock = 4096;

std::vector<double> noise(std::size_t count)
{
    std::mt19937 engine(2024);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> out(count);
    for (double& x : out)
        x = dist(engine);
    return out;
}

// The compressor chain without the plugin: the same filters, connections and
// settings ("Serial Compression" at 44100 Hz).
struct BareChain
{
    InPointerFilter<double> inputEndpoint{nullptr, 1, 0, false};
    PowerFilter<double> powerFilter{1};
    AttackReleaseFilter<double> attackReleaseFilter{1};
    GainVedidizOredevodurFilter<double> gainComputer{1, 262144, 64};
    ApplyGainFilter<double> applyGainFilter{1};
    VolumeFilter<double> volumeFilter{1};
    DryWetFilter<double> dryWetFilter{1};
    OutPointerFilter<double> outputEndpoint{nullptr, 1, 0, false};

    BareChain()
    {
        powerFilter.connectInput(0, &inputEndpoint, 0);
        attackReleaseFilter.connectInput(0, &powerFilter, 0);
        gainComputer.connectInput(0, &attackReleaseFilter, 0);
        applyGainFilter.connectInput(0, &gainComputer, 0);
        applyGainFilter.connectInput(1, &inputEndpoint, 0);
        volumeFilter.connectInput(0, &applyGainFilter, 0);
        dryWetFilter.connectInput(0, &volumeFilter, 0);
        dryWetFilter.connectInput(1, &inputEndpoint, 0);
        outputEndpoint.connectInput(0, &dryWetFilter, 0);

        BaseFilter* const chain[] = {&inputEndpoint, &powerFilter,  &attackReleaseFilter,
                                     &gainComputer,  &applyGainFilter, &volumeFilter,
                                     &dryWetFilter,  &outputEndpoint};
        for (BaseFilter* f : chain)
        {
            f->setInputSamplingRate(static_cast<std::int32_t>(kRate));
            f->setOutputSamplingRate(static_cast<std::int32_t>(kRate));
        }
        const double tenMs = std::exp(-1000.0 / (kRate * 10.0));
        powerFilter.setMemory(tenMs);
        attackReleaseFilter.setAttack(tenMs);
        attackReleaseFilter.setRelease(tenMs);
        gainComputer.setThreshold(1.0);
        gainComputer.setRatio(2.0);
        gainComputer.setSoftness(1.0);
        gainComputer.setColor(0.0);
        gainComputer.setQuality(0.01);
        volumeFilter.setVolumeDb(0.0);
        dryWetFilter.setDryWet(1.0);
        gainComputer.waitForTable();
    }

    void process(const double* in, double* out, int frameCount)
    {
        inputEndpoint.attachBuffer(in, frameCount);
        outputEndpoint.attachBuffer(out, frameCount);
        outputEndpoint.process(frameCount);
    }
};

void setCounters(benchmark::State& state, int frameCount)
{
    state.SetItemsProcessed(state.iterations() * frameCount);
    state.counters["ns_per_sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * frameCount * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BareChain(benchmark::State& state)
{
    const int frameCount = static_cast<int>(state.range(0));
    BareChain chain;
    const std::vector<double> in = noise(kMaxBlock);
    std::vector<double> out(kMaxBlock);
    for (auto _ : state)
    {
        chain.process(in.data(), out.data(), frameCount);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setCounters(state, frameCount);
}

struct PreparedPlugin
{
    OrvoVedidizOredevodur plug{IPlugInstanceInfo{}};
    std::vector<double> in = noise(kMaxBlock);
    std::vector<double> out = std::vector<double>(kMaxBlock);
    double* inputs[1] = {in.data()};
    double* outputs[1] = {out.data()};

    PreparedPlugin()
    {
        plug.setSampleRate(kRate);
        plug.setBlockSize(kMaxBlock);
        plug.reset();
        plug.restorePreset(0);
        plug.waitForSettledState();
    }
};

// processBlock as the framework calls it, with the plugin lock already held.
void BM_PluginProcessBlock(benchmark::State& state)
{
    const int frameCount = static_cast<int>(state.range(0));
    PreparedPlugin p;
    std::lock_guard<std::recursive_mutex> lock(p.plug.mutex());
    for (auto _ : state)
    {
        p.plug.processBlock(p.inputs, p.outputs, frameCount);
        benchmark::DoNotOptimize(p.out.data());
        benchmark::ClobberMemory();
    }
    setCounters(state, frameCount);
}

// The same with the lock taken and released around every block, as the
// framework's process call does.
void BM_PluginProcessBlockLocked(benchmark::State& state)
{
    const int frameCount = static_cast<int>(state.range(0));
    PreparedPlugin p;
    for (auto _ : state)
    {
        std::lock_guard<std::recursive_mutex> lock(p.plug.mutex());
        p.plug.processBlock(p.inputs, p.outputs, frameCount);
        benchmark::DoNotOptimize(p.out.data());
        benchmark::ClobberMemory();
    }
    setCounters(state, frameCount);
}

BENCHMARK(BM_BareChain)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_PluginProcessBlock)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_PluginProcessBlockLocked)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);

} // namespace

BENCHMARK_MAIN();
