// The gain reduction the plugin publishes for its meter, and the meter in the editor.
#include "plugin/GainReductionMeter.h"
#include "tests/plugin/EditorFixture.h"
#include "tests/plugin/PluginHarness.h"

#include <cmath>
#include <vector>

namespace Orvo
{
namespace
{

using PluginTest::PluginHarness;

// A loud sine, whose level rises block by block, well over a threshold of -30 dB.
std::vector<double> loudSignal(int length)
{
    std::vector<double> in(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i)
        in[static_cast<std::size_t>(i)] =
            (0.2 + 0.7 * i / length) * std::sin(2.0 * 3.141592653589793 * 440.0 * i / 44100.0);
    return in;
}

// The largest reduction of a block computed offline from its input and the gain applied:
// with no make-up gain and all wet, the output is the gain times the input.
double offlineReductionDb(const double* in, const double* out, int n)
{
    double lowest = 1.0;
    for (int i = 0; i < n; ++i)
        if (std::fabs(in[i]) > 1e-3)
            lowest = std::min(lowest, out[i] / in[i]);
    return lowest < 1.0 ? -20.0 * std::log10(lowest) : 0.0;
}

class GainReductionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        h.plug.restorePreset(0);
        h.setParam(OrvoVedidizOredevodur::kThreshold, -30.0);
        h.setParam(OrvoVedidizOredevodur::kSlope, 4.0);
        h.setParam(OrvoVedidizOredevodur::kAttack, 1.0);
        h.plug.waitForSettledState();
    }
    PluginHarness h;
};

TEST_F(GainReductionTest, EachBlockPublishesTheLargestReductionOfItsGain)
{
    const int n = 512;
    const std::vector<double> in = loudSignal(8 * n);
    std::vector<double> out(in.size());
    GainReductionReadout& readout = h.plug.gainReduction();
    EXPECT_EQ(readout.take(), 0.0f) << "nothing processed yet";
    double previous = 0.0;
    for (int b = 0; b < 8; ++b)
    {
        h.processBlock(in.data() + b * n, out.data() + b * n, n);
        const double expected = offlineReductionDb(in.data() + b * n, out.data() + b * n, n);
        if (b >= 2)
        {
            EXPECT_GT(expected, 3.0) << "block " << b << " is compressed";
        }
        // Read back without taking: the larger of this block's and the one before it.
        EXPECT_NEAR(readout.peek(), std::max(expected, previous), 1e-4) << "block " << b;
        EXPECT_NEAR(readout.take(), std::max(expected, previous), 1e-4) << "block " << b;
        EXPECT_EQ(readout.take(), 0.0f) << "taken";
        previous = 0.0;
        // Every second block is left untaken: the next take is the larger of both.
        if (b % 2 == 1)
        {
            h.processBlock(in.data() + b * n, out.data() + b * n, n);
            previous = offlineReductionDb(in.data() + b * n, out.data() + b * n, n);
        }
    }
}

TEST_F(GainReductionTest, ASignalUnderTheThresholdPublishesNoReduction)
{
    std::vector<double> quiet(512, 0.001);
    std::vector<double> out(512);
    h.processBlock(quiet.data(), out.data(), 512);
    EXPECT_EQ(h.plug.gainReduction().take(), 0.0f);
}

struct BallisticsStep
{
    double time;
    double input;
    double level;
    double peak;
};

