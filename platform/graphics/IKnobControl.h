#pragma once

#include "platform/graphics/IControl.h"

namespace Orvo
{

// The knob base: dragging and the wheel move the position.
// A drag of d pixels along the direction changes the position by
// d / extent / gearing, the extent being the control's height (negative,
// T - B, so moving up increases it) or width; Shift or Ctrl make the gearing
// ten times larger. A wheel step changes it by 0.01, 0.001 with Shift or
// Ctrl. Every change is limited to 0..1 and passed to the parameter.
class IKnobControl : public IControl
{
public:
    enum class Direction
    {
        Vertical,
        Horizontal
    };
    static constexpr double kDefaultGearing = 4.0;
    static constexpr double kFineFactor = 10.0;
    static constexpr double kWheelStep = 0.01;
    static constexpr double kFineWheelStep = 0.001;

    IKnobControl(IPlugBase& plug, const IRect& rect, int paramIdx,
                 Direction direction = Direction::Vertical, double gearing = kDefaultGearing);

    void onMouseDrag(int x, int y, int dX, int dY, const IMouseMod& mod) override;
    void onMouseWheel(int x, int y, const IMouseMod& mod, float d) override;

    Direction direction() const { return direction_; }
    double gearing() const { return gearing_; }

protected:
    Direction direction_;
    double gearing_;
};

} // namespace Orvo
