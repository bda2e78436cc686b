// The linked stereo compressor built from the library's filters, against the mono compressor
// chain and against the linked compressor written out plainly: what a linked stereo module
// promises follows from these filters, bit for bit, at both sample sizes and any block split.

#include "tests/filters/support/CompressorGraph.h"
#include "tests/filters/support/FilterRunner.h"
#include "tests/filters/support/NaiveCompressor.h"
#include "tests/filters/support/StereoCompressorGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace Orvo::FilterTest {
namespace {

enum class SampleSize { Double, Float };

// Dry/wet 0.7 with make-up and color; fully wet with a negative make-up and a dip; fully wet
// with a hard knee at a low threshold.
std::vector<CompressorSettings> settingsTable()
{
    return {{timeFactor(5.0, kRate), timeFactor(1.0, kRate), timeFactor(50.0, kRate),
             std::pow(10.0, -20.0 / 10.0), 4.0, std::pow(10.0, -1.0), 0.3, 0.1, 6.0, 0.7},
            {0.9, 0.8, 0.99, 0.05, 3.0, 0.01, -0.2, 0.5, -3.0, 1.0},
            {timeFactor(1.0, kRate), timeFactor(0.5, kRate), timeFactor(200.0, kRate),
             std::pow(10.0, -40.0 / 10.0), 20.0, 1e-3, 0.0, 0.01, 12.0, 1.0}};
}

// Loud, soft, very loud and almost silent passages of odd lengths, so that the level crosses
// the knee both ways and reaches the top of the table.
std::vector<double> testSignal(std::mt19937_64& random)
{
    std::vector<double> x;
    const double amplitudes[] = {1.0, 0.05, 0.3, 80.0, 0.001, 0.5};
    for (std::size_t k = 0; k < std::size(amplitudes); ++k)
    {
        const std::vector<double> part = randomSignal(3001 - 2 * (k % 2), random, amplitudes[k]);
        x.insert(x.end(), part.begin(), part.end());
    }
    return x;
}

// One block, sample by sample, random blocks up to 4096 and up to 7 samples.
std::vector<std::vector<std::int64_t>> splits(std::int64_t length, std::mt19937_64& random)
{
    return {{length},
            std::vector<std::int64_t>(static_cast<std::size_t>(length), 1),
            randomBlocks(length, random),
            randomBlocks(length, random, 7)};
}

// What a 32-bit host gives the module: each sample rounded to a float.
std::vector<double> asHostSamples(const std::vector<double>& x, SampleSize size)
{
    std::vector<double> y = x;
    if (size == SampleSize::Float)
    {
        for (double& v : y)
        {
            v = static_cast<float>(v);
        }
    }
    return y;
}

// The mono chain over x in the given blocks; at 32 bits the endpoints read and write floats.
// The graph is reset first, so that every run starts from silence.
std::vector<double> runMono(CompressorGraph& graph, const std::vector<double>& x,
                            const std::vector<std::int64_t>& blocks, SampleSize size)
{
    graph.setRate(kRate);
    std::vector<double> y(x.size(), -7.0);
    std::vector<float> in(x.begin(), x.end());
    std::vector<float> out(x.size(), -7.0f);
    std::int64_t at = 0;
    for (const std::int64_t block : blocks)
    {
        if (size == SampleSize::Double)
        {
            graph.processBlock(x.data() + at, y.data() + at, block);
        }
        else
        {
            graph.processFloatBlock(in.data() + at, out.data() + at, block);
        }
        at += block;
    }
    if (size == SampleSize::Float)
    {
        y.assign(out.begin(), out.end());
    }
    return y;
}

// The stereo chain over two channels in the given blocks, handed over as a host hands its two
// channel arrays, and every other block planar instead.
Channels runStereo(StereoCompressorGraph& graph, const Channels& x,
                   const std::vector<std::int64_t>& blocks, SampleSize size)
{
    graph.setRate(kRate);
    const std::size_t length = x[0].size();
    Channels y(2, std::vector<double>(length, -7.0));
    std::vector<double> in;
    std::vector<double> out;
    std::vector<float> inFloat;
    std::vector<float> outFloat;
    const std::vector<float> xFloat[2] = {{x[0].begin(), x[0].end()}, {x[1].begin(), x[1].end()}};
    std::vector<float> yFloat[2] = {std::vector<float>(length), std::vector<float>(length)};
    std::size_t at = 0;
    bool planar = false;
    for (const std::int64_t block : blocks)
    {
        const auto n = static_cast<std::size_t>(block);
        planar = !planar;
        if (!planar)
        {
            if (size == SampleSize::Double)
            {
                const double* const channelsIn[] = {x[0].data() + at, x[1].data() + at};
                double* const channelsOut[] = {y[0].data() + at, y[1].data() + at};
                graph.processChannels(channelsIn, channelsOut, block);
            }
            else
            {
                const float* const channelsIn[] = {xFloat[0].data() + at, xFloat[1].data() + at};
                float* const channelsOut[] = {yFloat[0].data() + at, yFloat[1].data() + at};
                graph.processFloatChannels(channelsIn, channelsOut, block);
                for (std::size_t c = 0; c < 2; ++c)
                {
                    std::copy(yFloat[c].begin() + at, yFloat[c].begin() + at + n,
                              y[c].begin() + at);
                }
            }
            at += n;
            continue;
        }
        in.assign(x[0].begin() + at, x[0].begin() + at + n);
        in.insert(in.end(), x[1].begin() + at, x[1].begin() + at + n);
        out.assign(2 * n, -7.0);
        if (size == SampleSize::Double)
        {
            graph.processBlock(in.data(), out.data(), block);
        }
        else
        {
            inFloat.assign(in.begin(), in.end());
            outFloat.assign(2 * n, -7.0f);
            graph.processFloatBlock(inFloat.data(), outFloat.data(), block);
            out.assign(outFloat.begin(), outFloat.end());
        }
        for (std::size_t c = 0; c < 2; ++c)
        {
            std::copy(out.begin() + c * n, out.begin() + (c + 1) * n, y[c].begin() + at);
        }
        at += n;
    }
    return y;
}

std::string nameOf(SampleSize size) { return size == SampleSize::Double ? "Double" : "Float"; }

class StereoChain : public ::testing::TestWithParam<SampleSize>
{
protected:
    SampleSize size() const { return GetParam(); }
};

TEST_P(StereoChain, TheSameSignalInBothChannelsGivesTheMonoOutputInEach)
{
    std::mt19937_64 random(kRandomState);
    const std::vector<double> x = asHostSamples(testSignal(random), size());
    const auto length = static_cast<std::int64_t>(x.size());
    for (const CompressorSettings& settings : settingsTable())
    {
        SCOPED_TRACE(settings.dryWet);
        CompressorGraph mono(kRate);
        mono.apply(settings);
        StereoCompressorGraph stereo(kRate);
        stereo.apply(settings);
        const std::vector<double> expected = runMono(mono, x, {length}, size());
        for (const std::vector<std::int64_t>& blocks : splits(length, random))
        {
            SCOPED_TRACE(std::to_string(blocks.size()) + " blocks");
            ASSERT_TRUE(sameBits(runMono(mono, x, blocks, size()), expected));
            const Channels y = runStereo(stereo, {x, x}, blocks, size());
            EXPECT_TRUE(sameBits(y[0], expected));
            EXPECT_TRUE(sameBits(y[1], expected));
        }
    }
}

TEST_P(StereoChain, WithOneChannelSilentTheOtherIsTheMonoOutputAndTheSilentOneStaysSilent)
{
    std::mt19937_64 random(kRandomState + 1);
    const std::vector<double> x = asHostSamples(testSignal(random), size());
    const auto length = static_cast<std::int64_t>(x.size());
    const std::vector<double> silence(x.size(), 0.0);
    for (const CompressorSettings& settings : settingsTable())
    {
        SCOPED_TRACE(settings.dryWet);
        CompressorGraph mono(kRate);
        mono.apply(settings);
        StereoCompressorGraph stereo(kRate);
        stereo.apply(settings);
        const std::vector<double> expected = runMono(mono, x, {length}, size());
        for (const std::vector<std::int64_t>& blocks : splits(length, random))
        {
            SCOPED_TRACE(std::to_string(blocks.size()) + " blocks");
            const Channels leftSilent = runStereo(stereo, {silence, x}, blocks, size());
            EXPECT_TRUE(sameBits(leftSilent[0], silence));
            EXPECT_TRUE(sameBits(leftSilent[1], expected));
            const Channels rightSilent = runStereo(stereo, {x, silence}, blocks, size());
            EXPECT_TRUE(sameBits(rightSilent[0], expected));
            EXPECT_TRUE(sameBits(rightSilent[1], silence));
        }
    }
}

// Two different signals, the second with stretches of exact silence: the chain gives the linked
// compressor's own bits, that is one gain from the larger power applied to both channels.
TEST_P(StereoChain, AnyTwoSignalsGiveTheLinkedCompressorWrittenOutPlainly)
{
    std::mt19937_64 random(kRandomState + 2);
    const std::vector<double> left = asHostSamples(testSignal(random), size());
    std::vector<double> right = asHostSamples(testSignal(random), size());
    for (std::size_t n = 0; n < right.size(); n += 997)
    {
        std::fill(right.begin() + n, right.begin() + std::min(right.size(), n + 50), 0.0);
    }
    const auto length = static_cast<std::int64_t>(left.size());
    for (const CompressorSettings& settings : settingsTable())
    {
        SCOPED_TRACE(settings.dryWet);
        Channels expected = NaiveCompressor(settings).runLinked({left, right});
        for (std::vector<double>& channel : expected)
        {
            channel = asHostSamples(channel, size()); // the endpoint's rounding at 32 bits
        }
        StereoCompressorGraph stereo(kRate);
        stereo.apply(settings);
        for (const std::vector<std::int64_t>& blocks : splits(length, random))
        {
            SCOPED_TRACE(std::to_string(blocks.size()) + " blocks");
            const Channels y = runStereo(stereo, {left, right}, blocks, size());
            EXPECT_TRUE(sameBits(y[0], expected[0]));
            EXPECT_TRUE(sameBits(y[1], expected[1]));
        }
    }
}

// Fully wet, output / input is one gain for both channels wherever both inputs are non-zero:
// equal up to the rounding of the two products (and, at 32 bits, of the output).
TEST_P(StereoChain, AtFullWetOutputOverInputIsTheSameGainInBothChannels)
{
    std::mt19937_64 random(kRandomState + 3);
    const std::vector<double> left = asHostSamples(testSignal(random), size());
    std::vector<double> right = asHostSamples(testSignal(random), size());
    for (std::size_t n = 0; n < right.size(); n += 1009)
    {
        right[n] = 0.0;
    }
    const auto length = static_cast<std::int64_t>(left.size());
    const double epsilon = size() == SampleSize::Double
                               ? std::numeric_limits<double>::epsilon()
                               : static_cast<double>(std::numeric_limits<float>::epsilon());
    for (const CompressorSettings& settings : settingsTable())
    {
        if (settings.dryWet != 1.0)
        {
            continue;
        }
        StereoCompressorGraph stereo(kRate);
        stereo.apply(settings);
        const Channels y = runStereo(stereo, {left, right}, randomBlocks(length, random), size());
        std::size_t compared = 0;
        double worst = 0.0;
        for (std::size_t n = 0; n < left.size(); ++n)
        {
            if (left[n] == 0.0 || right[n] == 0.0)
            {
                continue;
            }
            const double gainLeft = y[0][n] / left[n];
            const double gainRight = y[1][n] / right[n];
            worst = std::max(worst, std::abs(gainLeft - gainRight) / std::abs(gainLeft));
            ++compared;
        }
        EXPECT_GT(compared, left.size() / 2);
        EXPECT_LE(worst, 4.0 * epsilon) << "the largest relative difference of the two gains";
    }
}

INSTANTIATE_TEST_SUITE_P(BothSampleSizes, StereoChain,
                         ::testing::Values(SampleSize::Double, SampleSize::Float),
                         [](const ::testing::TestParamInfo<SampleSize>& info) {
                             return nameOf(info.param);
                         });

} // namespace
} // namespace Orvo::FilterTest
