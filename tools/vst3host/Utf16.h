#pragma once

#include "platform/vst3/Platform.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace Orvo::Vst3Host
{

// Conversions between the UTF-16 texts of the interface and UTF-8.
class Utf16
{
public:
    // Reads up to the first NUL or `maxUnits` units, whichever comes first,
    // so an unterminated fixed field is never overrun. Unpaired surrogates
    // become U+FFFD.
    static std::string toUtf8(const Vst::char16* text, std::size_t maxUnits);

    // Writes `text` into a buffer of `capacity` units, always NUL-terminated,
    // cutting it if needed. Invalid UTF-8 bytes become U+FFFD.
    static void fromUtf8(std::string_view text, Vst::char16* out, std::size_t capacity);

    static std::u16string toUtf16(std::string_view text);
};

} // namespace Orvo::Vst3Host
