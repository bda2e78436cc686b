/*
 * Drives the adapter's process call with host-style blocks and checks both what the recording
 * plugin was given and what ended up in the host's buffers. The usual path is set-up and bus
 * activation through the fixture, input and parameter changes placed in host buffers, records
 * cleared, one process call, then counts and samples compared with a small model of the plugin's
 * filter. Records are cleared after set-up and parameter presets, so the counts belong to the
 * block under test alone. Tests built on the parameterised fixture run once with 32-bit and once
 * with 64-bit samples; the float pass-through test picks its sizes case by case.
 */
#include "tests/platform/vst3plug/AdapterFixture.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include "tools/vst3host/ParameterChanges.h"

namespace Orvo::Testing
{
namespace
{

using namespace Vst;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The test input stays within 0.256 and the filter at most doubles it, so 7.5 cannot be mistaken
// for processed audio. It is also exact as a float, which lets both sample sizes compare it with
// plain equality.
constexpr double kUntouched = 7.5; // what the host's output holds before a call

// The recording plugin's response at 0 dB: y[i] = x[i] + 0.5 * y[i - 1].
std::vector<double> model(const std::vector<double>& input)
{
    std::vector<double> out(input.size());
    // The filter starts from rest, so a comparison holds only if the plugin's own memory is zero
    // when the block begins. An input of 1, 0, 0 gives 1, 0.5, 0.25.
    double memory = 0.0;
    for (size_t i = 0; i < input.size(); ++i)
        out[i] = memory = input[i] + 0.5 * memory;
    return out;
}

// A fixed signal that starts at 0 and stays within 0.256 either way. The sine is slow and the i %
// 7 part adds small steps, so neighbouring frames differ and a shifted or repeated piece shows up
// in the comparison.
std::vector<double> ramp(int n)
{
    std::vector<double> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t>(i)] = 0.25 * std::sin(0.05 * i) + 0.001 * (i % 7);
    return x;
}

// The parameter is the sample size, kSample32 or kSample64, supplied by the instantiation at the
// end.
class ProcessTest : public AdapterFixture, public testing::WithParamInterface<int32>
{
protected:
    int32 sampleSize() const { return GetParam(); }

    // Writes channel 0 from frame 0, so the buffers must hold at least x.size() frames. Frames
    // beyond that keep what they had.
    void fillInput(Vst3Host::ProcessBuffers& buffers, const std::vector<double>& x)
    {
        for (size_t i = 0; i < x.size(); ++i)
            buffers.setInput(0, static_cast<int>(i), x[i]);
    }

    // The input as the plugin sees it: rounded to float for 32-bit blocks.
    std::vector<double> asHostSees(const std::vector<double>& x)
    {
        std::vector<double> seen = x;
        if (sampleSize() == kSample32)
            for (double& v : seen)
                v = static_cast<float>(v);
        return seen;
    }

