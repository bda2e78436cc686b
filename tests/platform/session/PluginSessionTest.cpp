/*
 * Plays host call sequences against a PluginSession and compares the calls that reach the plugin
 * with an expected trace. RecordingSession is plugin and edit sink at once, so calls of both kinds
 * land in one string in the order they happen, next to the set-up results the helpers add. The
 * table of sequences covers set-up, block splitting, bypass, noted changes, edits and saved state.
 * The block tests after it look at the samples themselves: bit-exact bypass, the choice between
 * floats and doubles, and layouts with fewer channels than the plugin has.
 */
#include "platform/session/PluginSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace Orvo
{
namespace
{

// The single preset slot is filled by RecordingSession's constructor, and the start values are
// read from it.
constexpr IPlugConfig kMonoConfig{
    .effectName = "Probe",
    .channelIOs = "1-1",
    .numParams = 2,
    .numPresets = 1,
};
// What a stereo module declares: a stereo pair, mono also accepted.
constexpr IPlugConfig kStereoConfig{
    .effectName = "Probe",
    .channelIOs = "2-2 1-1",
    .numParams = 2,
    .numPresets = 1,
};

// Writes into a trace every call the session makes into the plugin. Its block doubles every
// input sample (and says how many channels it saw); it takes floats only when asked to.
class RecordingSession : public PluginSession, public EditSink
{
public:
    // Nothing here leaves a note in the trace, so a test may compare the trace from construction
    // on.
    explicit RecordingSession(const IPlugConfig& config = kMonoConfig)
        : PluginSession(IPlugInstanceInfo{}, config)
    {
        getParam(0)->initDouble("Gain", 0.0, -10.0, 10.0, 0.1, "dB");
        getParam(1)->initDouble("Time", 10.0, 1.0, 100.0, 0.1, "ms");
        getParam(1)->setShape(2.0);
        // Both values differ from the parameters' defaults of 0.0 and 10.0, so a start value taken
        // from the default would show.
        makePreset("Start", {5.0, 20.0});
    }

    void reset() override { note("reset"); }
    void parameterChanged(int index) override { note("changed(" + std::to_string(index) + ")"); }
    bool prepareBlockSize(int maxBlockSize) override
    {
        note("prepare(" + std::to_string(maxBlockSize) + ")");
        // False stands for a failed allocation and makes the session answer OutOfMemory. The note
        // comes first, so the attempt is in the trace either way.
        return !memoryShort;
    }
    void settleForOfflineBlock() override { note("settle"); }
    // A null channel (one beyond the host's layout) is not read or written; channelsSeen
    // counts the channels the last block had.
    void processBlock(double** inputs, double** outputs, int frameCount) override
    {
        note("block(" + std::to_string(frameCount) + ")");
        countChannels(inputs, outputs);
        // The modulo lets several outputs share an input when a plugin has more outputs than
        // inputs. With the two configurations here the counts are equal and each output reads its
        // own input.
        for (int k = 0; k < numOutputChannels(); ++k)
            if (outputs[k] != nullptr && inputs[k % numInputChannels()] != nullptr)
                for (int i = 0; i < frameCount; ++i)
                    outputs[k][i] = 2.0 * inputs[k % numInputChannels()][i];
    }
    bool processFloatBlock(const float* const* inputs, float* const* outputs,
                           int frameCount) override
    {
        // Declining comes before the note, so a refused float block leaves no mark and the trace
        // shows only the block in doubles that the session runs instead.
        if (!takesFloats)
            return false;
        note("floats(" + std::to_string(frameCount) + ")");
        countChannels(inputs, outputs);
        for (int k = 0; k < numOutputChannels(); ++k)
            if (outputs[k] != nullptr && inputs[k % numInputChannels()] != nullptr)
                for (int i = 0; i < frameCount; ++i)
                    outputs[k][i] = 2.0f * inputs[k % numInputChannels()][i];
        return true;
    }
    // A template so that the double and float blocks share one count; only the pointers are looked
    // at, never the samples.
    template <typename In, typename Out>
    void countChannels(const In* inputs, const Out* outputs)
    {
        // Started afresh for each block, so after a call split into pieces the counts are those of
        // the last piece.
        inputsSeen = outputsSeen = 0;
        for (int c = 0; c < numInputChannels(); ++c)
            inputsSeen += inputs[c] != nullptr ? 1 : 0;
        for (int k = 0; k < numOutputChannels(); ++k)
            outputsSeen += outputs[k] != nullptr ? 1 : 0;
    }

    void editBegan(int index) override { note("begin(" + std::to_string(index) + ")"); }
    // The normalized value is left out of the trace; %g prints the plain one without trailing
    // zeros, as in "perform(1,25.75)".
    void editPerformed(int index, double, double plain) override
    {
        char text[64];
        std::snprintf(text, sizeof text, "perform(%d,%g)", index, plain);
        note(text);
    }
    void editEnded(int index) override { note("end(" + std::to_string(index) + ")"); }

    // Puts the space between entries only, so a trace compares equal to a literal without a
    // leading or trailing blank.
    void note(const std::string& what) { trace += (trace.empty() ? "" : " ") + what; }

    std::string trace;
    bool memoryShort = false;
    bool takesFloats = false;
    // -1 until a block has run, which sets "no block yet" apart from "a block without channels".
    int inputsSeen = -1;
    int outputsSeen = -1;
};

std::string resultText(PluginSession::SetUpResult result)
{
    switch (result)
    {
    case PluginSession::SetUpResult::Done:
        return "Done";
    case PluginSession::SetUpResult::Refused:
        return "Refused";
    case PluginSession::SetUpResult::OutOfMemory:
        return "OutOfMemory";
    }
    // Reached only by a value outside the enum. With no default label, a compiler can warn when a
    // new result is not handled above.
    return "?";
}

// The result is noted after the session's call has returned, so it follows the prepare and reset
// that the call caused.
void setUp(RecordingSession& s, double rate, std::int64_t frames)
{
    s.note(resultText(s.setUp(rate, frames)));
}

// frameCount samples of 0.25 through the session in doubles; notes the first output.
void blockOfDoubles(RecordingSession& s, int frameCount)
{
    // At least one sample is allocated even for a block of none, so the channel pointers are not
    // null and a flush is not mistaken for a missing channel.
    std::vector<double> in(std::size_t(std::max(frameCount, 1)), 0.25), out(in.size(), 0.0);
    const double* inputs[] = {in.data()};
    double* outputs[] = {out.data()};
    // Has to be a named object: it lives until the function returns and so spans the whole
    // processChannels call. A temporary would end before the block starts.
    PluginSession::BlockScope block(s);
    s.processChannels<double>(inputs, outputs, frameCount);
}

struct Sequence
{
    const char* name;
    std::function<void(RecordingSession&)> steps;
    // The complete trace, compared as a whole, so an extra call fails the test just as a missing
    // one does.
    const char* trace;
};

// Host call sequences, each as the calls the plugin sees (and what the session answered).
const Sequence kSequences[] = {
    {"SetUpGrowsThePluginsBuffersThenResets", [](RecordingSession& s) { setUp(s, 48000.0, 64); },
     "prepare(64) reset Done"},
    {"RefusesRatesAndSizesItCannotRun",
     [](RecordingSession& s) {
         setUp(s, 0.5, 64);
         setUp(s, std::nan(""), 64);
         setUp(s, 3e9, 64);
         setUp(s, 48000.0, 0);
         // 2147483648, one more than a 32-bit int holds. The size is passed as 64 bits so that it
         // can be refused here and not wrap to a negative number first.
         setUp(s, 48000.0, std::int64_t(1) << 31);
         // A refusal happens before the plugin is involved: the trace has no prepare, and the rate
         // is still the default.
         EXPECT_EQ(s.sampleRate(), 44100.0);
         EXPECT_FALSE(s.isSetUp());
     },
     "Refused Refused Refused Refused Refused"},
    {"ShortOfMemoryKeepsThePreviousSetUpAndResets",
     [](RecordingSession& s) {
         setUp(s, 48000.0, 64);
         s.memoryShort = true;
         // The plugin is asked for 128, fails and is still reset, but the session goes on with the
         // 64 samples and 48000 it had.
         setUp(s, 96000.0, 128);
         EXPECT_EQ(s.maxBlockSize(), 64);
         EXPECT_EQ(s.sampleRate(), 48000.0);
         // Runs in one piece of 64, which shows that the earlier set-up is still usable after the
         // failure.
         blockOfDoubles(s, 64);
     },
     "prepare(64) reset Done prepare(128) reset OutOfMemory block(64)"},
    {"ASetUpKeepsTheBypassStateOfARestoredProject",
     [](RecordingSession& s) {
         // A project restored bypassed before its first set-up, then a new rate and size.
         s.setBypassed(true);
         // The flag was set before any set-up, so this checks that a set-up does not start from a
         // cleared bypass.
         setUp(s, 48000.0, 64);
         EXPECT_TRUE(s.isBypassed());
         setUp(s, 96000.0, 128);
         EXPECT_TRUE(s.isBypassed());
         s.setBypassed(false);
         // The same in the other direction: a set-up does not bring back a bypass that was
         // switched off.
         setUp(s, 44100.0, 32);
         EXPECT_FALSE(s.isBypassed());
     },
     "prepare(64) reset Done prepare(128) reset Done prepare(32) reset Done"},
    {"ABlockLongerThanTheSetUpGoesInPieces",
     [](RecordingSession& s) {
         setUp(s, 44100.0, 64);
         // 150 samples against a limit of 64 make pieces of 64, 64 and 22; the plugin never gets
         // more than it was prepared for.
         blockOfDoubles(s, 150);
     },
     "prepare(64) reset Done block(64) block(64) block(22)"},
    {"AFlushOfNoSamplesStillReachesThePlugin",
     [](RecordingSession& s) {
         setUp(s, 44100.0, 64);
         blockOfDoubles(s, 0);
         s.setBypassed(true);
         // Bypassed, even the empty block stays away from the plugin, so the trace holds block(0)
         // once.
         blockOfDoubles(s, 0);
     },
     "prepare(64) reset Done block(0)"},
    {"BypassedThePluginComputesNothing",
     [](RecordingSession& s) {
         setUp(s, 44100.0, 64);
         s.setBypassed(true);
         blockOfDoubles(s, 64);
     },
     "prepare(64) reset Done"},
    {"OfflineTheHandOverComesBeforeTheBlock",
     [](RecordingSession& s) {
         // Of the three calls only the one made while offline settles, hence the single entry.
         s.settleIfOffline();
         s.setOffline(true);
         s.settleIfOffline();
         s.setOffline(false);
         s.settleIfOffline();
     },
     "settle"},
    {"EachNotedParameterRunsItsLastValueOnce",
     [](RecordingSession& s) {
         EXPECT_TRUE(s.noteChange(1, 50.0));
         // Replaces the 50.0 noted just before, so the plugin is notified once, with the last
         // value.
         EXPECT_TRUE(s.noteChange(1, 25.0));
         // Bypass has a slot of its own beside the parameters. It is applied with them but causes
         // no parameterChanged, which is why the trace shows changed(1) alone.
         EXPECT_TRUE(s.noteChange(s.bypassSlot(), 1.0));
         EXPECT_FALSE(s.noteChange(s.bypassSlot() + 1, 1.0));
         EXPECT_FALSE(s.noteChange(-1, 1.0));
         s.applyNotedChanges();
         // A noted value passes through the normalized range, and the square root and square of
         // the shape can alter its last bits. The expected value takes the same path and is not
         // simply 25.0.
         EXPECT_EQ(s.getParam(1)->value(), s.getParam(1)->fromNormalized(
                                               s.getParam(1)->toNormalized(25.0)));
         EXPECT_TRUE(s.isBypassed());
         s.applyNotedChanges(); // nothing noted since
         // Noting a NaN is accepted, but applying it does not reach the plugin: no changed(0)
         // appears.
         EXPECT_TRUE(s.noteChange(0, std::nan("")));
         EXPECT_TRUE(s.noteChange(s.bypassSlot(), 0.5)); // a stepped switch below 1 is off
         s.applyNotedChanges();
         EXPECT_FALSE(s.isBypassed());
     },
     "changed(1)"},
    {"StartValuesArePresetZerosAndApplyItAll",
     [](RecordingSession& s) {
         EXPECT_EQ(s.startValue(0), 5.0);
         EXPECT_EQ(s.startValue(1), 20.0);
         // Index 2 lies past the two parameters and answers 0.0.
         EXPECT_EQ(s.startValue(2), 0.0);
         s.applyStartValues();
         EXPECT_EQ(s.getParam(0)->value(), 5.0);
     },
     "changed(0) changed(1)"},
    {"EditsReachTheSinkInPlainValuesWithTheLockFree",
     [](RecordingSession& s) {
         // The session acts as its own sink, which puts the plugin's callbacks and the sink's into
         // one trace and so fixes their order: changed comes before perform.
         s.setEditSink(&s);
         s.beginInformHostOfParamChange(1);
         s.setParameterFromGUI(1, 0.5);
         s.endInformHostOfParamChange(1);
         // Dropped before the sink is called, so no begin(7) is in the trace.
         s.beginInformHostOfParamChange(7); // no such parameter
         s.setEditSink(nullptr);
         // Normalized 1.0 is the top of -10 to 10. The trace ends with changed(0) and no perform
         // after it.
         s.setParameterFromGUI(0, 1.0); // no sink: the change itself still happens
         EXPECT_EQ(s.getParam(0)->value(), 10.0);
     },
     "begin(1) changed(1) perform(1,25.75) end(1) changed(0)"},
    {"AStateInTwoPiecesTakesWhatArrived",
     [](RecordingSession& s) {
         ByteChunk saved;
         s.getParam(0)->set(3.0);
         s.getParam(1)->set(30.0);
         s.saveState(saved);
         // Two doubles and a 4-byte flag.
         EXPECT_EQ(saved.size(), 2 * 8 + 4);
         // Both parameters move away from what was saved, so each check below can tell a loaded
         // value from a kept one.
         s.getParam(0)->set(-3.0);
         s.getParam(1)->set(60.0);
         // The first value arrived, the second and the flag did not.
         EXPECT_FALSE(s.loadState(saved.data(), 8, nullptr));
         // 8 bytes cover the first parameter only; the second keeps the 60.0 it had. Both are
         // still notified, as the first two entries of the trace show.
         EXPECT_EQ(s.getParam(0)->value(), 3.0);
         EXPECT_EQ(s.getParam(1)->value(), 60.0);
         // The flag comes in a buffer of its own, apart from the values. The saved block was
         // written while not bypassed, so the bypass seen below can come only from these bytes.
         const std::uint8_t bypassed[4] = {1, 0, 0, 0};
         EXPECT_TRUE(s.loadState(saved.data(), 16, bypassed));
         EXPECT_EQ(s.getParam(1)->value(), 30.0);
         EXPECT_TRUE(s.isBypassed());
     },
     "changed(0) changed(1) changed(0) changed(1)"},
};

class PluginSessionSequenceTest : public ::testing::TestWithParam<Sequence>
{
};

TEST_P(PluginSessionSequenceTest, ThePluginSeesTheCallsOfTheSequence)
{
    RecordingSession session;
    // The expected traces start with the first step of the sequence, not with the construction.
    session.trace.clear();
    GetParam().steps(session);
    EXPECT_EQ(session.trace, GetParam().trace);
}

// The names become part of the test names, for which GoogleTest accepts only letters, digits and
// underscores and no duplicates; new sequences have to keep to that.
INSTANTIATE_TEST_SUITE_P(HostCalls, PluginSessionSequenceTest, ::testing::ValuesIn(kSequences),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the block's samples ----------------------------------------------------------

float bitsOf(std::uint32_t bits)
{
    // Copying the bytes gives exactly the wanted bit pattern, denormals included, without a
    // numeric conversion and without breaking the aliasing rules.
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

TEST(PluginSessionBlockTest, BypassPassesTheHostsSamplesBitForBit)
{
    RecordingSession session;
    ASSERT_EQ(session.setUp(44100.0, 8),
              PluginSession::SetUpResult::Done);
    session.setBypassed(true);
    // Denormals and a negative zero survive: no round trip through doubles.
    std::vector<float> in = {bitsOf(1), -0.0f, bitsOf(0x007fffff), 1.0f, 0.5f, -2.0f};
    // Filled with a value that is not in the input, so a sample that was never written is noticed.
    std::vector<float> out(in.size(), 9.0f);
    const float* inputs[] = {in.data()};
    float* outputs[] = {out.data()};
    session.processChannels<float>(inputs, outputs, int(in.size()));
    // Compared as bytes because == would take -0.0 and 0.0 for the same.
    EXPECT_EQ(std::memcmp(in.data(), out.data(), in.size() * sizeof(float)), 0);

    // In place, the buffer stays as it is; without an input the output is silence.
    float* inPlace[] = {in.data()};
    // Input and output are the same buffer here. The copy made by the first call serves as the
    // reference, since out has not changed since.
    session.processChannels<float>(inPlace, inPlace, int(in.size()));
    EXPECT_EQ(std::memcmp(in.data(), out.data(), in.size() * sizeof(float)), 0);
    const float* none[] = {nullptr};
    session.processChannels<float>(none, outputs, int(out.size()));
    EXPECT_EQ(out, std::vector<float>(in.size(), 0.0f));
    // Only the set-up reached the plugin; none of the three bypassed blocks did.
    EXPECT_EQ(session.trace, "prepare(8) reset");
}

TEST(PluginSessionBlockTest, FloatsGoStraightToThePluginOnlyWhenEveryChannelIsThere)
{
    RecordingSession session;
    session.takesFloats = true;
    ASSERT_EQ(session.setUp(44100.0, 4),
              PluginSession::SetUpResult::Done);
    session.trace.clear();
    std::vector<float> in = {0.5f, 0.25f, -1.0f, 0.125f, 3.0f, 0.0f};
    std::vector<float> out(in.size(), 9.0f);
    const float* inputs[] = {in.data()};
    float* outputs[] = {out.data()};
    // Six samples against a set-up of 4 go as 4 and 2, so the float path is split just as the path
    // in doubles is.
    session.processChannels<float>(inputs, outputs, int(in.size()));
    EXPECT_EQ(out, (std::vector<float>{1.0f, 0.5f, -2.0f, 0.25f, 6.0f, 0.0f}));
    EXPECT_EQ(session.trace, "floats(4) floats(2)");

    // Without an input the plugin reads silence through the scratch buffers, in doubles.
    session.trace.clear();
    const float* none[] = {nullptr};
    // The plugin still takes floats, but a missing channel makes the session choose the doubles,
    // where its own buffers fill the gap.
    session.processChannels<float>(none, outputs, 3);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[2], 0.0f);
    EXPECT_EQ(session.trace, "block(3)");
    // Without an output the plugin still advances, into the scratch buffer.
    session.trace.clear();
    float* nowhere[] = {nullptr};
    session.processChannels<float>(inputs, nowhere, 3);
    EXPECT_EQ(session.trace, "block(3)");
}

TEST(PluginSessionBlockTest, TheChannelCountsComeFromTheConfiguration)
{
    RecordingSession stereo(kStereoConfig);
    EXPECT_EQ(stereo.numInputChannels(), 2);
    EXPECT_EQ(stereo.numOutputChannels(), 2);
    EXPECT_TRUE(stereo.channelIOs().isLegal(1, 1));
    EXPECT_TRUE(stereo.channelIOs().isLegal(2, 2));
    EXPECT_FALSE(stereo.channelIOs().isLegal(1, 2));
    ASSERT_EQ(stereo.setUp(44100.0, 16),
              PluginSession::SetUpResult::Done);
    // Two different levels, so swapped or mixed channels would give wrong outputs.
    std::vector<double> left(5, 0.25), right(5, -0.5), outLeft(5), outRight(5);
    const double* inputs[] = {left.data(), right.data()};
    double* outputs[] = {outLeft.data(), outRight.data()};
    stereo.processChannels<double>(inputs, outputs, 5);
    EXPECT_EQ(outLeft, std::vector<double>(5, 0.5));
    EXPECT_EQ(outRight, std::vector<double>(5, -1.0));
    // Bypass hands each channel to its own output, now without the doubling.
    stereo.setBypassed(true);
    stereo.processChannels<double>(inputs, outputs, 5);
    EXPECT_EQ(outLeft, left);
    EXPECT_EQ(outRight, right);
}

TEST(PluginSessionBlockTest, OnlyTheLayoutsOfTheConfigurationCanBeChosen)
{
    RecordingSession stereo(kStereoConfig);
    EXPECT_EQ(stereo.activeInputChannels(), 2);
    EXPECT_EQ(stereo.activeOutputChannels(), 2);
    // A refusal leaves the active layout at 2-2. The pairs with -1 are refused as well: a wildcard
    // is enough to ask whether a layout is legal, but choosing one takes real counts.
    for (auto [in, out] : {std::pair{1, 2}, {2, 1}, {0, 0}, {3, 3}, {-1, 1}, {1, -1}})
    {
        EXPECT_FALSE(stereo.setActiveChannels(in, out)) << in << "-" << out;
        EXPECT_EQ(stereo.activeInputChannels(), 2);
        EXPECT_EQ(stereo.activeOutputChannels(), 2);
    }
    EXPECT_TRUE(stereo.setActiveChannels(1, 1));
    EXPECT_EQ(stereo.activeInputChannels(), 1);
    EXPECT_EQ(stereo.activeOutputChannels(), 1);
    EXPECT_TRUE(stereo.setActiveChannels(2, 2));
    RecordingSession mono;
    // Its configuration lists 1-1 only, so stereo is not on offer.
    EXPECT_FALSE(mono.setActiveChannels(2, 2));
    EXPECT_TRUE(mono.setActiveChannels(1, 1));
}

// A stereo plugin in a host's mono layout: the plugin gets the first channel only, whatever
// the host passes as the second, and the host's second channel is left as it was, in doubles,
// in floats (straight to the plugin, or in pieces), bypassed or not.
TEST(PluginSessionBlockTest, AMonoLayoutGivesTheStereoPluginItsFirstChannelOnly)
{
    RecordingSession stereo(kStereoConfig);
    ASSERT_EQ(stereo.setUp(44100.0, 4), PluginSession::SetUpResult::Done);
    // From here on the second pointers are real buffers that have to be ignored, not null ones, as
    // a host may pass both channels in a mono layout.
    ASSERT_TRUE(stereo.setActiveChannels(1, 1));
    stereo.trace.clear();

    std::vector<double> left(3, 0.25), right(3, -0.5), outLeft(3, 9.0), outRight(3, 9.0);
    const double* inputs[] = {left.data(), right.data()};
    double* outputs[] = {outLeft.data(), outRight.data()};
    stereo.processChannels<double>(inputs, outputs, 3);
    EXPECT_EQ(stereo.inputsSeen, 1);
    EXPECT_EQ(stereo.outputsSeen, 1);
    EXPECT_EQ(outLeft, std::vector<double>(3, 0.5));
    // Still the fill value: the unused output is neither processed nor silenced.
    EXPECT_EQ(outRight, std::vector<double>(3, 9.0));

    std::vector<float> in(6, 0.5f), other(6, 0.75f), out(6, 9.0f), otherOut(6, 9.0f);
    const float* floatInputs[] = {in.data(), other.data()};
    float* floatOutputs[] = {out.data(), otherOut.data()};
    // takesFloats is still false, so this block runs in doubles and adds a second block(3).
    stereo.processChannels<float>(floatInputs, floatOutputs, 3);
    EXPECT_EQ(stereo.trace, "block(3) block(3)");
    stereo.takesFloats = true;
    stereo.processChannels<float>(floatInputs, floatOutputs, 3);
    // 6 samples with a set-up of 4 give floats(4) and floats(2). The second piece has to keep the
    // unused channel out too, which the counts below confirm.
    stereo.processChannels<float>(floatInputs, floatOutputs, 6); // longer than the set-up
    EXPECT_EQ(stereo.trace, "block(3) block(3) floats(3) floats(4) floats(2)");
    EXPECT_EQ(stereo.inputsSeen, 1);
    EXPECT_EQ(stereo.outputsSeen, 1);
    EXPECT_EQ(out, std::vector<float>(6, 1.0f));
    EXPECT_EQ(otherOut, std::vector<float>(6, 9.0f));

    stereo.setBypassed(true);
    // outLeft holds the 0.5 of the first block, so it is refilled to show that the bypassed block
    // writes it.
    std::fill(outLeft.begin(), outLeft.end(), 9.0);
    stereo.processChannels<double>(inputs, outputs, 3);
    EXPECT_EQ(outLeft, left);
    EXPECT_EQ(outRight, std::vector<double>(3, 9.0));

    // Back in stereo, both channels run again.
    stereo.setBypassed(false);
    ASSERT_TRUE(stereo.setActiveChannels(2, 2));
    stereo.processChannels<double>(inputs, outputs, 3);
    EXPECT_EQ(stereo.inputsSeen, 2);
    EXPECT_EQ(stereo.outputsSeen, 2);
    // The right output held 9.0 until now; -1.0 is its own input of -0.5 doubled.
    EXPECT_EQ(outRight, std::vector<double>(3, -1.0));
}

TEST(PluginSessionTextTest, TheBypassTextsReadBack)
{
    // Starts as true so that reading "off" has to write the variable to pass.
    bool bypassed = true;
    EXPECT_STREQ(PluginSession::bypassText(false), "off");
    EXPECT_STREQ(PluginSession::bypassText(true), "on");
    EXPECT_TRUE(PluginSession::bypassFromText("off", bypassed));
    EXPECT_FALSE(bypassed);
    EXPECT_TRUE(PluginSession::bypassFromText("on", bypassed));
    EXPECT_TRUE(bypassed);
    // Only the exact texts count: no other case, no number and no leading space, unlike
    // parseDecimalText, which skips blanks in front.
    for (const char* text : {"On", "1", "", " on"})
        EXPECT_FALSE(PluginSession::bypassFromText(text, bypassed)) << text;
    EXPECT_FALSE(PluginSession::bypassFromText(nullptr, bypassed));
}

} // namespace
} // namespace Orvo
