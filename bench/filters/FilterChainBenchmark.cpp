// The compressor chain (eight filters, the plugin's nine connections) against its "floor": the
// same eight stages as one tight loop each over plain arrays, in the same evaluation order.
// Prints the chain / floor ratio per block size and the time of one full table rebuild.
//
//   orvo_bench_filters [--benchmark_min_time=0.5]

#include "filters/core/InPointerFilter.h"
#include "filters/core/OutPointerFilter.h"
#include "filters/dynamic/ApplyGainFilter.h"
#include "filters/dynamic/AttackReleaseFilter.h"
#include "filters/dynamic/GainVedidizOredevodurFilter.h"
#include "filters/dynamic/PowerFilter.h"
#include "filters/tools/DryWetFilter.h"
#include "filters/tools/VolumeFilter.h"

#include <benchmark/benchmark.h>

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

constexpr std::uint64_t kRandomState = 0x5eedf00dULL;
constexpr std::int32_t kRate = 44100;
constexpr std::uint64_t kTableSize = 262144;
constexpr std::uint64_t kTableResolution = 64;
constexpr std::size_t kSignalLength = 1 << 16;

// "Serial Compression": 10 ms everywhere, 0 dB threshold, slope 2, softness 10^0, no color,
// quality 0.01, no make-up, fully wet.
const double kTimeFactor = std::exp(-1000.0 / (kRate * 10.0));
constexpr double kThreshold = 1.0;
constexpr double kRatio = 2.0;
constexpr double kSoftness = 1.0;
constexpr double kColor = 0.0;
constexpr double kQuality = 0.01;
constexpr double kVolumeDb = 0.0;
constexpr double kDryWet = 1.0;

const std::vector<double>& signal()
{
    static const std::vector<double> samples = [] {
        std::mt19937_64 random(kRandomState);
        std::uniform_real_distribution<double> sample(-1.0, 1.0);
        std::vector<double> s(kSignalLength);
        for (std::size_t n = 0; n < s.size(); ++n)
        {
            // Loud and quiet stretches, so that the level moves across the knee.
            s[n] = sample(random) * ((n / 4096) % 2 == 0 ? 1.5 : 0.2);
        }
        return s;
    }();
    return samples;
}

struct Chain
{
    Chain()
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
        for (BaseFilter* f : std::initializer_list<BaseFilter*>{
                 &inputEndpoint, &powerFilter, &attackReleaseFilter, &gainComputer,
                 &applyGainFilter, &volumeFilter, &dryWetFilter, &outputEndpoint})
        {
            f->setInputSamplingRate(kRate);
        }
        powerFilter.setMemory(kTimeFactor);
        attackReleaseFilter.setAttack(kTimeFactor);
        attackReleaseFilter.setRelease(kTimeFactor);
        gainComputer.setThreshold(kThreshold);
        gainComputer.setRatio(kRatio);
        gainComputer.setSoftness(kSoftness);
        gainComputer.setColor(kColor);
        gainComputer.setQuality(kQuality);
        volumeFilter.setVolumeDb(kVolumeDb);
        dryWetFilter.setDryWet(kDryWet);
        gainComputer.waitForTable();
    }

    void processBlock(const double* input, double* output, std::int64_t frames)
    {
        inputEndpoint.attachBuffer(input, frames);
        outputEndpoint.attachBuffer(output, frames);
        outputEndpoint.process(frames);
    }

    InPointerFilter<double> inputEndpoint{nullptr, 1, 0, false};
    PowerFilter<double> powerFilter{1};
    AttackReleaseFilter<double> attackReleaseFilter{1};
    GainVedidizOredevodurFilter<double> gainComputer{1, kTableSize, kTableResolution};
    ApplyGainFilter<double> applyGainFilter{1};
    VolumeFilter<double> volumeFilter{1};
    DryWetFilter<double> dryWetFilter{1};
    OutPointerFilter<double> outputEndpoint{nullptr, 1, 0, false};
};

// The same stages by hand: one loop per stage over plain arrays, state carried in two scalars.
class Floor
{
public:
    Floor(std::size_t maxBlock, const std::vector<double>& table)
        : x(maxBlock), power(maxBlock), level(maxBlock), gain(maxBlock), gained(maxBlock),
          made(maxBlock), mixed(maxBlock), table(table)
    {
    }

    void processBlock(const double* input, double* output, std::int64_t frames)
    {
        const auto n = static_cast<std::size_t>(frames);
        std::memcpy(x.data(), input, n * sizeof(double));

        const double m = kTimeFactor;
        const double oneMinusM = 1.0 - m;
        double p = lastPower;
        for (std::size_t i = 0; i < n; ++i)
        {
            p = m * p + (oneMinusM * x[i]) * x[i];
            power[i] = p;
        }
        lastPower = p;

        const double attack = kTimeFactor;
        const double release = kTimeFactor;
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

        const double inverseThreshold = 1.0 / kThreshold;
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
        const double volume = std::pow(10.0, kVolumeDb / 20.0);
        for (std::size_t i = 0; i < n; ++i)
        {
            made[i] = gained[i] * volume;
        }
        const double w = kDryWet;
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
        GainVedidizOredevodurFilter<double> curve(1, 1, 1);
        std::vector<double> t(kTableSize);
        curve.setRatio(kRatio);
        curve.setSoftness(kSoftness);
        curve.setColor(kColor);
        curve.setQuality(kQuality);
        for (std::size_t i = 0; i < t.size(); ++i)
        {
            t[i] = curve.computeGain(static_cast<double>(i) /
                                     static_cast<double>(kTableResolution));
        }
        curve.waitForTable();
        return t;
    }();
    Floor floor(4096, table);
    runBlocks(state, floor);
}

void TableRebuild(benchmark::State& state)
{
    GainVedidizOredevodurFilter<double> gain(1, kTableSize, kTableResolution);
    gain.setRatio(kRatio);
    gain.waitForTable();
    int flip = 0;
    for (auto _ : state)
    {
        gain.setColor((++flip % 2) * 0.1); // wakes the worker; one full pass
        gain.waitForTable();
    }
    state.counters["entries"] = static_cast<double>(kTableSize);
}

BENCHMARK(Chain_)->Name("Chain")->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(Floor_)->Name("Floor")->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(TableRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps the per-sample times of the runs for the summary table.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
            {
                continue;
            }
            const std::string name = run.benchmark_name();
            const double secondsPerIteration =
                run.real_accumulated_time / static_cast<double>(run.iterations);
            if (name.rfind("TableRebuild", 0) == 0)
            {
                rebuildMs = secondsPerIteration * 1e3;
                continue;
            }
            const bool isChain = name.rfind("Chain/", 0) == 0;
            if (!isChain && name.rfind("Floor/", 0) != 0)
            {
                continue;
            }
            const long frames = std::stol(name.substr(6));
            const double nsPerSample = secondsPerIteration * 1e9 / static_cast<double>(frames);
            (isChain ? chain : floor)[frames] = nsPerSample;
        }
    }

    void printSummary() const
    {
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

private:
    std::map<long, double> chain;
    std::map<long, double> floor;
    double rebuildMs = 0.0;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
    {
        return 1;
    }
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