    // With 64-bit samples the model does the same arithmetic as the plugin, so the result must
    // match exactly. With 32-bit samples the output is rounded to float, an error of roughly 3e-8
    // at these levels, well inside 1e-6.
    double tolerance() const { return sampleSize() == kSample32 ? 1e-6 : 0.0; }
};

// 32-bit blocks go to a plugin that takes host floats as they are, piece by piece of an
// oversized block, whenever every channel is in host memory; otherwise, and for 64-bit blocks,
// bypass, or a plugin that declines, through the buffers of doubles.
class FloatBlockTest : public AdapterFixture
{
};

// A 1000-frame block against a limit of 256 makes four pieces, so a count of 4 on one side and 0
// on the other shows that the whole block took a single path.
TEST_F(FloatBlockTest, HostFloatsGoStraightToAPluginThatTakesThemAndElseThroughDoubles)
{
    struct Case
    {
        const char* what;
        int32 sampleSize;
        bool takesFloats;
        bool outputActive;
        bool inputGiven;
        bool bypassed;
        // Expected calls into the plugin's float path and, below, its double path. Both are 0 when
        // bypassed, because then the plugin is not called at all.
        int floatBlocks;
        int doubleBlocks;
    };
    const Case cases[] = {
        {"floats taken, in four pieces", kSample32, true, true, true, false, 4, 0},
        {"declined", kSample32, false, true, true, false, 0, 4},
        {"64-bit blocks", kSample64, true, true, true, false, 0, 4},
        {"the output bus inactive", kSample32, true, false, true, false, 0, 4},
        {"no input channel", kSample32, true, true, false, false, 0, 4},
        {"bypassed", kSample32, true, true, true, true, 0, 0},
    };
    bool first = true;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (!first)
        {
            // Bypass, bus activation and filter memory would carry over from one case to the next.
            // Calling TearDown by hand also runs its reference-leak check for each case; the
            // framework's own TearDown then handles the last plugin.
            TearDown(); // a fresh plugin for every case
            SetUp();
        }
        first = false;
        plug->takesFloats = c.takesFloats;
        setUpProcessing(c.sampleSize, 256);
        // The set-up helper activates both buses, so the output bus has to be switched off again
        // after it.
        if (!c.outputActive)
        {
            ASSERT_EQ(component()->activateBus(kAudio, kOutput, 0, 0), kResultOk);
        }
        Vst3Host::ProcessBuffers buffers(c.sampleSize, 1000);
        const std::vector<double> x = ramp(1000);
        for (size_t i = 0; i < x.size(); ++i)
            buffers.setInput(0, static_cast<int>(i), x[i]);
        Vst3Host::ParameterChanges changes;
        // Bypass arrives with the block itself, and 1.0 is above one half, so this same block is
        // already bypassed.
        if (c.bypassed)
            changes.add(IPlugVST3::kBypassParamId, 0, 1.0);
        ProcessData& data = buffers.prepare(1000, &changes);
        // The bus keeps its channel count but has no channel array, so there is no host memory to
        // hand over as input.
        if (!c.inputGiven)
            data.inputs[0].channelBuffers32 = nullptr;
        plug->clearRecords();
        ASSERT_EQ(processor()->process(data), kResultOk);
        EXPECT_EQ(plug->floatBlockCount, c.floatBlocks);
        EXPECT_EQ(plug->blockCount, c.doubleBlocks);
        // Equal pointers show that the plugin read and wrote the host's own memory and not a copy
        // of it.
        if (c.floatBlocks > 0)
        {
            // The last piece starts 768 frames into the host's own channels.
            EXPECT_EQ(plug->lastFloatInput, buffers.input32(0) + 768);
            EXPECT_EQ(plug->lastFloatOutput, buffers.output32(0) + 768);
            // The model gets the input before rounding to float; the tolerance of 1e-6 covers that
            // difference as well.
            const std::vector<double> expected = model(x);
            for (int i = 0; i < 1000; ++i)
                ASSERT_NEAR(buffers.output(0, i), expected[static_cast<size_t>(i)], 1e-6) << i;
        }
    }
}

TEST_P(ProcessTest, ABlockLongerThanTheSetUpIsProcessedInPiecesThatFit)
{
    setUpProcessing(sampleSize(), 256);
    Vst3Host::ProcessBuffers buffers(sampleSize(), 1000);
    const std::vector<double> x = ramp(1000);
    fillInput(buffers, x);
    plug->clearRecords();
    ASSERT_EQ(processor()->process(buffers.prepare(1000)), kResultOk);

    // Stops the test here if the count differs, so the four frame counts below are read only when
    // they were recorded. 1000 frames are three pieces of 256 and a rest of 232.
    ASSERT_EQ(plug->blockCount, 4);
    EXPECT_EQ(plug->blockFrames[0], 256);
    EXPECT_EQ(plug->blockFrames[1], 256);
    EXPECT_EQ(plug->blockFrames[2], 256);
    EXPECT_EQ(plug->blockFrames[3], 232);
    // Pieces continue each other: the same as one long block.
    const std::vector<double> expected = model(asHostSees(x));
    // Frame 256 depends on half of output 255. A filter reset or a lost frame at a piece boundary
    // would show from there on.
    for (int i = 0; i < 1000; ++i)
        ASSERT_NEAR(buffers.output(0, i), expected[static_cast<size_t>(i)], tolerance()) << i;
}

