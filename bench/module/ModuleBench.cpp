// The built module as a host runs it (dlopen, factory, vtables) against the staged floor: the
// compressor path written as one tight loop per stage, on the same signal, block size and
// settings; and against the fused floor, the same path in one loop. Also curve automation,
// offline automation and the cost of many instances.
//
// BareChain is the plugin's eight filters wired the same way, with the floor's settings,
// driven directly on the same input and host-sized output buffers as process(): the summary's
// "Process64 / bare chain" is what the module around the graph costs (lock, denormal mode,
// parameter queues, channel binding, the calls in between), "bare chain / floor" what the
// graph itself costs beside the floor's loops.
//
//   taskset -c 13 build/bench/module/orvo_bench_module --benchmark_repetitions=7
//       --benchmark_enable_random_interleaving=true      (one line)
//
// Only the per-block figures: --benchmark_filter='Floor|Eight|Bare|Process'.
// `orvo_bench_module --write-signal FILE` writes the signal as raw little-endian doubles, the
// input ../shared/bench/floor.cpp reads (tools/bench-aarch64.sh runs both).
//
// The summary pairs the runs of one round (random interleaving runs every benchmark once per
// round) and gives the median ratio and its spread (lowest and highest round).

#include "bench/LoudQuietNoise.h"
#include "bench/SummaryReporter.h"
#include "bench/filters/CompressorChain.h"
#include "filters/dynamic/GainVedidizOredevodurFilter.h"
#include "platform/vst3/IAudioProcessor.h"
#include "platform/vst3/IComponent.h"
#include "platform/vst3/IEditController.h"
#include "tools/vst3host/HostApplication.h"
#include "tools/vst3host/Module.h"
#include "tools/vst3host/ParameterChanges.h"
#include "tools/vst3host/PluginInstance.h"
#include "tools/vst3host/ProcessBuffers.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using namespace Orvo;
using namespace Orvo::Vst;

constexpr double kRate = 48000.0;
constexpr int32 kMaxBlock = 4096;
constexpr std::size_t kSignalLength = 1 << 16;

// Host IDs of the user parameters.
enum : ParamID
{
    kPower = 0, kAttack, kRelease, kThreshold, kSlope, kSoftness, kColor, kQuality, kMakeup,
    kDryWet
};

const std::vector<double>& signal()
{
    static const std::vector<double> samples = [] {
        std::mt19937_64 random(Bench::kRandomState);
        return Bench::loudQuietNoise(random, kSignalLength);
    }();
    return samples;
}

// The same signal as the host's floats, converted once: filling its buffers is the host's work,
// not the plugin's, so both sample sizes copy a ready block.
const std::vector<float>& signal32()
{
    static const std::vector<float> samples(signal().begin(), signal().end());
    return samples;
}

Vst3Host::Module& module()
{
    // ORVO_BENCH_BUNDLE names another build's bundle, for before/after runs.
    static Vst3Host::Module m(std::getenv("ORVO_BENCH_BUNDLE") != nullptr
                                  ? std::getenv("ORVO_BENCH_BUNDLE")
                                  : ORVO_BUNDLE_PATH);
    return m;
}

Vst3Host::HostApplication& hostApplication()
{
    static Vst3Host::HostApplication* host = new Vst3Host::HostApplication("orvo_bench_module");
    return *host;
}

const Tuid& classId()
{
    static const Tuid id = *Vst3Host::PluginInstance::findAudioClass(module().factory());
    return id;
}

// The floor's settings as plain values: Power 10 ms, Attack 10 ms, Release 100 ms, Threshold
// -20 dB, Slope 4, Color 0.1, Quality 0.02, Makeup 6 dB, Dry/Wet 1 (Softness at its top, 0).
struct PlainSetting
{
    ParamID id;
    double plain;
};
constexpr PlainSetting kFloorSettings[] = {
    {kPower, 10.0},  {kAttack, 10.0}, {kRelease, 100.0}, {kThreshold, -20.0}, {kSlope, 4.0},
    {kSoftness, 0.0}, {kColor, 0.1},  {kQuality, 0.02},  {kMakeup, 6.0},      {kDryWet, 1.0},
};

// One instance, created, initialised, set up and active, settings applied in a first block of
// no samples, the table complete.
class Instance
{
public:
    Instance(int32 sampleSize, int32 mode)
        : plugin(module().factory(), classId(), &hostApplication()),
          buffers(sampleSize, kMaxBlock), mode(mode)
    {
        plugin.setup(buffers.setup(kRate, mode));
        plugin.activate();
        for (const PlainSetting& s : kFloorSettings)
            changes.add(s.id, 0, plugin.controller()->plainParamToNormalized(s.id, s.plain));
        plugin.process(buffers.prepare(0, &changes, mode));
        changes.clear();
        settle();
    }

