/*
 * Pushes sample rates, parameter values and indices from the extremes of their types through the
 * plugin and checks that nothing throws and the output stays finite. Each parameter write is
 * followed by parameterChanged for its index, the call that passes the value on to the filters.
 * Refused input, a bad rate or an index out of range, has to leave the plugin as it was.
 */
#include "PluginHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace Orvo
{
namespace
{

using PluginTest::PluginHarness;
using P = OrvoVedidizOredevodur;

constexpr double kInf = std::numeric_limits<double>::infinity();

bool allFinite(const std::vector<double>& v)
{
    for (double x : v)
        if (!std::isfinite(x))
            return false;
    return true;
}

// Every position of every parameter at audio rates, odd rates and rates no
// host would use: the mapping must keep every filter setting in its domain, so
// neither parameterChanged nor reset nor the next block may throw.
TEST(MappingRangeTest, NoExceptionOverEveryRangeAtAnyRate)
{
    PluginHarness h;
    const double rates[] = {8000.0,     11025.0,   16000.0,   22050.0,    32000.0,  44100.0,
                            44100.9,    48000.0,   88200.0,   96000.0,    176400.0, 192000.0,
                            352800.0,   384000.0,  1234.5678, 1234567.8,  1.0,      0.5,
                            1e-300,     std::numeric_limits<double>::denorm_min(), 2147483647.0,
                            4e9,        1e17,      1e300,     std::numeric_limits<double>::max()};
    const std::vector<double> input{0.5, -1.0, 2.0, 0.0, 1e-3, -0.25, 0.75, 1.5};
    std::vector<double> out(input.size());
    for (double rate : rates)
    {
        SCOPED_TRACE(rate);
        h.plug.setSampleRate(rate);
        // Compared exactly: even the smallest subnormal rate must be stored as given, not rounded
        // or replaced.
        ASSERT_EQ(h.plug.sampleRate(), rate);
        ASSERT_NO_THROW(h.plug.reset());
        for (int i = 0; i < P::kNumParams; ++i)
        {
            IParam& p = *h.plug.getParam(i);
            // 41 positions in steps of 0.025; k / 40.0 is exactly 0.0 and 1.0 at the two ends.
            for (int k = 0; k <= 40; ++k)
            {
                p.setNormalized(k / 40.0);
                ASSERT_NO_THROW(h.plug.parameterChanged(i)) << p.name() << " at " << p.value();
            }
            // Plain values hit the limits and the default without the rounding of a normalised
            // position. The default comes last, so each parameter rests there while the next one
            // is swept and when the block runs.
            for (double plain : {p.min(), p.max(), p.defaultValue()})
            {
                p.setClamped(plain);
                ASSERT_NO_THROW(h.plug.parameterChanged(i)) << p.name() << " at " << plain;
            }
        }
        ASSERT_NO_THROW(h.processBlock(input.data(), out.data(), static_cast<int>(input.size())));
        EXPECT_TRUE(allFinite(out));
        ASSERT_NO_THROW(h.plug.reset());
    }
}

TEST(MappingRangeTest, RatesThatAreNoRatesAreRefusedAndChangeNothing)
{
    PluginHarness h;
    h.plug.setSampleRate(48000.0);
    // NaN makes every ordered comparison false and +infinity is greater than zero, so a test for
    // rate <= 0 alone would let both through; -0.0 compares equal to 0.0.
    for (double bad : {0.0, -0.0, -44100.0, std::nan(""), kInf, -kInf})
    {
        h.plug.setSampleRate(bad);
        EXPECT_EQ(h.plug.sampleRate(), 48000.0) << bad;
        EXPECT_NO_THROW(h.plug.reset());
        EXPECT_NO_THROW(h.plug.parameterChanged(P::kPower));
    }
}

// The framework's setters clamp, but a value written around them (set() is
// the raw store) must still not hand a setter something it refuses.
TEST(MappingRangeTest, RawValuesOutsideTheRangesAreBroughtBack)
{
    PluginHarness h;
    const double wild[] = {-5.0, -1.0, 0.0, 1e6, -kInf, kInf, std::nan(""), 1e-320};
    for (int i = 0; i < P::kNumParams; ++i)
    {
        for (double v : wild)
        {
            h.plug.getParam(i)->set(v);
            EXPECT_NO_THROW(h.plug.parameterChanged(i)) << i << " at " << v;
        }
    }
    const std::vector<double> input(64, 0.5);
    std::vector<double> out(64);
    // By now all ten parameters have been through the raw values, so a NaN that stayed in a filter
    // would show in these samples.
    ASSERT_NO_THROW(h.processBlock(input.data(), out.data(), 64));
    EXPECT_TRUE(allFinite(out));
}

TEST(MappingRangeTest, IndicesOutsideTheTenDoNothing)
{
    PluginHarness a;
    PluginHarness b;
    for (int idx : {-1, 10, 11, 1000, std::numeric_limits<int>::min()})
        EXPECT_NO_THROW(a.plug.parameterChanged(idx));
    const std::vector<double> input{0.1, 0.2, -0.3, 0.4};
    // Both plugins are newly built with the same settings, so a trace left in a by an ignored
    // index would make the samples differ.
    EXPECT_EQ(a.run(input), b.run(input));
}

} // namespace
} // namespace Orvo
