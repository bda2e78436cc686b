// The editor drawn offscreen at display scales: the size, a picture that shrinks to the 1x
// one, and at 1x the picture it has always been.
#include "tests/plugin/EditorFixture.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace Orvo::EditorTest
{
namespace
{

// Mean and largest difference of the red, green and blue channels between the 1x picture
// and the 2 x 2 box average of the 2x one.
struct Difference
{
    double mean = 0.0;
    int largest = 0;
    double farShare = 0.0; // of pixels with a channel more than 48 away
};

Difference boxAverageDifference(const RgbaImage& once, const RgbaImage& twice)
{
    Difference d;
    long long sum = 0;
    long long far = 0;
    for (int y = 0; y < once.height(); ++y)
        for (int x = 0; x < once.width(); ++x)
        {
            const IColor c = once.pixel(x, y);
            const IColor quad[4] = {twice.pixel(2 * x, 2 * y), twice.pixel(2 * x + 1, 2 * y),
                                    twice.pixel(2 * x, 2 * y + 1),
                                    twice.pixel(2 * x + 1, 2 * y + 1)};
            const auto average = [&](auto channel)
            {
                int total = 0;
                for (const IColor& q : quad)
                    total += channel(q);
                return (total + 2) / 4;
            };
            const int diffs[3] = {
                std::abs(average([](const IColor& q) { return int(q.R); }) - c.R),
                std::abs(average([](const IColor& q) { return int(q.G); }) - c.G),
                std::abs(average([](const IColor& q) { return int(q.B); }) - c.B)};
            int pixelLargest = 0;
            for (int v : diffs)
            {
                sum += v;
                pixelLargest = std::max(pixelLargest, v);
            }
            d.largest = std::max(d.largest, pixelLargest);
            far += pixelLargest > 48 ? 1 : 0;
        }
    d.mean = static_cast<double>(sum) / (3.0 * once.width() * once.height());
    d.farShare = static_cast<double>(far) / (static_cast<double>(once.width()) * once.height());
    return d;
}

TEST_F(EditorFixture, AtScaleTwoThePictureIsTwiceAsLargeAndShrinksToTheOneAtScaleOne)
{
    setValue(3, -30.0);
    setValue(6, 0.5);
    setValue(0, 25.0);
    const RgbaImage once = renderEditor(*plug);
    const RgbaImage twice = renderEditor(*plug, 2.0);
    ASSERT_EQ(twice.width(), 2110);
    ASSERT_EQ(twice.height(), 310);
    // Measured: a mean of 2.14 and 1.6 % of the pixels further than 48, all at the edges of
    // the texts, which FreeType hints anew at every size.
    const Difference d = boxAverageDifference(once, twice);
    EXPECT_LT(d.mean, 3.0);
    EXPECT_LT(d.farShare, 0.025);
    // The scale is the picture's only: the editor's own stays 1.
    EXPECT_EQ(graphics->scale(), 1.0);
    EXPECT_TRUE(renderEditor(*plug) == once);
}

struct SizeCase
{
    double scale;
    int width;
    int height;
};

class EditorSizes : public EditorFixture, public ::testing::WithParamInterface<SizeCase>
{
};

TEST_P(EditorSizes, TheSurfaceIsTheLayoutTimesTheScaleRounded)
{
    const SizeCase& c = GetParam();
    graphics->setScale(c.scale);
    EXPECT_EQ(graphics->width(), c.width);
    EXPECT_EQ(graphics->height(), c.height);
    EXPECT_EQ(graphics->layoutWidth(), 1055);
    const RgbaImage picture = renderEditor(*plug, c.scale);
    EXPECT_EQ(picture.width(), c.width);
    EXPECT_EQ(picture.height(), c.height);
    // Opaque everywhere: every scale's images cover the whole surface.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ASSERT_EQ(picture.pixel(x, y).A, 255) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Scales, EditorSizes,
                         ::testing::Values(SizeCase{1.0, 1055, 155}, SizeCase{1.25, 1319, 194},
                                           SizeCase{1.5, 1583, 233}, SizeCase{2.0, 2110, 310},
                                           SizeCase{3.0, 3165, 465},
                                           // Beyond the limits: the nearest limit.
                                           SizeCase{0.5, 1055, 155}, SizeCase{4.0, 3165, 465}));

// Where the gain-reduction meter draws, in the title row, its numbers down to y 29; the rest
// of the panel is as it was before the meter came.
constexpr IRect kMeterArea{560, 4, 1040, 29};

std::uint64_t fingerprint(const RgbaImage& picture)
{
    return fingerprintOutside(picture, kMeterArea);
}

TEST_F(EditorFixture, AtScaleOneThePictureIsTheOneItHasAlwaysBeen)
{
    // The pictures of the editor before display scales came, at the first factory preset
    // and at a setting of every kind of knob.
    EXPECT_EQ(fingerprint(renderEditor(*plug)), 0xdc4b5a95e38fc287ull);
    setValue(3, -30.0);
    setValue(6, 0.5);
    setValue(0, 25.0);
    setValue(9, 0.3);
    EXPECT_EQ(fingerprint(renderEditor(*plug)), 0x41bd65f32738cf63ull);
    // And so after a picture at another scale.
    renderEditor(*plug, 2.0);
    EXPECT_EQ(fingerprint(renderEditor(*plug)), 0x41bd65f32738cf63ull);
}

} // namespace
} // namespace Orvo::EditorTest
