/*
 * Checks how an InPointerFilter turns caller-owned arrays into one block per channel. A Capture
 * connects a ProbeFilter input to each channel of a Source, so processing the probe makes the
 * source deliver, and the probe's callback copies what arrived. The read position carries over
 * from one pull to the next, and the tests expect attaching memory to put it back to zero. Layout,
 * length and missing arrays vary per test, while the expected blocks are written out in full.
 */
#include "filters/core/InPointerFilter.h"

#include "tests/filters/support/ProbeFilter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace Orvo::FilterTest {
namespace {

class Source : public InPointerFilter<double>
{
public:
    using InPointerFilter<double>::InPointerFilter;
    std::int64_t currentPosition() const { return position; }
};

// Pulls `source` through a consumer that records every block of every channel.
class Capture
{
public:
    Capture(Source& source, std::int32_t channels) : sink(channels, 0), blocks(channels)
    {
        for (std::int32_t c = 0; c < channels; ++c)
        {
            sink.connectInput(c, &source, c);
        }
        source.setInputSamplingRate(44100);
        sink.setInputSamplingRate(44100);
        // The callback holds this, so a Capture has to stay where it was built; a copied or moved
        // one would still record into the old object's blocks.
        sink.onCompute = [this](ProbeFilter<double>& self, std::int64_t size) {
            for (std::int32_t c = 0; c < self.inputPorts(); ++c)
            {
                // assign replaces the previous block, so a short pull after a longer one leaves no
                // old samples behind.
                blocks[static_cast<std::size_t>(c)].assign(self.input(c), self.input(c) + size);
            }
        };
    }

