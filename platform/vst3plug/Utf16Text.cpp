/*
 * Bounded copies between 8-bit and UTF-16 text: the two that take 8-bit text cut a long one short,
 * while the one that reads UTF-16 refuses it.
 */
#include "platform/vst3plug/Utf16Text.h"

namespace Orvo
{

void copyToUtf16(const char* text, Vst::TChar* out, int capacity)
{
    if (out == nullptr || capacity < 1)
        return;
    int i = 0;
    if (text != nullptr)
    {
        // Going through unsigned char keeps byte 0xE9 at 0x00E9; a signed char would widen to
        // 0xFFE9.
        for (; i < capacity - 1 && text[i] != '\0'; ++i)
            out[i] = static_cast<Vst::TChar>(static_cast<unsigned char>(text[i]));
    }
    out[i] = 0;
}

bool copyToAscii(const Vst::TChar* text, int maxUnits, char* out, int capacity)
{
    if (text == nullptr || out == nullptr || capacity < 1)
        return false;
    int i = 0;
    for (; i < maxUnits && text[i] != 0; ++i)
    {
        // The last slot is kept for the NUL: with capacity 4, "abc" fits and a fourth character
        // fails.
        if (text[i] > 0x7F || i == capacity - 1)
            return false;
        out[i] = static_cast<char>(text[i]);
    }
    out[i] = '\0';
    return true;
}

void copyToField(const char* text, char* field, int fieldSize)
{
    if (field == nullptr || fieldSize < 1)
        return;
    int i = 0;
    if (text != nullptr)
    {
        for (; i < fieldSize - 1 && text[i] != '\0'; ++i)
            field[i] = text[i];
    }
    for (; i < fieldSize; ++i)
        field[i] = '\0';
}

} // namespace Orvo
