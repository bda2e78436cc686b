#pragma once

#include "platform/graphics/Canvas.h"
#include "platform/graphics/IMouseMod.h"
#include "platform/graphics/IRect.h"
#include "platform/graphics/IText.h"

#include <atomic>

namespace Orvo
{

class IGraphics;
class IPlugBase;

// The base of every editor control: a rectangle, the parameter it is bound
// to (or -1), its normalised position 0 to 1, its text style, whether a click
// may open a value entry (not by default) and the redraw flag. The position
// and the flag are atomic: the plugin moves controls from any thread while
// the editor draws on the main thread.
class IControl
{
public:
    IControl(IPlugBase& plug, const IRect& rect, int paramIdx = -1);
    virtual ~IControl() = default;
    IControl(const IControl&) = delete;
    IControl& operator=(const IControl&) = delete;

    // Draws the control into the canvas, whose clip the editor has set.
    // Returns false when part of it could not be drawn (a text without font).
    // main thread
    virtual bool draw(Canvas& canvas) = 0;

    // Mouse events, in editor coordinates. By default they do nothing.
    // main thread
    virtual void onMouseDown(int x, int y, const IMouseMod& mod);
    virtual void onMouseUp(int x, int y, const IMouseMod& mod);
    virtual void onMouseDrag(int x, int y, int dX, int dY, const IMouseMod& mod);
    virtual void onMouseDblClick(int x, int y, const IMouseMod& mod);
    // d: wheel steps, positive away from the user.
    virtual void onMouseWheel(int x, int y, const IMouseMod& mod, float d);

    // The editor's timer, with the time in seconds of a monotonic clock:
    // controls that move by themselves (meters) update here. main thread
    virtual void onTimer(double /*nowSeconds*/) {}

    // Whether a mouse event at (x, y) belongs to this control.
    virtual bool isHit(int x, int y) const { return rect_.contains(x, y); }

    const IRect& rect() const { return rect_; }
    int paramIdx() const { return paramIdx_; }
    double value() const { return value_.load(std::memory_order_relaxed); }

    // The plugin moved the parameter: new position (limited to 0..1, NaN
    // ignored) and a redraw; the parameter is not touched. any thread
    void setValueFromPlug(double normalized);
    // The user moved the control: the position is limited to 0..1, the
    // control redrawn, and the bound parameter set from it through the plugin
    // (lock, value, host notification, parameterChanged). main thread
    void setValueFromUser(double normalized);

    bool isDirty() const { return dirty_.load(std::memory_order_acquire); }
    void setDirty() { dirty_.store(true, std::memory_order_release); }
    void clearDirty() { dirty_.store(false, std::memory_order_release); }
    // Clears the flag and tells whether it was set, in one step, so a move
    // made meanwhile from another thread is never lost.
    bool takeDirty() { return dirty_.exchange(false, std::memory_order_acq_rel); }

    const IText& text() const { return text_; }
    void setText(const IText& text) { text_ = text; }
    bool isPromptDisabled() const { return promptDisabled_; }
    void disablePrompt(bool disabled) { promptDisabled_ = disabled; }

    IPlugBase& plug() { return plug_; }
    // The editor holding the control; null until it is attached.
    IGraphics* graphics() const { return graphics_; }
    void setGraphics(IGraphics* graphics) { graphics_ = graphics; }

protected:
    IPlugBase& plug_;
    IGraphics* graphics_ = nullptr;
    IRect rect_;
    int paramIdx_;
    IText text_;
    bool promptDisabled_ = true;

private:
    std::atomic<double> value_{0.0};
    std::atomic<bool> dirty_{true};
};

} // namespace Orvo
