#include "plugin/EditorLayout.h"

#include "platform/graphics/IBitmapControl.h"
#include "platform/graphics/IGraphics.h"
#include "platform/graphics/IKnobMultiControl.h"
#include "plugin/GainReductionMeter.h"
#include "plugin/IKnobMultiControlText.h"
#include "resources/Resources.h"

#include <array>

namespace Orvo
{

namespace
{

constexpr int kEditorWidth = 1055;
constexpr int kEditorHeight = 155;

constexpr int kKnobLeft = 27; // left edge of knob 0
constexpr int kKnobSpacing = 103;
constexpr int kKnobTop = 40;
constexpr int kTextKnobBottom = 139; // text knobs: image and the value text

// The gain-reduction meter: the title row right of the title (which ends at x 215), its
// numbers beneath down to y 29, clear of the knobs' rings (from y 40).
constexpr IRect kMeterRect{560, 4, 1040, 29};

struct KnobLayout
{
    int paramIdx;
    bool withText;
    bool centred; // strip 103 for centred ranges, else 102
    const char* unit;
};

// In parameter order: which knobs show their value, with which unit.
constexpr std::array<KnobLayout, 10> kKnobs = {{
    {0, true, false, "ms"}, // Power
    {1, true, false, "ms"}, // Attack
    {2, true, false, "ms"}, // Release
    {3, true, false, "dB"}, // Threshold
    {4, true, false, ""},   // Slope
    {5, false, false, ""},  // Softness
    {6, false, true, ""},   // Color
    {7, false, false, ""},  // Quality
    {8, true, false, "dB"}, // Makeup Gain
    {9, false, true, ""},   // Dry/Wet
}};

// The image's 2x and 3x drawings, for scaled displays.
std::array<IGraphics::ScaledId, 2> largerImages(int id)
{
    static_assert(kLargestImageFactor == 3);
    return {{{2, scaledImageId(id, 2)}, {3, scaledImageId(id, 3)}}};
}

} // namespace

std::unique_ptr<IPlugEditor> makeEditor(IPlugBase& plug, GainReductionReadout* gainReduction,
                                        EditorTitle title)
{
    auto graphics = std::make_unique<IGraphics>(plug, kEditorWidth, kEditorHeight, &findResource);
    graphics->attachBackground(kMetalImageId, "resources/img/metal.png",
                               largerImages(kMetalImageId));
    const IBitmap uniKnob = graphics->loadImage(kUniKnobImageId, "resources/img/uni-small.png", 20,
                                                largerImages(kUniKnobImageId));
    const IBitmap biKnob = graphics->loadImage(kBiKnobImageId, "resources/img/bi-small.png", 19,
                                               largerImages(kBiKnobImageId));
    const IText valueStyle(10, IColor(255, 255, 255, 255), "Verdana", true, IText::Align::Center);

    for (const KnobLayout& knob : kKnobs)
    {
        const int left = kKnobLeft + kKnobSpacing * knob.paramIdx;
        const IBitmap& strip = knob.centred ? biKnob : uniKnob;
        if (knob.withText)
            graphics->attachControl(std::make_unique<IKnobMultiControlText>(
                plug, IRect{left, kKnobTop, left + 78, kTextKnobBottom}, knob.paramIdx, strip,
                valueStyle, knob.unit));
        else
            graphics->attachControl(std::make_unique<IKnobMultiControl>(
                plug, left, kKnobTop, knob.paramIdx, strip, IKnobControl::Direction::Vertical,
                IKnobControl::kDefaultGearing));
    }
    graphics->attachControl(std::make_unique<IGainReductionMeter>(plug, kMeterRect, gainReduction));
    if (title == EditorTitle::Stereo)
    {
        // A small image with its own transparency, blended over the panel: the one
        // background serves both plugins.
        const IBitmap stereoTitle =
            graphics->loadImage(kStereoTitleImageId, "resources/img/stereo-title.png", 1,
                                largerImages(kStereoTitleImageId));
        graphics->attachControl(std::make_unique<IBitmapControl>(plug, kStereoTitleLeft,
                                                                 kStereoTitleTop, -1, stereoTitle));
    }
    return graphics;
}

} // namespace Orvo