    // Blocks of silence until the table is surely complete (real time: after the worker).
    void settle()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }

    // A steady block as a host hands it over: the input bus points at the host's own samples
    // (here signal() or the same samples of signal32()), no parameter changes; only the
    // pointer and the length change from block to block, so the timing is the plugin's.
    ProcessData& steadyBlock(int32 frames, const double* input)
    {
        if (!steadyPrepared)
        {
            changes.clear();
            buffers.prepare(frames, &changes, mode);
            steadyPrepared = true;
        }
        ProcessData& data = buffers.data();
        data.numSamples = frames;
        if (buffers.is64())
        {
            input64 = const_cast<double*>(input);
            data.inputs[0].channelBuffers64 = &input64;
        }
        else
        {
            input32 = const_cast<float*>(signal32().data() + (input - signal().data()));
            data.inputs[0].channelBuffers32 = &input32;
        }
        return data;
    }

    // `input` points into signal(); a 32-bit block copies the same samples of signal32().
    ProcessData& block(int32 frames, const double* input, bool change = false)
    {
        steadyPrepared = false;
        if (buffers.is64())
            std::copy(input, input + frames, buffers.input64(0));
        else
        {
            const float* input32 = signal32().data() + (input - signal().data());
            std::copy(input32, input32 + frames, buffers.input32(0));
        }
        changes.clear();
        if (change)
        {
            // Slope between 3.5 and 4.5: a curve setting, so every block asks for a new table.
            flip = !flip;
            changes.add(kSlope, 0, plugin.controller()->plainParamToNormalized(
                                       kSlope, flip ? 3.5 + (counter++ % 64) / 64.0 : 4.0));
        }
        return buffers.prepare(frames, &changes, mode);
    }

    Vst3Host::PluginInstance plugin;
    Vst3Host::ProcessBuffers buffers;
    Vst3Host::ParameterChanges changes;
    int32 mode;
    bool steadyPrepared = false;
    double* input64 = nullptr;
    float* input32 = nullptr;
    bool flip = false;
    unsigned counter = 0;
};

// The staged floor: the loops of ../shared/bench/floor.cpp's block_staged with the same
// settings, over the same table (filled with the curve's formula).
class Floor
{
public:
    static constexpr int N = 262144;
    Floor()
    {
        auto coef = [](double ms, double fs) { return std::exp(-1.0 / (ms * 0.001 * fs)); };
        m = coef(10, kRate); om = 1 - m;
        a = coef(10, kRate); oma = 1 - a;
        r = coef(100, kRate); omr = 1 - r;
        thr = std::pow(10, -20 / 10.0);
        makeup = std::pow(10, 6 / 20.0);
        dry = 0; wet = 1;
        tab.resize(N);
        for (int i = 0; i < N; i++)
        {
            double x = i / 64.0, g;
            if (x == 0)
                g = 1;
            else
            {
                double L = 10 * std::log10(x), Sq = L * L, K = std::sqrt(Sq + 1.0);
                double E = ((K + L) / -40) * (4.0 - 1) / 4.0;
                double B = std::exp(-(Sq * 0.02));
                g = std::pow(10, E) + B * 0.1;
            }
            tab[i] = g;
        }
    }

    __attribute__((noinline)) void block(const double* __restrict x, double* __restrict y, int n)
    {
        const double* __restrict t = tab.data();
        double b1[kMaxBlock], b2[kMaxBlock];
        for (int i = 0; i < n; i++) { p1 = m * p1 + (om * x[i]) * x[i]; b1[i] = p1; }
        for (int i = 0; i < n; i++)
        {
            double in = b1[i];
            p2 = in < p2 ? (omr * in + r * p2) : (oma * in + a * p2);
            b2[i] = p2;
        }
        for (int i = 0; i < n; i++)
        {
            double tt = (b2[i] / thr) * 64.0;
            double g = t[tt < (double)(N - 1) ? (int)tt : (N - 1)];
            y[i] = dry * x[i] + wet * ((x[i] * g) * makeup);
        }
    }

