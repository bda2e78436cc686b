#pragma once

#include "platform/graphics/EditorSnapshot.h"
#include "platform/graphics/IGraphics.h"
#include "platform/graphics/IKnobMultiControl.h"
#include "platform/graphics/PngCodec.h"
#include "plugin/IKnobMultiControlText.h"
#include "plugin/OrvoVedidizOredevodur.h"
#include "resources/Resources.h"

#include <gtest/gtest.h>

#include <memory>

namespace Orvo::EditorTest
{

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
