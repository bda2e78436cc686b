#pragma once

#include "platform/vst3/Platform.h"

namespace Orvo::Vst
{

// The text form of an ID: 32 upper-case hex digits, word1..word4, no braces or
// dashes ("42043F99B7DA453CA569E79D9AAEC33D"). The text is the same on every
// platform; only the stored bytes behind it differ.
inline constexpr int kTuidStringLength = 32;

// Writes the 32 digits and a NUL into out (33 chars).
constexpr void printTuid(const char* bytes, char* out, TuidLayout layout = kNativeTuidLayout)
{
    constexpr char digits[] = "0123456789ABCDEF";
    for (int k = 0; k < 4; ++k)
    {
        const uint32_t word = tuidWord(bytes, k, layout);
        for (int d = 0; d < 8; ++d)
            out[8 * k + d] = digits[(word >> (28 - 4 * d)) & 0xFu];
    }
    out[kTuidStringLength] = '\0';
}

// Reads exactly 32 hex digits (either case, nothing before or after) into the
// stored bytes of the given layout. On failure answers false and leaves out as
// it was.
constexpr bool parseTuid(const char* text, Tuid& out, TuidLayout layout = kNativeTuidLayout)
{
    if (text == nullptr)
        return false;
    uint32_t words[4] = {};
    for (int i = 0; i < kTuidStringLength; ++i)
    {
        const char c = text[i];
        uint32_t nibble = 0;
        if (c >= '0' && c <= '9')
            nibble = static_cast<uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            nibble = static_cast<uint32_t>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            nibble = static_cast<uint32_t>(c - 'a' + 10);
        else
            return false; // also stops at a NUL of a short text
        words[i / 8] = words[i / 8] << 4 | nibble;
    }
    if (text[kTuidStringLength] != '\0')
        return false;
    out = makeTuid(words[0], words[1], words[2], words[3], layout);
    return true;
}

} // namespace Orvo::Vst
