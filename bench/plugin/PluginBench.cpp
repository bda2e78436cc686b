// The plugin object's processBlock against the same eight filters wired by hand:
// what the plugin adds on the audio path (endpoint attachment, the pass from
// the sink, the framework's lock) beside the bare chain.
//
//   orvo_bench_plugin --benchmark_min_time=0.5s
// ns_per_sample is the figure to compare at equal block sizes.

#include "bench/filters/CompressorChain.h"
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
    Bench::Chain chain;
    const std::vector<double> in = noise(kMaxBlock);
    std::vector<double> out(kMaxBlock);
    for (auto _ : state)
    {
        chain.processBlock(in.data(), out.data(), frameCount);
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
