/*
 * Checks that an OutPointerFilter stores incoming blocks into caller-owned arrays and writes
 * nothing outside them. A SinkRig feeds the Sink from a ProbeFilter that counts upwards, so each
 * stored number tells which sample and channel it came from. Processing the sink pulls the source
 * and then stores at the sink's position, which runs on across passes and starts again at zero
 * when a buffer is attached. Elements that must stay alone are filled with a marker value
 * beforehand and compared afterwards.
 */
#include "filters/core/OutPointerFilter.h"

#include "filters/core/InPointerFilter.h"
#include "tests/filters/support/ProbeFilter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace Orvo::FilterTest {
namespace {

class Sink : public OutPointerFilter<double>
{
public:
    using OutPointerFilter<double>::OutPointerFilter;
    std::int64_t currentPosition() const { return position; }
};

// The counting source starts at 1 and goes up, so a negative marker cannot be confused with a
// stored sample.
constexpr double kUntouched = -99.0;

// `channels` sources writing 1, 2, 3, ... (plus 1000 per channel) into a sink.
struct SinkRig
{
    // The rig owns the source that the sink is connected to, so it has to stay alive for as long
    // as the sink is processed.
    SinkRig(Sink& sink, std::int32_t channels) : source(0, channels)
    {
        for (std::int32_t c = 0; c < channels; ++c)
        {
            sink.connectInput(c, &source, c);
        }
        source.setInputSamplingRate(44100);
        sink.setInputSamplingRate(44100);
    }
    ProbeFilter<double> source;
};

TEST(OutPointerFilter, PlanarSinkStoresOnlyWhatFitsAndNothingBeyond)
{
    // Guard elements around the 2 x 2 array catch any write outside it.
    std::vector<double> memory(8, kUntouched);
    // The array covers elements 2 to 5, channel 0 in 2 and 3, channel 1 in 4 and 5.
    Sink sink(memory.data() + 2, 2, 2, false);
    SinkRig rig(sink, 2);

    // The third sample of each channel has no room. Stored anyway, channel 0's would land on
    // element 4, inside channel 1's row, and channel 1's on the guard at 6.
    sink.process(3);
    EXPECT_EQ(memory, (std::vector<double>{kUntouched, kUntouched, 1.0, 2.0, 1001.0, 1002.0,
                                           kUntouched, kUntouched}));
    EXPECT_EQ(sink.currentPosition(), 3);
    // This pass starts at position 3, already past the length of 2, so the room left is negative
    // rather than zero; nothing may be stored, yet the position still advances.
    sink.process(1);
    EXPECT_EQ(memory[6], kUntouched);
    EXPECT_EQ(sink.currentPosition(), 4);
}

TEST(OutPointerFilter, InterleavedSinkStoresFramesAndNothingPastTheLastFrame)
{
    std::vector<double> memory(8, kUntouched);
    Sink sink(memory.data() + 1, 2, 2, true); // 2 frames of 2 channels
    SinkRig rig(sink, 2);

    // The third frame would take elements 5 and 6, just behind the array that fills 1 to 4.
    sink.process(3);
    EXPECT_EQ(memory, (std::vector<double>{kUntouched, 1.0, 1001.0, 2.0, 1002.0, kUntouched,
                                           kUntouched, kUntouched}));
}

TEST(OutPointerFilter, FillsOneArrayOverSeveralPassesAndRestartsOnAttach)
{
    std::vector<double> array(5, kUntouched);
    Sink sink(array.data(), 1, 5, false);
    SinkRig rig(sink, 1);

    sink.process(2);
    // The second pass continues at position 2 and fills elements 2 and 3.
    sink.process(2);
    EXPECT_EQ(array, (std::vector<double>{1.0, 2.0, 3.0, 4.0, kUntouched}));

    std::vector<double> other(2, kUntouched);
    sink.attachBuffer(other.data(), 2);
    EXPECT_EQ(sink.currentPosition(), 0);
    sink.process(1);
    // Attaching resets the sink but not the source, so the source's fifth sample lands in element
    // 0 of the new array.
    EXPECT_EQ(other, (std::vector<double>{5.0, kUntouched}));
    // Element 4 is where the next sample would have gone had the sink kept the old array.
    EXPECT_EQ(array[4], kUntouched);
}

TEST(OutPointerFilter, SinkMayWriteTheArrayTheSourceReads)
{
    // Source -> doubling stage -> sink, both endpoints on one array: the source copies its
    // block before anything downstream runs, so the array ends up processed.
    for (const bool interleaved : {false, true})
    {
        SCOPED_TRACE(interleaved ? "interleaved" : "planar");
        std::vector<double> array = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
        // Both shapes describe two channels of three samples, so a single pass of 3 covers all six
        // elements.
        const std::int32_t rows = interleaved ? 3 : 2;
        const std::int64_t columns = interleaved ? 2 : 3;
        InPointerFilter<double> source(array.data(), rows, columns, interleaved);
        Sink sink(array.data(), rows, columns, interleaved);
        ProbeFilter<double> doubler(2, 2);
        doubler.onCompute = [](ProbeFilter<double>& self, std::int64_t size) {
            for (std::int32_t c = 0; c < 2; ++c)
            {
                for (std::int64_t n = 0; n < size; ++n)
                {
                    self.output(c)[n] = 2.0 * self.input(c)[n];
                }
            }
        };
        for (std::int32_t c = 0; c < 2; ++c)
        {
            doubler.connectInput(c, &source, c);
            sink.connectInput(c, &doubler, c);
        }
        source.setInputSamplingRate(44100);
        doubler.setInputSamplingRate(44100);
        sink.setInputSamplingRate(44100);

        sink.process(3);
        // The result is the same for both layouts, because each element is read and written back
        // at the same place.
        EXPECT_EQ(array, (std::vector<double>{2.0, 4.0, 6.0, 8.0, 10.0, 12.0}));
    }
}

TEST(OutPointerFilter, WithoutAnArrayStoresNothing)
{
    Sink sink(nullptr, 1, 0, false);
    SinkRig rig(sink, 1);
    EXPECT_NO_THROW(sink.process(16));
    // The position advances by the whole block even though nothing is stored.
    EXPECT_EQ(sink.currentPosition(), 16);
}

// One array per channel: each channel into its own array, nothing past its end, nothing for a
// missing channel, floats rounded as a cast rounds them; whatever the layout the endpoint was
// built with.
TEST(OutPointerFilter, ChannelArraysAreWrittenEachIntoItsOwnArray)
{
    for (const bool interleaved : {false, true})
    {
        SCOPED_TRACE(interleaved ? "built interleaved" : "built planar");
        // Built with two channels but no array and length 0 in either layout; the memory arrives
        // with attachChannels.
        Sink sink(nullptr, interleaved ? 0 : 2, interleaved ? 2 : 0, interleaved);
        SinkRig rig(sink, 2);
        std::vector<double> left(4, kUntouched);
        std::vector<double> right(4, kUntouched);
        // Each channel starts at element 1, leaving a guard element on both sides of its two
        // samples.
        double* const channels[] = {left.data() + 1, right.data() + 1};
        sink.attachChannels(channels, 2);
        sink.process(3);
        EXPECT_EQ(left, (std::vector<double>{kUntouched, 1.0, 2.0, kUntouched}));
        EXPECT_EQ(right, (std::vector<double>{kUntouched, 1001.0, 1002.0, kUntouched}));

        double* const oneMissing[] = {nullptr, right.data()};
        sink.attachChannels(oneMissing, 1);
        EXPECT_NO_THROW(sink.process(1));
        // The pass of 3 used up 1001 to 1003, so channel 1 now delivers 1004, stored at element 0
        // because this array is attached without the offset.
        EXPECT_EQ(right[0], 1004.0);

        // Replaces the counting from here on with one value that a float must round and one beyond
        // its range.
        rig.source.onCompute = [](ProbeFilter<double>& self, std::int64_t) {
            self.output(0)[0] = 0.1;
            self.output(1)[0] = 1e300;
        };
        std::vector<float> floatLeft(2, -99.0f);
        std::vector<float> floatRight(2, -99.0f);
        float* const floatChannels[] = {floatLeft.data(), floatRight.data()};
        sink.attachFloatChannels(floatChannels, 1);
        sink.process(1);
        EXPECT_EQ(floatLeft, (std::vector<float>{0.1f, -99.0f}));
        // The largest float is about 3.4e38, so 1e300 becomes infinity instead of being limited to
        // that maximum.
        EXPECT_EQ(floatRight[0], std::numeric_limits<float>::infinity());
        EXPECT_EQ(floatRight[1], -99.0f);
    }
}

} // namespace
} // namespace Orvo::FilterTest
