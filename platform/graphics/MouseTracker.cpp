#include "platform/graphics/MouseTracker.h"

#include "platform/graphics/IGraphics.h"

#include <cmath>
#include <cstdlib>

namespace Orvo
{

MouseTracker::MouseTracker(IGraphics& graphics) : graphics_(graphics) {}

MouseTracker::~MouseTracker()
{
    endDrag();
}

int MouseTracker::toLayout(int v) const
{
    const double scale = graphics_.scale();
    return scale == 1.0 ? v : static_cast<int>(std::floor(v / scale));
}

IMouseMod MouseTracker::withButton(IMouseMod mod, Button button)
{
    mod.left = button == Button::Left;
    mod.right = button == Button::Right;
    return mod;
}

bool MouseTracker::press(int x, int y, Button button, const IMouseMod& mod, std::uint32_t timeMs)
{
    if (button == Button::NoButton || held_ != Button::NoButton)
        return false;
    bool isDouble = false;
    if (button == Button::Left)
    {
        // Unsigned difference: the clock may wrap between the two presses.
        isDouble = hasLastPress_ && !lastPressWasDouble_ &&
                   timeMs - lastPressTime_ <= kDoubleClickMs &&
                   std::abs(x - lastPressX_) <= kDoubleClickDistance &&
                   std::abs(y - lastPressY_) <= kDoubleClickDistance;
        hasLastPress_ = true;
        lastPressWasDouble_ = isDouble;
        lastPressTime_ = timeMs;
        lastPressX_ = x;
        lastPressY_ = y;
    }
    return begin(x, y, button, mod, isDouble);
}

bool MouseTracker::pressDecided(int x, int y, Button button, const IMouseMod& mod, bool isDouble)
{
    if (button == Button::NoButton || held_ != Button::NoButton)
        return false;
    return begin(x, y, button, mod, isDouble);
}

bool MouseTracker::begin(int x, int y, Button button, const IMouseMod& mod, bool isDouble)
{
    held_ = button;
    lastX_ = x;
    lastY_ = y;
    // The second press of a double click replaces a press, as it does in the window systems
    // the editor's controls were first written for; its release then ends nothing.
    if (isDouble)
        graphics_.onMouseDblClick(toLayout(x), toLayout(y), withButton(mod, button));
    else
        graphics_.onMouseDown(toLayout(x), toLayout(y), withButton(mod, button));
    return true;
}

bool MouseTracker::release(int x, int y, Button button, const IMouseMod& mod)
{
    if (held_ == Button::NoButton || button != held_)
        return false;
    held_ = Button::NoButton;
    graphics_.onMouseUp(toLayout(x), toLayout(y), withButton(mod, button));
    return true;
}

bool MouseTracker::motion(int x, int y, const IMouseMod& mod)
{
    if (held_ == Button::NoButton)
        return false;
    // The movement between the layout pixels of the two positions: at a scale the steps add
    // up to the whole movement, none is lost to rounding.
    const int dX = toLayout(x) - toLayout(lastX_);
    const int dY = toLayout(y) - toLayout(lastY_);
    lastX_ = x;
    lastY_ = y;
    if (dX == 0 && dY == 0)
        return false;
    graphics_.onMouseDrag(toLayout(x), toLayout(y), dX, dY, mod);
    return true;
}

void MouseTracker::wheel(int x, int y, const IMouseMod& mod, float steps)
{
    graphics_.onMouseWheel(toLayout(x), toLayout(y), mod, steps);
}

void MouseTracker::endDrag()
{
    if (held_ == Button::NoButton)
        return;
    const Button button = held_;
    held_ = Button::NoButton;
    graphics_.onMouseUp(toLayout(lastX_), toLayout(lastY_), withButton(IMouseMod{}, button));
}

} // namespace Orvo
