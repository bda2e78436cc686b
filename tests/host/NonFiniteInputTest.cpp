// Bad samples from the host (NaN, infinities, magnitudes whose square overflows a double) never
// stick: one second after the last of them the output equals, to 1e-9, the output for the same
// input with those samples replaced by 0, at any settings, in 32-bit and 64-bit, real time and
// offline, with the gain table settled or being rebuilt. No output sample other than a bad
// sample's own is NaN or infinite.

#include "BlockRunner.h"
#include "PluginFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace Orvo::HostTest
{
namespace
{

constexpr double kRate = 48000.0;
constexpr Vst::int32 kMaxBlock = 1024;
constexpr std::size_t kSecond = 48000;
constexpr double kTolerance = 1e-9;
constexpr Vst::ParamID kColorId = 6;
const std::vector<int> kBlockSizes = {512, 77, 1024, 300};

struct BadKind
{
    const char* name;
    double value;
    bool in32; // a 32-bit host can send it (a float is at most 3.4e38, whose square is finite)
};

const BadKind kBadKinds[] = {
    {"NaN", std::numeric_limits<double>::quiet_NaN(), true},
    {"+inf", std::numeric_limits<double>::infinity(), true},
    {"-inf", -std::numeric_limits<double>::infinity(), true},
    {"1e155", 1e155, false},
};

// Plain values by parameter index; the rest stay at preset 0.
struct Settings
{
    const char* name;
    std::vector<std::pair<Vst::ParamID, double>> plain;
};

const Settings kSettings[] = {
    {"Preset0", {}},
    {"Threshold26Slope4", {{3, -26.0}, {4, 4.0}}},
    {"SlowHardColored",
     {{0, 100.0},
      {1, 100.0},
      {2, 100.0},
      {3, -40.0},
      {4, 100.0},
      {5, 0.0},
      {6, 0.5},
      {7, 0.2},
      {8, 40.0},
      {9, 0.5}}},
    {"InstantDipParallel",
     {{0, 0.0}, {1, 1.0}, {2, 1.0}, {3, -10.0}, {4, 1.5}, {6, -0.5}, {7, 0.01}, {9, 0.3}}},
};

// sample size, process mode, table rebuilding, settings index
using Case = std::tuple<Vst::int32, Vst::int32, bool, int>;

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    const auto [size, mode, rebuilding, settings] = info.param;
    return std::string(size == Vst::kSample64 ? "Sample64" : "Sample32") +
           (mode == Vst::kOffline ? "Offline" : "Realtime") +
           (rebuilding ? "Rebuilding" : "Settled") + kSettings[settings].name;
}

// Where the bad samples of one kind go in its window: one alone, a run of 100, one more 0.1 s on.
std::vector<std::size_t> burstOffsets()
{
    std::vector<std::size_t> offsets = {0};
    for (std::size_t n = 1000; n < 1100; ++n)
        offsets.push_back(n);
    offsets.push_back(4800);
    return offsets;
}
constexpr std::size_t kLastBurstOffset = 4800;
constexpr std::size_t kLead = kSecond / 2;
constexpr std::size_t kWindow = kSecond * 3 / 2;

struct Window
{
    const BadKind* kind;
    std::size_t start;
    std::size_t lastBad;
    std::size_t end;
};

class NonFiniteInputTest : public PluginFixture, public ::testing::WithParamInterface<Case>
{
protected:
    Vst::int32 sampleSize() const { return std::get<0>(GetParam()); }
    Vst::int32 mode() const { return std::get<1>(GetParam()); }
    bool rebuilding() const { return std::get<2>(GetParam()); }
    const Settings& settings() const { return kSettings[std::get<3>(GetParam())]; }

    // A drum-like signal: loud and quiet quarter seconds of a tone with noise, so that the
    // compressor works across its knee; the bad samples land on loud and quiet parts.
    void makeSignal()
    {
        for (const BadKind& kind : kBadKinds)
        {
            if (sampleSize() == Vst::kSample32 && !kind.in32)
                continue;
            const std::size_t start = kLead + windows.size() * kWindow;
            windows.push_back({&kind, start, start + kLastBurstOffset, start + kWindow});
        }
        const std::size_t length = kLead + windows.size() * kWindow;
        std::mt19937 random(0x0B5Eu);
        std::uniform_real_distribution<double> noise(-1.0, 1.0);
        clean.resize(length);
        for (std::size_t n = 0; n < length; ++n)
        {
            const double amplitude = (n / (kSecond / 4)) % 2 == 0 ? 0.9 : 0.05;
            clean[n] = amplitude * (0.7 * std::sin(0.0288 * double(n)) + 0.3 * noise(random));
        }
        bad = clean;
        replaced = clean;
        isBad.assign(length, false);
        for (const Window& w : windows)
        {
            for (std::size_t offset : burstOffsets())
            {
                bad[w.start + offset] = w.kind->value;
                replaced[w.start + offset] = 0.0;
                isBad[w.start + offset] = true;
            }
        }
    }

    // A fresh instance with the case's settings, its table built (offline, 2 s of silence),
    // then set up again in the case's mode, which restarts the follower and the smoother.
    std::vector<double> render(const std::vector<double>& input)
    {
        auto instance = makeInstance();
        {
            BlockRunner settle(*instance, sampleSize(), kMaxBlock, Vst::kOffline);
            settle.start(kMaxBlock, kRate);
            for (const auto& [id, plain] : settings().plain)
                settle.change(id, instance->controller()->plainParamToNormalized(id, plain));
            for (std::size_t done = 0; done < 2 * kSecond; done += kMaxBlock)
                EXPECT_EQ(settle.run(kMaxBlock), Vst::kResultOk);
            settle.stop();
        }
        const double color = instance->controller()->getParamNormalized(kColorId);
        const double otherColor = color < 0.5 ? color + 0.01 : color - 0.01;

        BlockRunner runner(*instance, sampleSize(), kMaxBlock, mode());
        runner.start(kMaxBlock, kRate);
        std::vector<double> output;
        output.reserve(input.size());
        std::size_t position = 0;
        for (std::size_t k = 0; position < input.size(); ++k)
        {
            const int n = int(std::min<std::size_t>(
                std::size_t(kBlockSizes[k % kBlockSizes.size()]), input.size() - position));
            if (rebuilding() && (mode() != Vst::kOffline || holdsABurstEdge(position, n)))
            {
                // In real time a curve change every block keeps every block on the directly
                // computed curve; offline the change comes with the bad samples.
                runner.change(kColorId, k % 2 ? otherColor : color);
            }
            for (int i = 0; i < n; ++i)
                runner.buffers.setInput(0, i, input[position + std::size_t(i)]);
            EXPECT_EQ(runner.run(n), Vst::kResultOk);
            for (int i = 0; i < n; ++i)
                output.push_back(runner.buffers.output(0, i));
            position += std::size_t(n);
        }
        runner.stop();
        return output;
    }

    // The block holds the first or the last bad sample of a window.
    bool holdsABurstEdge(std::size_t position, int n) const
    {
        const auto holds = [&](std::size_t at)
        { return position <= at && at < position + std::size_t(n); };
        for (const Window& w : windows)
        {
            if (holds(w.start) || holds(w.lastBad))
                return true;
        }
        return false;
    }

    std::vector<Window> windows;
    std::vector<double> clean, bad, replaced;
    std::vector<bool> isBad;
};

TEST_P(NonFiniteInputTest, OneSecondAfterTheLastBadSampleTheOutputIsThatOfSilenceInItsPlace)
{
    makeSignal();
    const std::vector<double> out = render(bad);
    const std::vector<double> reference = render(replaced);
    ASSERT_EQ(out.size(), bad.size());
    ASSERT_EQ(reference.size(), bad.size());

    for (std::size_t n = 0; n < out.size(); ++n)
    {
        ASSERT_TRUE(std::isfinite(reference[n])) << "reference sample " << n;
        if (!isBad[n])
        {
            ASSERT_TRUE(std::isfinite(out[n])) << "sample " << n << " is " << out[n];
        }
    }
    for (const Window& w : windows)
    {
        SCOPED_TRACE(w.kind->name);
        // The recovery time: from the last bad sample to the last sample that still differs.
        std::size_t lastDiffering = w.lastBad;
        for (std::size_t n = w.lastBad + 1; n < w.end; ++n)
        {
            if (!(std::fabs(out[n] - reference[n]) <= kTolerance))
                lastDiffering = n;
        }
        const std::size_t recovery = lastDiffering - w.lastBad;
        RecordProperty(std::string("recovery_samples_") + w.kind->name, int(recovery));
        std::printf("recovery after %s: %zu samples\n", w.kind->name, recovery);
        EXPECT_LT(recovery, kSecond)
            << "the output still differs " << recovery << " samples after the last bad sample";
        for (std::size_t n = w.lastBad + kSecond; n < w.end; ++n)
            ASSERT_NEAR(out[n], reference[n], kTolerance) << "sample " << n - w.lastBad;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, NonFiniteInputTest,
                         ::testing::Combine(::testing::Values(Vst::kSample32, Vst::kSample64),
                                            ::testing::Values(Vst::kRealtime, Vst::kOffline),
                                            ::testing::Bool(),
                                            ::testing::Range(0, int(std::size(kSettings)))),
                         caseName);

} // namespace
} // namespace Orvo::HostTest
