// The plugin entered from two real threads as a host does: the audio thread
// applies parameter changes and processes blocks under the plugin lock while
// the main thread applies presets and states, makes editor edits, saves the
// parameter block and resets. Run under ThreadSanitizer, any filter touched
// outside the lock shows as a race; without it, the output must stay finite.

#include "plugin/OrvoVedidizOredevodur.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

namespace Orvo
{
namespace
{

TEST(PluginConcurrency, AudioAndMainThreadsShareThePluginThroughItsLock)
{
    OrvoVedidizOredevodur plug{IPlugInstanceInfo{}};
    plug.restorePreset(0);
    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::atomic<bool> finite{true};

    std::thread audio([&] {
        std::vector<double> in(128);
        std::vector<double> out(128);
        double* inputs[] = {in.data()};
        double* outputs[] = {out.data()};
        long n = 0;
        while (!stop.load())
        {
            for (std::size_t i = 0; i < in.size(); ++i)
                in[i] = std::sin(0.01 * static_cast<double>(n * 128 + static_cast<long>(i)));
            std::lock_guard<std::recursive_mutex> lock(plug.mutex());
            const int idx = static_cast<int>(n % OrvoVedidizOredevodur::kNumParams);
            plug.getParam(idx)->setNormalized(static_cast<double>(n % 17) / 16.0);
            plug.parameterChanged(idx);
            plug.processBlock(inputs, outputs, 128);
            for (double y : out)
                if (!std::isfinite(y))
                    finite.store(false);
            ++n;
            blocks.store(n);
        }
    });

    ByteChunk saved;
    for (int round = 0; round < 200; ++round)
    {
        plug.restorePreset(round % 2);
        plug.setParameterFromGUI(round % OrvoVedidizOredevodur::kNumParams,
                                 static_cast<double>(round % 11) / 10.0);
        saved.clear();
        {
            std::lock_guard<std::recursive_mutex> lock(plug.mutex());
            plug.SerializeParams(saved);
        }
        plug.UnserializeParams(saved, 0);
        // Main-thread reads without the lock, as a host's controller does.
        for (int i = 0; i < plug.numParams(); ++i)
            (void)plug.getParam(i)->getNormalized();
        if (round % 50 == 0)
        {
            plug.setSampleRate(round % 100 == 0 ? 48000.0 : 44100.0);
            plug.reset();
        }
    }
    // Let the audio thread run a few blocks after the last change.
    const long seen = blocks.load();
    while (blocks.load() < seen + 10)
        std::this_thread::yield();
    stop.store(true);
    audio.join();
    plug.waitForSettledState();
    EXPECT_TRUE(finite.load());
    EXPECT_GT(blocks.load(), 10);
}

// Threads of this process, where the system shows them (Linux); -1 elsewhere.
int threadCount()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    return -1;
}

// 500 instances, each with curve settings of its own, a block processed in
// each and all destroyed again, most of them with their rebuild still pending
// or running on the module's rebuild pool: the thread count stays put, every
// output is finite, and a waited-for table gives the same block as a fresh
// instance of the same settings that waited too.
TEST(PluginConcurrency, FiveHundredInstancesShareTheModulesRebuildPool)
{
    using P = OrvoVedidizOredevodur;
    constexpr int kInstances = 500;
    constexpr int kAlive = 100; // at a time, to keep the memory modest under the sanitizers
    constexpr int kFrames = 64;
    std::vector<double> in(kFrames);
    for (int i = 0; i < kFrames; ++i)
        in[static_cast<std::size_t>(i)] = std::sin(0.3 * i);
    const auto apply = [](P& plug, int k) {
        plug.restorePreset(0);
        const double curve[][2] = {{P::kSlope, 1.5 + (k % 37) * 0.5},
                                   {P::kSoftness, -4.0 + (k % 9) * 0.5},
                                   {P::kColor, -0.5 + (k % 11) * 0.1},
                                   {P::kQuality, 0.01 + (k % 19) * 0.01},
                                   {P::kThreshold, -static_cast<double>(k % 40)}};
        for (const auto& [index, value] : curve)
        {
            plug.getParam(static_cast<int>(index))->setClamped(value);
            plug.parameterChanged(static_cast<int>(index));
        }
    };
    const auto block = [&](P& plug) {
        std::vector<double> out(kFrames);
        double* inputs[] = {in.data()};
        double* outputs[] = {out.data()};
        std::lock_guard<std::recursive_mutex> lock(plug.mutex());
        plug.processBlock(inputs, outputs, kFrames);
        return out;
    };

    // With one instance the module's rebuild pool runs (and any thread a sanitizer
    // adds has started): the count with 100 alive must be the same.
    auto keeper = std::make_unique<P>(IPlugInstanceInfo{});
    const int threads = threadCount();
    for (int first = 0; first < kInstances; first += kAlive)
    {
        std::vector<std::unique_ptr<P>> plugs;
        for (int k = first; k < first + kAlive; ++k)
        {
            plugs.push_back(std::make_unique<P>(IPlugInstanceInfo{}));
            apply(*plugs.back(), k);
            if (k % 125 == 0)
                plugs.back()->waitForSettledState();
            const std::vector<double> out = block(*plugs.back());
            for (double y : out)
                ASSERT_TRUE(std::isfinite(y)) << "instance " << k;
            if (k % 125 == 0)
            {
                P fresh{IPlugInstanceInfo{}};
                apply(fresh, k);
                fresh.waitForSettledState();
                EXPECT_EQ(block(fresh), out) << "instance " << k;
            }
        }
        if (threads > 0)
        {
            EXPECT_EQ(threadCount(), threads) << "one pool for all instances";
        }
        plugs.clear(); // most with a rebuild pending or in flight
    }
    keeper.reset();
}

} // namespace
} // namespace Orvo
