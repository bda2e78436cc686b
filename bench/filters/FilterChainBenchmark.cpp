// The compressor chain (eight filters, the plugin's nine connections) against its "floor": the
// same eight stages as one tight loop each over plain arrays, in the same evaluation order.
// Prints the chain / floor ratio per block size and the time of one full table rebuild.
//
//   orvo_bench_filters --benchmark_repetitions=5
//
// The summary takes the fastest repetition of each benchmark.

#include "bench/LoudQuietNoise.h"
#include "bench/SummaryReporter.h"
#include "bench/filters/CompressorChain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Orvo;
using namespace Orvo::Bench;

constexpr std::size_t kSignalLength = 1 << 16;

const std::vector<double>& signal()
{
    static const std::vector<double> samples = [] {
        std::mt19937_64 random(kRandomState);
        return loudQuietNoise(random, kSignalLength);
    }();
    return samples;
}

// The same stages by hand: one loop per stage over plain arrays, state carried in two scalars.
class Floor
{
public:
    Floor(std::size_t maxBlock, const std::vector<double>& table, const Settings& settings)
        : x(maxBlock), power(maxBlock), level(maxBlock), gain(maxBlock), gained(maxBlock),
          made(maxBlock), mixed(maxBlock), table(table), settings(settings)
    {
    }

    void processBlock(const double* input, double* output, std::int64_t frames)
    {
        const auto n = static_cast<std::size_t>(frames);
        std::memcpy(x.data(), input, n * sizeof(double));

        const double m = settings.memory;
        const double oneMinusM = 1.0 - m;
        double p = lastPower;
        for (std::size_t i = 0; i < n; ++i)
        {
            p = m * p + (oneMinusM * x[i]) * x[i];
            power[i] = p;
        }
        lastPower = p;

        const double attack = settings.attack;
        const double release = settings.release;
        const double oneMinusAttack = 1.0 - attack;
        const double oneMinusRelease = 1.0 - release;
        double s = lastLevel;
        for (std::size_t i = 0; i < n; ++i)
        {
            const bool falling = power[i] < s;
            s = (falling ? oneMinusRelease : oneMinusAttack) * power[i] +
                (falling ? release : attack) * s;
            level[i] = s;
        }
        lastLevel = s;

        const double inverseThreshold = 1.0 / settings.threshold;
        const double resolution = static_cast<double>(kTableResolution);
        const double entries = static_cast<double>(kTableSize);
        const auto last = static_cast<std::int32_t>(kTableSize - 1);
        for (std::size_t i = 0; i < n; ++i)
        {
            const double position = (inverseThreshold * level[i]) * resolution;
            gain[i] = table[position > -1.0 && position < entries
                                ? static_cast<std::int32_t>(position)
                                : last];
        }

        for (std::size_t i = 0; i < n; ++i)
        {
            gained[i] = gain[i] * x[i];
        }
        const double volume = std::pow(10.0, settings.volumeDb / 20.0);
        for (std::size_t i = 0; i < n; ++i)
        {
            made[i] = gained[i] * volume;
        }
        const double w = settings.dryWet;
        const double d = 1.0 - w;
        for (std::size_t i = 0; i < n; ++i)
        {
            mixed[i] = w * made[i] + d * x[i];
        }
        std::memcpy(output, mixed.data(), n * sizeof(double));
    }

private:
    std::vector<double> x, power, level, gain, gained, made, mixed;
    const std::vector<double>& table;
    const Settings& settings;
    double lastPower = 0.0;
    double lastLevel = 0.0;
};