TEST_P(ProcessTest, InPlaceBuffersGiveTheSameResult)
{
    setUpProcessing(sampleSize(), 128);
    Vst3Host::ProcessBuffers buffers(sampleSize(), 300);
    // Input and output share memory, so writing a piece's output must not destroy input that is
    // still to be read. The 300 frames split into 128, 128 and 44, which tests this across
    // boundaries too.
    buffers.setInPlace(true);
    const std::vector<double> x = ramp(300);
    fillInput(buffers, x);
    ASSERT_EQ(processor()->process(buffers.prepare(300)), kResultOk);
    // Computed from x, since the shared buffer holds the output by now.
    const std::vector<double> expected = model(asHostSees(x));
    for (int i = 0; i < 300; ++i)
        ASSERT_NEAR(buffers.output(0, i), expected[static_cast<size_t>(i)], tolerance()) << i;
}

// Only a queue's last point counts, clamped into 0..1; a NaN point or an
// empty queue changes nothing.
TEST_P(ProcessTest, EachQueueAppliesItsLastPointClamped)
{
    struct Case
    {
        const char* what;
        // Pairs of sample offset and normalised value, in the order they are queued.
        std::vector<std::pair<int32, double>> points;
        bool applied;
        double plainTime;
    };
    // A normalised 0.5 becomes a plain 25 and 1.0 becomes 100, so the mapping is not linear. 1.7
    // is clamped to 1.0 and gives 100. With a NaN in last place the earlier 0.5 is not used
    // instead: the time stays at its starting 10.
    const Case cases[] = {
        {"two points", {{0, 0.2}, {10, 0.5}}, true, 25.0},
        {"last above 1", {{0, 0.5}, {5, 1.7}}, true, 100.0},
        {"below 0", {{3, -3.0}}, true, 0.0},
        {"last NaN", {{0, 0.5}, {9, kNaN}}, false, 10.0},
        {"empty queue", {}, false, 10.0},
    };
    setUpProcessing(sampleSize(), 64);
    Vst3Host::ProcessBuffers buffers(sampleSize(), 64);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The starting value 10 matches no applied case, so an ignored queue can be told from an
        // applied one. It is set before the records are cleared, so that it does not count as a
        // change.
        plug->getParam(RecordingPlug::kTime)->set(10.0);
        plug->clearRecords();
        plug->editor()->moves = 0;
        Vst3Host::ParameterChanges changes;
        // Without points the loop below would add no queue at all, and the case would test a block
        // without changes.
        if (c.points.empty())
            changes.addEmptyQueue(RecordingPlug::kTime);
        for (const auto& [offset, value] : c.points)
            changes.add(RecordingPlug::kTime, offset, value);
        ASSERT_EQ(processor()->process(buffers.prepare(64, &changes)), kResultOk);
        EXPECT_DOUBLE_EQ(plug->getParam(RecordingPlug::kTime)->value(), c.plainTime);
        // Two points in one queue still make a single change and a single editor move.
        EXPECT_EQ(plug->changedCount, c.applied ? 1 : 0);
        EXPECT_EQ(plug->editor()->moves, c.applied ? 1 : 0);
        if (c.applied)
        {
            EXPECT_EQ(plug->changed[0], RecordingPlug::kTime);
            // The editor is compared with the value read back from the parameter, not with the
            // queued point, which may have been clamped: for 1.7 it must be told 1.0.
            const double n = plug->getParam(RecordingPlug::kTime)->getNormalized();
            EXPECT_DOUBLE_EQ(plug->editor()->lastNormalized, n);
        }
    }
}

