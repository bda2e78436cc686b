/*
 * Sizes the control to one frame of its strip and, when drawn, turns its current value into the
 * frame to paint.
 */
#include "platform/graphics/IBitmapControl.h"

#include "platform/graphics/IKnobMultiControl.h"

namespace Orvo
{

IBitmapControl::IBitmapControl(IPlugBase& plug, int x, int y, int paramIdx, const IBitmap& bitmap,
                               BlendMode mode)
    : IControl(plug, {x, y, x + bitmap.width, y + bitmap.frameHeight()}, paramIdx), bitmap_(bitmap),
      mode_(mode)
{
}

bool IBitmapControl::draw(Canvas& canvas)
{
    // Frames count from 1; a single image needs no mapping from the value.
    const int frame =
        bitmap_.frameCount > 1 ? IKnobMultiControl::frameIndex(value(), bitmap_.frameCount) : 1;
    canvas.drawBitmap(bitmap_, rect_, frame, mode_);
    return true;
}

} // namespace Orvo
