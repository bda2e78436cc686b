#pragma once

#include "platform/graphics/IBitmap.h"
#include "platform/graphics/IKnobControl.h"
#include "platform/graphics/IText.h"

#include <string>

namespace Orvo
{

// A knob with its value as text beneath it: the frame of its position drawn
// in the top-left of the control, the parameter's display text and unit in
// the bottom 20 pixels, and a click on that text opens the value entry.
class IKnobMultiControlText : public IKnobControl
{
public:
    // Height of the value text area at the bottom of the control, pixels.
    static constexpr int kTextHeight = 20;

    // Vertical, gearing 4.0, value entry enabled; unitLabel is appended after
    // a space, or nothing when empty.
    IKnobMultiControlText(IPlugBase& plug, const IRect& rect, int paramIdx,
                          const IBitmap& knobStrip, const IText& text,
                          const std::string& unitLabel);

    bool draw(Canvas& canvas) override;
    // On the text: opens the value entry. Anywhere else: a drag by (0, 0),
    // which passes the unchanged position to the parameter.
    void onMouseDown(int x, int y, const IMouseMod& mod) override;

    // The text of the current value as drawn: display text, space, unit.
    std::string valueText() const;

    const IRect& getTextRect() const { return textRect; }
    const IRect& getImageRect() const { return imageRect; }
    const IBitmap& getKnobStrip() const { return knobStrip; }
    const std::string& getUnitLabel() const { return unitLabel; }

private:
    IRect textRect;
    IRect imageRect;
    IBitmap knobStrip;
    std::string unitLabel;
};

} // namespace Orvo