TEST_P(ProcessTest, BypassFollowsTheLastPointAboveOneHalf)
{
    struct Case
    {
        std::vector<double> values;
        bool bypassed;
    };
    // The comparison is strict: 0.5 leaves bypass off and 0.5000001 turns it on. Values above 1,
    // such as 7.0, count as on.
    const Case cases[] = {{{0.0, 1.0}, true}, {{1.0, 0.0}, false}, {{0.5}, false},
                          {{0.5000001}, true}, {{7.0}, true}};
    setUpProcessing(sampleSize(), 64);
    Vst3Host::ProcessBuffers buffers(sampleSize(), 64);
    const std::vector<double> x = ramp(64);
    // Bypass persists between rounds, so the second case starts bypassed and must be brought out
    // of it by its last point, 0.0.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.values.back());
        plug->clearRecords();
        fillInput(buffers, x);
        buffers.fillOutputs(kUntouched);
        Vst3Host::ParameterChanges changes;
        for (size_t i = 0; i < c.values.size(); ++i)
            changes.add(IPlugVST3::kBypassParamId, static_cast<int32>(i), c.values[i]);
        ASSERT_EQ(processor()->process(buffers.prepare(64, &changes)), kResultOk);
        EXPECT_EQ(plug->isBypassed(), c.bypassed);
        EXPECT_EQ(plug->blockCount, c.bypassed ? 0 : 1);
        if (c.bypassed)
        {
            // Bit for bit, in both sample sizes.
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ(buffers.output(0, i), asHostSees(x)[static_cast<size_t>(i)]) << i;
        }
    }
}

// Denormal inputs would not survive a round trip through doubles while
// denormals-are-zero is on; a bypassed block must still give them back.
TEST_P(ProcessTest, BypassKeepsDenormalSamplesExactly)
{
    setUpProcessing(sampleSize(), 8);
    Vst3Host::ProcessBuffers buffers(sampleSize(), 8);
    // As floats, the values of 1e-39 and below in magnitude are denormal, and 1e-45 rounds to the
    // smallest one, about 1.4e-45. As doubles they are ordinary numbers, so the 64-bit run checks
    // a plain exact copy. The -0.0 checks that the sign survives.
    const double tiny[] = {1e-40, -1e-42, 1e-45, 0.5, -0.0, 1e-39, 3e-41, 0.25};
    for (int i = 0; i < 8; ++i)
        buffers.setInput(0, i, tiny[i]);
    Vst3Host::ParameterChanges changes;
    changes.add(IPlugVST3::kBypassParamId, 0, 1.0);
    ASSERT_EQ(processor()->process(buffers.prepare(8, &changes)), kResultOk);
    for (int i = 0; i < 8; ++i)
    {
        // Read back from the host's input buffer, because a 32-bit buffer holds the rounded value
        // and not the one in the table.
        const double in = sampleSize() == kSample32 ? double(buffers.input32(0)[i]) : buffers.input64(0)[i];
        const double out = buffers.output(0, i);
        // Compares bytes, since == would accept 0.0 in place of -0.0.
        EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0) << i;
    }
}

TEST_P(ProcessTest, PresetValuesSelectPresetsByEqualShares)
{
    struct Case
    {
        double value;
        double mixAfter; // 1.0 in "First", 0.5 in "Second"
        int changes;
    };
    // 1.0 (and above) is the last preset: hosts send k / (n - 1) for program k of n.
    const Case cases[] = {{0.5, 0.5, 3}, {0.49, 1.0, 3}, {0.99, 0.5, 3}, {1.0, 0.5, 3},
                          {1.5, 0.5, 3}, {0.0, 1.0, 3}, {-0.5, 1.0, 3}};
    setUpProcessing(sampleSize(), 64);
    Vst3Host::ProcessBuffers buffers(sampleSize(), 64);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        // Neither preset has a mix of 0.25, so a preset that was not applied is noticed.
        plug->getParam(RecordingPlug::kMix)->set(0.25);
        plug->clearRecords();
        Vst3Host::ParameterChanges changes;
        changes.add(IPlugVST3::kPresetParamId, 0, c.value);
        ASSERT_EQ(processor()->process(buffers.prepare(64, &changes)), kResultOk);
        EXPECT_DOUBLE_EQ(plug->getParam(RecordingPlug::kMix)->value(), c.mixAfter);
        EXPECT_EQ(plug->changedCount, c.changes);
    }
}

