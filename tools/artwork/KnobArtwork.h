#pragma once

#include "platform/graphics/RgbaImage.h"

namespace Orvo
{

// Size of one knob frame in pixels (square).
inline constexpr int kKnobFrameSize = 78;

// A strip of frameCount knob frames, 78 x 78 each, stacked from the top.
// Frame 1 points to the minimum (lower left), the last frame to the maximum
// (lower right). One-sided strips light the dots from the minimum to the
// pointer; centred strips (odd frameCount) point straight up in the middle
// frame and light the dots from the top towards the pointer.
RgbaImage drawKnobStrip(int frameCount, bool centred);

} // namespace Orvo
