/*
 * Checks the BlockMath array routines against plain scalar expressions written out in each test,
 * by bit pattern wherever whole arrays are compared. Inputs are built per length, starting at
 * zero, so that whole vector steps and leftover tails are both reached, and special values are
 * moved through the positions. The lookup and smallest-value tests run the same cases through a
 * function pointer, once for the main entry point and once for the portable version, so both must
 * agree with one scalar rule. Output arrays start from a fill value that the expected results do
 * not contain, which exposes elements left unwritten.
 */
#include "filters/core/BlockMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace Orvo::FilterTest {
namespace {

// Compares bytes because == would accept 0.0 for -0.0 and reject a NaN equal to itself. Sizes are
// compared first, so memcmp never reads past the shorter array, and empty vectors skip it because
// their data() may be null.
bool sameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Levels around every edge of the lookup: the ends of the range, its outside, NaN and the
// infinities, each lane position and each tail length of the vector loops.
std::vector<double> edgeLevels()
{
    const double inf = std::numeric_limits<double>::infinity();
    // At 64 entries per unit, the value just below 1/64 falls in entry 0 and 1/64 itself in entry
    // 1; 2.89 gives 184.96, so entry 184. 16.0 gives 1024, one past the table, and takes the last
    // entry. -1/128 gives -0.5, which truncates to entry 0, while -1/64 gives exactly -1.0 and is
    // already outside.
    return {0.0,   -0.0,  std::nextafter(1.0 / 64.0, 0.0), 1.0 / 64.0, 2.89, 15.99,
            16.0,  1e300, inf, std::numeric_limits<double>::quiet_NaN(),   -1.0 / 128.0,
            -1.0 / 64.0,  -inf, 0.5,  std::numeric_limits<double>::denorm_min(), 7.0};
}

TEST(BlockMathLookup, EveryVersionAndTailMatchesTheScalarPositionRule)
{
    constexpr std::int32_t kEntries = 1024; // 16 units of level at 64 entries each
    std::vector<double> table(kEntries);
    // Each entry holds a different value, so a wrong position shows up as a wrong result.
    for (std::int32_t i = 0; i < kEntries; ++i)
        table[static_cast<std::size_t>(i)] = 1.0 + i;
    const double entries = kEntries;
    const std::int32_t last = kEntries - 1;
    const std::vector<double> levels = edgeLevels();
    using Lookup = void (*)(const double*, double, double, double, std::int32_t, const double*,
                            double*, std::int64_t);
    for (Lookup lookup : {Lookup{&BlockMath::lookup}, Lookup{&BlockMath::Detail::lookupPortable}})
    {
        // Rotating the list brings every level to every index; a fixed order would tie each level
        // to one lane.
        for (std::size_t rotation = 0; rotation < levels.size(); ++rotation)
        {
            for (std::size_t count = 0; count <= 19; ++count)
            {
                std::vector<double> x(count);
                std::vector<double> expected(count);
                for (std::size_t n = 0; n < count; ++n)
                {
                    x[n] = levels[(n + rotation) % levels.size()];
                    const double p = (1.0 * x[n]) * 64.0;
                    // The range test comes before the cast because converting NaN or an
                    // out-of-range double to an integer is undefined. NaN fails both comparisons
                    // and so takes the last entry, as do levels below the range.
                    const std::int32_t position =
                        (p > -1.0 && p < entries) ? static_cast<std::int32_t>(p) : last;
                    expected[n] = table[static_cast<std::size_t>(position)];
                }
                std::vector<double> y(count, -1.0);
                lookup(x.data(), 1.0, 64.0, entries, last, table.data(), y.data(),
                       static_cast<std::int64_t>(count));
                EXPECT_TRUE(sameBits(y, expected)) << "rotation " << rotation << ", count " << count;
            }
        }
    }
}

TEST(BlockMathElementWise, EveryLengthGivesTheScalarBits)
{
    for (std::size_t count = 0; count <= 19; ++count)
    {
        std::vector<double> a(count), b(count);
        for (std::size_t n = 0; n < count; ++n)
        {
            // The tiny addend matters only at n = 0, where the sine is zero: a[0] becomes the
            // subnormal 1e-310, so flushing subnormals to zero would change the bits. Elsewhere it
            // is lost in rounding.
            a[n] = std::sin(0.7 * static_cast<double>(n)) * 3.0 + 1e-310;
            b[n] = std::cos(1.3 * static_cast<double>(n)) / 7.0;
        }
        std::vector<double> product(count), scaled(count), mixed(count);
        for (std::size_t n = 0; n < count; ++n)
        {
            product[n] = a[n] * b[n];
            scaled[n] = a[n] * 1.9952623149688795;
            // As written, both products are rounded before the sum. A fused multiply-add rounds
            // once and can differ in the last bit, which is enough to fail here.
            mixed[n] = 0.3 * a[n] + 0.7 * b[n];
        }
        const auto length = static_cast<std::int64_t>(count);
        std::vector<double> y(count, -1.0);
        BlockMath::multiply(a.data(), b.data(), y.data(), length);
        EXPECT_TRUE(sameBits(y, product)) << "multiply, count " << count;
        BlockMath::scale(a.data(), 1.9952623149688795, y.data(), length);
        EXPECT_TRUE(sameBits(y, scaled)) << "scale, count " << count;
        BlockMath::mix(0.3, a.data(), 0.7, b.data(), y.data(), length);
        EXPECT_TRUE(sameBits(y, mixed)) << "mix, count " << count;
    }
}

// The larger of two levels, with NaN, signed zeros and infinities in every lane position and
// every tail length, against the scalar rule; raise() in place gives the same bits.
TEST(BlockMathElementWise, LargerAndRaiseGiveTheScalarRuleInEveryLane)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> values = {0.0,  -0.0, nan, -nan, 1.5, 1.5,  inf,
                                        -inf, 2.0,  1e-310, -3.0, 0.25, 7.0};
    // NaN counts as 0.0, so NaN against -3.0 gives 0.0. The strict comparison keeps the first
    // argument on a tie: 0.0 with -0.0 gives 0.0, and -0.0 with 0.0 gives -0.0.
    const auto rule = [](double a, double b) {
        const double u = std::isnan(a) ? 0.0 : a;
        const double v = std::isnan(b) ? 0.0 : b;
        return v > u ? v : u;
    };
    for (std::size_t rotation = 0; rotation < values.size(); ++rotation)
    {
        for (std::size_t count = 0; count <= 19; ++count)
        {
            std::vector<double> a(count), b(count), expected(count);
            for (std::size_t n = 0; n < count; ++n)
            {
                a[n] = values[(n + rotation) % values.size()];
                // The different steps through the 13 values make the rotations pair every entry
                // with every other and with itself once the count reaches 13.
                b[n] = values[(3 * n + 5 * rotation + 1) % values.size()];
                expected[n] = rule(a[n], b[n]);
            }
            const auto length = static_cast<std::int64_t>(count);
            // The extra element is a guard behind the output; it is removed before the comparison,
            // since sameBits also requires equal sizes.
            std::vector<double> y(count + 1, -1.0);
            BlockMath::larger(a.data(), b.data(), y.data(), length);
            EXPECT_EQ(y.back(), -1.0) << "wrote past the end";
            y.pop_back();
            EXPECT_TRUE(sameBits(y, expected)) << "larger, rotation " << rotation << ", count "
                                               << count;
            // raise() overwrites its first argument, so it works on a copy.
            std::vector<double> raised = a;
            BlockMath::raise(raised.data(), b.data(), length);
            EXPECT_TRUE(sameBits(raised, expected)) << "raise, rotation " << rotation
                                                    << ", count " << count;
        }
    }
}

