/*
 * Shows a knob's position by choosing one frame of its bitmap strip; the control's rectangle is
 * sized from a single frame.
 */
#include "platform/graphics/IKnobMultiControl.h"

#include <algorithm>
#include <cmath>

namespace Orvo
{

IKnobMultiControl::IKnobMultiControl(IPlugBase& plug, int x, int y, int paramIdx,
                                     const IBitmap& bitmap, Direction direction, double gearing)
    : IKnobControl(plug, {x, y, x + bitmap.width, y + bitmap.frameHeight()}, paramIdx, direction,
                   gearing),
      bitmap_(bitmap)
{
}

bool IKnobMultiControl::draw(Canvas& canvas)
{
    canvas.drawBitmap(bitmap_, rect_, frameIndex(value(), bitmap_.frameCount), BlendMode::Over);
    return true;
}

int IKnobMultiControl::frameIndex(double value, int frameCount)
{
    if (frameCount <= 1 || std::isnan(value))
        return 1;
    // Limited before the conversion so no out-of-range double reaches the int.
    const double position = std::clamp((frameCount - 1) * value + 0.5, 0.0, double(frameCount));
    // Example with 5 frames: value 0.5 gives 4 * 0.5 + 0.5 = 2.5, floor 2, frame 3; value 1 gives
    // 4.5, frame 5.
    return std::clamp(1 + static_cast<int>(std::floor(position)), 1, frameCount);
}

} // namespace Orvo
