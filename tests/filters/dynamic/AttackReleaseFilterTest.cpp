/*
 * Checks a one-pole smoother that uses one factor while its input rises and another while it
 * falls. Most tests go through a helper that sets both factors on a new filter and runs it over a
 * given block split; the result is compared with a plain loop or with values worked out by hand.
 * The state is the previous output, which must carry over from block to block, start at 0 on each
 * run and stay finite whatever the input. The remaining tests cover the accepted range of the
 * factors and the handling of non-finite samples.
 */
#include "filters/dynamic/AttackReleaseFilter.h"

#include "tests/filters/support/ErrorMatchers.h"
#include "tests/filters/support/FilterRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace Orvo::FilterTest {
namespace {

// The smoother written out plainly, from rest.
std::vector<double> naiveSmoother(const std::vector<double>& x, double attack, double release)
{
    std::vector<double> y(x.size());
    double previous = 0.0;
    for (std::size_t n = 0; n < x.size(); ++n)
    {
        // The input is compared with the previous output, not with the previous input. The test is
        // strict, so an equal input takes the attack factor.
        const double f = x[n] < previous ? release : attack;
        // The factor is the weight of the old output: 0 follows the input at once and 1 never
        // moves. The bit-for-bit tests rely on this exact form, since a rearranged formula could
        // round differently.
        y[n] = (1.0 - f) * x[n] + f * previous;
        previous = y[n];
    }
    return y;
}

Channels runSmoother(double attack, double release, const Channels& input,
                     const std::vector<std::int64_t>& blocks)
{
    AttackReleaseFilter<double> filter(static_cast<std::int32_t>(input.size()));
    filter.setAttack(attack);
    filter.setRelease(release);
    return runFilter(filter, static_cast<std::int32_t>(input.size()),
                     static_cast<std::int32_t>(input.size()), input, blocks);
}

TEST(AttackReleaseFilter, AnyBlockSplitMatchesOneBlockAndTheNaiveSmootherBitForBit)
{
    std::mt19937_64 random(kRandomState);
    const std::size_t length = 40000;
    struct Factors
    {
        double attack;
        double release;
    };
    // Equal factors, slow release, slow attack and peak hold, so that each branch is at times the
    // faster one.
    for (const Factors f : {Factors{0.9977349953069204, 0.9977349953069204},
                            Factors{0.5, 0.999}, Factors{0.999, 0.2}, Factors{0.0, 1.0}})
    {
        SCOPED_TRACE(testing::Message() << f.attack << " / " << f.release);
        // A power-like input: squares of a signal whose loudness changes, so that the
        // smoother both rises and falls.
        std::vector<double> x = randomSignal(length, random);
        for (std::size_t n = 0; n < length; ++n)
        {
            // Loudness switches between 1 and 0.01 every 5000 samples, giving eight stretches in
            // 40000 samples.
            const double loudness = (n / 5000) % 2 == 0 ? 1.0 : 0.01;
            x[n] = x[n] * x[n] * loudness;
        }
        const auto whole = static_cast<std::int64_t>(length);
        const Channels oneBlock = runSmoother(f.attack, f.release, {x}, {whole});
        EXPECT_TRUE(sameBits(oneBlock[0], naiveSmoother(x, f.attack, f.release)));
        for (int split = 0; split < 3; ++split)
        {
            const Channels splitOut =
                runSmoother(f.attack, f.release, {x}, randomBlocks(whole, random));
            EXPECT_TRUE(sameBits(splitOut[0], oneBlock[0])) << "split " << split;
        }
        const Channels small = runSmoother(f.attack, f.release, {x}, randomBlocks(whole, random, 5));
        EXPECT_TRUE(sameBits(small[0], oneBlock[0]));
    }
}

TEST(AttackReleaseFilter, RisingUsesAttackAndFallingUsesRelease)
{
    // The split falls after the first sample, so the second result needs the state of the first
    // block: 0.5 * 1 + 0.5 * 0.5 = 0.75. The zeros then lie below the output, and each multiplies
    // it by 0.9.
    const Channels out = runSmoother(0.5, 0.9, {{1.0, 1.0, 0.0, 0.0}}, {1, 3});
    EXPECT_EQ(out[0][0], 0.5);
    EXPECT_EQ(out[0][1], 0.75);
    EXPECT_EQ(out[0][2], 0.9 * 0.75);
    EXPECT_EQ(out[0][3], 0.9 * (0.9 * 0.75));
}

TEST(AttackReleaseFilter, InputEqualToThePreviousOutputTakesTheAttackFactor)
{
    // Mathematically both factors give the previous output back; in doubles they round
    // differently for this input, which tells which factor was taken.
    const double attack = 0.3;
    const double release = 0.7;
    const double first = 0.13436424411240122;
    // The first output from rest, as the attack term adds 0.3 * 0. Feeding this same value back as
    // the second input makes input and state exactly equal.
    const double previous = (1.0 - attack) * first;
    const double withAttack = (1.0 - attack) * previous + attack * previous;
    const double withRelease = (1.0 - release) * previous + release * previous;
    // Without this difference the last check could not tell which branch ran.
    ASSERT_NE(withAttack, withRelease);

    const Channels out = runSmoother(attack, release, {{first, previous}}, {1, 1});
    EXPECT_EQ(out[0][0], previous);
    EXPECT_EQ(out[0][1], withAttack);
}

TEST(AttackReleaseFilter, ExtremeFactors)
{
    std::mt19937_64 random(kRandomState);
    const std::vector<double> x = randomSignal(2000, random, 5.0);

    // Never configured: both factors 1, the output holds its initial 0.
    AttackReleaseFilter<double> fresh(1);
    EXPECT_EQ(runFilter(fresh, 1, 1, {x}, {2000})[0], std::vector<double>(2000, 0.0));

    // With both factors 0 the old output has no weight, so the input passes through unchanged,
    // sign of zero included.
    EXPECT_TRUE(sameBits(runSmoother(0.0, 0.0, {x}, {700, 1300})[0], x));

    // Attack 0, release 1: a running peak hold.
    const Channels peak = runSmoother(0.0, 1.0, {x}, {999, 1001});
    // Starts at 0 like the filter, so negative samples before the first positive one leave the
    // output at 0.
    double maximum = 0.0;
    for (std::size_t n = 0; n < x.size(); ++n)
    {
        maximum = std::max(maximum, x[n]);
        EXPECT_EQ(peak[0][n], maximum) << n;
    }
}

TEST(AttackReleaseFilter, ReinitializeRestartsFromRest)
{
    AttackReleaseFilter<double> filter(1);
    filter.setAttack(0.5);
    filter.setRelease(0.5);
    const Channels first = runFilter(filter, 1, 1, {{4.0, 4.0}}, {2});
    const Channels second = runFilter(filter, 1, 1, {{4.0, 4.0}}, {2});
    // From rest, 4 gives 0.5 * 4 = 2 and then 2 + 1 = 3. Had the second run kept the state 3, it
    // would begin with 3.5.
    EXPECT_EQ(second[0], (std::vector<double>{2.0, 3.0}));
    EXPECT_EQ(first[0], second[0]);
}

TEST(AttackReleaseFilter, ChannelsAreIndependent)
{
    std::mt19937_64 random(kRandomState);
    const std::vector<double> a = randomSignal(500, random);
    const std::vector<double> b = randomSignal(500, random);
    // Both channels share the factors but hold different signals, so a state shared between them
    // would show.
    const Channels both = runSmoother(0.6, 0.95, {a, b}, {250, 250});
    EXPECT_TRUE(sameBits(both[0], naiveSmoother(a, 0.6, 0.95)));
    EXPECT_TRUE(sameBits(both[1], naiveSmoother(b, 0.6, 0.95)));
}

TEST(AttackReleaseFilter, FactorsOutsideZeroToOneAreRefusedAndTheOldOnesStay)
{
    using Setter = void (AttackReleaseFilter<double>::*)(double);
    struct Case
    {
        Setter setter;
        double value;
        const char* message; // null: accepted
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Both ends of the range, 0 and 1, are accepted. NaN is refused with the same message as a
    // negative value.
    const Case cases[] = {
        {&AttackReleaseFilter<double>::setAttack, 0.0, nullptr},
        {&AttackReleaseFilter<double>::setAttack, 1.0, nullptr},
        {&AttackReleaseFilter<double>::setAttack, 1.5, "Attack factor must be less than 1"},
        {&AttackReleaseFilter<double>::setAttack, -0.1, "Attack factor must be positive value"},
        {&AttackReleaseFilter<double>::setAttack, nan, "Attack factor must be positive value"},
        {&AttackReleaseFilter<double>::setRelease, 0.0, nullptr},
        {&AttackReleaseFilter<double>::setRelease, 1.0, nullptr},
        {&AttackReleaseFilter<double>::setRelease, 1.0000001, "Release factor must be less than 1"},
        {&AttackReleaseFilter<double>::setRelease, -0.1, "Release factor must be positive value"},
        {&AttackReleaseFilter<double>::setRelease, nan, "Release factor must be positive value"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.value << " " << (c.message ? c.message : "ok"));
        // A new filter for each case, so a value accepted earlier cannot affect the next one.
        AttackReleaseFilter<double> filter(1);
        filter.setAttack(0.5);
        filter.setRelease(0.5);
        if (c.message == nullptr)
        {
            // The inner parentheses are needed because a call binds tighter than the .* operator.
            EXPECT_NO_THROW((filter.*c.setter)(c.value));
            continue;
        }
        EXPECT_TRUE(
            throwsWith<std::out_of_range>([&] { (filter.*c.setter)(c.value); }, c.message));
        // Both factors still 0.5: rising 0 -> 2 -> 3, falling 3 -> 1.5.
        const Channels out = runFilter(filter, 1, 1, {{4.0, 4.0, 0.0}}, {3});
        EXPECT_EQ(out[0], (std::vector<double>{2.0, 3.0, 1.5}));
    }
}

// A non-finite input counts as 0, alone or in runs, rising or falling, at every pair of factors:
// the output is the smoother on the input with those samples replaced by 0, bit for bit. Inputs
// at the largest double may round the sum past it; those samples count as 0 too, so the state
// stays finite.
TEST(AttackReleaseFilter, AnInputThatWouldMakeTheStateNonFiniteCountsAsZero)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double largest = std::numeric_limits<double>::max();
    struct Factors
    {
        double attack;
        double release;
    };
    std::mt19937_64 random(kRandomState);
    std::vector<double> clean = randomSignal(2000, random);
    for (double& v : clean)
    {
        // Squares are never negative, so a sample replaced by 0 pulls the output down or leaves it
        // there.
        v *= v;
    }
    for (const Factors f : {Factors{0.0, 0.0}, Factors{0.5, 0.999}, Factors{0.999, 0.2},
                            Factors{0.0, 1.0}, Factors{1.0, 0.0}, Factors{1.0, 1.0}})
    {
        for (const double value : {std::numeric_limits<double>::quiet_NaN(), inf, -inf})
        {
            SCOPED_TRACE(testing::Message()
                         << f.attack << " / " << f.release << ", input " << value);
            std::vector<double> x = clean;
            std::vector<double> silenced = clean;
            // The first sample meets the state at rest, 900 and 901 form a run of two, and 1999 is
            // the last sample. The split at 13 puts the last three in the second block.
            for (const std::size_t at :
                 {std::size_t(0), std::size_t(900), std::size_t(901), std::size_t(1999)})
            {
                x[at] = value;
                silenced[at] = 0.0;
            }
            const Channels out = runSmoother(f.attack, f.release, {x}, {13, 1987});
            EXPECT_TRUE(sameBits(out[0], naiveSmoother(silenced, f.attack, f.release)));
        }
        SCOPED_TRACE(testing::Message() << f.attack << " / " << f.release << ", the largest");
        // Only finiteness is checked here, because whether a sum passes the largest double depends
        // on how the factors round. The half-size sample makes the input fall once between the
        // peaks, so the release factor can be used as well.
        const std::vector<double> loud = {largest, largest, 0.5 * largest, largest, largest};
        const Channels out = runSmoother(f.attack, f.release, {loud}, {5});
        for (const double y : out[0])
        {
            EXPECT_TRUE(std::isfinite(y)) << y;
        }
    }
}

} // namespace
} // namespace Orvo::FilterTest