template <typename Processor>
void runBlocks(benchmark::State& state, Processor& processor)
{
    const std::int64_t frames = state.range(0);
    const std::vector<double>& input = signal();
    std::vector<double> output(input.size());
    std::size_t at = 0;
    for (auto _ : state)
    {
        if (at + static_cast<std::size_t>(frames) > input.size())
        {
            at = 0;
        }
        processor.processBlock(input.data() + at, output.data() + at, frames);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
        at += static_cast<std::size_t>(frames);
    }
    const double samples = static_cast<double>(state.iterations()) * static_cast<double>(frames);
    // Seconds per sample, shown with an SI prefix ("3.1n" is 3.1 ns).
    state.counters["ns_per_sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Chain_(benchmark::State& state)
{
    Chain chain;
    runBlocks(state, chain);
}

void Floor_(benchmark::State& state)
{
    // The table of the same curve, filled by the filter itself.
    static const std::vector<double> table = [] {
        const Settings& s = serialCompression();
        GainVedidizOredevodurFilter<double> curve(1, 1, 1);
        std::vector<double> t(kTableSize);
        curve.setRatio(s.ratio);
        curve.setSoftness(s.softness);
        curve.setColor(s.color);
        curve.setQuality(s.quality);
        for (std::size_t i = 0; i < t.size(); ++i)
        {
            t[i] = curve.computeGain(static_cast<double>(i) /
                                     static_cast<double>(kTableResolution));
        }
        curve.waitForTable();
        return t;
    }();
    Floor floor(4096, table, serialCompression());
    runBlocks(state, floor);
}

void TableRebuild(benchmark::State& state)
{
    GainVedidizOredevodurFilter<double> gain(1, kTableSize, kTableResolution);
    gain.setRatio(serialCompression().ratio);
    gain.waitForTable();
    int flip = 0;
    for (auto _ : state)
    {
        gain.setColor((++flip % 2) * 0.1); // wakes the worker; one full pass
        gain.waitForTable();
    }
    state.counters["entries"] = static_cast<double>(kTableSize);
}

// Chain and floor alternate per block size, so that a change of load on a shared machine hits
// both sides of a ratio alike.
BENCHMARK(Chain_)->Name("Chain")->Arg(32);
BENCHMARK(Floor_)->Name("Floor")->Arg(32);
BENCHMARK(Chain_)->Name("Chain")->Arg(64);
BENCHMARK(Floor_)->Name("Floor")->Arg(64);
BENCHMARK(Chain_)->Name("Chain")->Arg(512);
BENCHMARK(Floor_)->Name("Floor")->Arg(512);
BENCHMARK(Chain_)->Name("Chain")->Arg(4096);
BENCHMARK(Floor_)->Name("Floor")->Arg(4096);
BENCHMARK(TableRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps the per-sample times of the runs for the summary table.
class ChainFloorSummary : public SummaryReporter
{
public:
    void printSummary() const
    {
        if (chain.empty() && rebuildMs == 0.0)
        {
            // Only the aggregates were reported: the summary is made from the single runs.
            std::printf("\n(no summary: run without --benchmark_report_aggregates_only)\n");
            return;
        }
        std::printf("\n%10s %14s %14s %12s\n", "block", "chain ns/smp", "floor ns/smp",
                    "chain/floor");
        for (const auto& [frames, chainNs] : chain)
        {
            const auto f = floor.find(frames);
            if (f == floor.end())
            {
                continue;
            }
            std::printf("%10ld %14.3f %14.3f %12.3f\n", frames, chainNs, f->second,
                        chainNs / f->second);
        }
        if (rebuildMs > 0.0)
        {
            std::printf("\none full table rebuild (%llu entries): %.3f ms\n",
                        static_cast<unsigned long long>(kTableSize), rebuildMs);
        }
    }

protected:
    void keep(const Run& run) override
    {
        const std::string name = run.benchmark_name();
        const double secondsPerIteration =
            run.real_accumulated_time / static_cast<double>(run.iterations);
        if (name.rfind("TableRebuild", 0) == 0)
        {
            keepBest(rebuildMs, secondsPerIteration * 1e3);
            return;
        }
        const bool isChain = name.rfind("Chain/", 0) == 0;
        if (!isChain && name.rfind("Floor/", 0) != 0)
        {
            return;
        }
        const long frames = std::stol(name.substr(6));
        const double nsPerSample = secondsPerIteration * 1e9 / static_cast<double>(frames);
        keepBest((isChain ? chain : floor)[frames], nsPerSample);
    }

private:
    // The fastest repetition: on a shared machine the minimum is the least disturbed figure.
    static void keepBest(double& slot, double value)
    {
        slot = slot == 0.0 ? value : std::min(slot, value);
    }

    std::map<long, double> chain;
    std::map<long, double> floor;
    double rebuildMs = 0.0;
};

} // namespace

int main(int argc, char** argv)
{
    return Orvo::Bench::runWithSummary<ChainFloorSummary>(argc, argv);
}
