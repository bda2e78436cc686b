#pragma once

#include "platform/graphics/IMouseMod.h"

#include <cstdint>

namespace Orvo
{

class IGraphics;

// The mouse bookkeeping every native window of the editor shares: which button holds a drag
// and where the pointer was last, the movement between two events, double clicks by time and
// distance, wheel steps, and the end of a drag that the window can no longer finish (the
// capture went elsewhere, the window was destroyed). A window only translates its own events
// into these calls, with the modifier keys it read (Shift or Ctrl make the knobs finer).
// Positions are in the window's pixels, which the editor's display scale maps to its layout
// pixels; double clicks are measured in the window's. main thread
class MouseTracker
{
public:
    enum class Button
    {
        NoButton,
        Left,
        Right,
        Middle
    };

    // Two presses of the left button at most this far apart in time and in each direction make
    // a double click, for a window system that does not decide it itself.
    static constexpr std::uint32_t kDoubleClickMs = 300;
    static constexpr int kDoubleClickDistance = 4;

    explicit MouseTracker(IGraphics& graphics);
    // Ends a drag still in progress (endDrag): the host hears its end of edit.
    ~MouseTracker();

    MouseTracker(const MouseTracker&) = delete;
    MouseTracker& operator=(const MouseTracker&) = delete;

    // A button went down at timeMs (the window system's clock, which may wrap). The left
    // button's second press close enough to its first is a double click, which replaces the
    // press; the press after a double click starts counting anew. Returns false, and does
    // nothing, for Button::NoButton or a second button while one is held.
    bool press(int x, int y, Button button, const IMouseMod& mod, std::uint32_t timeMs);
    // The same for a window system that tells double clicks itself.
    bool pressDecided(int x, int y, Button button, const IMouseMod& mod, bool isDouble);
    // The held button went up: the drag ends there. False (nothing happens) for any other
    // button.
    bool release(int x, int y, Button button, const IMouseMod& mod);
    // The pointer moved. While a button is held the editor hears the movement since the last
    // event; true when it did.
    bool motion(int x, int y, const IMouseMod& mod);
    // Wheel steps at (x, y), positive away from the user; fractions from fine wheels.
    void wheel(int x, int y, const IMouseMod& mod, float steps);
    // Ends the drag in progress at the last position, as a release of its button there would;
    // nothing when no button is held.
    void endDrag();

    Button heldButton() const { return held_; }
    bool dragging() const { return held_ != Button::NoButton; }

private:
    bool begin(int x, int y, Button button, const IMouseMod& mod, bool isDouble);
    // A window coordinate in layout pixels: the layout pixel it lies in.
    int toLayout(int v) const;
    static IMouseMod withButton(IMouseMod mod, Button button);

    IGraphics& graphics_;
    Button held_ = Button::NoButton;
    int lastX_ = 0;
    int lastY_ = 0;
    // The last press of the left button, for double clicks.
    bool hasLastPress_ = false;
    bool lastPressWasDouble_ = false;
    std::uint32_t lastPressTime_ = 0;
    int lastPressX_ = 0;
    int lastPressY_ = 0;
};

} // namespace Orvo
