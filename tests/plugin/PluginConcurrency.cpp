// The plugin entered from two real threads as a host does: the audio thread
// applies parameter changes and processes blocks under the plugin lock while
// the main thread applies presets and states, makes editor edits, saves the
// parameter block and resets. Run under ThreadSanitizer, any filter touched
// outside the lock shows as a race; without it, the output must stay finite.

#include "plugin/OrvoVedidizOredevodur.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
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

} // namespace
} // namespace Orvo
