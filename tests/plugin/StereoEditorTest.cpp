// The stereo plugin's editor is the mono plugin's with the stereo title over the panel: the
// same controls in the same places, bound to the same parameters, and the same picture at
// every display scale except inside the title's rectangle.

#include "platform/graphics/EditorSnapshot.h"
#include "platform/graphics/IBitmapControl.h"
#include "platform/graphics/IGraphics.h"
#include "platform/graphics/RgbaImage.h"
#include "plugin/EditorLayout.h"
#include "plugin/OrvoVedidizOredevodur.h"
#include "plugin/OrvoVedidizOredevodurStereo.h"
#include "resources/Resources.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Orvo
{
namespace
{

IGraphics& graphicsOf(IPlugBase& plug)
{
    auto* graphics = dynamic_cast<IGraphics*>(plug.getGUI());
    if (graphics == nullptr)
        throw std::runtime_error("no editor");
    return *graphics;
}

TEST(StereoEditor, HasTheMonoEditorsControlsAndTheStereoTitleLast)
{
    OrvoVedidizOredevodur mono{IPlugInstanceInfo{}};
    OrvoVedidizOredevodurStereo stereo{IPlugInstanceInfo{}};
    IGraphics& m = graphicsOf(mono);
    IGraphics& s = graphicsOf(stereo);
    EXPECT_EQ(s.width(), m.width());
    EXPECT_EQ(s.height(), m.height());
    ASSERT_EQ(s.numControls(), m.numControls() + 1);
    for (int i = 0; i < m.numControls(); ++i)
    {
        EXPECT_EQ(s.control(i)->rect(), m.control(i)->rect()) << i;
        EXPECT_EQ(s.control(i)->paramIdx(), m.control(i)->paramIdx()) << i;
    }
    const auto* title = dynamic_cast<const IBitmapControl*>(s.control(m.numControls()));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->paramIdx(), -1);
    EXPECT_EQ(title->rect(), (IRect{kStereoTitleLeft, kStereoTitleTop, kStereoTitleLeft + 80,
                                    kStereoTitleTop + 24}));
    // It overlaps no knob and not the meter: a click there reaches nothing but the panel.
    for (int i = 1; i < m.numControls(); ++i)
        EXPECT_FALSE(title->rect().intersects(m.control(i)->rect())) << i;
}

class StereoEditorPicture : public ::testing::TestWithParam<double>
{
};

TEST_P(StereoEditorPicture, IsTheMonoEditorsPictureWithTheTitleBesideTheProductName)
{
    const double scale = GetParam();
    OrvoVedidizOredevodur mono{IPlugInstanceInfo{}};
    OrvoVedidizOredevodurStereo stereo{IPlugInstanceInfo{}};
    mono.applyStartValues();
    stereo.applyStartValues();
    const RgbaImage a = renderEditor(mono, scale);
    const RgbaImage b = renderEditor(stereo, scale);
    ASSERT_EQ(b.width(), a.width());
    ASSERT_EQ(b.height(), a.height());
    // The title's rectangle in surface pixels, widened by a pixel for the resampled edge.
    const int left = static_cast<int>(std::floor(kStereoTitleLeft * scale)) - 1;
    const int top = static_cast<int>(std::floor(kStereoTitleTop * scale)) - 1;
    const int right = static_cast<int>(std::ceil((kStereoTitleLeft + 80) * scale)) + 1;
    const int bottom = static_cast<int>(std::ceil((kStereoTitleTop + 24) * scale)) + 1;
    int changedInside = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
        {
            const bool inside = x >= left && x < right && y >= top && y < bottom;
            const bool same = a.pixel(x, y) == b.pixel(x, y);
            if (inside)
                changedInside += same ? 0 : 1;
            else
                ASSERT_TRUE(same) << "pixel " << x << "," << y << " outside the title";
        }
    // The word covers a good part of its box.
    EXPECT_GT(changedInside, static_cast<int>(80 * 24 * scale * scale / 8));
}

INSTANTIATE_TEST_SUITE_P(Scales, StereoEditorPicture, ::testing::Values(1.0, 1.5, 2.0, 3.0));

} // namespace
} // namespace Orvo
