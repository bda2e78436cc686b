#pragma once

#include <cstdint>
#include <optional>

namespace Orvo
{

// How a TrueColor X visual of depth 24 or 32 packs a pixel into 32 bits: one
// contiguous 8-bit field per colour, found from the visual's masks. Bits no
// colour uses (the alpha byte of a 32-bit visual, the padding of a 24-bit
// one) are set, so a compositor sees the editor as opaque.
class X11PixelFormat
{
public:
    // The format for a visual, or nothing when it is not one we draw to:
    // a depth other than 24 or 32, or a colour mask that is not 8 contiguous
    // bits, or two masks that overlap.
    static std::optional<X11PixelFormat> fromMasks(int depth, uint32_t redMask, uint32_t greenMask,
                                                   uint32_t blueMask);

    // Converts `count` pixels of straight RGBA bytes (R, G, B, A) to packed
    // pixels; the alpha of the source is ignored (the editor is opaque).
    void convert(const uint8_t* rgba, uint32_t* pixels, int count) const;
    uint32_t pack(uint8_t r, uint8_t g, uint8_t b) const;

    int redShift() const { return redShift_; }
    int greenShift() const { return greenShift_; }
    int blueShift() const { return blueShift_; }
    uint32_t unusedBits() const { return unusedBits_; }

private:
    X11PixelFormat(int redShift, int greenShift, int blueShift, uint32_t unusedBits);

    int redShift_;
    int greenShift_;
    int blueShift_;
    uint32_t unusedBits_;
};

} // namespace Orvo