    // The block delivered on each channel.
    std::vector<std::vector<double>> pull(std::int64_t size)
    {
        // Processing the consumer pulls the source first and then runs onCompute, which has filled
        // blocks by the time this call returns.
        sink.process(size);
        return blocks;
    }

private:
    ProbeFilter<double> sink;
    std::vector<std::vector<double>> blocks;
};

using Blocks = std::vector<std::vector<double>>;

TEST(InPointerFilter, PlanarSourceDeliversZerosPastTheEnd)
{
    const std::vector<double> array = {0.0, 1.0, 2.0, 3.0, 10.0, 11.0, 12.0, 13.0};
    // Two rows of four: channel 1 starts at element 4, which is why its first sample is 10.0.
    Source source(array.data(), 2, 4, false);
    Capture capture(source, 2);

    EXPECT_EQ(capture.pull(3), (Blocks{{0.0, 1.0, 2.0}, {10.0, 11.0, 12.0}}));
    EXPECT_EQ(capture.pull(3), (Blocks{{3.0, 0.0, 0.0}, {13.0, 0.0, 0.0}}));
    // The position counts requested samples and is not held at the length: 3 + 3 gives 6, although
    // each channel has only 4.
    EXPECT_EQ(source.currentPosition(), 6);
    EXPECT_EQ(capture.pull(3), (Blocks{{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}}));
    EXPECT_EQ(source.currentPosition(), 9);
}

TEST(InPointerFilter, InterleavedSourceSplitsFramesIntoChannels)
{
    const std::vector<double> array = {1.0, -1.0, 2.0, -2.0, 3.0, -3.0}; // a0 b0 a1 b1 a2 b2
    // Three frames of two channels, so sample n of channel c is element n * 2 + c; sample 1 of
    // channel 1 is element 3, -2.0.
    Source source(array.data(), 3, 2, true);
    Capture capture(source, 2);

    EXPECT_EQ(capture.pull(2), (Blocks{{1.0, 2.0}, {-1.0, -2.0}}));
    EXPECT_EQ(capture.pull(2), (Blocks{{3.0, 0.0}, {-3.0, 0.0}}));
    EXPECT_EQ(capture.pull(1), (Blocks{{0.0}, {0.0}}));
}

TEST(InPointerFilter, AttachBufferStartsAgainAtTheFirstElement)
{
    const std::vector<double> first = {1.0, 2.0};
    const std::vector<double> second = {7.0, 8.0, 9.0};
    Source source(first.data(), 1, 2, false);
    Capture capture(source, 1);
    // Pulling 3 samples from an array of 2 moves the position past the end, so the return to 0
    // below cannot be mistaken for a leftover.
    capture.pull(3);
    ASSERT_EQ(source.currentPosition(), 3);

    source.attachBuffer(second.data(), 3);
    EXPECT_EQ(source.currentPosition(), 0);
    EXPECT_EQ(capture.pull(2), (Blocks{{7.0, 8.0}}));
    // The third element, 9.0, arrives only if the new length of 3 has replaced the old length of
    // 2.
    EXPECT_EQ(capture.pull(2), (Blocks{{9.0, 0.0}}));
}

TEST(InPointerFilter, WithoutAnArrayDeliversSilence)
{
    for (const bool interleaved : {false, true})
    {
        SCOPED_TRACE(interleaved ? "interleaved" : "planar");
        // Built the way the plugin builds it: no array, one channel, length 0.
        Source source(nullptr, interleaved ? 0 : 1, interleaved ? 1 : 0, interleaved);
        Capture capture(source, 1);
        EXPECT_EQ(capture.pull(4), (Blocks{{0.0, 0.0, 0.0, 0.0}}));
    }
}

TEST(InPointerFilter, RowsAndColumnsMeanChannelsAndLengthByLayout)
{
    // The same 2 x 3 array: planar it is 2 channels of 3 samples, interleaved 2 frames of 3
    // channels.
    const std::vector<double> array = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
    Source planar(array.data(), 2, 3, false);
    Capture planarCapture(planar, 2);
    EXPECT_EQ(planarCapture.pull(3), (Blocks{{1.0, 2.0, 3.0}, {4.0, 5.0, 6.0}}));

    Source interleaved(array.data(), 2, 3, true);
    Capture interleavedCapture(interleaved, 3);
    // Only two frames exist, so the third sample of each channel is zero; channel 0 reads elements
    // 0 and 3.
    EXPECT_EQ(interleavedCapture.pull(3),
              (Blocks{{1.0, 4.0, 0.0}, {2.0, 5.0, 0.0}, {3.0, 6.0, 0.0}}));
}

// One array per channel, as a host hands its channels over: each channel from its own array,
// zeros past the end and for a missing channel, whatever the layout the endpoint was built
// with; attaching one array again goes back to that layout.
TEST(InPointerFilter, ChannelArraysAreReadEachFromItsOwnArray)
{
    for (const bool interleaved : {false, true})
    {
        SCOPED_TRACE(interleaved ? "built interleaved" : "built planar");
        const std::vector<double> left = {1.0, 2.0, 3.0, 4.0};
        const std::vector<double> right = {-1.0, -2.0, -3.0, -4.0};
        const std::vector<double> planar = {5.0, 6.0, 7.0, 8.0};
        Source source(planar.data(), 2, 2, interleaved);
        Capture capture(source, 2);
        const double* const channels[] = {left.data(), right.data()};
        // The length of 4 given here replaces the 2 from construction, so samples 3 and 4 of each
        // array are reachable.
        source.attachChannels(channels, 4);
        EXPECT_EQ(capture.pull(3), (Blocks{{1.0, 2.0, 3.0}, {-1.0, -2.0, -3.0}}));
        EXPECT_EQ(capture.pull(3), (Blocks{{4.0, 0.0, 0.0}, {-4.0, 0.0, 0.0}}));

        const double* const oneMissing[] = {nullptr, right.data()};
        source.attachChannels(oneMissing, 2);
        EXPECT_EQ(source.currentPosition(), 0);
        // The null entry silences channel 0 alone; channel 1 still reads its own array from the
        // start.
        EXPECT_EQ(capture.pull(2), (Blocks{{0.0, 0.0}, {-1.0, -2.0}}));

        // Floats are widened exactly: 0.1f is not 0.1.
        const std::vector<float> floatLeft = {0.1f, -0.5f};
        // 1e-40f is below the smallest normal float, so this also catches a conversion that
        // flushes such values to zero.
        const std::vector<float> floatRight = {1e-40f, 3.0f};
        const float* const floatChannels[] = {floatLeft.data(), floatRight.data()};
        source.attachFloatChannels(floatChannels, 2);
        EXPECT_EQ(capture.pull(2), (Blocks{{0.100000001490116119384765625, -0.5},
                                           {static_cast<double>(1e-40f), 3.0}}));

        source.attachBuffer(planar.data(), 2);
        EXPECT_EQ(capture.pull(2), interleaved ? (Blocks{{5.0, 7.0}, {6.0, 8.0}})
                                               : (Blocks{{5.0, 6.0}, {7.0, 8.0}}));
    }
}

} // namespace
} // namespace Orvo::FilterTest
