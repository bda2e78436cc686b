// Offline renders with a curve parameter automated in every block: the result
// depends only on the input and the changes, never on how fast the machine or
// the plug-in's background work is.

#include "PluginFixture.h"
#include "tools/vst3host/ParameterChanges.h"
#include "tools/vst3host/ProcessBuffers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>
#include <vector>

namespace Orvo::HostTest
{
namespace
{

constexpr Vst::ParamID kSlopeId = 4;
constexpr Vst::ParamID kColorId = 6;
constexpr int kBlock = 512;

// 3 s at 44.1 kHz: Slope moves in every block for the first second, then holds
// (the table takes over), then one more change of Color alone.
std::vector<double> render(Vst3Host::PluginInstance& instance)
{
    Vst3Host::ProcessBuffers buffers(Vst::kSample64, kBlock);
    instance.setup(buffers.setup(kSampleRate, Vst::kOffline));
    instance.activate();
    Vst3Host::ParameterChanges changes;
    const int blocks = static_cast<int>(3 * kSampleRate) / kBlock;
    std::vector<double> out;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < kBlock; ++i)
        {
            const double t = (b * kBlock + i) / kSampleRate;
            buffers.setInput(
                0, i, std::sin(2 * std::numbers::pi * 220 * t) * (0.2 + 0.8 * ((b / 20) % 2)));
        }
        changes.clear();
        if (b < blocks / 3)
            changes.add(kSlopeId, 0, 0.1 + 0.3 * ((b * 7) % 13) / 13.0);
        if (b == 2 * blocks / 3)
            changes.add(kColorId, 0, 0.9);
        EXPECT_EQ(instance.process(buffers.prepare(kBlock, &changes, Vst::kOffline)),
                  Vst::kResultOk);
        for (int i = 0; i < kBlock; ++i)
            out.push_back(buffers.output(0, i));
    }
    instance.deactivate();
    return out;
}

class OfflineAutomationTest : public PluginFixture
{
};

TEST_F(OfflineAutomationTest, TheSameBytesOnAnIdleAndOnALoadedMachine)
{
    const std::vector<double> idle = render(*plugin);

    // Every core but one busy while a second instance renders the same.
    std::atomic<bool> stop{false};
    std::vector<std::thread> load;
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i + 1 < cores; ++i)
        load.emplace_back([&] {
            volatile double sink = 1.0;
            while (!stop.load(std::memory_order_relaxed))
                sink = std::sqrt(sink + 1.0);
        });
    auto second = makeInstance();
    const std::vector<double> loaded = render(*second);
    stop.store(true);
    for (std::thread& t : load)
        t.join();

    ASSERT_EQ(idle.size(), loaded.size());
    EXPECT_EQ(std::memcmp(idle.data(), loaded.data(), idle.size() * sizeof(double)), 0);
    for (double y : idle)
        ASSERT_TRUE(std::isfinite(y));
}

} // namespace
} // namespace Orvo::HostTest
