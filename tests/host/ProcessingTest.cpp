// Blocks through process in both sample sizes: parameter queues, bypass,
// presets, in-place buffers, flushes, oversized blocks and malformed blocks.

#include "BlockRunner.h"
#include "PluginFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace Orvo::HostTest
{
namespace
{

// Fill value for output buffers, used to tell whether process wrote a sample. It is a whole number
// that float holds exactly, so the == test also works on 32-bit buffers, and it is far above the
// input's peak of 1.7.
constexpr double kSentinel = 12345.0;

// A signal loud enough that the compressor audibly changes it.
std::vector<double> loudSine(int n)
{
    // The offset of 0.2 makes the wave lopsided: it swings between about -1.3 and 1.7.
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        x[std::size_t(i)] = 1.5 * std::sin(2.0 * std::numbers::pi * 220.0 * i / kSampleRate) + 0.2;
    return x;
}

// gtest appends this name to the test's own, so it has to be unique within the suite and made of
// letters, digits or underscores.
const char* sizeName(const ::testing::TestParamInfo<Vst::int32>& info)
{
    return info.param == Vst::kSample64 ? "Sample64" : "Sample32";
}

// Runs its tests once per sample size on a runner that is already started. A test queues changes
// with runner->change, sends them with the next block, and reads the effect from the output buffer
// or from the controller's state. TearDown then adds the real-time check to all of these tests.
class ProcessingTest : public PluginFixture, public ::testing::WithParamInterface<Vst::int32>
{
protected:
    static constexpr Vst::int32 kMaxBlock = 256;

    void SetUp() override
    {
        // The base goes first because it creates the plugin that the runner is built on.
        PluginFixture::SetUp();
        runner = std::make_unique<BlockRunner>(*plugin, GetParam(), 1024);
        runner->start(kMaxBlock);
    }
    void TearDown() override
    {
        // The runner can be null here if SetUp stopped early. Zero counts prove something only
        // where the counter is active, so the check is skipped elsewhere.
        if (runner && AllocationCounter::isActive())
        {
            EXPECT_EQ(runner->counts.allocations, 0u) << "heap allocations in process";
            EXPECT_EQ(runner->counts.frees, 0u) << "heap frees in process";
            EXPECT_EQ(runner->counts.threads, 0u) << "threads created in process";
        }
        // The counts have been read by now, and the runner has to go before the base destroys the
        // plugin under it.
        runner.reset();
        PluginFixture::TearDown();
    }

    void setInput(const std::vector<double>& x)
    {
        // Writes x.size() samples of channel 0 and leaves the rest of the buffer as it was.
        for (std::size_t i = 0; i < x.size(); ++i)
            runner->buffers.setInput(0, int(i), x[i]);
    }
    // True when the last block's output equals its input sample for sample.
    bool outputIsInput(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            // The input is read back at the buffer's own precision. Widening a float to double is
            // exact, so the comparison below tolerates no rounding at all.
            const double in = runner->buffers.is64() ? runner->buffers.input64(0)[i]
                                                     : double(runner->buffers.input32(0)[i]);
            if (runner->buffers.output(0, i) != in)
                return false;
        }
        return true;
    }
    bool outputUntouched(int n)
    {
        for (int i = 0; i < n; ++i)
            if (runner->buffers.output(0, i) != kSentinel)
                return false;
        return true;
    }
    bool outputFinite(int n)
    {
        for (int i = 0; i < n; ++i)
            if (!std::isfinite(runner->buffers.output(0, i)))
                return false;
        return true;
    }

    std::unique_ptr<BlockRunner> runner;
};

// The points of row k sit at offsets 0, 10, 20 and so on, yet the whole block is expected to
// follow the last one. In {0.0, 1.0} the bypass arrives at sample 10, and samples 0 to 9 must
// equal the input too.
TEST_P(ProcessingTest, OnlyTheLastPointOfABypassQueueCounts)
{
    setInput(loudSine(kMaxBlock));
    const struct
    {
        std::vector<double> points;
        bool bypassed;
    } table[] = {
        {{0.0, 1.0}, true}, {{1.0, 0.0}, false},      {{0.5}, false},
        {{0.51}, true},     {{1.0, 0.2, 0.5}, false}, {{0.0, 0.0, 0.0, 0.9}, true},
    };
    // The rows share one instance, so each starts from the state the row before left. After {0.51}
    // has switched the bypass on, {1.0, 0.2, 0.5} must switch it off: exactly 0.5 means off, not
    // "unchanged".
    for (const auto& row : table)
    {
        for (std::size_t k = 0; k < row.points.size(); ++k)
            runner->change(kBypassId, row.points[k], Vst::int32(k * 10));
        ASSERT_EQ(runner->run(kMaxBlock), Vst::kResultOk);
        // isBypassed compares with exactly 1.0, so a point of 0.51 or 0.9 has to be stored as a
        // full 1.0.
        EXPECT_EQ(isBypassed(), row.bypassed) << row.points.back();
        // On rows without bypass this also demands that the output differs from the input, which
        // is why the signal has to be loud enough to be compressed.
        EXPECT_EQ(outputIsInput(kMaxBlock), row.bypassed) << row.points.back();
    }
}

TEST_P(ProcessingTest, BypassedBlocksStillApplyParameterChanges)
{
    setInput(loudSine(kMaxBlock));
    // The bypass is queued ahead of the others, so a plugin that returned early on it would lose
    // the two values below.
    runner->change(kBypassId, 1.0);
    runner->change(0, 0.5);
    runner->change(3, 0.0);
    ASSERT_EQ(runner->run(kMaxBlock), Vst::kResultOk);
    EXPECT_TRUE(outputIsInput(kMaxBlock));
    const StateChunk state = readState();
    // Normalized 0.5 is plain 25 here. The tolerance allows for rounding in the conversion, while
    // 0.0 maps exactly to the lower end, -40, in the line below.
    EXPECT_NEAR(state.values[0], 25.0, 1e-12);
    EXPECT_EQ(state.values[3], -40.0);
    EXPECT_EQ(state.bypass, 1);
}

TEST_P(ProcessingTest, AUserParameterTakesTheLastPointOfItsQueue)
{
    // Three points at the same offset, then one at 200. The result must be 0.5, neither the first
    // point nor the last one at offset 0, which is 0.7.
    for (double v : {0.9, 0.1, 0.7})
        runner->change(0, v, 0);
    runner->change(0, 0.5, 200);
    // A second queue in the same block: its last point must not be mixed up with that of parameter
    // 0. For parameter 9 the normalized and plain values are the same.
    runner->change(9, 0.25, 3);
    ASSERT_EQ(runner->run(kMaxBlock), Vst::kResultOk);
    EXPECT_EQ(controller()->getParamNormalized(0), 0.5);
    const StateChunk state = readState();
    EXPECT_NEAR(state.values[0], 25.0, 1e-12);
    EXPECT_EQ(state.values[9], 0.25);
}

TEST_P(ProcessingTest, NormalizedValuesOutsideTheRangeAreClampedAndNaNIgnored)
{
    runner->change(3, 1.7);  // Threshold
    runner->change(9, -0.4); // Dry/Wet
    runner->change(kBypassId, 1.0);
    ASSERT_EQ(runner->run(kMaxBlock), Vst::kResultOk);
    StateChunk state = readState();
    // 1.7 is clamped to 1.0, the top of the range, which is 0 dB; -0.4 is clamped to 0.0.
    EXPECT_EQ(state.values[3], 0.0);
    EXPECT_EQ(state.values[9], 0.0);
    // The bypass has to be on before the NaN part. NaN > 0.5 is false, so a plain threshold test
    // would switch it off, and that would go unseen if it were off already.
    ASSERT_TRUE(isBypassed());

    // NaN changes nothing: not a value, not the bypass, not the preset.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    runner->change(4, nan);
    runner->change(kBypassId, nan);
    runner->change(kPresetId, nan);
    ASSERT_EQ(runner->run(kMaxBlock), Vst::kResultOk);
    state = readState();
    EXPECT_EQ(state.values[4], kSerialCompression[4]);
    // Still the clamped value from the first block. Had the NaN selected the second preset, this
    // would be 0.5.
    EXPECT_EQ(state.values[9], 0.0);
    EXPECT_TRUE(isBypassed());
}

TEST_P(ProcessingTest, EmptyQueuesAndUnknownIdsAreIgnored)
{
    // A queue with no points has no last point, so the plugin must check the count before it reads
    // one at index count - 1.
    runner->changes.addEmptyQueue(0);
    runner->change(4242, 0.3);
    runner->change(0x7FFFFFFF, 0.3);
    ASSERT_EQ(runner->run(kMaxBlock), Vst::kResultOk);
    // The instance is fresh, so its ten values are still those of the first preset, compared
    // exactly.
    EXPECT_EQ(readState().values, kSerialCompression);
}

TEST_P(ProcessingTest, PresetValuesHalfAndOneSelectTheSecondPreset)
{
    // Move what the presets reset, then select "Parallel Compression".
    runner->change(5, 0.1); // Softness
    runner->change(7, 0.9); // Quality
    runner->change(2, 0.9); // Release
    ASSERT_EQ(runner->run(64), Vst::kResultOk);
    runner->change(kPresetId, 0.5);
    ASSERT_EQ(runner->run(64), Vst::kResultOk);
    // The second preset is the first with value 9 at 0.5, so the three parameters moved above must
    // return to their first-preset values.
    std::array<double, 10> parallel = kSerialCompression;
    parallel[9] = 0.5;
    EXPECT_EQ(readState().values, parallel);

    // 1.0 is the last preset too: hosts number program k of n as k / (n - 1).
    runner->change(9, 0.8);
    ASSERT_EQ(runner->run(64), Vst::kResultOk);
    // The second preset is already selected at this point. Choosing it again must still write its
    // values and undo the 0.8.
    runner->change(kPresetId, 1.0);
    ASSERT_EQ(runner->run(64), Vst::kResultOk);
    EXPECT_EQ(readState().values, parallel);

    runner->change(kPresetId, 0.2); // preset 0
    ASSERT_EQ(runner->run(64), Vst::kResultOk);
    EXPECT_EQ(readState().values, kSerialCompression);
}

TEST_P(ProcessingTest, DefaultsSentThroughProcessingRestoreTheDefaultPlainValues)
{
    const double defaults[10] = {10.0, 10.0, 10.0, 0.0, 2.0, -2.0, 0.0, 0.1, 0.0, 1.0};
    // These are indexes into the parameter list, not IDs: the ten user parameters are at 2 to 11.
    // The queue needs info.id.
    for (Vst::int32 i = 2; i < 12; ++i)
    {
        Vst::ParameterInfo info{};
        ASSERT_EQ(controller()->getParameterInfo(i, info), Vst::kResultOk);
        // The default goes in normalized and must come back as the plain value in the table, so
        // this checks the declared default together with the conversion.
        runner->change(info.id, info.defaultNormalizedValue);
    }
    ASSERT_EQ(runner->run(kMaxBlock), Vst::kResultOk);
    const StateChunk state = readState();
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(state.values[i], defaults[i], 1e-12) << i;
}

TEST_P(ProcessingTest, FlushesApplyChangesAndWriteNothing)
{
    // Filled once for all three flushes: none of them may write, so the sentinel must survive to
    // the last line.
    runner->buffers.fillOutputs(kSentinel);
    runner->change(0, 0.5);
    ASSERT_EQ(runner->run(0), Vst::kResultOk);
    EXPECT_EQ(controller()->getParamNormalized(0), 0.5);
    EXPECT_TRUE(outputUntouched(kMaxBlock));

    // A flush without any buffers at all.
    Vst::ProcessData& data = runner->prepare(0);
    data.numInputs = 0;
    data.numOutputs = 0;
    data.inputs = nullptr;
    data.outputs = nullptr;
    runner->change(3, 0.5);
    ASSERT_EQ(runner->runPrepared(), Vst::kResultOk);
    // The range runs from -40 to 0 dB, so 0.5 gives 40 * 0.5 - 40 = -20.
    EXPECT_EQ(readState().values[3], -20.0);

    // Null buffers with a sample count: the changes still arrive.
    Vst::ProcessData& nulls = runner->prepare(64);
    // The bus counts stay as prepare set them, so the plugin has to check the array pointers as
    // well as the counts.
    nulls.inputs = nullptr;
    nulls.outputs = nullptr;
    runner->change(9, 0.5);
    EXPECT_EQ(runner->runPrepared(), Vst::kResultOk);
    EXPECT_EQ(readState().values[9], 0.5);
    EXPECT_TRUE(outputUntouched(kMaxBlock));
}

TEST_P(ProcessingTest, MalformedBlocksDoNotCrashOrWriteOutsideTheBlock)
{
    setInput(loudSine(kMaxBlock));

    struct Case
    {
        const char* name;
        void (*spoil)(Vst::ProcessData&);
        // True is a permission, not a demand: the output then only has to be finite, and an
        // untouched sentinel passes too. False means that not one sample may change.
        bool outputMayBeWritten;
    };
    // The lowest 32-bit integer is written as -2147483647 - 1 because 2147483648 does not fit in
    // an int. It also has no positive counterpart, so a plugin cannot simply negate it.
    const Case cases[] = {
        {"negative sample count", [](Vst::ProcessData& d) { d.numSamples = -5; }, false},
        {"very negative sample count", [](Vst::ProcessData& d) { d.numSamples = -2147483647 - 1; },
         false},
        {"no input bus",
         [](Vst::ProcessData& d)
         {
             d.numInputs = 0;
             d.inputs = nullptr;
         },
         true},
        {"no output bus",
         [](Vst::ProcessData& d)
         {
             d.numOutputs = 0;
             d.outputs = nullptr;
         },
         false},
        {"input bus count without array", [](Vst::ProcessData& d) { d.inputs = nullptr; }, true},
        {"null input channel array",
         [](Vst::ProcessData& d) { d.inputs->channelBuffers64 = nullptr; }, true},
        {"null output channel array",
         [](Vst::ProcessData& d) { d.outputs->channelBuffers64 = nullptr; }, false},
        {"zero channels",
         [](Vst::ProcessData& d)
         {
             d.inputs->numChannels = 0;
             d.outputs->numChannels = 0;
         },
         false},
        {"zero input channels", [](Vst::ProcessData& d) { d.inputs->numChannels = 0; }, true},
        {"negative channel count",
         [](Vst::ProcessData& d)
         {
             d.inputs->numChannels = -3;
             d.outputs->numChannels = -3;
         },
         false},
        {"null parameter changes", [](Vst::ProcessData& d) { d.inputParameterChanges = nullptr; },
         true},
    };
    for (const Case& c : cases)
    {
        // Refilled for each case, since one that may write the output would otherwise spoil the
        // untouched check of a later one.
        runner->buffers.fillOutputs(kSentinel);
        // Prepared afresh for each case: one case sets d.inputs to null, and the next writes
        // through that pointer.
        Vst::ProcessData& data = runner->prepare(kMaxBlock);
        c.spoil(data);
        EXPECT_EQ(runner->runPrepared(), Vst::kResultOk) << c.name;
        if (c.outputMayBeWritten)
            EXPECT_TRUE(outputFinite(kMaxBlock)) << c.name;
        else
            EXPECT_TRUE(outputUntouched(kMaxBlock)) << c.name;
    }

    // Null sample pointers inside valid channel arrays.
    Vst::ProcessData& data = runner->prepare(kMaxBlock);
    // The channel array itself is valid and just its one entry is null, so a check of the array
    // pointer alone does not catch this. In VST 3 the 32-bit and 64-bit channel pointers share a
    // union, so setting the 64-bit one serves both sample sizes.
    void* nullChannel[1] = {nullptr};
    data.inputs->channelBuffers64 = reinterpret_cast<double**>(nullChannel);
    data.outputs->channelBuffers64 = reinterpret_cast<double**>(nullChannel);
    EXPECT_EQ(runner->runPrepared(), Vst::kResultOk);

    // After all that the instance still processes normally.
    runner->buffers.fillOutputs(kSentinel);
    ASSERT_EQ(runner->run(kMaxBlock), Vst::kResultOk);
    EXPECT_TRUE(outputFinite(kMaxBlock));
    // The sentinel must be gone: finite output alone would also pass if the plugin had stopped
    // writing.
    EXPECT_FALSE(outputUntouched(kMaxBlock));
}

TEST_P(ProcessingTest, AnInactiveOutputBusIsNotWritten)
{
    setInput(loudSine(kMaxBlock));
    ASSERT_EQ(component()->activateBus(Vst::kAudio, Vst::kOutput, 0, 0), Vst::kResultOk);
    runner->buffers.fillOutputs(kSentinel);
    // The block is still accepted with kResultOk while the bus is off; it just leaves the host's
    // buffer alone.
    ASSERT_EQ(runner->run(kMaxBlock), Vst::kResultOk);
    EXPECT_TRUE(outputUntouched(kMaxBlock));
    ASSERT_EQ(component()->activateBus(Vst::kAudio, Vst::kOutput, 0, 1), Vst::kResultOk);
    // The buffer still holds the sentinel from above, so it needs no refill. The bus comes back
    // without stopping and restarting the runner.
    ASSERT_EQ(runner->run(kMaxBlock), Vst::kResultOk);
    EXPECT_FALSE(outputUntouched(kMaxBlock));
}

// A change of rate or block size is no reason to start compressing: the host still shows
// the plug-in bypassed, and a project saved then keeps it so.
TEST_P(ProcessingTest, ANewSetupKeepsBypass)
{
    runner->change(kBypassId, 1.0);
    // A short block is enough to deliver the bypass before the set-up changes.
    ASSERT_EQ(runner->run(16), Vst::kResultOk);
    ASSERT_TRUE(isBypassed());
    runner->stop();
    runner->start(kMaxBlock, 48000.0);
    EXPECT_TRUE(isBypassed());
    EXPECT_EQ(readState().bypass, 1);
    setInput(loudSine(kMaxBlock));
    // The first block after the new set-up must already pass through unchanged, so the bypass
    // holds in the audio and not just in the reported value.
    ASSERT_EQ(runner->run(kMaxBlock), Vst::kResultOk);
    EXPECT_TRUE(outputIsInput(kMaxBlock));
}

INSTANTIATE_TEST_SUITE_P(BothSampleSizes, ProcessingTest,
                         ::testing::Values(Vst::kSample32, Vst::kSample64), sizeName);

// Comparisons between two instances: offline, so that both have completed
// their gain tables before each block and the outputs are deterministic.
class ProcessingEquivalenceTest : public PluginFixture,
                                  public ::testing::WithParamInterface<Vst::int32>
{
protected:
    static void expectRealTimeSafe(const BlockRunner& r)
    {
        // Without an active counter the counts say nothing, so there is nothing to check.
        if (!AllocationCounter::isActive())
            return;
        EXPECT_EQ(r.counts.allocations, 0u);
        EXPECT_EQ(r.counts.frees, 0u);
        EXPECT_EQ(r.counts.threads, 0u);
    }
};

TEST_P(ProcessingEquivalenceTest, InPlaceBuffersGiveTheSameOutput)
{
    auto other = makeInstance();
    BlockRunner separate(*plugin, GetParam(), 512, Vst::kOffline);
    BlockRunner inPlace(*other, GetParam(), 512, Vst::kOffline);
    // Input and output now share memory: a sample written before the input at that place has been
    // read would change the result.
    inPlace.buffers.setInPlace(true);
    separate.start(512);
    inPlace.start(512);
    for (BlockRunner* r : {&separate, &inPlace})
    {
        // Both runners get the same changes ahead of their first block. They move the threshold
        // from 0 to -16 dB and parameter 6 from 0 to 0.6, so the comparison runs away from the
        // defaults.
        r->change(3, 0.6);
        r->change(6, 0.8);
    }
    const std::vector<double> input = loudSine(3000);
    const std::vector<double> a = separate.render(input, {512, 100, 7});
    const std::vector<double> b = inPlace.render(input, {512, 100, 7});
    ASSERT_EQ(a.size(), b.size());
    // The comparison is exact, and ASSERT stops at the first difference instead of reporting
    // thousands.
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << i;
    expectRealTimeSafe(separate);
    expectRealTimeSafe(inPlace);
}

TEST_P(ProcessingEquivalenceTest, OversizedBlocksAreProcessedInAllowedPieces)
{
    // Just the set-up limit is small. The runners are built with 1024, which leaves room for the
    // block of 1000.
    constexpr Vst::int32 kSetupMax = 64;
    auto other = makeInstance();
    BlockRunner oversized(*plugin, GetParam(), 1024, Vst::kOffline);
    BlockRunner pieces(*other, GetParam(), 1024, Vst::kOffline);
    oversized.start(kSetupMax);
    pieces.start(kSetupMax);
    const std::vector<double> input = loudSine(3 * 1000);
    // 1000 = 15 pieces of 64 and one of 40.
    const std::vector<double> a = oversized.render(input, {1000});
    // 15 * 64 = 960, and 40 more make 1000. The second instance gets by hand the split expected
    // inside the first, so even the last bits must agree.
    std::vector<int> allowed(15, 64);
    allowed.push_back(40);
    const std::vector<double> b = pieces.render(input, allowed);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << i;
    expectRealTimeSafe(oversized);
    expectRealTimeSafe(pieces);
}

INSTANTIATE_TEST_SUITE_P(BothSampleSizes, ProcessingEquivalenceTest,
                         ::testing::Values(Vst::kSample32, Vst::kSample64), sizeName);

// 32-bit blocks give the 64-bit result for the same floats, rounded to float, bit for bit: with
// separate and shared input and output buffers, and for a block longer than the set-up allows.
// Denormal host floats read as zero (the plugin runs with denormals off), so the 64-bit side
// gets zeros there.
TEST_F(ProcessingEquivalenceTest, ThirtyTwoBitBlocksAreTheSixtyFourBitOutputRoundedToFloat)
{
    std::vector<double> floats = loudSine(6000);
    // Rounded to float but kept as double, so filling the 32-bit buffers loses nothing and both
    // sides start from the same numbers.
    for (double& v : floats)
        v = static_cast<float>(v);
    // Placed after the rounding loop. One denormal stands alone and two are neighbours.
    for (const std::size_t at : {std::size_t(100), std::size_t(2500), std::size_t(2501)})
        floats[at] = 1e-41; // a denormal float (a normal double)
    // Copied before the zeroing, so the 32-bit side keeps its denormals. The limit below is the
    // smallest normal float.
    std::vector<double> widened = floats;
    for (double& v : widened)
        if (std::fabs(v) < 1.1754943508222875e-38)
            v = 0.0;

    struct Case
    {
        const char* what;
        bool inPlace;
        Vst::int32 setupMax;
        std::vector<int> blocks;
    };
    const Case cases[] = {
        {"separate buffers", false, 512, {512, 100, 7, 1, 64}},
        {"in place", true, 512, {512, 100, 7, 1, 64}},
        {"a block longer than the set-up's maximum", false, 64, {1000}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // New instances for each case, so no case inherits filter or gain state from the one
        // before. They are declared ahead of their runners and so outlive them.
        auto instance32 = makeInstance();
        auto instance64 = makeInstance();
        // The sizes are spelled out because this is a TEST_F, where GetParam has no value to give.
        BlockRunner runner32(*instance32, Vst::kSample32, 1024, Vst::kOffline);
        BlockRunner runner64(*instance64, Vst::kSample64, 1024, Vst::kOffline);
        // The 64-bit side keeps separate buffers in all cases, as the reference.
        runner32.buffers.setInPlace(c.inPlace);
        for (BlockRunner* r : {&runner32, &runner64})
        {
            r->start(c.setupMax);
            r->change(3, 0.6); // Threshold -16 dB
            r->change(6, 0.8); // Color 0.6
        }
        const std::vector<double> out32 = runner32.render(floats, c.blocks);
        const std::vector<double> out64 = runner64.render(widened, c.blocks);
        ASSERT_EQ(out32.size(), out64.size());
        // out32 already holds float values, so its cast is exact and the one real rounding is that
        // of the 64-bit result.
        for (std::size_t i = 0; i < out32.size(); ++i)
            ASSERT_EQ(static_cast<float>(out32[i]), static_cast<float>(out64[i])) << i;
    }
}

// Has no runner, because starting one would perform the set-up that this test leaves out.
class UnpreparedProcessingTest : public PluginFixture
{
};

TEST_F(UnpreparedProcessingTest, BlocksBeforeAnySetupDoNotCrash)
{
    for (Vst::int32 size : {Vst::kSample32, Vst::kSample64})
    {
        // A new instance per sample size, so the second size also meets one that has never
        // processed a block.
        auto fresh = makeInstance();
        Vst3Host::ProcessBuffers buffers(size, 512);
        buffers.fillOutputs(kSentinel);
        Vst3Host::ParameterChanges changes;
        changes.add(0, 0, 0.5);
        // A full block, a flush and a single sample, all carrying the same parameter change.
        for (Vst::int32 n : {512, 0, 1})
        {
            EXPECT_EQ(fresh->process(buffers.prepare(n, &changes)), Vst::kResultOk);
            // Checks all 512 samples even when n is 0 or 1. The sentinel is finite, so output left
            // untouched passes.
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE(std::isfinite(buffers.output(0, i))) << i;
        }
    }
}

} // namespace
} // namespace Orvo::HostTest
