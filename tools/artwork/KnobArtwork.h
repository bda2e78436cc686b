#pragma once

#include "platform/graphics/RgbaImage.h"

namespace Orvo
{

// Size of one knob frame in layout pixels (square).
inline constexpr int kKnobFrameSize = 78;

// A strip of frameCount knob frames, 78 x 78 layout pixels each, stacked from the top, drawn at
// scale device pixels per layout pixel (1 for the 1x strip).
// Frame 1 points to the minimum (lower left), the last frame to the maximum
// (lower right). One-sided strips light the dots from the minimum to the
// pointer; centred strips (odd frameCount) point straight up in the middle
// frame and light the dots from the top towards the pointer.
RgbaImage drawKnobStrip(int frameCount, bool centred, int scale = 1);

} // namespace Orvo