TEST_P(ProcessTest, AFlushAppliesChangesAndWritesNothing)
{
    setUpProcessing(sampleSize(), 64);
    Vst3Host::ProcessBuffers buffers(sampleSize(), 64);
    for (bool nullBuffers : {false, true})
    {
        SCOPED_TRACE(nullBuffers ? "null buffers" : "empty block");
        plug->clearRecords();
        buffers.fillOutputs(kUntouched);
        Vst3Host::ParameterChanges changes;
        changes.add(RecordingPlug::kLevel, 0, 0.5);
        // Zero frames is how a host delivers parameter changes without audio. The second round
        // takes the bus arrays away too, so the adapter must not look into them.
        ProcessData& data = buffers.prepare(0, &changes);
        if (nullBuffers)
        {
            data.inputs = data.outputs = nullptr;
            data.numInputs = data.numOutputs = 0;
        }
        ASSERT_EQ(processor()->process(data), kResultOk);
        EXPECT_DOUBLE_EQ(plug->getParam(RecordingPlug::kLevel)->value(), -20.0);
        // The plugin is still called once, with a block of 0 frames.
        ASSERT_EQ(plug->blockCount, 1);
        EXPECT_EQ(plug->blockFrames[0], 0);
        EXPECT_EQ(buffers.output(0, 0), kUntouched);
    }
}

// Whatever the host leaves out, nothing crashes, nothing outside the host's
// buffers is touched, and only an active, present output channel is written.
TEST_P(ProcessTest, IncompleteBlocksAreHandledSafely)
{
    enum class Output
    {
        Untouched,
        Processed,      // the model of the input
        ProcessedSilence, // the model of silence
    };
    struct Case
    {
        const char* what;
        // Breaks one thing in an otherwise complete block, either in the process data or in a bus
        // that it points to.
        std::function<void(ProcessData&, Vst3Host::ProcessBuffers&)> damage;
        int blocks;
        Output output;
    };
    // Missing input is replaced by silence and the output is still written; missing output leaves
    // the host's memory alone. The plugin is called once in either case.
    const Case cases[] = {
        {"complete", [](ProcessData&, Vst3Host::ProcessBuffers&) {}, 1, Output::Processed},
        {"negative sample count", [](ProcessData& d, Vst3Host::ProcessBuffers&) { d.numSamples = -5; },
         1, Output::Untouched},
        {"no input bus", [](ProcessData& d, Vst3Host::ProcessBuffers&) { d.numInputs = 0; }, 1,
         Output::ProcessedSilence},
        {"null input buses", [](ProcessData& d, Vst3Host::ProcessBuffers&) { d.inputs = nullptr; }, 1,
         Output::ProcessedSilence},
        {"zero input channels",
         [](ProcessData&, Vst3Host::ProcessBuffers& b) { b.inputBus().numChannels = 0; }, 1,
         Output::ProcessedSilence},
        {"null input channel array",
         [](ProcessData&, Vst3Host::ProcessBuffers& b) { b.inputBus().channelBuffers64 = nullptr; }, 1,
         Output::ProcessedSilence},
        {"null input channel",
         [](ProcessData&, Vst3Host::ProcessBuffers& b) { b.inputBus().channelBuffers64[0] = nullptr; },
         1, Output::ProcessedSilence},
        {"no output bus", [](ProcessData& d, Vst3Host::ProcessBuffers&) { d.numOutputs = 0; }, 1,
         Output::Untouched},
        {"null output buses", [](ProcessData& d, Vst3Host::ProcessBuffers&) { d.outputs = nullptr; },
         1, Output::Untouched},
        {"zero output channels",
         [](ProcessData&, Vst3Host::ProcessBuffers& b) { b.outputBus().numChannels = 0; }, 1,
         Output::Untouched},
        {"negative output channels",
         [](ProcessData&, Vst3Host::ProcessBuffers& b) { b.outputBus().numChannels = -3; }, 1,
         Output::Untouched},
        {"null output channel",
         [](ProcessData&, Vst3Host::ProcessBuffers& b) { b.outputBus().channelBuffers64[0] = nullptr; },
         1, Output::Untouched},
    };
    setUpProcessing(sampleSize(), 64);
    Vst3Host::ProcessBuffers buffers(sampleSize(), 64);
    const std::vector<double> x = ramp(64);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        plug->clearRecords();
        // Clears the tail of the previous case. Otherwise the silent cases would return a decaying
        // remainder instead of zeros, and the model, which starts from rest, would not match.
        plug->memory = 0.0;
        fillInput(buffers, x);
        buffers.fillOutputs(kUntouched);
        ProcessData& data = buffers.prepare(64);
        c.damage(data, buffers); // the union member of either size is the same pointer
        ASSERT_EQ(processor()->process(data), kResultOk);
        EXPECT_EQ(plug->blockCount, c.blocks);
        // With the filter at rest, silence in gives exact silence out, hence the 64 zeros. The
        // untouched cases do not use this vector.
        const std::vector<double> expected =
            c.output == Output::Processed ? model(asHostSees(x)) : std::vector<double>(64, 0.0);
        for (int i = 0; i < 64; ++i)
        {
            const double out = buffers.output(0, i);
            if (c.output == Output::Untouched)
                ASSERT_EQ(out, kUntouched) << i;
            else
                ASSERT_NEAR(out, expected[static_cast<size_t>(i)], tolerance()) << i;
        }
    }
}

