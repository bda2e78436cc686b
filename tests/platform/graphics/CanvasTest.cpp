/*
 * Draws on small surfaces and reads the pixels back, to pin down which pixels fills, bitmaps,
 * lines and text may touch and which colour they leave. A test usually starts from a uniform
 * background and lets countChanged count the differing pixels inside and outside a rectangle, so
 * both missing ink and spilled ink show up. Rectangles are left, top, right, bottom with the last
 * two exclusive, so {0, 0, 4, 3} holds 12 pixels; colours are alpha, red, green, blue. The bitmap
 * tests take their images from makeStrip and recognise a frame by its red value.
 */
#include "platform/graphics/Canvas.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <limits>
#include <memory>

namespace Orvo
{
namespace
{

// A strip whose frame k is filled with a colour that names it.
IBitmap makeStrip(int width, int frameHeight, int frameCount, int alpha = 255)
{
    auto image = std::make_shared<RgbaImage>(width, frameHeight * frameCount);
    // Frames are stacked downwards and k counts from 0 here, while drawBitmap counts from 1. Frame
    // 1 therefore gets red 10 and starts at row 0, and frame 5 gets red 50 and starts at row 4 *
    // frameHeight.
    for (int k = 0; k < frameCount; ++k)
        for (int y = 0; y < frameHeight; ++y)
            for (int x = 0; x < width; ++x)
                image->setPixel(x, k * frameHeight + y, {alpha, 10 * (k + 1), 0, 0});
    // The record holds the height of the whole strip, not of one frame.
    return {image, width, frameHeight * frameCount, frameCount};
}

// A pixel painted in exactly the background colour does not count, so callers must draw in a
// different one. The wantInside flag selects the side of the rectangle; one call with each value
// covers the whole surface.
int countChanged(const Canvas& c, IColor background, const IRect& inside, bool wantInside)
{
    int n = 0;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            if (inside.contains(x, y) == wantInside && !(c.pixel(x, y) == background))
                ++n;
    return n;
}

// Colours are in straight alpha, so red, green and blue are not premultiplied in either the inputs
// or the expected result.
struct BlendCase
{
    IColor dst;
    IColor src;
    IColor expected;
};

// googletest uses this operator to describe a failing case; without it the report would show the
// raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const BlendCase& c)
{
    return os << "src alpha " << c.src.A << " over dst alpha " << c.dst.A;
}

class OverBlend : public ::testing::TestWithParam<BlendCase>
{
};

TEST_P(OverBlend, FillRectCompositesStraightAlpha)
{
    const BlendCase& c = GetParam();
    Canvas canvas(1, 1, c.dst);
    canvas.fillRect({0, 0, 1, 1}, c.src);
    EXPECT_EQ(canvas.pixel(0, 0), c.expected);
}

// The last case in numbers: 128 / 255 is 0.502, so the alpha becomes 0.502 + 0.502 * 0.498 =
// 0.752, or 192, and red becomes 255 * 0.502 / 0.752, or 170. Dividing by the resulting alpha is
// what keeps the colour straight.
INSTANTIATE_TEST_SUITE_P(
    Cases, OverBlend,
    ::testing::Values(
        BlendCase{{255, 10, 20, 30}, {0, 200, 200, 200}, {255, 10, 20, 30}},    // invisible source
        BlendCase{{255, 10, 20, 30}, {255, 200, 100, 50}, {255, 200, 100, 50}}, // opaque source
        BlendCase{{255, 0, 0, 0}, {128, 255, 255, 255}, {255, 128, 128, 128}},  // half over black
        BlendCase{{0, 0, 0, 0}, {128, 255, 60, 0}, {128, 255, 60, 0}},          // over nothing
        // Half over half: alpha 0.5 + 0.25, colour weighted 2:1 toward the source.
        BlendCase{{128, 0, 0, 0}, {128, 255, 0, 0}, {192, 170, 0, 0}}));

TEST(Canvas, FillRectStaysInsideRectangleClipAndSurface)
{
    const IColor bg{255, 1, 2, 3};
    Canvas canvas(20, 10, bg);
    // The rectangle begins off the surface, so just columns 0 to 3 and rows 0 to 2 can change,
    // which makes 12 pixels.
    canvas.fillRect({-5, -5, 4, 3}, kColorWhite);
    EXPECT_EQ(countChanged(canvas, bg, {0, 0, 4, 3}, true), 12);
    EXPECT_EQ(countChanged(canvas, bg, {0, 0, 4, 3}, false), 0);

    canvas.setClip({10, 2, 15, 8});
    canvas.fillRect({0, 0, 20, 10}, kColorWhite);
    // The fill asks for the whole surface, but the clip leaves 5 columns by 6 rows, so 30 pixels.
    EXPECT_EQ(countChanged(canvas, bg, {10, 2, 15, 8}, true), 30);
    // The 12 pixels of the first fill lie in the excluded rectangle, so the 30 of the clip must
    // account for everything else that changed.
    EXPECT_EQ(countChanged(canvas, bg, {0, 0, 4, 3}, false) - 30, 0);

    // A clip larger than the surface is cut down to it, so reading it back gives the bounds and
    // not the values passed in.
    canvas.setClip({-100, -100, 100, 100});
    EXPECT_EQ(canvas.clip(), canvas.bounds());
}

TEST(Canvas, FrameKIsTheKthSliceFromTheTopAndOutOfRangeFramesClamp)
{
    const IBitmap strip = makeStrip(4, 3, 5);
    // Each pair is the requested frame and the frame that must appear. The first is spelled
    // std::pair because the list's element type is deduced from it.
    for (auto [frame, shown] : {std::pair{1, 1}, {2, 2}, {5, 5}, {0, 1}, {-7, 1}, {6, 5}, {99, 5}})
    {
        Canvas canvas(10, 10, kColorBlack);
        canvas.drawBitmap(strip, {2, 2, 6, 5}, frame, BlendMode::Copy);
        EXPECT_EQ(canvas.pixel(2, 2).R, 10 * shown) << "frame " << frame;
        // The opposite corner, (5, 4), is the last pixel inside the exclusive edges, so the slice
        // must be drawn to its full 4 x 3 size.
        EXPECT_EQ(canvas.pixel(5, 4).R, 10 * shown) << "frame " << frame;
        // Exactly one frame's size is drawn, nothing of the next slice.
        EXPECT_EQ(countChanged(canvas, kColorBlack, {2, 2, 6, 5}, false), 0) << "frame " << frame;
    }
}

TEST(Canvas, BitmapIsClippedToItsDestination)
{
    const IBitmap strip = makeStrip(8, 8, 1);
    Canvas canvas(10, 10, kColorBlack);
    // The 8 x 8 image is neither scaled nor allowed past the 3 x 2 destination, so 6 pixels
    // change.
    canvas.drawBitmap(strip, {1, 1, 4, 3}, 1, BlendMode::Copy);
    EXPECT_EQ(countChanged(canvas, kColorBlack, {1, 1, 4, 3}, true), 6);
    EXPECT_EQ(countChanged(canvas, kColorBlack, {1, 1, 4, 3}, false), 0);
}

TEST(Canvas, CopyReplacesAlphaWhileOverKeepsTheOpaqueBackground)
{
    const IBitmap halfTransparent = makeStrip(2, 2, 1, 128);
    Canvas copied(2, 2, kColorWhite);
    copied.drawBitmap(halfTransparent, {0, 0, 2, 2}, 1, BlendMode::Copy);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(copied.pixel(0, 0), (IColor{128, 10, 0, 0}));

    Canvas over(2, 2, kColorWhite);
    over.drawBitmap(halfTransparent, {0, 0, 2, 2}, 1, BlendMode::Over);
    // Source weight is 128 / 255, so red is 10 * 0.502 + 255 * 0.498 = 132, while green and blue
    // keep 127 of the white.
    EXPECT_EQ(over.pixel(0, 0), (IColor{255, 132, 127, 127}));

    Canvas weighted(2, 2, kColorWhite);
    // The last argument scales the bitmap's opacity: at weight 0 even an opaque image leaves the
    // background as it was.
    weighted.drawBitmap(makeStrip(2, 2, 1), {0, 0, 2, 2}, 1, BlendMode::Over, 0.0f);
    EXPECT_EQ(weighted.pixel(1, 1), kColorWhite);
}

TEST(Canvas, HorizontalLineOnPixelCentresIsOnePixelThickAndFullyCovered)
{
    Canvas canvas(20, 5, kColorBlack);
    // Both end points belong to the line, so columns 3 to 12 are lit and the rectangle checked
    // below ends at 13.
    canvas.drawLine(3.0f, 2.0f, 12.0f, 2.0f, kColorWhite);
    for (int x = 3; x <= 12; ++x)
        EXPECT_EQ(canvas.pixel(x, 2), kColorWhite) << x;
    EXPECT_EQ(countChanged(canvas, kColorBlack, {3, 2, 13, 3}, false), 0);
}

TEST(Canvas, SlopedLineSpreadsOnePixelOfWeightPerColumn)
{
    Canvas canvas(40, 40, kColorBlack);
    canvas.drawLine(2.0f, 5.0f, 30.0f, 17.3f, kColorWhite);
    for (int x = 2; x <= 30; ++x)
    {
        int sum = 0;
        int lit = 0;
        for (int y = 0; y < 40; ++y)
        {
            sum += canvas.pixel(x, y).R;
            lit += canvas.pixel(x, y).R > 0;
        }
        // The weight of a column is split between two neighbouring rows according to where the
        // line passes, so the reds add up to one full pixel; the tolerance of 2 absorbs rounding.
        EXPECT_NEAR(sum, 255, 2) << "column " << x;
        EXPECT_LE(lit, 2) << "column " << x;
    }
    // Steep lines step along y instead.
    Canvas steep(40, 40, kColorBlack);
    // This line spans 33 rows but 4.5 columns, so the full pixel of weight is counted per row.
    steep.drawLine(5.0f, 2.0f, 9.5f, 35.0f, kColorWhite);
    for (int y = 2; y <= 35; ++y)
    {
        int sum = 0;
        for (int x = 0; x < 40; ++x)
            sum += steep.pixel(x, y).R;
        EXPECT_NEAR(sum, 255, 2) << "row " << y;
    }
}

TEST(Canvas, LinesFarOutsideOrNotFiniteDrawNothing)
{
    Canvas canvas(10, 10, kColorBlack);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float huge = 1e30f;
    // At this magnitude adding 1 changes nothing in a float, so this is a vertical line at a huge
    // distance. It must end without walking its length.
    canvas.drawLine(-huge, -huge, -huge + 1.0f, huge, kColorWhite);
    canvas.drawLine(nan, 0.0f, 5.0f, 5.0f, kColorWhite);
    // Finite and of ordinary size, but wholly beyond the 10 x 10 surface.
    canvas.drawLine(20.0f, 20.0f, 30.0f, 40.0f, kColorWhite);
    EXPECT_EQ(countChanged(canvas, kColorBlack, canvas.bounds(), true), 0);

    // A line crossing the whole surface from far away is still drawn inside it.
    canvas.drawLine(-1e6f, 4.0f, 1e6f, 4.0f, kColorWhite);
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(canvas.pixel(x, 4), kColorWhite);
}

TEST(Canvas, TextLandsInsideItsRectangleOnly)
{
    Canvas canvas(200, 40, kColorBlack);
    const IText style(10, kColorWhite, "Verdana", true);
    const IRect rect{20, 10, 120, 30};
    ASSERT_TRUE(canvas.drawText(style, rect, "-40.0 dB"));
    EXPECT_GT(countChanged(canvas, kColorBlack, rect, true), 20);
    EXPECT_EQ(countChanged(canvas, kColorBlack, rect, false), 0);

    // The cell of a size-10 style is the 10 rows from the rectangle's top.
    int lowest = -1;
    // Finds the lowest row with ink; -1 would mean there was none, which the count above already
    // rules out.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            if (canvas.pixel(x, y).R > 0)
                lowest = std::max(lowest, y);
    EXPECT_LT(lowest, rect.T + 10);
}

TEST(Canvas, TextWiderThanItsRectangleIsCutAtTheEdges)
{
    Canvas canvas(60, 20, kColorBlack);
    const IRect narrow{20, 0, 30, 20};
    ASSERT_TRUE(canvas.drawText(IText(14, kColorWhite, "Verdana", true), narrow,
                                "a long text that does not fit"));
    // Ink must appear even though the text does not fit: it is cut, not dropped.
    EXPECT_GT(countChanged(canvas, kColorBlack, narrow, true), 0);
    EXPECT_EQ(countChanged(canvas, kColorBlack, narrow, false), 0);
}

TEST(Canvas, TextAlignmentPlacesTheInkAsAsked)
{
    const IRect rect{0, 0, 200, 20};
    // Draws the same word with the given alignment and returns its first and last inked columns.
    // The start values 200 and -1 lie outside the surface, so the first lit pixel replaces both.
    const auto inkSpan = [&](IText::Align align)
    {
        Canvas canvas(200, 20, kColorBlack);
        IText style(12, kColorWhite, "Verdana", true, align);
        canvas.drawText(style, rect, "Threshold");
        int lo = 200;
        int hi = -1;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 200; ++x)
                if (canvas.pixel(x, y).R > 0)
                {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
        return std::pair{lo, hi};
    };
    const auto [nearLo, nearHi] = inkSpan(IText::Align::Near);
    const auto [centreLo, centreHi] = inkSpan(IText::Align::Center);
    const auto [farLo, farHi] = inkSpan(IText::Align::Far);
    // The limits leave a few columns for the blank margin beside a glyph; the last column is 199.
    EXPECT_LE(nearLo, 2);
    EXPECT_GE(farHi, 197);
    EXPECT_NEAR((centreLo + centreHi) / 2.0, 100.0, 2.0);
    // Alignment shifts the word but must not change its width, apart from one column of rounding.
    EXPECT_NEAR(centreHi - centreLo, nearHi - nearLo, 1);
}

TEST(Canvas, EmptyTextDrawsNothingAndSucceeds)
{
    Canvas canvas(20, 20, kColorBlack);
    EXPECT_TRUE(canvas.drawText(IText(10, kColorWhite, "Verdana", true), canvas.bounds(), ""));
    EXPECT_EQ(countChanged(canvas, kColorBlack, canvas.bounds(), true), 0);
}

TEST(Canvas, TextColourAndAlphaAreTheStyles)
{
    Canvas canvas(100, 30, kColorBlack);
    canvas.drawText(IText(20, IColor(255, 255, 140, 0), "Verdana", true), canvas.bounds(), "MMM");
    // Edge pixels are blends with black, so the test looks for at least one fully covered pixel
    // carrying the exact style colour. The large size and the wide strokes of M make one likely.
    bool sawFullInk = false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x)
            if (canvas.pixel(x, y) == IColor(255, 255, 140, 0))
                sawFullInk = true;
    EXPECT_TRUE(sawFullInk);

    Canvas faint(100, 30, kColorBlack);
    faint.drawText(IText(20, IColor(0, 255, 255, 255), "Verdana", true), faint.bounds(), "MMM");
    // With alpha 0 the glyphs are composited but leave the black untouched.
    EXPECT_EQ(countChanged(faint, kColorBlack, faint.bounds(), true), 0);
}

TEST(Canvas, MeasuredWidthGrowsWithTheTextAndTheSize)
{
    const IText small(10, kColorWhite, "Verdana", true);
    const IText large(20, kColorWhite, "Verdana", true);
    // No canvas is needed to measure, and the empty text has width 0 exactly.
    EXPECT_EQ(Canvas::measureText(small, ""), 0);
    const int one = Canvas::measureText(small, "0");
    EXPECT_GT(one, 0);
    EXPECT_GT(Canvas::measureText(small, "00"), one);
    EXPECT_GT(Canvas::measureText(large, "00"), Canvas::measureText(small, "00"));
}

} // namespace
} // namespace Orvo
