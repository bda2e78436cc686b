/*
 * Turns mouse movement into position changes. Each event adds to the current value(), so pressing
 * Shift or Ctrl during a drag changes the speed without a jump.
 */
#include "platform/graphics/IKnobControl.h"

namespace Orvo
{

IKnobControl::IKnobControl(IPlugBase& plug, const IRect& rect, int paramIdx, Direction direction,
                           double gearing)
    : IControl(plug, rect, paramIdx), direction_(direction), gearing_(gearing)
{
}

void IKnobControl::onMouseDrag(int, int, int dX, int dY, const IMouseMod& mod)
{
    const double gearing = mod.fine() ? gearing_ * kFineFactor : gearing_;
    // Screen y grows downward, so T - B (negative) turns an upward drag into
    // an increase.
    const int extent = direction_ == Direction::Vertical ? rect_.T - rect_.B : rect_.R - rect_.L;
    const int distance = direction_ == Direction::Vertical ? dY : dX;
    if (extent == 0 || gearing == 0.0)
        return;
    // Example: 10 pixels up on a knob 40 high, gearing 4: -10 / -40 / 4 = 0.0625. The cast
    // prevents integer division.
    setValueFromUser(value() + static_cast<double>(distance) / extent / gearing);
}

void IKnobControl::onMouseWheel(int, int, const IMouseMod& mod, float d)
{
    setValueFromUser(value() + static_cast<double>(d) * (mod.fine() ? kFineWheelStep : kWheelStep));
}

} // namespace Orvo
