/*
 * Draws a knob picture with its value as text below, and shares mouse presses between the two. The
 * constructor fixes both rectangles; drawing and hit testing use the same text rectangle, so the
 * clickable area is where the text appears. The text is built anew on each draw.
 */
#include "plugin/IKnobMultiControlText.h"

#include "platform/graphics/IGraphics.h"
#include "platform/graphics/IKnobMultiControl.h"
#include "platform/iplug/IPlugBase.h"

namespace Orvo
{

IKnobMultiControlText::IKnobMultiControlText(IPlugBase& plug, const IRect& rect, int paramIdx,
                                             const IBitmap& knobStrip_, const IText& text,
                                             const std::string& unitLabel_)
    : IKnobControl(plug, rect, paramIdx, Direction::Vertical, kDefaultGearing),
      textRect{rect.L, rect.B - kTextHeight, rect.R, rect.B},
      imageRect{rect.L, rect.T, rect.L + knobStrip_.width, rect.T + knobStrip_.frameHeight()},
      knobStrip(knobStrip_), unitLabel(unitLabel_)
{
    setText(text);
    disablePrompt(false);
}

std::string IKnobMultiControlText::valueText() const
{
    const IParam* param = plug_.getParam(paramIdx_);
    // Without a parameter the unit is dropped too, so draw sees an empty string and paints only
    // the knob.
    if (!param)
        return {};
    char display[128] = {};
    param->getDisplayText(display, sizeof display);
    std::string result = display;
    if (!unitLabel.empty())
        result += " " + unitLabel;
    return result;
}

bool IKnobMultiControlText::draw(Canvas& canvas)
{
    canvas.drawBitmap(knobStrip, imageRect,
                      IKnobMultiControl::frameIndex(value(), knobStrip.frameCount),
                      BlendMode::Over);
    const std::string shown = valueText();
    // Having no text to draw still counts as a successful draw.
    if (shown.empty())
        return true;
    return canvas.drawText(text(), textRect, shown);
}

void IKnobMultiControlText::onMouseDown(int x, int y, const IMouseMod& mod)
{
    if (!textRect.allZero() && textRect.contains(x, y))
    {
        if (paramIdx_ >= 0 && !isPromptDisabled() && graphics())
        {
            graphics()->promptUserInput(*this, textRect);
            setDirty();
        }
        // A press on the text ends here even when no entry can open, so it never reaches the drag
        // path.
        return;
    }
    onMouseDrag(x, y, 0, 0, mod);
}

} // namespace Orvo