    // floor.cpp's block_fused: the whole path in one loop, the tail's work hidden under the
    // latency of the two recursions.
    __attribute__((noinline)) void fused(const double* __restrict x, double* __restrict y, int n)
    {
        const double* __restrict t = tab.data();
        for (int i = 0; i < n; i++)
        {
            double xi = x[i];
            p1 = m * p1 + (om * xi) * xi;
            p2 = p1 < p2 ? (omr * p1 + r * p2) : (oma * p1 + a * p2);
            double tt = (p2 / thr) * 64.0;
            double g = t[tt < (double)(N - 1) ? (int)tt : (N - 1)];
            y[i] = dry * xi + wet * ((xi * g) * makeup);
        }
    }

    // The same arithmetic in the graph's eight stages, each its own loop over the block and no
    // code around them: copy in, power, smoother, gain lookup, gain applied, make-up, mix, copy
    // out. What the graph's structure costs at the least, without any framework.
    __attribute__((noinline)) void eightStages(const double* __restrict x, double* __restrict y,
                                               int n)
    {
        const double* __restrict t = tab.data();
        double in[kMaxBlock], b1[kMaxBlock], b2[kMaxBlock], g[kMaxBlock], applied[kMaxBlock],
            made[kMaxBlock], mixed[kMaxBlock];
        for (int i = 0; i < n; i++) in[i] = x[i];
        for (int i = 0; i < n; i++) { p1 = m * p1 + (om * in[i]) * in[i]; b1[i] = p1; }
        for (int i = 0; i < n; i++)
        {
            double v = b1[i];
            p2 = v < p2 ? (omr * v + r * p2) : (oma * v + a * p2);
            b2[i] = p2;
        }
        for (int i = 0; i < n; i++)
        {
            double tt = (b2[i] / thr) * 64.0;
            g[i] = t[tt < (double)(N - 1) ? (int)tt : (N - 1)];
        }
        for (int i = 0; i < n; i++) applied[i] = in[i] * g[i];
        for (int i = 0; i < n; i++) made[i] = applied[i] * makeup;
        for (int i = 0; i < n; i++) mixed[i] = wet * made[i] + dry * in[i];
        for (int i = 0; i < n; i++) y[i] = mixed[i];
    }

private:
    double m, om, a, oma, r, omr, thr, makeup, dry, wet;
    double p1 = 0, p2 = 0;
    std::vector<double> tab;
};

void perSample(benchmark::State& state, std::int64_t frames)
{
    state.counters["ns_per_sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(frames),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One of the floor's forms over the signal, block after block.
void runFloor(benchmark::State& state, void (Floor::*form)(const double*, double*, int))
{
    const int frames = static_cast<int>(state.range(0));
    Floor floor;
    const std::vector<double>& in = signal();
    std::vector<double> out(in.size());
    std::size_t at = 0;
    for (auto _ : state)
    {
        if (at + frames > in.size())
            at = 0;
        (floor.*form)(in.data() + at, out.data() + at, frames);
        benchmark::ClobberMemory();
        at += frames;
    }
    perSample(state, frames);
}

void FloorStaged(benchmark::State& state) { runFloor(state, &Floor::block); }
void FloorFused(benchmark::State& state)
{
    runFloor(state, &Floor::fused);
}
void EightStages(benchmark::State& state) { runFloor(state, &Floor::eightStages); }

// The chain of bench/filters/CompressorChain.h at this bench's rate, with the floor's settings
// set as the plugin sets them from its parameters.
struct FloorSettingsChain
{
    FloorSettingsChain()
    {
        const auto rate = static_cast<std::int32_t>(kRate);
        for (BaseFilter* f : chain.all())
        {
            f->setInputSamplingRate(rate);
            f->setOutputSamplingRate(rate);
        }
        const auto factor = [](double ms) { return std::exp(-1000.0 / (ms * kRate)); };
        chain.powerFilter.setMemory(std::exp(-1000.0 / (kRate * 10.0)));
        chain.attackReleaseFilter.setRelease(factor(100.0));
        chain.attackReleaseFilter.setAttack(factor(10.0));
        chain.gainComputer.setThreshold(std::pow(10.0, -20.0 / 10.0));
        chain.gainComputer.setRatio(4.0);
        chain.gainComputer.setSoftness(std::pow(10.0, 0.0));
        chain.gainComputer.setColor(0.1);
        chain.gainComputer.setQuality(0.02);
        chain.volumeFilter.setVolumeDb(6.0);
        chain.dryWetFilter.setDryWet(1.0);
        chain.gainComputer.waitForTable();
    }

    Bench::Chain chain;
};

void BareChain(benchmark::State& state)
{
    const int frames = static_cast<int>(state.range(0));
    FloorSettingsChain bare;
    const std::vector<double>& in = signal();
    std::vector<double> hostOut(kMaxBlock);
    std::size_t at = 0;
    for (auto _ : state)
    {
        if (at + frames > in.size())
            at = 0;
        bare.chain.processBlock(in.data() + at, hostOut.data(), frames);
        benchmark::ClobberMemory();
        at += frames;
    }
    perSample(state, frames);
}

void runProcess(benchmark::State& state, int32 sampleSize, bool automate)
{
    const int frames = static_cast<int>(state.range(0));
    Instance instance(sampleSize, kRealtime);
    const std::vector<double>& in = signal();
    signal32();
    std::size_t at = 0;
    for (auto _ : state)
    {
        if (at + frames > in.size())
            at = 0;
        ProcessData& data = automate ? instance.block(frames, in.data() + at, true)
                                     : instance.steadyBlock(frames, in.data() + at);
        instance.plugin.process(data);
        benchmark::ClobberMemory();
        at += frames;
    }
    perSample(state, frames);
}

double threadCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + 1e-9 * t.tv_nsec;
}
double processCpu()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + 1e-9 * t.tv_nsec;
}

