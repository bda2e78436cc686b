// The numbers under the gain-reduction meter at each display scale: tall and bright enough on
// the panel to be read, clear of the marks above them, and drawn in their own strip only.
#include "plugin/GainReductionMeter.h"
#include "tests/plugin/EditorFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>

namespace Orvo::EditorTest
{
namespace
{

// Below the meter's marks (the longest end at y 18) to the meter's bottom, layout pixels: where
// the numbers are.
constexpr IRect kLabelStrip{560, 18, 1040, 29};
// Rows from the bottom of the track that the longest marks take.
constexpr int kMarkLength = 3;

int onDevice(int v, double scale)
{
    return static_cast<int>(std::lround(v * scale));
}

IRect onDevice(const IRect& r, double scale)
{
    return {onDevice(r.L, scale), onDevice(r.T, scale), onDevice(r.R, scale), onDevice(r.B, scale)};
}

// WCAG's relative luminance of an sRGB colour and the contrast ratio of two.
double luminance(const IColor& c)
{
    const auto linear = [](int v)
    {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.R) + 0.7152 * linear(c.G) + 0.0722 * linear(c.B);
}

double contrastRatio(const IColor& a, const IColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct LabelCase
{
    double scale;
    // fingerprintOutside of the resting picture at this scale, the label strip left out.
    std::uint64_t outsideLabels;
};

std::ostream& operator<<(std::ostream& os, const LabelCase& c)
{
    return os << "scale " << c.scale;
}

class MeterLabels : public EditorFixture, public ::testing::WithParamInterface<LabelCase>
{
};

// Everything but the numbers, the meter's caption, track and marks included, is the picture
// it has been at every scale.
TEST_P(MeterLabels, OutsideTheirStripThePictureIsTheOneItHasBeen)
{
    const double scale = GetParam().scale;
    EXPECT_EQ(fingerprintOutside(renderEditor(*plug, scale), onDevice(kLabelStrip, scale)),
              GetParam().outsideLabels);
}

// Each number (0, -6, ..., -24) against the panel beneath it: its glyphs at least 6.5 layout
// pixels tall (7 at 1x), at least 10 of its pixels per square layout pixel reaching a contrast
// ratio of 7:1, WCAG's enhanced level for text, and two layout pixels of bare panel between
// the end of its mark and its top; nothing of it among the marks.
TEST_P(MeterLabels, AreTallBrightAndClearOfTheMarks)
{
    const double scale = GetParam().scale;
    const RgbaImage picture = renderEditor(*plug, scale);
    const int factor = static_cast<int>(scale);
    const RgbaImage panel =
        decodePng(findResource(factor == 1 ? kMetalImageId : scaledImageId(kMetalImageId, factor)));
    ASSERT_EQ(panel.width(), picture.width());
    const auto* meter = dynamic_cast<const IGainReductionMeter*>(graphics->control(11));
    ASSERT_NE(meter, nullptr);
    const IRect track = meter->track();
    const IRect area = onDevice(meter->rect(), scale);
    const int marksTop = onDevice(track.B, scale);
    const int marksEnd = onDevice(track.B + kMarkLength, scale);
    for (int db = 0; db <= 24; db += 6)
    {
        SCOPED_TRACE(db);
        const int x = track.L + static_cast<int>(std::lround(db / 24.0 * track.width()));
        const int markL = onDevice(x, scale);
        const int markR = onDevice(x + 1, scale);
        const int left = std::max(onDevice(x - 13, scale), area.L);
        const int right = std::min(onDevice(x + 14, scale), area.R);
        int top = area.B;
        int bottom = -1;
        int strong = 0;
        for (int y = marksTop; y < area.B; ++y)
            for (int px = left; px < right; ++px)
            {
                const IColor drawn = picture.pixel(px, y);
                const IColor beneath = panel.pixel(px, y);
                if (drawn == beneath)
                    continue;
                if (y < marksEnd)
                {
                    EXPECT_TRUE(px >= markL && px < markR) << "at " << px << "," << y;
                    continue;
                }
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                strong += contrastRatio(drawn, beneath) >= 7.0 ? 1 : 0;
            }
        ASSERT_GE(bottom, top) << "no number drawn";
        EXPECT_GE(bottom - top + 1, std::ceil(6.5 * scale)) << "tall";
        EXPECT_GE(strong, 10 * scale * scale) << "bright";
        EXPECT_GE(top - marksEnd, 2 * scale) << "clear of the mark";
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, MeterLabels,
                         ::testing::Values(LabelCase{1.0, 0xd9df0f47b5968d16ull},
                                           LabelCase{2.0, 0x23b28bd083cd9b17ull},
                                           LabelCase{3.0, 0x9005d6fb249e768aull}));

} // namespace
} // namespace Orvo::EditorTest
