#include "platform/graphics/PngCodec.h"
#include "resources/Resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace Orvo
{
namespace
{

struct ResourceCase
{
    int id;
    int width;
    int height;
    int frames;
};

std::ostream& operator<<(std::ostream& os, const ResourceCase& c)
{
    return os << "resource " << c.id;
}

class EditorResources : public ::testing::TestWithParam<ResourceCase>
{
};

TEST_P(EditorResources, DecodeToTheirSizeInWholeFrames)
{
    const ResourceCase& c = GetParam();
    const RgbaImage image = decodePng(findResource(c.id));
    EXPECT_EQ(image.width(), c.width);
    EXPECT_EQ(image.height(), c.height);
    EXPECT_EQ(image.height() % c.frames, 0);
    EXPECT_EQ(image.height() / c.frames, c.id == kMetalImageId ? 155 : 78);
}

INSTANTIATE_TEST_SUITE_P(Images, EditorResources,
                         ::testing::Values(ResourceCase{kMetalImageId, 1055, 155, 1},
                                           ResourceCase{kUniKnobImageId, 78, 1560, 20},
                                           ResourceCase{kBiKnobImageId, 78, 1482, 19}));

TEST(EditorResourceIds, OnlyTheEditorsImagesExist)
{
    for (int id : {0, 100, 105, 205, 305, 401, -101})
        EXPECT_TRUE(findResource(id).empty()) << id;
}

// The stereo plugin's title lies over the panel at every scale: its own size times the
// factor, transparent where no letter is (its corners) and nearly opaque in a letter's stroke.
TEST(EditorStereoTitle, IsATransparentOverlayAtEachScale)
{
    for (int factor = 1; factor <= kLargestImageFactor; ++factor)
    {
        const RgbaImage title = decodePng(findResource(scaledImageId(kStereoTitleImageId, factor)));
        ASSERT_EQ(title.width(), 80 * factor);
        ASSERT_EQ(title.height(), 24 * factor);
        for (auto [x, y] : {std::pair{0, 0}, {title.width() - 1, 0}, {0, title.height() - 1},
                            {title.width() - 1, title.height() - 1}})
            EXPECT_EQ(title.pixel(x, y).A, 0) << factor << "x at " << x << "," << y;
        int mostOpaque = 0;
        for (int y = 0; y < title.height(); ++y)
            for (int x = 0; x < title.width(); ++x)
                mostOpaque = std::max(mostOpaque, int(title.pixel(x, y).A));
        EXPECT_GT(mostOpaque, 240) << factor << "x";
    }
}

TEST(EditorBackground, IsOpaqueEverywhere)
{
    const RgbaImage metal = decodePng(findResource(kMetalImageId));
    for (int y = 0; y < metal.height(); ++y)
        for (int x = 0; x < metal.width(); ++x)
            ASSERT_EQ(metal.pixel(x, y).A, 255) << x << "," << y;
}

// The panel carries the title at the top left and the ten labels at the
// bottom, nothing else: the top band right of the title is bare metal, which
// darkens towards the right edge (an engraved caption there would be light).
TEST(EditorBackground, HoldsNoTextBesideTheTitle)
{
    const RgbaImage metal = decodePng(findResource(kMetalImageId));
    int brightest = 0;
    for (int y = 2; y < 28; ++y)
        for (int x = 700; x < metal.width() - 5; ++x)
        {
            const auto p = metal.pixel(x, y);
            brightest = std::max({brightest, int(p.R), int(p.G), int(p.B)});
        }
    EXPECT_LT(brightest, 100);
}

// The knob frames lie over the panel: transparent around the round knob,
// opaque at its centre.
TEST(EditorKnobStrips, AreTransparentAroundTheKnobAndOpaqueInside)
{
    for (int id : {kUniKnobImageId, kBiKnobImageId})
    {
        const RgbaImage strip = decodePng(findResource(id));
        for (int top = 0; top < strip.height(); top += 78)
        {
            for (auto [x, y] : {std::pair{0, 0}, {77, 0}, {0, 77}, {77, 77}})
                EXPECT_EQ(strip.pixel(x, top + y).A, 0) << id << " frame at " << top;
            EXPECT_EQ(strip.pixel(39, top + 39).A, 255) << id << " frame at " << top;
        }
    }
}

} // namespace
} // namespace Orvo