// The float conversions against a plain cast, bit for bit, for every length around
// the four-sample stride (so the scalar tail is exercised too) and for values
// where rounding and special cases show.
TEST(BlockMathConversion, WidenAndNarrowEqualACastBitForBit)
{
    std::mt19937 engine(7);
    std::uniform_real_distribution<double> dist(-2.0, 2.0);
    const double specials[] = {0.0,
                               -0.0,
                               1e-40, // a float denormal
                               std::numeric_limits<double>::denorm_min(),
                               3.4028235677973366e38, // rounds to infinity as a float
                               1.0 + 1e-9,            // rounds to 1.0f
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()};
    for (int count : {0, 1, 2, 3, 4, 5, 7, 8, 9, 37})
    {
        SCOPED_TRACE(count);
        std::vector<double> doubles(static_cast<size_t>(count));
        // The nine special values are used only for counts 9 and 37. At 9 they fill the whole
        // array, which puts the NaN in the tail after two strides of four.
        for (int i = 0; i < count; ++i)
            doubles[static_cast<size_t>(i)] =
                i < static_cast<int>(std::size(specials)) && count > 8 ? specials[i] : dist(engine);

        std::vector<float> floats(static_cast<size_t>(count) + 1, -1.0f);
        BlockMath::narrow(doubles.data(), floats.data(), count);
        for (int i = 0; i < count; ++i)
        {
            const float expected = static_cast<float>(doubles[static_cast<size_t>(i)]);
            EXPECT_EQ(std::memcmp(&floats[static_cast<size_t>(i)], &expected, sizeof expected), 0)
                << i;
        }
        EXPECT_EQ(floats[static_cast<size_t>(count)], -1.0f) << "wrote past the end";

        std::vector<double> back(static_cast<size_t>(count) + 1, -1.0);
        // Widening reads the floats just narrowed, so it also meets the infinities, the NaN and
        // the float denormal.
        BlockMath::widen(floats.data(), back.data(), count);
        for (int i = 0; i < count; ++i)
        {
            const double expected = static_cast<double>(floats[static_cast<size_t>(i)]);
            EXPECT_EQ(std::memcmp(&back[static_cast<size_t>(i)], &expected, sizeof expected), 0)
                << i;
        }
        EXPECT_EQ(back[static_cast<size_t>(count)], -1.0) << "wrote past the end";
    }
}

