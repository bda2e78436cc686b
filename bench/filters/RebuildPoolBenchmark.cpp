// The rebuild pool's size and priority against what it is for. 64 compressor chains at the
// plugin's table size, run by two audio threads of normal priority (a host's process threads,
// one a core on two cores), each processing a 512-sample block through its half of the chains
// every 10.7 ms (a host's cycle at 48 kHz) beside 2 ms of the host's own work (a fixed amount
// of arithmetic: about 20 % of a core with the chains), and applying the curve changes of its
// chains at the start of a cycle, as a host hands them over. Per pool size (the argument):
//   Burst: Color changed on all 64 at once (a preset, or automation that stops on every track):
//          the time until the last table is ready, the audio threads' mean and worst cycle
//          meanwhile, and the CPU time the pool took.
//   Loop:  Color changed on one chain a cycle, in turn (94 changes/s, each a rebuild), for 3 s:
//          the audio threads' mean and worst cycle, the share of blocks on the direct curve
//          (table not ready), and the pool's share of one core.
// Pin it to two cores, so that the pool competes with the audio threads as on a 2-core machine:
//
//   taskset -c 2,3 build/bench/filters/orvo_bench_rebuild_pool --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true      (one line)

#include "bench/filters/CompressorChain.h"
#include "filters/dynamic/GainFilterWorker.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace
{

using namespace Orvo;
using Clock = std::chrono::steady_clock;

constexpr int kInstances = 64;
constexpr int kAudioThreads = 2;
constexpr int kFrames = 512;
constexpr int kWarmCycles = 20;
constexpr double kHostWorkSeconds = 0.002;
const auto kPeriod = std::chrono::nanoseconds(static_cast<long>(kFrames / 48000.0 * 1e9));

double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// A fixed amount of arithmetic, which a thread that is preempted takes longer to get through.
double hostWork(long steps)
{
    double x = 1.0;
    for (long i = 0; i < steps; ++i)
    {
        x = std::sqrt(x + 1.0);
    }
    return x;
}

// The steps of hostWork that take kHostWorkSeconds of a thread's CPU time on this machine.
long hostWorkSteps()
{
    static const long steps = []
    {
        constexpr long kTrial = 1000000;
        const double cpu0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        benchmark::DoNotOptimize(hostWork(kTrial));
        const double seconds = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
        return static_cast<long>(kTrial * kHostWorkSeconds / seconds);
    }();
    return steps;
}

// The pools started while it lives have `threads` threads.
class PoolOfSize
{
public:
    explicit PoolOfSize(unsigned threads) : schedule{threads, &reached, nullptr}
    {
        set = GainFilterWorker::instance().setSchedule(&schedule);
    }
    ~PoolOfSize() { GainFilterWorker::instance().setSchedule(nullptr); }
    PoolOfSize(const PoolOfSize&) = delete;
    PoolOfSize& operator=(const PoolOfSize&) = delete;

    bool set = false;

private:
    static void reached(void*, GainFilterWorker::SchedulePoint) {}
    GainFilterWorker::Schedule schedule;
};

// What the audio threads measured in one run, from its cycle `from` on.
struct Run
{
    double meanUs = 0.0;
    double worstUs = 0.0;
    double directShare = 0.0; // of the blocks
    double wallSeconds = 0.0;
    double audioCpuSeconds = 0.0;
};

// What a run does before each cycle of each audio thread: its curve changes.
class Script
{
public:
    virtual ~Script() = default;
    // Before cycle c of thread t, on that thread: changes only that thread's chains (setters
    // and blocks of one chain never overlap). False ends the run for every thread.
    virtual bool before(int c, int t) = 0;
};

class Host
{
public:
    Host() : in(kFrames)
    {
        for (int n = 0; n < kFrames; ++n)
        {
            in[static_cast<std::size_t>(n)] = 0.5 * std::sin(0.05 * n); // above the threshold
        }
        for (int i = 0; i < kInstances; ++i)
        {
            chains.push_back(std::make_unique<Bench::Chain>());
        }
    }

    bool allReady() const
    {
        return std::none_of(chains.begin(), chains.end(),
                            [](const auto& c) { return c->gainComputer.isRebuilding(); });
    }

    // Whether thread t runs chain k.
    static bool owns(int t, std::size_t k) { return static_cast<int>(k % kAudioThreads) == t; }

    // Up to `cycles` cycles on kAudioThreads threads, one cycle every kPeriod each.
    Run run(int cycles, int from, Script& script)
    {
        std::vector<Share> shares(kAudioThreads);
        std::atomic<bool> stop{false};
        const auto start = Clock::now();
        std::vector<std::thread> audio;
        for (int t = 0; t < kAudioThreads; ++t)
        {
            audio.emplace_back(&Host::audioThread, this, t, cycles, from, std::ref(script), start,
                               std::ref(stop), std::ref(shares[static_cast<std::size_t>(t)]));
        }
        for (std::thread& t : audio)
        {
            t.join();
        }
        Run r;
        long counted = 0;
        long direct = 0;
        long blocks = 0;
        double sum = 0.0;
        for (const Share& share : shares)
        {
            sum += share.sumUs;
            counted += share.cycles;
            direct += share.direct;
            blocks += share.blocks;
            r.worstUs = std::max(r.worstUs, share.worstUs);
            r.audioCpuSeconds += share.cpuSeconds;
        }
        r.meanUs = sum / static_cast<double>(std::max(1L, counted));
        r.directShare = static_cast<double>(direct) / static_cast<double>(std::max(1L, blocks));
        r.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        return r;
    }

    std::vector<std::unique_ptr<Bench::Chain>> chains;

private:
    struct Share
    {
        double sumUs = 0.0;
        double worstUs = 0.0;
        long cycles = 0;
        long direct = 0;
        long blocks = 0;
        double cpuSeconds = 0.0;
    };

    void audioThread(int t, int cycles, int from, Script& script, Clock::time_point start,
                     std::atomic<bool>& stop, Share& share)
    {
        const long workSteps = hostWorkSteps();
        std::vector<double> out(kFrames);
        const double cpu0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        auto next = start;
        for (int c = 0; c < cycles && !stop.load(std::memory_order_relaxed); ++c)
        {
            next += kPeriod;
            std::this_thread::sleep_until(next);
            if (!script.before(c, t))
            {
                stop.store(true, std::memory_order_relaxed);
                break;
            }
            const auto t0 = Clock::now();
            for (std::size_t k = 0; k < chains.size(); ++k)
            {
                if (!owns(t, k))
                {
                    continue;
                }
                if (c >= from)
                {
                    share.direct += chains[k]->gainComputer.isRebuilding();
                    ++share.blocks;
                }
                chains[k]->processBlock(in.data(), out.data(), kFrames);
            }
            benchmark::DoNotOptimize(hostWork(workSteps));
            const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
            benchmark::DoNotOptimize(out.data());
            if (c >= from)
            {
                share.sumUs += us;
                share.worstUs = std::max(share.worstUs, us);
                ++share.cycles;
            }
        }
        share.cpuSeconds = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
    }

    std::vector<double> in;
};

// Color changed on every chain at cycle kWarmCycles; the run ends once every table is ready.
class BurstScript : public Script
{
public:
    BurstScript(Host& host, double color) : host(host), color(color) {}

    bool before(int c, int t) override
    {
        if (c == kWarmCycles)
        {
            if (t == 0)
            {
                burstAt.store(Clock::now().time_since_epoch().count());
            }
            for (std::size_t k = 0; k < host.chains.size(); ++k)
            {
                if (Host::owns(t, k))
                {
                    host.chains[k]->gainComputer.setColor(color);
                }
            }
        }
        else if (c > kWarmCycles && t == 0 && host.allReady())
        {
            readyAt.store(Clock::now().time_since_epoch().count());
            return false;
        }
        return true;
    }

    double readyMs() const
    {
        return std::chrono::duration<double, std::milli>(
                   Clock::duration(readyAt.load() - burstAt.load()))
            .count();
    }

private:
    Host& host;
    const double color;
    std::atomic<Clock::rep> burstAt{0};
    std::atomic<Clock::rep> readyAt{0};
};

// Color changed on one chain a cycle from cycle kWarmCycles on, each chain in turn.
class LoopScript : public Script
{
public:
    LoopScript(Host& host, int round) : host(host), round(round) {}

    bool before(int c, int t) override
    {
        const int k = c - kWarmCycles;
        const auto chain = static_cast<std::size_t>(k % kInstances);
        if (k >= 0 && Host::owns(t, chain))
        {
            host.chains[chain]->gainComputer.setColor(0.1 + 0.1 * ((k / kInstances + round) % 2));
        }
        return true;
    }

private:
    Host& host;
    const int round;
};

void Burst(benchmark::State& state)
{
    const PoolOfSize pool(static_cast<unsigned>(state.range(0)));
    if (!pool.set)
    {
        state.SkipWithError("a gain computer is still alive");
        return;
    }
    Host host;
    double readyMs = 0.0;
    double meanUs = 0.0;
    double worstUs = 0.0;
    double poolCpuMs = 0.0;
    int round = 0;
    for (auto _ : state)
    {
        BurstScript script(host, (++round % 2) * 0.1);
        const double process0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const Run r = host.run(kWarmCycles + 2000, kWarmCycles, script);
        const double process = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0;
        readyMs += script.readyMs();
        meanUs += r.meanUs;
        worstUs = std::max(worstUs, r.worstUs);
        poolCpuMs += 1e3 * (process - r.audioCpuSeconds);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ready_ms"] = readyMs / n;
    state.counters["cycle_mean_us"] = meanUs / n;
    state.counters["cycle_worst_us"] = worstUs;
    state.counters["pool_cpu_ms"] = poolCpuMs / n;
}

void Loop(benchmark::State& state)
{
    const PoolOfSize pool(static_cast<unsigned>(state.range(0)));
    if (!pool.set)
    {
        state.SkipWithError("a gain computer is still alive");
        return;
    }
    Host host;
    constexpr int kCycles = 300;
    double meanUs = 0.0;
    double worstUs = 0.0;
    double direct = 0.0;
    double poolCores = 0.0;
    int round = 0;
    for (auto _ : state)
    {
        LoopScript script(host, ++round);
        const double process0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const Run r = host.run(kWarmCycles + kCycles, kWarmCycles, script);
        const double process = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0;
        meanUs += r.meanUs;
        worstUs = std::max(worstUs, r.worstUs);
        direct += r.directShare;
        poolCores += (process - r.audioCpuSeconds) / r.wallSeconds;
        // The last tables finish before the next round.
        while (!host.allReady())
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["cycle_mean_us"] = meanUs / n;
    state.counters["cycle_worst_us"] = worstUs;
    state.counters["direct_percent"] = 100.0 * direct / n;
    state.counters["pool_core_percent"] = 100.0 * poolCores / n;
}

BENCHMARK(Burst)->DenseRange(1, 4)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Loop)->DenseRange(1, 4)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
