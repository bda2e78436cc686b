// The linked stereo chain (a follower per channel, the link, one side chain, the shared gain and
// the signal path on both channels) against the mono chain, per block, with the settings of
// "Serial Compression". Only the signal path is doubled: the summary's stereo / mono ratio per
// block is what the second channel costs.
//
//   taskset -c 12 build/bench/filters/orvo_bench_stereo --benchmark_repetitions=9
//       --benchmark_enable_random_interleaving=true      (one line)
//
// The summary pairs the runs of one round (random interleaving runs every benchmark once per
// round) and gives the median ratio and its spread (lowest and highest round).

#include "bench/LoudQuietNoise.h"
#include "bench/SummaryReporter.h"
#include "bench/filters/CompressorChain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Orvo;
using namespace Orvo::Bench;

constexpr std::size_t kSignalLength = 1 << 16;

// Two channels of loud and quiet stretches that do not line up, so that the level moves across
// the knee and the link's choice changes between the channels.
struct Signal
{
    std::vector<double> left;
    std::vector<double> right;
};

const Signal& signal()
{
    static const Signal s = [] {
        std::mt19937_64 random(kRandomState);
        Signal made;
        made.left = loudQuietNoise(random, kSignalLength);
        made.right = loudQuietNoise(random, kSignalLength, 1500);
        return made;
    }();
    return s;
}

void counters(benchmark::State& state, std::int64_t frames)
{
    const double blocks = static_cast<double>(state.iterations());
    // Seconds per frame and per block, shown with an SI prefix ("3.1n" is 3.1 ns).
    state.counters["ns_per_sample"] = benchmark::Counter(
        blocks * static_cast<double>(frames),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["ns_per_block"] =
        benchmark::Counter(blocks, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Mono(benchmark::State& state)
{
    const std::int64_t frames = state.range(0);
    const auto n = static_cast<std::size_t>(frames);
    Chain chain;
    const std::vector<double>& input = signal().left;
    std::vector<double> output(input.size());
    std::size_t at = 0;
    for (auto _ : state)
    {
        if (at + n > input.size())
        {
            at = 0;
        }
        chain.processBlock(input.data() + at, output.data() + at, frames);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
        at += n;
    }
    counters(state, frames);
}

void Stereo(benchmark::State& state)
{
    const std::int64_t frames = state.range(0);
    const auto n = static_cast<std::size_t>(frames);
    StereoChain chain;
    const Signal& s = signal();
    std::vector<double> outputs[2] = {std::vector<double>(kSignalLength),
                                      std::vector<double>(kSignalLength)};
    std::size_t at = 0;
    for (auto _ : state)
    {
        if (at + n > kSignalLength)
        {
            at = 0;
        }
        const double* const in[] = {s.left.data() + at, s.right.data() + at};
        double* const out[] = {outputs[0].data() + at, outputs[1].data() + at};
        chain.processBlock(in, out, frames);
        benchmark::DoNotOptimize(outputs[0].data());
        benchmark::DoNotOptimize(outputs[1].data());
        benchmark::ClobberMemory();
        at += n;
    }
    counters(state, frames);
}

BENCHMARK(Mono)->Arg(64);
BENCHMARK(Stereo)->Arg(64);
BENCHMARK(Mono)->Arg(512);
BENCHMARK(Stereo)->Arg(512);
BENCHMARK(Mono)->Arg(4096);
BENCHMARK(Stereo)->Arg(4096);

// Keeps every single run, in order, for the paired summary.
class StereoMonoSummary : public SummaryReporter
{
public:
    void printSummary() const
    {
        std::printf("\nstereo / mono per block (median, lowest .. highest round)\n");
        for (const char* frames : {"64", "512", "4096"})
        {
            const auto mono = perBlock.find(std::string("Mono/") + frames);
            const auto stereo = perBlock.find(std::string("Stereo/") + frames);
            if (mono == perBlock.end() || stereo == perBlock.end())
            {
                continue;
            }
            std::vector<double> ratios;
            for (std::size_t k = 0; k < std::min(mono->second.size(), stereo->second.size());
                 ++k)
            {
                ratios.push_back(stereo->second[k] / mono->second[k]);
            }
            std::vector<double> monoNs = mono->second;
            std::sort(ratios.begin(), ratios.end());
            std::sort(monoNs.begin(), monoNs.end());
            std::printf("%5s frames: %6.3f  (%.3f .. %.3f, %zu rounds; mono %.1f ns per block)\n",
                        frames, ratios[ratios.size() / 2], ratios.front(), ratios.back(),
                        ratios.size(), monoNs[monoNs.size() / 2] * 1e9);
        }
    }

protected:
    void keep(const Run& run) override
    {
        const auto block = run.counters.find("ns_per_block");
        if (block != run.counters.end())
        {
            perBlock[run.benchmark_name()].push_back(block->second.value);
        }
    }

private:
    std::map<std::string, std::vector<double>> perBlock;
};

} // namespace

int main(int argc, char** argv)
{
    return Orvo::Bench::runWithSummary<StereoMonoSummary>(argc, argv);
}
