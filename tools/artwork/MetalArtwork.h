#pragma once

#include "platform/graphics/RgbaImage.h"

#include <array>

namespace Orvo
{

inline constexpr int kPanelWidth = 1055;
inline constexpr int kPanelHeight = 155;

// Labels under the ten knob columns, in parameter order.
inline constexpr std::array<const char*, 10> kPanelLabels = {
    "RMS",      "Attack", "Release", "Threshold", "Slope",
    "Softness", "Color",  "Quality", "Make up",   "Dry/Wet"};

// Centre of knob column i on the panel.
constexpr int panelColumnCentre(int i)
{
    return 66 + 103 * i;
}

// The opaque background: horizontally brushed metal, warm bronze on the left
// third fading to near black at the right edge, with the product title at the
// top left and the ten labels under the knob columns. Drawn at scale device pixels per layout
// pixel: kPanelWidth * scale x kPanelHeight * scale.
RgbaImage drawMetalPanel(int scale = 1);

// The stereo plugin's mark, drawn over the panel right of the title: "STEREO" engraved in the
// knobs' orange, on transparency, kStereoTitleWidth x kStereoTitleHeight layout pixels at the
// scale's resolution. Its top-left sits at the editor's kStereoTitleLeft, kStereoTitleTop.
inline constexpr int kStereoTitleWidth = 80;
inline constexpr int kStereoTitleHeight = 24;
RgbaImage drawStereoTitle(int scale = 1);

} // namespace Orvo