// Full scale falls in 300 ms, linearly in dB; the peak holds a second, then falls too.
TEST(MeterBallistics, FallsBackAndHoldsThePeakForASecond)
{
    MeterBallistics m;
    const BallisticsStep steps[] = {
        {10.00, 24.0, 24.0, 24.0}, // at once up
        {10.15, 0.0, 12.0, 24.0},  // halfway down after 150 ms
        {10.30, 0.0, 0.0, 24.0},   // all the way after 300 ms
        {10.90, 6.0, 6.0, 24.0},   // a smaller one moves the bar, not the mark
        {11.00, 0.0, 0.0, 24.0},   // the mark still holds at 1 s
        {11.10, 0.0, 0.0, 16.0},   // then it falls at the same rate
        {11.25, 0.0, 0.0, 4.0},
        {11.30, 10.0, 10.0, 10.0}, // and never below the bar; a new peak holds anew
        {12.20, 0.0, 0.0, 10.0},
        {12.00, 0.0, 0.0, 10.0},   // a clock that goes back counts as no time
        {12.31, 0.0, 0.0, 10.0 - 80.0 * 0.11},
    };
    for (const BallisticsStep& s : steps)
    {
        m.update(s.time, s.input);
        EXPECT_NEAR(m.levelDb(), s.level, 1e-9) << "at " << s.time;
        EXPECT_NEAR(m.peakDb(), s.peak, 1e-9) << "at " << s.time;
    }
}

namespace EditorMeter
{

double fakeNow = 0.0;
double fakeClock()
{
    return fakeNow;
}

class GainReductionMeterTest : public EditorTest::EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        graphics->setClock(&fakeClock);
        fakeNow = 100.0;
        meter = dynamic_cast<IGainReductionMeter*>(graphics->control(11));
        ASSERT_NE(meter, nullptr);
    }
    // The meter's part of the editor's picture.
    RgbaImage meterArea()
    {
        graphics->drawAll();
        const IRect r = meter->rect();
        RgbaImage area(r.width(), r.height());
        for (int y = r.T; y < r.B; ++y)
            for (int x = r.L; x < r.R; ++x)
                area.setPixel(x - r.L, y - r.T, graphics->surface().pixel(x, y));
        return area;
    }
    void tick(double seconds)
    {
        fakeNow += seconds;
        graphics->onTimer();
    }
    IGainReductionMeter* meter = nullptr;
};

TEST_F(GainReductionMeterTest, TheMeterShowsWhatIsPublishedAndFallsBackToItsEmptyPicture)
{
    tick(0.0);
    const RgbaImage empty = meterArea();
    plug->gainReduction().publishBlock(std::pow(10.0, -12.0 / 20.0)); // 12 dB of reduction
    tick(0.03);
    EXPECT_NEAR(meter->ballistics().levelDb(), 12.0, 1e-6);
    const RgbaImage twelve = meterArea();
    EXPECT_FALSE(twelve == empty);
    // Orange where the bar reaches (half the track), the empty track beyond.
    const IRect t = meter->track();
    const int y = (t.T + t.B) / 2 - meter->rect().T;
    const IColor inBar = twelve.pixel(t.L + t.width() / 4 - meter->rect().L, y);
    EXPECT_GT(inBar.R, 200);
    EXPECT_LT(inBar.B, 80);
    EXPECT_TRUE(twelve.pixel(t.L + 3 * t.width() / 4 - meter->rect().L, y) ==
                empty.pixel(t.L + 3 * t.width() / 4 - meter->rect().L, y));

    // Nothing published any more (bypassed, or not processing): the bar falls within 300 ms,
    // the peak mark a second and 150 ms later.
    for (int i = 0; i < 10; ++i)
        tick(0.03);
    EXPECT_EQ(meter->ballistics().levelDb(), 0.0);
    EXPECT_NEAR(meter->ballistics().peakDb(), 12.0, 1e-9);
    EXPECT_FALSE(meterArea() == empty) << "the peak mark holds";
    for (int i = 0; i < 30; ++i)
        tick(0.03);
    EXPECT_EQ(meter->ballistics().peakDb(), 0.0);
    EXPECT_TRUE(meterArea() == empty);
}