void Process64(benchmark::State& state) { runProcess(state, kSample64, false); }
void Process32(benchmark::State& state) { runProcess(state, kSample32, false); }
// Slope changed in every block, back to back: the audio thread's direct curve.
void Automated64(benchmark::State& state) { runProcess(state, kSample64, true); }

// Real time: Slope set once every 10.7 ms (one 512-sample block at 48 kHz) for one second, on
// the gain computer itself. The worker's share of one core is the process's CPU time beyond
// this thread's over the wall time; then the time from the last change until the table is
// ready.
void RealTimeAutomation(benchmark::State& state)
{
    constexpr int frames = 512;
    const auto period = std::chrono::nanoseconds(static_cast<long>(frames / kRate * 1e9));
    double workerShare = 0.0;
    double readyMs = 0.0;
    for (auto _ : state)
    {
        GainVedidizOredevodurFilter<double> gain(1, 262144, 64);
        gain.setRatio(4.0);
        gain.setSoftness(1.0);
        gain.setColor(0.1);
        gain.setQuality(0.02);
        gain.waitForTable();
        const auto wall0 = std::chrono::steady_clock::now();
        const double proc0 = processCpu(), thread0 = threadCpu();
        auto next = wall0;
        const int blocks = static_cast<int>(kRate / frames);
        for (int b = 0; b < blocks; ++b)
        {
            gain.setRatio(3.5 + (b % 64) / 64.0);
            next += period;
            std::this_thread::sleep_until(next);
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                          wall0).count();
        workerShare += ((processCpu() - proc0) - (threadCpu() - thread0)) / wall;
        gain.setRatio(4.0);
        const auto last = std::chrono::steady_clock::now();
        while (gain.isRebuilding())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        readyMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                             last).count();
    }
    state.counters["worker_core_percent"] = 100.0 * workerShare / state.iterations();
    state.counters["table_ready_ms"] = readyMs / state.iterations();
}

