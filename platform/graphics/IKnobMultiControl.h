#pragma once

#include "platform/graphics/IBitmap.h"
#include "platform/graphics/IKnobControl.h"

namespace Orvo
{

// A knob drawn as one frame of a strip: the frame of its position, drawn
// with per-pixel alpha over what lies beneath. No text, no value entry.
class IKnobMultiControl : public IKnobControl
{
public:
    // The control covers one frame with its top-left corner at (x, y).
    IKnobMultiControl(IPlugBase& plug, int x, int y, int paramIdx, const IBitmap& bitmap,
                      Direction direction = Direction::Vertical, double gearing = kDefaultGearing);

    bool draw(Canvas& canvas) override;

    const IBitmap& bitmap() const { return bitmap_; }

    // The frame (1-based) shown at position value by a strip of frameCount
    // frames: clamp(1 + floor((frameCount - 1) * value + 0.5), 1, frameCount).
    // NaN shows frame 1.
    static int frameIndex(double value, int frameCount);

private:
    IBitmap bitmap_;
};

} // namespace Orvo
