/*
 * Keeps a control's normalised value, clamped to 0..1, and marks the control dirty when it is set.
 * A change by the user is also reported to the plugin; one from the plugin is not sent back.
 */
#include "platform/graphics/IControl.h"

#include "platform/iplug/IPlugBase.h"

#include <algorithm>
#include <cmath>

namespace Orvo
{

IControl::IControl(IPlugBase& plug, const IRect& rect, int paramIdx)
    : plug_(plug), rect_(rect), paramIdx_(paramIdx)
{
}

void IControl::onMouseDown(int, int, const IMouseMod&) {}
void IControl::onMouseUp(int, int, const IMouseMod&) {}
void IControl::onMouseDrag(int, int, int, int, const IMouseMod&) {}
void IControl::onMouseDblClick(int, int, const IMouseMod&) {}
void IControl::onMouseWheel(int, int, const IMouseMod&, float) {}

void IControl::setValueFromPlug(double normalized)
{
    // Tested first because std::clamp would let NaN through.
    if (std::isnan(normalized))
        return;
    value_.store(std::clamp(normalized, 0.0, 1.0), std::memory_order_relaxed);
    setDirty();
}

void IControl::setValueFromUser(double normalized)
{
    if (std::isnan(normalized))
        return;
    const double v = std::clamp(normalized, 0.0, 1.0);
    value_.store(v, std::memory_order_relaxed);
    setDirty();
    // A negative index means no parameter is bound.
    if (paramIdx_ >= 0)
        plug_.setParameterFromGUI(paramIdx_, v);
}

} // namespace Orvo
