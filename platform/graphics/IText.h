#pragma once

#include "platform/graphics/IColor.h"

#include <string>

namespace Orvo
{

// A text style. size is the cell height in pixels (ascender plus descender),
// so a style of size 10 fills 10 rows from the top of its rectangle.
struct IText
{
    enum class Align
    {
        Near,
        Center,
        Far
    };
    enum class Quality
    {
        Default,
        NonAntiAliased,
        AntiAliased
    };

    std::string font = "Verdana";
    int size = 14;
    IColor color = kColorBlack;
    bool bold = false;
    Align align = Align::Center;
    int orientation = 0; // tenths of a degree; only upright (0) text is drawn
    Quality quality = Quality::Default;
    // Colours of the value-entry field that opens over a text.
    IColor entryBackground = kColorWhite;
    IColor entryText = kColorBlack;

    IText() = default;
    IText(int size_, IColor color_, const char* font_, bool bold_ = false,
          Align align_ = Align::Center)
        : font(font_), size(size_), color(color_), bold(bold_), align(align_)
    {
    }
};

} // namespace Orvo
