#pragma once

#include "platform/graphics/EditorSnapshot.h"
#include "platform/graphics/IGraphics.h"
#include "platform/graphics/IKnobMultiControl.h"
#include "platform/graphics/PngCodec.h"
#include "plugin/IKnobMultiControlText.h"
#include "plugin/OrvoVedidizOredevodur.h"
#include "resources/Resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace Orvo::EditorTest
{

// 64-bit FNV-1a of the picture's bytes outside a rectangle (device pixels), row by row: the
// pictures a test has seen, held as one number each.
inline std::uint64_t fingerprintOutside(const RgbaImage& picture, const IRect& excluded)
{
    std::uint64_t h = 14695981039346656037ull;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (!excluded.contains(x, y))
                for (int k = 0; k < 4; ++k)
                    h = (h ^ picture.row(y)[x * 4 + k]) * 1099511628211ull;
    return h;
}

// The plugin with the editor its constructor built, and ways to reach its
// controls: control 0 is the background, knob i is control i + 1.
class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        graphics = dynamic_cast<IGraphics*>(plug->getGUI());
        ASSERT_NE(graphics, nullptr);
        // The background, the ten knobs and the gain-reduction meter.
        ASSERT_EQ(graphics->numControls(), 12);
    }

    IControl* knob(int paramIdx) { return graphics->control(paramIdx + 1); }
    IKnobMultiControlText* textKnob(int paramIdx)
    {
        return dynamic_cast<IKnobMultiControlText*>(knob(paramIdx));
    }
    // Sets a plain value as the host would and moves the controls.
    void setValue(int paramIdx, double plain)
    {
        plug->getParam(paramIdx)->setClamped(plain);
        plug->parameterChanged(paramIdx);
        plug->redrawParamControls();
    }
    double value(int paramIdx) { return plug->getParam(paramIdx)->value(); }
    double position(int paramIdx) { return plug->getParam(paramIdx)->getNormalized(); }

    std::unique_ptr<OrvoVedidizOredevodur> plug =
        std::make_unique<OrvoVedidizOredevodur>(IPlugInstanceInfo{});
    IGraphics* graphics = nullptr;
};

} // namespace Orvo::EditorTest