TEST_F(GainReductionMeterTest, TheMeterMovesWithTheAudioAndRedrawsOnlyWhenItMoves)
{
    tick(0.0);
    graphics->drawAll();
    tick(0.03);
    EXPECT_FALSE(meter->isDirty()) << "at rest, no redraw";
    // The editor's own plugin processes a loud block.
    plug->restorePreset(0);
    plug->getParam(OrvoVedidizOredevodur::kThreshold)->setClamped(-30.0);
    plug->parameterChanged(OrvoVedidizOredevodur::kThreshold);
    plug->waitForSettledState();
    const std::vector<double> in = loudSignal(4096);
    std::vector<double> out(in.size());
    double* inputs[1] = {const_cast<double*>(in.data())};
    double* outputs[1] = {out.data()};
    {
        std::lock_guard<std::recursive_mutex> lock(plug->mutex());
        plug->processBlock(inputs, outputs, 4096);
    }
    tick(0.03);
    EXPECT_TRUE(meter->isDirty());
    EXPECT_NEAR(meter->ballistics().levelDb(), offlineReductionDb(in.data(), out.data(), 4096),
                1e-4);
}

// A reading nobody took for a while holds blocks long gone: the first one of a meter, and one
// after a pause in the ticks (a window closed, a host that stopped driving it), are dropped.
TEST_F(GainReductionMeterTest, AReadingTakenAfterAPauseIsDroppedAndTheNextTickShowsTheBlocksSince)
{
    const double twelveDb = std::pow(10.0, -12.0 / 20.0);
    plug->gainReduction().publishBlock(twelveDb); // before the meter ever ticked
    tick(0.0);
    EXPECT_EQ(meter->ballistics().levelDb(), 0.0) << "the first reading is dropped";
    plug->gainReduction().publishBlock(twelveDb);
    tick(0.03);
    EXPECT_NEAR(meter->ballistics().levelDb(), 12.0, 1e-6);

    // The window is closed for a minute while blocks go on, then shown again.
    plug->gainReduction().publishBlock(std::pow(10.0, -20.0 / 20.0));
    tick(60.0);
    EXPECT_EQ(meter->ballistics().levelDb(), 0.0);
    EXPECT_EQ(meter->ballistics().peakDb(), 0.0) << "no peak mark of a minute ago";
    plug->gainReduction().publishBlock(twelveDb);
    tick(0.03);
    EXPECT_NEAR(meter->ballistics().levelDb(), 12.0, 1e-6) << "the blocks since show";
    // Half a second between ticks is still a running meter.
    plug->gainReduction().publishBlock(std::pow(10.0, -18.0 / 20.0));
    tick(IGainReductionMeter::kStaleAfterSeconds);
    EXPECT_NEAR(meter->ballistics().levelDb(), 18.0, 1e-6);
}

// Blocks go on but bypassed (through the session, as every format's process runs them): the
// meter falls from what it showed to its empty picture.
TEST_F(GainReductionMeterTest, UnderBypassTheMeterFallsToItsEmptyPictureWhileBlocksGoOn)
{
    tick(0.0);
    const RgbaImage empty = meterArea();
    plug->restorePreset(0);
    plug->getParam(OrvoVedidizOredevodur::kThreshold)->setClamped(-30.0);
    plug->parameterChanged(OrvoVedidizOredevodur::kThreshold);
    plug->waitForSettledState();
    ASSERT_EQ(plug->setUp(44100.0, 512),
              PluginSession::SetUpResult::Done);
    const std::vector<double> in = loudSignal(512 * 60);
    std::vector<double> out(512);
    auto blocks = [&](int count, int& next)
    {
        for (int b = 0; b < count; ++b, ++next)
        {
            const double* inputs[] = {in.data() + 512 * (next % 60)};
            double* outputs[] = {out.data()};
            {
                PluginSession::BlockScope scope(*plug);
                plug->processChannels<double>(inputs, outputs, 512);
            }
            tick(512.0 / 44100.0);
        }
    };
    int next = 0;
    blocks(30, next);
    EXPECT_GT(meter->ballistics().levelDb(), 3.0);
    EXPECT_FALSE(meterArea() == empty) << "the meter shows the reduction";

    plug->setBypassed(true);
    blocks(60, next); // 0.7 s: the bar is down, the peak mark still holds
    EXPECT_EQ(meter->ballistics().levelDb(), 0.0);
    blocks(60, next);
    EXPECT_EQ(meter->ballistics().peakDb(), 0.0);
    EXPECT_TRUE(meterArea() == empty);
}

} // namespace EditorMeter

} // namespace
} // namespace Orvo
