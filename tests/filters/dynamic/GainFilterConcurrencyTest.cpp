// Real threads against the gain computer's table worker. Run under ThreadSanitizer by the tsan
// preset (label "concurrency").

#include "filters/core/InPointerFilter.h"
#include "filters/core/OutPointerFilter.h"
#include "tests/filters/support/GainProbes.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace Orvo::FilterTest {
namespace {

constexpr std::uint64_t kRandomState = 0x2545f4914f6cdd1dULL;
constexpr std::uint64_t kTableSize = 16384;
constexpr std::uint64_t kResolution = 64;
constexpr std::size_t kProbes = 64;

struct Curve
{
    double ratio;
    double softness;
    double color;
    double quality;
};

// Broad bumps of different heights: every pair of curves differs at every probed entry, so a
// table written half with one curve and half with another matches neither.
const std::array<Curve, 4> kCurves = {{{2.0, 0.01, 0.5, 0.001},
                                       {3.0, 0.1, -0.4, 0.002},
                                       {1.5, 1.0, 0.8, 0.0005},
                                       {6.0, 0.001, 0.2, 0.003}}};

void apply(GainVedidizOredevodurFilter<double>& filter, const Curve& curve)
{
    filter.setRatio(curve.ratio);
    filter.setSoftness(curve.softness);
    filter.setColor(curve.color);
    filter.setQuality(curve.quality);
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The expected values for one curve: its exact gains at the probe levels and its complete table.
struct Reference
{
    std::vector<double> direct;
    std::vector<double> stepped;
    std::vector<double> table;
};

TEST(GainFilterConcurrency, BlocksRacingCurveSettersNeverReadAHalfBuiltTable)
{
    // Probe levels spread over the whole table, between two steps, so that the exact curve and
    // the table never give the same value and a table torn at any entry shows.
    std::vector<std::size_t> positions(kProbes);
    std::vector<double> levels(kProbes);
    for (std::size_t j = 0; j < kProbes; ++j)
    {
        positions[j] = j * (kTableSize / kProbes) + 100;
        levels[j] = (static_cast<double>(positions[j]) + 0.5) / static_cast<double>(kResolution);
    }
    std::vector<Reference> references;
    for (const Curve& curve : kCurves)
    {
        ViewedColoredFilter model(1, 16, 1);
        apply(model, curve);
        Reference r;
        for (std::size_t j = 0; j < kProbes; ++j)
        {
            r.direct.push_back(model.computeGain(levels[j]));
            r.stepped.push_back(model.computeGain(static_cast<double>(positions[j]) /
                                                  static_cast<double>(kResolution)));
        }
        for (std::uint64_t i = 0; i < kTableSize; ++i)
        {
            r.table.push_back(model.computeGain(static_cast<double>(i) /
                                                static_cast<double>(kResolution)));
        }
        references.push_back(std::move(r));
    }
    for (std::size_t a = 0; a < kCurves.size(); ++a)
    {
        for (std::size_t j = 0; j < kProbes; ++j)
        {
            ASSERT_NE(references[a].direct[j], references[a].stepped[j]);
            for (std::size_t b = 0; b < a; ++b)
            {
                ASSERT_NE(references[a].stepped[j], references[b].stepped[j]);
                ASSERT_NE(references[a].direct[j], references[b].direct[j]);
            }
        }
    }

    ViewedColoredFilter gain(1, kTableSize, kResolution);
    std::vector<double> output(kProbes);
    InPointerFilter<double> source(nullptr, 1, 0, false);
    OutPointerFilter<double> sink(nullptr, 1, 0, false);
    for (BaseFilter* f : std::initializer_list<BaseFilter*>{&source, &gain, &sink})
    {
        f->setInputSamplingRate(44100);
    }
    gain.connectInput(0, &source, 0);
    sink.connectInput(0, &gain, 0);

    // The plugin lock: blocks and setters never overlap; the worker runs outside it.
    std::mutex pluginLock;
    std::size_t curveInForce = 0;
    apply(gain, kCurves[0]);

    std::atomic<bool> settersDone{false};
    std::atomic<std::uint64_t> blocksDone{0};
    std::uint64_t directBlocks = 0;
    std::uint64_t tableBlocks = 0;
    std::uint64_t badBlocks = 0;

    std::thread audio([&] {
        while (!settersDone.load(std::memory_order_acquire))
        {
            std::size_t curve = 0;
            {
                const std::lock_guard<std::mutex> lock(pluginLock);
                curve = curveInForce;
                source.attachBuffer(levels.data(), static_cast<std::int64_t>(kProbes));
                sink.attachBuffer(output.data(), static_cast<std::int64_t>(kProbes));
                sink.process(static_cast<std::int64_t>(kProbes));
            }
            const Reference& r = references[curve];
            bool direct = true;
            bool table = true;
            for (std::size_t j = 0; j < kProbes; ++j)
            {
                direct = direct && sameBits(output[j], r.direct[j]);
                table = table && sameBits(output[j], r.stepped[j]);
            }
            // A table of an older curve is as wrong as a torn one: once Ready, the table is
            // that of the settings in force.
            directBlocks += direct;
            tableBlocks += table;
            badBlocks += !direct && !table;
            blocksDone.fetch_add(1, std::memory_order_release);
        }
    });

    std::mt19937_64 random(kRandomState);
    std::size_t last = 0;
    for (int change = 1; change <= 2000; ++change)
    {
        {
            const std::lock_guard<std::mutex> lock(pluginLock);
            last = (last + 1 + random() % (kCurves.size() - 1)) % kCurves.size();
            apply(gain, kCurves[last]);
            curveInForce = last;
        }
        if (change % 50 == 0)
        {
            // Let the table finish and be used by at least one whole block.
            gain.waitForTable();
            const std::uint64_t seen = blocksDone.load(std::memory_order_acquire);
            while (blocksDone.load(std::memory_order_acquire) < seen + 2)
            {
                std::this_thread::yield();
            }
        }
        else if (random() % 4 == 0)
        {
            std::this_thread::yield();
        }
    }
    settersDone.store(true, std::memory_order_release);
    audio.join();

    RecordProperty("directBlocks", static_cast<int>(directBlocks));
    RecordProperty("tableBlocks", static_cast<int>(tableBlocks));
    EXPECT_EQ(badBlocks, 0u);
    EXPECT_GT(directBlocks, 0u);
    EXPECT_GT(tableBlocks, 0u);

    gain.waitForTable();
    EXPECT_FALSE(gain.isRebuilding());
    const std::vector<double>& finalTable = gain.table();
    for (std::uint64_t i = 0; i < kTableSize; ++i)
    {
        ASSERT_TRUE(sameBits(finalTable[i], references[last].table[i])) << "entry " << i;
    }
}

TEST(GainFilterConcurrency, SettersFromAnotherThreadWhileTheWorkerRunsLoseNoRequest)
{
    // Setters from a second thread at random moments of the worker's passes, the last one
    // often near the end of a pass: whatever the worker was doing, the table ends as the curve
    // of the last settings, at every entry.
    ViewedColoredFilter gain(1, kTableSize, kResolution);
    ViewedColoredFilter model(1, 16, 1);
    std::mt19937_64 random(kRandomState);
    for (int burst = 0; burst < 20; ++burst)
    {
        std::vector<int> pausesUs(20);
        for (int& pause : pausesUs)
        {
            pause = static_cast<int>(random() % 400);
        }
        const double color = static_cast<double>(random() % 1000) / 1000.0;
        std::thread setter([&] {
            for (std::size_t call = 0; call < pausesUs.size(); ++call)
            {
                gain.setColor(color + static_cast<double>(call) * 1e-3);
                std::this_thread::sleep_for(std::chrono::microseconds(pausesUs[call]));
            }
        });
        setter.join();
        gain.waitForTable();
        model.setColor(color + static_cast<double>(pausesUs.size() - 1) * 1e-3);
        for (std::uint64_t i = 0; i < kTableSize; ++i)
        {
            ASSERT_TRUE(sameBits(gain.table()[i],
                                 model.computeGain(static_cast<double>(i) /
                                                   static_cast<double>(kResolution))))
                << "burst " << burst << " entry " << i;
        }
    }
}

TEST(GainFilterConcurrency, DestructionRightAfterASetterWaitsForTheWorker)
{
    std::vector<double> levels(256, 0.5);
    std::vector<double> output(256);
    for (int round = 0; round < 200; ++round)
    {
        auto gain = std::make_unique<GainVedidizOredevodurFilter<double>>(1, kTableSize,
                                                                          kResolution);
        switch (round % 4)
        {
        case 0:
            gain->setColor(0.1 * round);
            break;
        case 1:
            for (int call = 0; call < 10; ++call)
            {
                gain->setQuality(0.01 + call);
            }
            break;
        case 2: {
            // A block on the direct path between the setter and the end.
            InPointerFilter<double> source(levels.data(), 1, 256, false);
            OutPointerFilter<double> sink(output.data(), 1, 256, false);
            source.setInputSamplingRate(44100);
            gain->setInputSamplingRate(44100);
            sink.setInputSamplingRate(44100);
            gain->connectInput(0, &source, 0);
            sink.connectInput(0, gain.get(), 0);
            gain->setRatio(2.0 + round);
            sink.process(256);
            break;
        }
        default:
            // Destroyed by another thread than the one that set it.
            gain->setSoftness(0.5);
            std::thread([owned = std::move(gain)]() mutable { owned.reset(); }).join();
            break;
        }
        gain.reset();
    }
}

} // namespace
} // namespace Orvo::FilterTest
