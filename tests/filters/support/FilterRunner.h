#pragma once

#include "filters/core/InPointerFilter.h"
#include "filters/core/OutPointerFilter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace Orvo::FilterTest {

using Channels = std::vector<std::vector<double>>;

// Fixed random state of every randomised test, so that a failure repeats.
inline constexpr std::uint64_t kRandomState = 0x2545f4914f6cdd1dULL;
inline constexpr std::int32_t kRate = 44100;

// Runs `filter` between a planar input endpoint (input port p <- channel p) and a planar output
// endpoint, one pass per entry of `blocks`, and returns what reached the output endpoint. The
// filter's rates are set here, which also clears its memory.
inline Channels runFilter(TypedBaseFilter<double>& filter, std::int32_t inputPorts,
                          std::int32_t outputPorts, const Channels& input,
                          const std::vector<std::int64_t>& blocks)
{
    const std::int64_t length = input.empty() ? 0 : static_cast<std::int64_t>(input[0].size());
    std::vector<double> in;
    for (const auto& channel : input)
    {
        in.insert(in.end(), channel.begin(), channel.end());
    }
    std::vector<double> out(static_cast<std::size_t>(outputPorts * length), -7.0);

    InPointerFilter<double> source(in.data(), inputPorts, length, false);
    OutPointerFilter<double> sink(out.data(), outputPorts, length, false);
    source.setInputSamplingRate(kRate);
    filter.setInputSamplingRate(kRate);
    sink.setInputSamplingRate(kRate);
    for (std::int32_t p = 0; p < inputPorts; ++p)
    {
        filter.connectInput(p, &source, p);
    }
    for (std::int32_t p = 0; p < outputPorts; ++p)
    {
        sink.connectInput(p, &filter, p);
    }
    for (const std::int64_t block : blocks)
    {
        sink.process(block);
    }

    Channels result(static_cast<std::size_t>(outputPorts));
    for (std::int32_t c = 0; c < outputPorts; ++c)
    {
        result[static_cast<std::size_t>(c)].assign(out.begin() + c * length,
                                                   out.begin() + (c + 1) * length);
    }
    return result;
}

// Block sizes from 1 to maxBlock that add up to exactly `total`.
inline std::vector<std::int64_t> randomBlocks(std::int64_t total, std::mt19937_64& random,
                                              std::int64_t maxBlock = 4096)
{
    std::vector<std::int64_t> blocks;
    std::uniform_int_distribution<std::int64_t> size(1, maxBlock);
    while (total > 0)
    {
        const std::int64_t block = std::min(total, size(random));
        blocks.push_back(block);
        total -= block;
    }
    return blocks;
}

inline std::vector<double> randomSignal(std::size_t length, std::mt19937_64& random,
                                        double amplitude = 1.0)
{
    std::uniform_real_distribution<double> sample(-amplitude, amplitude);
    std::vector<double> signal(length);
    for (double& x : signal)
    {
        x = sample(random);
    }
    return signal;
}

// Bit-for-bit equality (tells -0.0 from 0.0 and compares NaNs by payload), reporting the first
// difference.
inline ::testing::AssertionResult sameBits(const std::vector<double>& actual,
                                           const std::vector<double>& expected)
{
    if (actual.size() != expected.size())
    {
        return ::testing::AssertionFailure()
               << "sizes differ: " << actual.size() << " vs " << expected.size();
    }
    for (std::size_t i = 0; i < actual.size(); ++i)
    {
        if (std::memcmp(&actual[i], &expected[i], sizeof(double)) != 0)
        {
            return ::testing::AssertionFailure()
                   << "first difference at sample " << i << ": " << actual[i] << " vs "
                   << expected[i];
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace Orvo::FilterTest
