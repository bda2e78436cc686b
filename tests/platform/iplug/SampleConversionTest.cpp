#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "platform/iplug/SampleConversion.h"

namespace Orvo
{
namespace
{

// The packed loops against a plain cast, bit for bit, for every length around
// the four-sample stride (so the scalar tail is exercised too) and for values
// where rounding and special cases show.
TEST(SampleConversionTest, PackedLoopsEqualACastBitForBit)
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
        for (int i = 0; i < count; ++i)
            doubles[static_cast<size_t>(i)] =
                i < static_cast<int>(std::size(specials)) && count > 8 ? specials[i] : dist(engine);

        std::vector<float> floats(static_cast<size_t>(count) + 1, -1.0f);
        convertToFloat(doubles.data(), floats.data(), count);
        for (int i = 0; i < count; ++i)
        {
            const float expected = static_cast<float>(doubles[static_cast<size_t>(i)]);
            EXPECT_EQ(std::memcmp(&floats[static_cast<size_t>(i)], &expected, sizeof expected), 0)
                << i;
        }
        EXPECT_EQ(floats[static_cast<size_t>(count)], -1.0f) << "wrote past the end";

        std::vector<double> back(static_cast<size_t>(count) + 1, -1.0);
        convertToDouble(floats.data(), back.data(), count);
        for (int i = 0; i < count; ++i)
        {
            const double expected = static_cast<double>(floats[static_cast<size_t>(i)]);
            EXPECT_EQ(std::memcmp(&back[static_cast<size_t>(i)], &expected, sizeof expected), 0)
                << i;
        }
        EXPECT_EQ(back[static_cast<size_t>(count)], -1.0) << "wrote past the end";
    }
}

} // namespace
} // namespace Orvo
