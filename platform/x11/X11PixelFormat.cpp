/*
 * Checks a visual's colour masks once and reduces them to three shifts plus a filler mask, which
 * convert then applies to each pixel through pack.
 */
#include "platform/x11/X11PixelFormat.h"

#include <bit>

namespace Orvo
{

namespace
{

// The position of an 8-bit field, or -1 when the mask is anything else.
int byteFieldShift(uint32_t mask)
{
    // countr_zero(0) is 32, and shifting a 32-bit value by 32 is undefined, so zero leaves here.
    if (mask == 0)
        return -1;
    const int shift = std::countr_zero(mask);
    // 0x00FF0000 gives shift 16 and leaves 0xFF, so 16 is returned; 0x7C00 leaves 0x1F and gives
    // -1.
    return (mask >> shift) == 0xFFu ? shift : -1;
}

} // namespace

X11PixelFormat::X11PixelFormat(int redShift, int greenShift, int blueShift, uint32_t unusedBits)
    : redShift_(redShift), greenShift_(greenShift), blueShift_(blueShift), unusedBits_(unusedBits)
{
}

std::optional<X11PixelFormat> X11PixelFormat::fromMasks(int depth, uint32_t redMask,
                                                        uint32_t greenMask, uint32_t blueMask)
{
    if (depth != 24 && depth != 32)
        return std::nullopt;
    const int r = byteFieldShift(redMask);
    const int g = byteFieldShift(greenMask);
    const int b = byteFieldShift(blueMask);
    if (r < 0 || g < 0 || b < 0)
        return std::nullopt;
    // Masks such as 0xFF and 0xFF0 each pass alone but share bits 4 to 7, where pack's OR would
    // mix two colours.
    if ((redMask & greenMask) != 0 || (redMask & blueMask) != 0 || (greenMask & blueMask) != 0)
        return std::nullopt;
    return X11PixelFormat(r, g, b, ~(redMask | greenMask | blueMask));
}

uint32_t X11PixelFormat::pack(uint8_t r, uint8_t g, uint8_t b) const
{
    return static_cast<uint32_t>(r) << redShift_ | static_cast<uint32_t>(g) << greenShift_ |
           static_cast<uint32_t>(b) << blueShift_ | unusedBits_;
}

void X11PixelFormat::convert(const uint8_t* rgba, uint32_t* pixels, int count) const
{
    for (int i = 0; i < count; ++i, rgba += 4)
        pixels[i] = pack(rgba[0], rgba[1], rgba[2]);
}

} // namespace Orvo
