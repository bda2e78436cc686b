#pragma once

#include <cstdint>

namespace Orvo
{

// A colour with straight (not premultiplied) alpha, each channel 0 to 255.
struct IColor
{
    int A = 255;
    int R = 0;
    int G = 0;
    int B = 0;

    constexpr IColor() = default;
    constexpr IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}

    constexpr bool operator==(const IColor&) const = default;
};

inline constexpr IColor kColorBlack{255, 0, 0, 0};
inline constexpr IColor kColorWhite{255, 255, 255, 255};
inline constexpr IColor kColorTransparent{0, 0, 0, 0};

} // namespace Orvo
