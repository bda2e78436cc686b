#include "tests/plugin/EditorFixture.h"

#include <ostream>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace Orvo::EditorTest
{
namespace
{

// Which frames of the strip the drawn knob could be: a frame fits when every
// pixel it covers fully (alpha 255) appears unchanged in the drawing. Pixels
// the frame only partly covers depend on the panel beneath and are skipped.
std::vector<int> fittingFrames(const RgbaImage& drawn, const IRect& imageRect, int stripId)
{
    const RgbaImage strip = decodePng(findResource(stripId));
    const int frames = strip.height() / 78;
    std::vector<int> fits;
    for (int k = 1; k <= frames; ++k)
    {
        bool fit = true;
        for (int y = 0; y < 78 && fit; ++y)
            for (int x = 0; x < 78 && fit; ++x)
            {
                const IColor f = strip.pixel(x, (k - 1) * 78 + y);
                if (f.A == 255 && !(drawn.pixel(imageRect.L + x, imageRect.T + y) == f))
                    fit = false;
            }
        if (fit)
            fits.push_back(k);
    }
    return fits;
}

IRect imageRectOf(int paramIdx)
{
    const int left = 27 + 103 * paramIdx;
    return {left, 40, left + 78, 118};
}

struct FrameCase
{
    int paramIdx;
    double plain;
    int stripId;
    int frame;
};

std::ostream& operator<<(std::ostream& os, const FrameCase& c)
{
    return os << "parameter " << c.paramIdx << " at " << c.plain;
}

class EditorFrames : public EditorFixture, public ::testing::WithParamInterface<FrameCase>
{
};

TEST_P(EditorFrames, DrawTheFrameOfTheParametersPosition)
{
    const FrameCase& c = GetParam();
    setValue(c.paramIdx, c.plain);
    const RgbaImage drawn = renderEditor(*plug);
    EXPECT_EQ(fittingFrames(drawn, imageRectOf(c.paramIdx), c.stripId), std::vector<int>{c.frame});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditorFrames,
    ::testing::Values(FrameCase{0, 10.0, kUniKnobImageId, 7},  // Power default, sqrt(0.1)
                      FrameCase{0, 25.0, kUniKnobImageId, 11}, // position 0.5
                      FrameCase{3, -40.0, kUniKnobImageId, 1}, // Threshold at the bottom
                      FrameCase{3, 0.0, kUniKnobImageId, 20},  // and at the top
                      FrameCase{5, -4.0, kUniKnobImageId, 1},  // plain knob
                      FrameCase{7, 0.2, kUniKnobImageId, 20},  // plain knob
                      FrameCase{6, 0.0, kBiKnobImageId, 10},   // Color 0: straight up
                      FrameCase{6, -0.5, kBiKnobImageId, 1},
                      FrameCase{9, 1.0, kBiKnobImageId, 19}, // Dry/Wet all wet
                      FrameCase{9, 0.5, kBiKnobImageId, 10},
                      FrameCase{8, 0.0, kUniKnobImageId, 1}));

TEST_F(EditorFixture, ValueTextsAreDrawnInTheTextAreaOfTextKnobsOnly)
{
    const RgbaImage drawn = renderEditor(*plug);
    const RgbaImage panel = decodePng(findResource(kMetalImageId));
    for (int i = 0; i < 10; ++i)
    {
        const int left = 27 + 103 * i;
        // The value text sits above the panel's labels (which start at y 133).
        int changed = 0;
        for (int y = 119; y < 133; ++y)
            for (int x = left; x < left + 78; ++x)
                changed += !(drawn.pixel(x, y) == panel.pixel(x, y));
        if (textKnob(i))
            EXPECT_GT(changed, 20) << "knob " << i;
        else
            EXPECT_EQ(changed, 0) << "knob " << i;
    }
}

// The text drawn is the value with its unit in the knob's style: the area
// matches the panel with exactly that text drawn on it, and not a near miss.
TEST_F(EditorFixture, TheDrawnTextIsTheValueWithItsUnit)
{
    setValue(3, -40.0);
    const RgbaImage drawn = renderEditor(*plug);
    const IRect textRect{336, 119, 414, 139};
    const auto areaWith = [&](const char* text)
    {
        Canvas expected(1055, 155);
        expected.drawImage(decodePng(findResource(kMetalImageId)), 0, 0, BlendMode::Copy);
        expected.drawText(textKnob(3)->text(), textRect, text);
        int differing = 0;
        for (int y = textRect.T; y < textRect.B; ++y)
            for (int x = textRect.L; x < textRect.R; ++x)
                differing += !(expected.pixel(x, y) == drawn.pixel(x, y));
        return differing;
    };
    EXPECT_EQ(areaWith("-40.0 dB"), 0);
    EXPECT_GT(areaWith("-40.0"), 0);
    EXPECT_GT(areaWith("-40.0dB"), 0);
}

TEST_F(EditorFixture, RenderingIsRepeatableAndMatchesTheEditorSize)
{
    const RgbaImage first = renderEditor(*plug);
    EXPECT_EQ(first.width(), 1055);
    EXPECT_EQ(first.height(), 155);
    EXPECT_TRUE(renderEditor(*plug) == first);
    for (int y = 0; y < 155; ++y)
        for (int x = 0; x < 1055; ++x)
            ASSERT_EQ(first.pixel(x, y).A, 255);
}

TEST(EditorSnapshot, APluginWithoutThisEditorIsRefused)
{
    OrvoVedidizOredevodur plug{IPlugInstanceInfo{}};
    plug.attachGraphics(nullptr);
    try
    {
        renderEditor(plug);
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "the plugin has no editor of this graphics layer");
    }
}

TEST(EditorSnapshot, WritesAPngOfTheEditor)
{
    OrvoVedidizOredevodur plug{IPlugInstanceInfo{}};
    const std::string path = ::testing::TempDir() + "orvo-editor-snapshot.png";
    renderEditorPng(plug, path);
    const RgbaImage back = readPngFile(path);
    EXPECT_TRUE(back == renderEditor(plug));
    std::remove(path.c_str());
}

} // namespace
} // namespace Orvo::EditorTest
