/*
 * Converts text between UTF-8 and UTF-16 by way of single code points. toUtf8() joins surrogate
 * pairs and encodes through appendUtf8(); toUtf16() decodes through decodeUtf8() and splits large
 * code points again. fromUtf8() builds on toUtf16() and fits the result into a fixed field.
 * Malformed input does not stop a conversion: a replacement character goes in and reading
 * continues.
 */
#include "tools/vst3host/Utf16.h"

namespace Orvo::Vst3Host
{

namespace
{

constexpr char32_t kReplacement = 0xFFFD;

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
        out += char(c);
    else if (c < 0x800)
    {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        // U+20AC, for instance, becomes E2 82 AC: the top 4 bits, then two groups of 6.
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    else
    {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Decodes one code point at text[i], advancing i past it.
char32_t decodeUtf8(std::string_view text, std::size_t& i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    // The caller must ensure i < text.size(); this byte is read unchecked.
    const unsigned char b0 = byte(i++);
    if (b0 < 0x80)
        return b0;
    int extra = 0;
    char32_t c = 0;
    if ((b0 & 0xE0) == 0xC0)
    {
        extra = 1;
        c = b0 & 0x1F;
    }
    else if ((b0 & 0xF0) == 0xE0)
    {
        extra = 2;
        c = b0 & 0x0F;
    }
    else if ((b0 & 0xF8) == 0xF0)
    {
        extra = 3;
        c = b0 & 0x07;
    }
    else
        return kReplacement;
    for (int k = 0; k < extra; ++k)
    {
        // The offending byte is not consumed, so it starts the next code point: E2 41 gives U+FFFD
        // and then "A".
        if (i >= text.size() || (byte(i) & 0xC0) != 0x80)
            return kReplacement;
        c = c << 6 | (byte(i++) & 0x3F);
    }
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return kReplacement;
    return c;
}

} // namespace

std::string Utf16::toUtf8(const Vst::char16* text, std::size_t maxUnits)
{
    std::string out;
    if (text == nullptr)
        return out;
    for (std::size_t i = 0; i < maxUnits && text[i] != 0; ++i)
    {
        const char16_t u = text[i];
        // The bound on i + 1 is tested before text[i + 1] is read, so a high surrogate in the last
        // unit counts as unpaired.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < maxUnits && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
        {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            appendUtf8(out,
                       0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            ++i;
        }
        else if (u >= 0xD800 && u <= 0xDFFF)
            appendUtf8(out, kReplacement);
        else
            appendUtf8(out, u);
    }
    return out;
}

std::u16string Utf16::toUtf16(std::string_view text)
{
    std::u16string out;
    for (std::size_t i = 0; i < text.size();)
    {
        const char32_t c = decodeUtf8(text, i);
        if (c >= 0x10000)
        {
            // The reverse split: 0x1F600 less 0x10000 is 0xF600, giving D83D and DE00.
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        else
            out += char16_t(c);
    }
    return out;
}

void Utf16::fromUtf8(std::string_view text, Vst::char16* out, std::size_t capacity)
{
    if (out == nullptr || capacity == 0)
        return;
    const std::u16string wide = toUtf16(text);
    // One unit is reserved for the NUL; the check above keeps capacity - 1 from wrapping. With
    // capacity 3, "a" followed by U+1F600 is first cut to 2 units, then to 1, because the second
    // is a high surrogate.
    std::size_t n = wide.size() < capacity - 1 ? wide.size() : capacity - 1;
    // Never leave half a surrogate pair at the cut.
    if (n > 0 && n < wide.size() && wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF)
        --n;
    for (std::size_t i = 0; i < n; ++i)
        out[i] = wide[i];
    out[n] = 0;
}

} // namespace Orvo::Vst3Host