// A block in the other sample size than the set-up's, with buffers of the size
// it is labelled with: nothing is processed, its output is silence (not what
// the host left there) and the call says it failed.
TEST_P(ProcessTest, ABlockOfAnotherSampleSizeThanSetUpGetsSilence)
{
    setUpProcessing(sampleSize(), 64);
    const Vst::int32 other = sampleSize() == kSample64 ? kSample32 : kSample64;
    Vst3Host::ProcessBuffers buffers(other, 64);
    fillInput(buffers, ramp(64));
    buffers.fillOutputs(kUntouched);
    plug->clearRecords();
    EXPECT_EQ(processor()->process(buffers.prepare(64)), kResultFalse);
    EXPECT_EQ(plug->blockCount, 0);
    // Checks every frame because the sizes differ: 64 doubles take 512 bytes, and silence written
    // as 64 floats would clear only the first 256.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(buffers.output(0, i), 0.0) << i;
}

TEST_P(ProcessTest, AnInactiveOutputBusIsNotWritten)
{
    setUpProcessing(sampleSize(), 64);
    ASSERT_EQ(component()->activateBus(kAudio, kOutput, 0, 0), kResultOk);
    Vst3Host::ProcessBuffers buffers(sampleSize(), 64);
    fillInput(buffers, ramp(64));
    buffers.fillOutputs(kUntouched);
    plug->clearRecords();
    ASSERT_EQ(processor()->process(buffers.prepare(64)), kResultOk);
    // The plugin still runs, so its state moves on even though nobody receives the output.
    EXPECT_EQ(plug->blockCount, 1);
    EXPECT_EQ(buffers.output(0, 0), kUntouched);
    EXPECT_EQ(buffers.output(0, 63), kUntouched);
}

TEST_P(ProcessTest, BeforeAnySetUpTheOutputIsSilentAndThePluginIsNotCalled)
{
    // Only the output bus is activated, with no set-up call. Without this the bus would be
    // inactive and the host's samples would be left in place instead of silenced.
    ASSERT_EQ(component()->activateBus(kAudio, kOutput, 0, 1), kResultOk);
    Vst3Host::ProcessBuffers buffers(sampleSize(), 64);
    fillInput(buffers, ramp(64));
    buffers.fillOutputs(kUntouched);
    plug->clearRecords();
    Vst3Host::ParameterChanges changes;
    changes.add(RecordingPlug::kLevel, 0, 0.5);
    ASSERT_EQ(processor()->process(buffers.prepare(64, &changes)), kResultOk);
    EXPECT_EQ(plug->blockCount, 0);
    EXPECT_EQ(plug->changedCount, 1) << "parameter changes still apply";
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(buffers.output(0, i), 0.0) << i;
}