// The smallest value sits in each lane of each accumulator and in the tail, for every length
// around the vector loops' strides; NaNs anywhere are passed over, and a start below every value
// is the answer.
TEST(BlockMathSmallest, EveryVersionFindsTheSmallestWhereverItIs)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    using Smallest = double (*)(const double*, double, std::int64_t);
    for (Smallest smallest : {Smallest{&BlockMath::smallest},
                              Smallest{&BlockMath::Detail::smallestPortable}})
    {
        // With a zero or negative count the start value comes back and the null pointer must not
        // be read.
        EXPECT_EQ(smallest(nullptr, 0.75, 0), 0.75);
        EXPECT_EQ(smallest(nullptr, 0.75, -3), 0.75);
        for (std::size_t count = 1; count <= 40; ++count)
        {
            for (std::size_t at = 0; at < count; ++at)
            {
                std::vector<double> x(count);
                // The background runs from 0.5 to 0.6, above the planted 0.125 and below the start
                // of 1.0, so only the planted value can be the answer.
                for (std::size_t n = 0; n < count; ++n)
                    x[n] = 0.5 + 0.01 * static_cast<double>((n * 7) % 11);
                x[at] = 0.125;
                // A NaN right after the smallest value, and one at the end.
                if (at + 1 < count)
                    x[at + 1] = nan;
                // Skipped when the smallest value is itself the last element, which the NaN would
                // otherwise overwrite.
                if (at + 1 != count)
                    x[count - 1] = nan;
                const auto n = static_cast<std::int64_t>(count);
                EXPECT_EQ(smallest(x.data(), 1.0, n), 0.125) << "count " << count << ", at " << at;
                EXPECT_EQ(smallest(x.data(), 0.0625, n), 0.0625) << "count " << count;
            }
        }
        // With nothing but NaN, in the strides and in the tail, the start value must survive.
        const std::vector<double> allNan(21, nan);
        EXPECT_EQ(smallest(allNan.data(), 1.0, 21), 1.0);
    }
}

} // namespace
} // namespace Orvo::FilterTest
