#pragma once

#include "platform/graphics/Canvas.h"
#include "platform/graphics/IKeyPress.h"
#include "platform/graphics/IRect.h"
#include "platform/graphics/IText.h"

#include <optional>
#include <string>
#include <string_view>

namespace Orvo
{

class IControl;

// The value-entry field an editor opens over a control's text: one line of
// text drawn in the control's style, in the entry colours, with a caret.
// It opens with the whole text selected, so typing replaces it.
// main thread
class ITextEntry
{
public:
    enum class KeyResult
    {
        Ignored, // the key means nothing to the field
        Edited,  // the text or the caret changed
        Confirmed,
        Cancelled
    };

    // Longest text the field holds; further characters are ignored.
    static constexpr size_t kMaxLength = 63;
    // Characters of the text that are read as the number.
    static constexpr size_t kParsedLength = 31;

    void open(IControl& control, const IRect& rect, const IText& style, std::string_view text);
    void close();

    bool isOpen() const { return control_ != nullptr; }
    IControl* control() const { return control_; }
    const IRect& rect() const { return rect_; }
    const std::string& text() const { return text_; }
    size_t caret() const { return caret_; }
    bool allSelected() const { return allSelected_; }

    // Enter confirms and Escape cancels (the caller closes the field).
    KeyResult onKey(const IKeyPress& key);

    void draw(Canvas& canvas) const;

    // Reads the first 31 characters as a decimal number, as C's strtod would in
    // the "C" locale: leading blanks and a '+' are skipped, and text that
    // does not begin with a number reads as 0. A result that is not a finite
    // number (an infinity, NaN or an overflowing exponent) gives nothing.
    static std::optional<double> parseNumber(std::string_view text);

private:
    IControl* control_ = nullptr;
    IRect rect_;
    IText style_;
    std::string text_;
    size_t caret_ = 0;
    bool allSelected_ = false;
};

} // namespace Orvo
