// The audio thread beside a busy UI thread: one 64-sample block per
// iteration through the processor's vtable, while another thread loops over
// setState from a stream whose reads take 20 ms each, getState,
// setParamNormalized, getParamStringByValue and editor edits. Each block is
// timed on its own; the counters give the worst block against one block's
// duration at 48 kHz (1.333 ms) and how many blocks took longer, with and
// without the UI load (the difference is what the load costs the audio thread),
// and the longest editor edit call. That call includes the wait for the lock,
// which blocks run back to back here hold almost always (a host spaces them by
// a block's duration), so it bounds an edit's hold on the lock from above.
//
//   taskset -c 12-14 orvo_bench_ui_load --benchmark_repetitions=3

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/vst3/IAudioProcessor.h"
#include "platform/vst3/IComponent.h"
#include "platform/vst3/IEditController.h"
#include "plugin/MakePlug.h"
#include "plugin/OrvoVedidizOredevodur.h"
#include "tools/vst3host/MemoryStream.h"
#include "tools/vst3host/ProcessBuffers.h"

namespace
{

using namespace Orvo;
using namespace Orvo::Vst;
using Clock = std::chrono::steady_clock;

constexpr double kRate = 48000.0;
constexpr int32 kBlock = 64;
constexpr auto kBlockDuration = std::chrono::nanoseconds(1333333);

class SlowStream : public Vst3Host::MemoryStream
{
public:
    using MemoryStream::MemoryStream;
    tresult ORVO_VST_CALL read(void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return MemoryStream::read(buffer, numBytes, numBytesRead);
    }
};

void ProcessBesideUiLoad(benchmark::State& state)
{
    OrvoVedidizOredevodur* plug = makePlug(IPlugInstanceInfo{});
    if (plug == nullptr)
    {
        state.SkipWithError("no plugin object");
        return;
    }
    IComponent* component = static_cast<ComponentStateForwarder*>(plug);
    IAudioProcessor* processor = plug;
    IEditController* controller = static_cast<ControllerStateForwarder*>(plug);
    component->initialize(nullptr);
    ProcessSetup setup{kRealtime, kSample32, kBlock, kRate};
    processor->setupProcessing(setup);
    component->activateBus(kAudio, kInput, 0, 1);
    component->activateBus(kAudio, kOutput, 0, 1);
    component->setActive(1);
    Vst3Host::ProcessBuffers buffers(kSample32, kBlock);
    for (int i = 0; i < kBlock; ++i)
        buffers.setInput(0, i, 0.5 * ((i % 16) / 8.0 - 1.0));
    Vst3Host::MemoryStream saved;
    controller->getState(&saved);
    const std::vector<std::uint8_t> chunk = saved.bytes();

    // The UI thread: everything a host's UI and the editor do, in a loop.
    std::atomic<bool> stop{false};
    std::atomic<long> restores{0};
    Clock::duration worstEdit{};
    std::thread ui([&] {
        String128 text{};
        for (int round = 0; !stop.load(std::memory_order_relaxed); ++round)
        {
            if (state.range(0) == 0)
            {
                // The reference: the same blocks beside an idle UI thread.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            SlowStream slow(chunk);
            controller->setState(&slow);
            restores.fetch_add(1, std::memory_order_relaxed);
            Vst3Host::MemoryStream out;
            controller->getState(&out);
            for (ParamID id = 0; id < 10; ++id)
            {
                const double n = (round % 9) / 9.0;
                controller->setParamNormalized(id, n);
                controller->getParamStringByValue(id, n, text);
                // An editor edit, timed with its wait for the lock.
                const Clock::time_point editStart = Clock::now();
                plug->setParameterFromGUI(static_cast<int>(id), n);
                worstEdit = std::max(worstEdit, Clock::now() - editStart);
            }
        }
    });

    Clock::duration worst{};
    std::int64_t overBlock = 0;
    ProcessData& data = buffers.prepare(kBlock);
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        processor->process(data);
        const Clock::duration took = Clock::now() - start;
        worst = std::max(worst, took);
        overBlock += took > kBlockDuration;
        benchmark::ClobberMemory();
    }
    stop.store(true);
    ui.join();

    state.counters["worst_ms"] = std::chrono::duration<double, std::milli>(worst).count();
    state.counters["blocks_over_1.333ms"] = static_cast<double>(overBlock);
    state.counters["slow_restores"] = static_cast<double>(restores.load());
    state.counters["worst_edit_ms"] = std::chrono::duration<double, std::milli>(worstEdit).count();
    component->setActive(0);
    component->terminate();
    component->release();
}

// 10^5 blocks of 64 samples (2.1 minutes of audio at 48 kHz); argument 1 with
// the UI load, 0 beside an idle UI thread (what the machine alone costs).
BENCHMARK(ProcessBesideUiLoad)->Arg(0)->Arg(1)->Iterations(100000)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
