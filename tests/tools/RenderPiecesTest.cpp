// The pieces of orvo-render that decide something on their own: the command
// line, the level figures of the summary, the choice of output encodings.

#include "AudioFile.h"
#include "ProgressBoard.h"
#include "RenderError.h"
#include "RenderOptions.h"
#include "SignalAnalysis.h"
#include "WaveformPlot.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace Orvo::RenderTest
{
namespace
{

using namespace Orvo::Render;

// Runs command line parsing, level and gain reduction metering, waveform columns, the progress
// display and the choice of encodings on inputs built in memory, and compares the results with
// fixed values or with a second way to the same figure. The command line cases go through one
// helper that supplies the program name and a fixed default bundle. The streaming classes are fed
// pieces in time order, read after the last one, and held against a single pass over the same
// signal. The tests share no fixture or variable, so each can be run alone.
RenderOptions parse(std::vector<const char*> args)
{
    // The argument list starts with the program name, as in main, so the cases list only what
    // follows it. The vector is taken by value, which keeps the insertion away from the caller's
    // table row.
    args.insert(args.begin(), "orvo-render");
    return RenderOptions::parse(int(args.size()), args.data(), "/default.vst3");
}

TEST(RenderOptionsTest, ReadsEveryOptionInBothSpellings)
{
    // File names stand before, between and after options, so position among the options must not
    // matter. In "--set=Slope=4" the first equals sign ends the option name and the second splits
    // NAME from VALUE; "Threshold=-20" shows that a value may begin with a minus.
    const RenderOptions o =
        parse({"in.wav", "--block", "300", "--precision=32", "--set", "Threshold=-20",
               "--set=Slope=4", "--preset", "Parallel Compression", "out.flac", "--format", "FLAC",
               "--bundle=/b.vst3", "--quiet"});
    EXPECT_EQ(o.input, "in.wav");
    EXPECT_EQ(o.output, "out.flac");
    EXPECT_EQ(o.blockSize, 300);
    EXPECT_EQ(o.precision, 32);
    ASSERT_EQ(o.settings.size(), 2u);
    // Settings keep the order of the command line, and their values stay text at this stage.
    EXPECT_EQ(o.settings[0], (std::pair<std::string, std::string>{"Threshold", "-20"}));
    EXPECT_EQ(o.settings[1], (std::pair<std::string, std::string>{"Slope", "4"}));
    EXPECT_EQ(o.preset, "Parallel Compression");
    EXPECT_EQ(o.format, AudioContainer::Flac);
    EXPECT_EQ(o.bundle, "/b.vst3");
    EXPECT_TRUE(o.quiet);

    const RenderOptions defaults = parse({"a.wav", "b.wav"});
    EXPECT_EQ(defaults.bundle, "/default.vst3");
    EXPECT_EQ(defaults.blockSize, 512);
    EXPECT_EQ(defaults.precision, 64);
    EXPECT_FALSE(defaults.format.has_value());
    EXPECT_FALSE(defaults.unlinked);
    EXPECT_TRUE(parse({"a.wav", "b.wav", "--unlinked"}).unlinked);
    // A run that only lists needs no file names, and still takes other options. In the same way
    // --help accepts the single name "whatever", although one name alone is otherwise refused for
    // want of an output file.
    EXPECT_TRUE(parse({"--list", "--unlinked"}).unlinked);
    EXPECT_TRUE(parse({"--demo"}).demo);
    EXPECT_TRUE(parse({"--list"}).list);
    EXPECT_TRUE(parse({"--help", "whatever"}).help);
}

TEST(RenderOptionsTest, RefusesWhatItCannotUseWithTheReason)
{
    // Each row pairs a command line with the exact text the user sees, so rewording a message in
    // the parser means changing it here too. The rows cover missing and surplus names, values out
    // of range such as 70000, trailing characters as in "12x", and "nan", which reads as a number
    // but lies in no range.
    const struct
    {
        std::vector<const char*> args;
        const char* message;
    } table[] = {
        {{"a.wav"}, "no output file given (see --help)"},
        {{}, "no input and output files given (see --help)"},
        {{"a.wav", "b.wav", "c.wav"}, "too many file names (see --help)"},
        {{"a.wav", "b.wav", "--block"}, "--block needs a value"},
        {{"a.wav", "b.wav", "--block", "12x"},
         "--block takes a whole number from 1 to 65536, not '12x'"},
        {{"a.wav", "b.wav", "--block", "70000"},
         "--block takes a whole number from 1 to 65536, not '70000'"},
        {{"a.wav", "b.wav", "--precision", "48"}, "--precision takes 32 or 64, not '48'"},
        {{"a.wav", "b.wav", "--format", "mp3"}, "--format takes wav, flac or aiff, not 'mp3'"},
        {{"a.wav", "b.wav", "--set", "Threshold"}, "--set takes NAME=VALUE, not 'Threshold'"},
        {{"a.wav", "b.wav", "--set", "=3"}, "--set takes NAME=VALUE, not '=3'"},
        {{"a.wav", "b.wav", "--quiet=yes"}, "--quiet takes no value"},
        {{"a.wav", "b.wav", "--unlinked=yes"}, "--unlinked takes no value"},
        {{"a.wav", "b.wav", "-x"}, "unknown option '-x' (see --help)"},
        {{"--demo", "a.wav"}, "--demo takes no file names, got 'a.wav'"},
        {{"--out-dir", "d"}, "no input files given for --out-dir (see --help)"},
        {{"a.wav", "b.wav", "--out-dir", "d", "--plot", "p.png"},
         "--plot takes a single input, not 2"},
        {{"--editor", "e.png", "--plot", "p.png"}, "--plot needs an input file"},
        {{"a.wav", "b.wav", "--jobs", "0"}, "--jobs takes a whole number from 1 to 4096, not '0'"},
        {{"a.wav", "--out-dir="}, "--out-dir needs a folder name"},
        {{"--editor", "e.png", "--scale", "0.5"}, "--scale takes a number from 1 to 3, not '0.5'"},
        {{"--editor", "e.png", "--scale", "2x"}, "--scale takes a number from 1 to 3, not '2x'"},
        {{"--editor", "e.png", "--scale", "nan"}, "--scale takes a number from 1 to 3, not 'nan'"},
    };
    for (const auto& row : table)
    {
        try
        {
            parse(row.args);
            // Reached only when parse did not throw. The failure is not fatal, so the remaining
            // rows are still tried.
            ADD_FAILURE() << "accepted: " << row.message;
        }
        catch (const RenderError& e)
        {
            // Both sides are C strings, so the text has to be compared; EXPECT_EQ would compare
            // the pointers.
            EXPECT_STREQ(e.what(), row.message);
        }
    }
}

TEST(RenderOptionsTest, SeveralInputsWithAnOutputFolderAndNoAudioAtAll)
{
    // With --out-dir every file name is an input, even "a.wav", which comes before the option.
    // Which name is the output can therefore be settled only once the whole line has been read:
    // without the option the last of two names is the output, and a third is refused.
    const RenderOptions several =
        parse({"a.wav", "--out-dir", "done", "b.flac", "c.aiff", "--jobs", "3"});
    EXPECT_EQ(several.inputs, (std::vector<std::string>{"a.wav", "b.flac", "c.aiff"}));
    EXPECT_EQ(several.outDir, "done");
    EXPECT_EQ(several.output, "");
    EXPECT_EQ(several.jobs, 3);
    EXPECT_FALSE(several.withoutAudio());

    const RenderOptions pair = parse({"a.wav", "b.wav"});
    EXPECT_EQ(pair.inputs, (std::vector<std::string>{"a.wav"}));
    EXPECT_EQ(pair.output, "b.wav");
    // Zero means that --jobs was not given. It cannot be confused with a user's choice, since the
    // option accepts only 1 to 4096.
    EXPECT_EQ(pair.jobs, 0);

    for (const auto& args : std::vector<std::vector<const char*>>{
             {"--editor", "e.png"},
             {"--curve", "c.png", "--set", "Color=0.3"},
             {"--save-state", "s.state", "--preset", "Parallel Compression"}})
    {
        const RenderOptions o = parse(args);
        EXPECT_TRUE(o.withoutAudio()) << args[0];
        EXPECT_TRUE(o.inputs.empty()) << args[0];
    }
}

// The streamed figures match the whole-signal ones however the stream is cut.
TEST(SignalAnalysisTest, StreamedFiguresDoNotDependOnWherePiecesEnd)
{
    constexpr int kRate = 8000; // 80 samples per window
    // 7919 samples are 98 full windows and 79 samples over, so the stream ends inside a window,
    // which both ways of measuring must treat alike.
    const std::size_t n = 7919;
    std::vector<double> a(n), b(n), ya(n), yb(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        // A cycle of 0.25 s has 0.1 s loud, which is 10 windows, then 15 quiet ones. Loud
        // stretches start at 0, 0.25, 0.5 and 0.75 s, so the count of more than 3 at the end needs
        // each of them to open a new segment, the first included.
        const double t = double(i) / kRate;
        // Loud stretches with stretches far below the gate between them.
        const double level = std::fmod(t, 0.25) < 0.1 ? 1.0 : 1e-5;
        a[i] = 0.6 * level * std::sin(2.0 * std::numbers::pi * 300.0 * t);
        b[i] = 0.3 * level * std::sin(2.0 * std::numbers::pi * 70.0 * t);
        // The channels get different gains, about -6.0 and -3.1 dB, so a mix-up in how they are
        // combined would change the figures.
        ya[i] = 0.5 * a[i];
        yb[i] = 0.7 * b[i];
    }
    const auto whole = SignalAnalysis::gainReduction({a, b}, {ya, yb}, kRate, 1.0);
    // The piece sizes cover single samples, one short of a window so that the cuts drift across
    // its edges, exactly one window, and 12.5 windows at a time.
    for (std::size_t piece : {std::size_t(1), std::size_t(79), std::size_t(80), std::size_t(1000)})
    {
        // The meter is told the full length in advance. With 0 as the last argument it has to
        // deliver as many points as the whole-signal call; the long stream test below passes 100
        // there to get fewer.
        GainReductionMeter meter(2, kRate, 1.0, (long long)n, 0);
        LevelMeter levelA, levelB;
        for (std::size_t pos = 0; pos < n; pos += piece)
        {
            const std::size_t m = std::min(piece, n - pos);
            meter.add({a.data() + pos, b.data() + pos}, {ya.data() + pos, yb.data() + pos}, m);
            levelA.add(a.data() + pos, m);
            levelB.add(b.data() + pos, m);
        }
        const auto streamed = meter.finish();
        // Fatal on a mismatch, because the loop below indexes both vectors with the same k.
        ASSERT_EQ(streamed.reductionDb.size(), whole.reductionDb.size()) << piece;
        EXPECT_EQ(streamed.timeSeconds, whole.timeSeconds) << piece;
        EXPECT_EQ(streamed.newSegment, whole.newSegment) << piece;
        for (std::size_t k = 0; k < whole.reductionDb.size(); ++k)
            EXPECT_NEAR(streamed.reductionDb[k], whole.reductionDb[k], 1e-9) << piece;
        EXPECT_NEAR(streamed.maxDb, whole.maxDb, 1e-9) << piece;
        EXPECT_NEAR(streamed.meanDb, whole.meanDb, 1e-9) << piece;

        // Each channel has its own meter and the results are merged here. The peak must agree
        // exactly, since a maximum does not depend on grouping, while the RMS is allowed a little
        // rounding.
        const auto levels = LevelMeter::combined({levelA, levelB});
        const auto expected = SignalAnalysis::levels({a, b});
        EXPECT_EQ(levels.peakDb, expected.peakDb) << piece;
        EXPECT_NEAR(levels.rmsDb, expected.rmsDb, 1e-9) << piece;
    }
    // Quiet stretches break the line.
    EXPECT_GT(std::count(whole.newSegment.begin(), whole.newSegment.end(), true), 3);
}

TEST(SignalAnalysisTest, ALongStreamKeepsTwoPointsPerColumnAndTheExactMaximum)
{
    constexpr int kRate = 1000;   // 10 samples per window
    const std::size_t n = 200000; // 20000 windows
    std::vector<double> x(n), y(n);
    // The integer division i / 10 holds the gain constant within each window, so every window has
    // one definite reduction: 5 dB at window 10000 and 9.9995 dB at the last, in steps of 0.0005
    // dB.
    for (std::size_t i = 0; i < n; ++i)
    {
        x[i] = 0.5;
        // Reduction rising from 0 to about 10 dB over the stream.
        y[i] = 0.5 * std::pow(10.0, -10.0 * double(i / 10) / 20000.0 / 20.0);
    }
    const auto whole = SignalAnalysis::gainReduction({x}, {y}, kRate, 0.0);
    // 20000 windows over 100 columns make 200 windows per column, and two points for each column
    // give the limit of 200 checked below. The pieces of 4096 samples end inside windows, as 4096
    // is not a multiple of 10.
    GainReductionMeter meter(1, kRate, 0.0, (long long)n, 100);
    for (std::size_t pos = 0; pos < n; pos += 4096)
        meter.add({x.data() + pos}, {y.data() + pos}, std::min<std::size_t>(4096, n - pos));
    const auto decimated = meter.finish();
    EXPECT_LE(decimated.reductionDb.size(), 200u);
    EXPECT_GE(decimated.reductionDb.size(), 100u);
    // Maximum and mean must come from all windows and not from the points kept. Losing just the
    // last window would shift the maximum by 0.0005 dB, far more than the tolerance.
    EXPECT_NEAR(decimated.maxDb, whole.maxDb, 1e-9);
    EXPECT_NEAR(decimated.meanDb, whole.meanDb, 1e-9);
    EXPECT_TRUE(std::is_sorted(decimated.timeSeconds.begin(), decimated.timeSeconds.end()));
}

TEST(WaveformEnvelopeTest, PiecesGiveTheColumnsOfTheWholeSignal)
{
    const struct
    {
        int columns;
        // The lengths give 123.45 samples per column, exactly one, fewer samples than columns, and
        // a single sample for seven columns. In the last two cases columns have to share samples,
        // as none may stay empty.
        std::size_t frames;
    } table[] = {{100, 12345}, {100, 100}, {100, 37}, {7, 1}};
    for (const auto& row : table)
    {
        std::vector<double> x(row.frames);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = std::sin(0.37 * double(i)) * (1.0 + double(i % 13));
        WaveformEnvelope whole(row.columns, (long long)row.frames);
        whole.add(x.data(), x.size());
        WaveformEnvelope pieces(row.columns, (long long)row.frames);
        // Pieces of three samples make column edges fall inside a piece as well as between pieces.
        for (std::size_t pos = 0; pos < x.size(); pos += 3)
            pieces.add(x.data() + pos, std::min<std::size_t>(3, x.size() - pos));
        // Exact equality is right here: lows and highs are picked from the samples, not summed, so
        // cutting the signal adds no rounding.
        EXPECT_EQ(pieces.low(), whole.low()) << row.frames;
        EXPECT_EQ(pieces.high(), whole.high()) << row.frames;
        // Every column holds a sample of its own stretch: the first column
        // starts at the first sample, the last one reaches the end.
        EXPECT_LE(whole.low()[0], x[0]);
        EXPECT_GE(whole.high()[0], x[0]);
        EXPECT_LE(whole.low().back(), x.back());
        EXPECT_GE(whole.high().back(), x.back());
        double peak = 0.0;
        for (double v : x)
            peak = std::max(peak, std::fabs(v));
        EXPECT_EQ(whole.peak(), peak);
    }
}

TEST(ProgressBoardTest, OneLinePerLongFileRedrawnInPlaceWithMessagesAbove)
{
    ::testing::internal::CaptureStderr();
    {
        // The inner block destroys the board before the captured text is read, so anything written
        // on destruction is included.
        ProgressBoard board(true);
        const int a = board.add("a.wav", 1000, 60.0);
        // The total is 1000 as for a.wav, so it is the last argument, 2.0 against 60.0, that makes
        // the file too short. The result -1 stands for a file without a line.
        EXPECT_EQ(board.add("short.wav", 1000, 2.0), -1); // too short to watch
        const int b = board.add("b.wav", 200, 30.0);
        // 5 of 1000 is 0.5 percent, whereas 100 of 200 in the next call gives the 50% looked for
        // below.
        board.update(a, 5); // below a percent: nothing drawn
        board.update(b, 100);
        board.message("orvo-render: cannot read 'c.wav': no such file");
        board.update(a, 1000);
    }
    const std::string drawn = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(drawn.find("short.wav"), std::string::npos);
    // After each redraw the cursor goes back up over both lines.
    EXPECT_NE(drawn.find("\033[2A"), std::string::npos);
    EXPECT_NE(drawn.find(" 50% b.wav\n"), std::string::npos);
    EXPECT_NE(drawn.find("100% a.wav\n"), std::string::npos);
    // The message is printed over the lines, which are drawn again below it.
    const auto message = drawn.find("\r\033[Korvo-render: cannot read 'c.wav': no such file\n");
    ASSERT_NE(message, std::string::npos);
    EXPECT_NE(drawn.find("a.wav", message), std::string::npos);

    // Not on a terminal: messages only, as plain lines.
    ::testing::internal::CaptureStderr();
    {
        ProgressBoard board(false);
        EXPECT_EQ(board.add("a.wav", 1000, 60.0), -1);
        // The -1 from add may be passed straight to update, so callers need not ask whether a file
        // is shown.
        board.update(-1, 500);
        board.message("orvo-render: one line");
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "orvo-render: one line\n");
}

TEST(SignalAnalysisTest, LevelsOfKnownSignals)
{
    // One second at 48000 Hz holds 1000 whole cycles of 48 samples. A sample therefore falls on
    // each crest and the RMS is that of a full sine: about -6.02 dB peak and -9.03 dB RMS.
    std::vector<double> sine(48000);
    for (std::size_t i = 0; i < sine.size(); ++i)
        sine[i] = 0.5 * std::sin(2.0 * std::numbers::pi * 1000.0 * double(i) / 48000.0);
    const auto levels = SignalAnalysis::levels({sine});
    EXPECT_NEAR(levels.peakDb, 20.0 * std::log10(0.5), 1e-6);
    EXPECT_NEAR(levels.rmsDb, 20.0 * std::log10(0.5 / std::sqrt(2.0)), 1e-6);
    // The peak is over every channel.
    const auto two = SignalAnalysis::levels({sine, std::vector<double>(10, -0.9)});
    // The second channel is shorter and negative, so the peak is taken by magnitude and channels
    // may differ in length.
    EXPECT_NEAR(two.peakDb, 20.0 * std::log10(0.9), 1e-12);
    const auto silence = SignalAnalysis::levels({std::vector<double>(100, 0.0)});
    // Equality is used because the difference of two infinities is not a number and could not be
    // held against a tolerance.
    EXPECT_EQ(silence.peakDb, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(silence.rmsDb, -std::numeric_limits<double>::infinity());
}

TEST(SignalAnalysisTest, GainReductionLeavesOutQuietWindowsAndTheMakeupGain)
{
    constexpr int kRate = 1000; // 10 samples per window
    std::vector<double> in(100), out(100);
    for (int i = 0; i < 100; ++i)
    {
        // Windows 0..4 loud, 5..9 far below the gate.
        in[std::size_t(i)] = i < 50 ? 0.5 : 1e-5;
        // 6 dB of reduction, then 12 dB of make-up on top.
        out[std::size_t(i)] = in[std::size_t(i)] * std::pow(10.0, (-6.0 + 12.0) / 20.0);
    }
    // The output is 6 dB above the input, and taking that from the 12 dB of make-up leaves 6 dB of
    // reduction. Without the make-up figure the result would be -6 dB.
    const auto gr = SignalAnalysis::gainReduction({in}, {out}, kRate, 12.0);
    ASSERT_EQ(gr.reductionDb.size(), 5u);
    EXPECT_NEAR(gr.maxDb, 6.0, 1e-9);
    EXPECT_NEAR(gr.meanDb, 6.0, 1e-9);
    // A point carries the time of the middle of its window: 0.005 s for the first 10 ms.
    EXPECT_NEAR(gr.timeSeconds[0], 0.005, 1e-12);
    // Silence out of a loud input is a reduction, not a failure.
    const auto muted =
        SignalAnalysis::gainReduction({in}, {std::vector<double>(100, 0.0)}, kRate, 0.0);
    // The ratio to a silent output has no finite logarithm, so the measurement must limit it. An
    // infinite value in one window would make the mean infinite too.
    EXPECT_GT(muted.maxDb, 100.0);
    EXPECT_TRUE(std::isfinite(muted.maxDb));
}

TEST(AudioFileTest, EncodingsFollowWhatTheContainerCanHold)
{
    // WAV and AIFF keep the source encoding in these rows. FLAC stores integers only, so float,
    // double and u-law become 24-bit and unsigned 8-bit becomes 16-bit.
    const struct
    {
        AudioContainer container;
        int from;
        int expected;
    } table[] = {
        {AudioContainer::Wav, SF_FORMAT_DOUBLE, SF_FORMAT_DOUBLE},
        {AudioContainer::Wav, SF_FORMAT_PCM_16, SF_FORMAT_PCM_16},
        {AudioContainer::Aiff, SF_FORMAT_FLOAT, SF_FORMAT_FLOAT},
        {AudioContainer::Aiff, SF_FORMAT_PCM_24, SF_FORMAT_PCM_24},
        {AudioContainer::Flac, SF_FORMAT_PCM_16, SF_FORMAT_PCM_16},
        {AudioContainer::Flac, SF_FORMAT_FLOAT, SF_FORMAT_PCM_24},
        {AudioContainer::Flac, SF_FORMAT_DOUBLE, SF_FORMAT_PCM_24},
        {AudioContainer::Flac, SF_FORMAT_PCM_U8, SF_FORMAT_PCM_16},
        {AudioContainer::Wav, SF_FORMAT_ULAW, SF_FORMAT_ULAW},
        {AudioContainer::Flac, SF_FORMAT_ULAW, SF_FORMAT_PCM_24},
    };
    for (const auto& row : table)
        EXPECT_EQ(AudioFile::encodingFor(row.container, row.from), row.expected)
            << AudioFile::containerName(row.container) << " from " << std::hex << row.from;

    // Upper and lower case count the same, and the short form "aif" is known. A bare "flac" has no
    // dot and so no extension; like an unknown extension it yields an empty optional and not an
    // error.
    EXPECT_EQ(AudioFile::containerFromExtension("x/y.WAV"), AudioContainer::Wav);
    EXPECT_EQ(AudioFile::containerFromExtension("y.aif"), AudioContainer::Aiff);
    EXPECT_EQ(AudioFile::containerFromExtension("y.ogg"), std::nullopt);
    EXPECT_EQ(AudioFile::containerFromExtension("flac"), std::nullopt);
}

} // namespace
} // namespace Orvo::RenderTest
