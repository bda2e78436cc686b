/*
 * Edits one line of text for a control and reads a number from it. open() ties the field to a
 * control, onKey() changes the text and the caret but merely reports Enter and Escape, and
 * IGraphics acts on the result and calls close(). The selection is all or nothing, and the caret
 * stays between 0 and the text's length.
 */
#include "platform/graphics/ITextEntry.h"

#include <charconv>
#include <cmath>

namespace Orvo
{

namespace
{

constexpr IColor kSelection{255, 178, 208, 255};

} // namespace

// Keeps a pointer to the control, which must live until close(). The text starts selected, so the
// first typed character replaces it.
void ITextEntry::open(IControl& control, const IRect& rect, const IText& style,
                      std::string_view text)
{
    control_ = &control;
    rect_ = rect;
    style_ = style;
    text_ = std::string(text.substr(0, kMaxLength));
    caret_ = text_.size();
    allSelected_ = !text_.empty();
}

void ITextEntry::close()
{
    control_ = nullptr;
    text_.clear();
    caret_ = 0;
    allSelected_ = false;
}

ITextEntry::KeyResult ITextEntry::onKey(const IKeyPress& key)
{
    using Key = IKeyPress::Key;
    if (!isOpen())
        return KeyResult::Ignored;
    const auto deleteSelection = [this]
    {
        text_.clear();
        caret_ = 0;
        allSelected_ = false;
    };
    switch (key.key)
    {
    case Key::Enter:
        return KeyResult::Confirmed;
    case Key::Escape:
        return KeyResult::Cancelled;
    case Key::Character:
        // Printable ASCII only, so one byte is one character and the caret can count bytes.
        if (key.character < 0x20 || key.character > 0x7e)
            return KeyResult::Ignored;
        // Comes before the length test, so a full but selected field still takes a character.
        if (allSelected_)
            deleteSelection();
        if (text_.size() >= kMaxLength)
            return KeyResult::Ignored;
        text_.insert(caret_++, 1, key.character);
        return KeyResult::Edited;
    case Key::Backspace:
        if (allSelected_)
            deleteSelection();
        else if (caret_ > 0)
            text_.erase(--caret_, 1);
        return KeyResult::Edited;
    case Key::Delete:
        if (allSelected_)
            deleteSelection();
        else if (caret_ < text_.size())
            text_.erase(caret_, 1);
        return KeyResult::Edited;
    case Key::Left:
        // With everything selected, Left goes to the start and Right to the end instead of moving
        // one step.
        caret_ = allSelected_ ? 0 : (caret_ > 0 ? caret_ - 1 : 0);
        allSelected_ = false;
        return KeyResult::Edited;
    case Key::Right:
        caret_ = allSelected_ ? text_.size() : std::min(caret_ + 1, text_.size());
        allSelected_ = false;
        return KeyResult::Edited;
    case Key::Home:
        caret_ = 0;
        allSelected_ = false;
        return KeyResult::Edited;
    case Key::End:
        caret_ = text_.size();
        allSelected_ = false;
        return KeyResult::Edited;
    case Key::Other:
        break;
    }
    return KeyResult::Ignored;
}

void ITextEntry::draw(Canvas& canvas) const
{
    if (!isOpen())
        return;
    // Laid out in device pixels, at the scaled size of the style: the caret, the selection
    // and the frame stay one device pixel thin at every scale.
    const double scale = canvas.scale();
    const IRect rect = canvas.toDevice(rect_);
    IText style = canvas.toDevice(style_);
    // Rectangle and style are already in device pixels and must not be scaled twice. The clip is
    // saved after this and restored before the scale returns, so both happen at scale 1.
    canvas.setScale(1.0);
    const IRect savedClip = canvas.clip();
    canvas.setClip(savedClip.intersect(rect));
    canvas.fillRect(rect, style.entryBackground);

    style.color = style.entryText;
    const int textWidth = Canvas::measureText(style, text_);
    const int left = Canvas::alignedLeft(style, rect, textWidth);
    const int cellBottom = rect.T + style.size;
    // Drawn before the text, which would otherwise be covered.
    if (allSelected_)
        canvas.fillRect({left - 1, rect.T, left + textWidth + 1, cellBottom}, kSelection);
    canvas.drawText(style, rect, text_);
    if (!allSelected_)
    {
        // The caret stands after the measured width of the text before it.
        const float x = static_cast<float>(
            left + Canvas::measureText(style, std::string_view(text_).substr(0, caret_)));
        canvas.drawLine(x, static_cast<float>(rect.T), x, static_cast<float>(cellBottom - 1),
                        style.entryText);
    }
    canvas.drawRect(rect, IColor(255, 96, 96, 96));
    canvas.setClip(savedClip);
    canvas.setScale(scale);
}

// Reads the number at the start and ignores what follows: "12 dB" gives 12. Text that starts with
// no number, or is empty, gives 0.
std::optional<double> ITextEntry::parseNumber(std::string_view text)
{
    text = text.substr(0, kParsedLength);
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                               text[i] == '\r' || text[i] == '\f' || text[i] == '\v'))
        ++i;
    // from_chars takes no '+', strtod does.
    if (i < text.size() && text[i] == '+' && (i + 1 == text.size() || text[i + 1] != '-'))
        ++i;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    double value = 0.0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error == std::errc::invalid_argument)
        return 0.0;
    if (error == std::errc::result_out_of_range)
    {
        // A negative exponent underflows towards zero; anything else overflowed.
        const std::string_view number(first, static_cast<size_t>(end - first));
        // Example: "1e-400" gives 0, "1e400" gives no value.
        const size_t e = number.find_first_of("eE");
        if (e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-')
            return 0.0;
        return std::nullopt;
    }
    // from_chars also accepts "inf" and "nan", which are no usable positions.
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace Orvo