TEST_P(ProcessTest, OfflineProcessingWaitsForTheSettledStateEveryBlock)
{
    for (int32 mode : {kRealtime, kPrefetch, kOffline})
    {
        SCOPED_TRACE(mode);
        setUpProcessing(sampleSize(), 64, mode);
        Vst3Host::ProcessBuffers buffers(sampleSize(), 64);
        plug->clearRecords();
        for (int block = 0; block < 3; ++block)
            ASSERT_EQ(processor()->process(buffers.prepare(64)), kResultOk);
        // One wait per block, so three for offline; realtime and prefetch must never wait.
        EXPECT_EQ(plug->settleWaits, mode == kOffline ? 3 : 0);
        // The next round calls the set-up again, which is done here from the inactive state.
        ASSERT_EQ(component()->setActive(0), kResultOk);
    }
}

#if ORVO_HAS_FLUSH_MODE
TEST_P(ProcessTest, DenormalsAreFlushedDuringTheBlockAndTheHostsModeRestored)
{
    setUpProcessing(sampleSize(), 64);
    Vst3Host::ProcessBuffers buffers(sampleSize(), 64);
    const auto hostMode = DenormalGuard::controlWord();
    // Flushing is switched off first. If the host's mode already had it on, the check inside the
    // block would pass without the adapter doing anything.
    const auto plainMode = hostMode & ~DenormalGuard::kMode;
    DenormalGuard::setControlWord(plainMode);
    ASSERT_EQ(processor()->process(buffers.prepare(64)), kResultOk);
    const auto after = DenormalGuard::controlWord();
    // The mode found at the start goes back before the checks, so a failed expectation does not
    // leave this thread with a changed one.
    DenormalGuard::setControlWord(hostMode);
    // Masked and compared with the whole of kMode: every bit of it must have been set while the
    // plugin ran.
    EXPECT_EQ(plug->csrInBlock & DenormalGuard::kMode, DenormalGuard::kMode);
    EXPECT_EQ(after, plainMode);
}
#endif

TEST_P(ProcessTest, TheProcessContextIsKeptForTheFramework)
{
    setUpProcessing(sampleSize(), 64);
    Vst3Host::ProcessBuffers buffers(sampleSize(), 64);
    EXPECT_EQ(plug->transport(), nullptr);
    // Lives until the end of the test, so it is still valid when the transport is read after the
    // call.
    ProcessContext context{};
    context.state = ProcessContext::kTempoValid;
    context.tempo = 133.0;
    ProcessData& data = buffers.prepare(64);
    data.processContext = &context;
    ASSERT_EQ(processor()->process(data), kResultOk);
    ASSERT_NE(plug->transport(), nullptr);
    EXPECT_EQ(plug->transport()->tempo, 133.0);
}

// A block runs entirely under the plugin lock: while another thread holds it,
// process waits.
TEST_P(ProcessTest, ProcessHoldsThePluginLock)
{
    setUpProcessing(sampleSize(), 64);
    Vst3Host::ProcessBuffers buffers(sampleSize(), 64);
    ProcessData& data = buffers.prepare(64);
    plug->clearRecords();
    std::unique_lock<std::recursive_mutex> held(plug->mutex());
    // Needs a second thread: the mutex is recursive, so a call from this thread would pass
    // straight through the lock it already holds.
    std::thread audio([&] { processor()->process(data); });
    // Gives the audio thread time to start and reach the lock before the count is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(plug->blockCount, 0);
    // Must come before the join, which would otherwise wait forever for a thread that is waiting
    // for this lock.
    held.unlock();
    audio.join();
    EXPECT_EQ(plug->blockCount, 1);
}

INSTANTIATE_TEST_SUITE_P(SampleSizes, ProcessTest, testing::Values(kSample32, kSample64),
                         [](const testing::TestParamInfo<int32>& info) {
                             // Names the two runs Float32 and Float64 in the test output, where
                             // the default would be the indices 0 and 1.
                             return info.param == kSample32 ? "Float32" : "Float64";
                         });

} // namespace
} // namespace Orvo::Testing