// Offline: 20 s of audio in 512-sample blocks with Slope changed in every block.
void OfflineAutomation(benchmark::State& state)
{
    constexpr int frames = 512;
    const int blocks = static_cast<int>(20 * kRate / frames);
    double seconds = 0.0;
    for (auto _ : state)
    {
        Instance instance(kSample64, kOffline);
        const std::vector<double>& in = signal();
        const auto t0 = std::chrono::steady_clock::now();
        for (int b = 0; b < blocks; ++b)
            instance.plugin.process(
                instance.block(frames, in.data() + (b * frames) % (in.size() - frames), true));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["times_real_time"] = 20.0 * state.iterations() / seconds;
}

long residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

int threadCount()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/task"))
    {
        while (dirent* e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

// 50 instances: create + initialize each (through the factory), then set up, activate and
// process one block with its own curve settings; resident memory and threads added.
void ManyInstances(benchmark::State& state)
{
    constexpr int count = 50;
    double createMs = 0.0, kib = 0.0, threads = 0.0;
    module();
    classId();
    for (auto _ : state)
    {
        const long rss0 = residentKiB();
        const int threads0 = threadCount();
        std::vector<std::unique_ptr<Vst3Host::PluginInstance>> instances;
        std::vector<std::unique_ptr<Vst3Host::ProcessBuffers>> buffers;
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i)
            instances.push_back(std::make_unique<Vst3Host::PluginInstance>(
                module().factory(), classId(), &hostApplication()));
        createMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                              t0).count() / count;
        for (int i = 0; i < count; ++i)
        {
            auto& p = *instances[static_cast<std::size_t>(i)];
            buffers.push_back(std::make_unique<Vst3Host::ProcessBuffers>(kSample64, 512));
            p.setup(buffers.back()->setup(kRate));
            p.activate();
            Vst3Host::ParameterChanges changes;
            changes.add(kColor, 0, 0.1 + 0.8 * i / count);
            p.process(buffers.back()->prepare(512, &changes));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Freed memory stays resident in the allocator: only a process's first round shows
        // what instances take (run the benchmark alone, once per process, for this figure).
        static long firstRound = (residentKiB() - rss0) / count;
        kib += static_cast<double>(firstRound);
        threads += threadCount() - threads0;
        instances.clear();
    }
    state.counters["create_init_ms"] = createMs / state.iterations();
    state.counters["MB_per_instance"] = kib * 1024.0 / 1e6 / state.iterations();
    state.counters["threads_added"] = threads / state.iterations();
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(32)->Arg(64)->Arg(512);
}

BENCHMARK(FloorStaged)->Apply(sizes);
BENCHMARK(FloorFused)->Apply(sizes);
BENCHMARK(EightStages)->Apply(sizes);
BENCHMARK(BareChain)->Apply(sizes);
BENCHMARK(Process64)->Apply(sizes);
BENCHMARK(Process32)->Apply(sizes);
BENCHMARK(Automated64)->Arg(512);
BENCHMARK(RealTimeAutomation)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OfflineAutomation)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ManyInstances)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps every single run, in order, for the paired summary.
class ModuleSummary : public Bench::SummaryReporter
{
public:
    static void medianSpread(std::vector<double> v, double& median, double& low, double& high)
    {
        std::sort(v.begin(), v.end());
        median = v[v.size() / 2];
        low = v.front();
        high = v.back();
    }

    void ratio(const char* label, const std::string& num, const std::string& den) const
    {
        const auto a = values.find(num + " ns_per_sample");
        const auto b = values.find(den + " ns_per_sample");
        if (a == values.end() || b == values.end())
            return;
        std::vector<double> r;
        for (std::size_t k = 0; k < std::min(a->second.size(), b->second.size()); ++k)
            r.push_back(a->second[k] / b->second[k]);
        double med = 0, lo = 0, hi = 0;
        medianSpread(r, med, lo, hi);
        std::printf("%-34s %7.3f  (%.3f .. %.3f, %zu rounds)\n", label, med, lo, hi, r.size());
    }

    void printSummary() const
    {
        std::printf("\nratio (median, lowest .. highest round)\n");
        for (const char* n : {"32", "64", "512"})
        {
            const std::string s = n;
            ratio(("Process64 / floor at " + s).c_str(), "Process64/" + s, "FloorStaged/" + s);
            ratio(("Process64 / fused floor at " + s).c_str(), "Process64/" + s, "FloorFused/" + s);
            ratio(("Process32 / floor at " + s).c_str(), "Process32/" + s, "FloorStaged/" + s);
            ratio(("Process32 / Process64 at " + s).c_str(), "Process32/" + s, "Process64/" + s);
            ratio(("Process64 / bare chain at " + s).c_str(), "Process64/" + s, "BareChain/" + s);
            ratio(("bare chain / floor at " + s).c_str(), "BareChain/" + s, "FloorStaged/" + s);
            ratio(("eight stages / floor at " + s).c_str(), "EightStages/" + s,
                  "FloorStaged/" + s);
        }
        ratio("direct curve / steady at 512", "Automated64/512", "Process64/512");
        for (const auto& [key, v] : values)
        {
            if (key.find("ns_per_sample") != std::string::npos)
                continue;
            double med = 0, lo = 0, hi = 0;
            medianSpread(v, med, lo, hi);
            std::printf("%-50s %9.3f  (%.3f .. %.3f)\n", key.c_str(), med, lo, hi);
        }
    }

protected:
    void keep(const Run& run) override
    {
        const std::string name = run.benchmark_name();
        for (const auto& [key, counter] : run.counters)
            values[name + " " + key].push_back(counter.value);
    }

private:
    std::map<std::string, std::vector<double>> values;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--write-signal")
    {
        std::ofstream out(argv[2], std::ios::binary);
        for (double v : signal())
        {
            std::uint64_t bits = 0;
            std::memcpy(&bits, &v, sizeof v);
            for (int b = 0; b < 8; ++b)
                out.put(static_cast<char>((bits >> (8 * b)) & 0xFF));
        }
        return out ? 0 : 1;
    }
    return Orvo::Bench::runWithSummary<ModuleSummary>(argc, argv);
}
