/*
 * Accumulates painted layers in float pixels and converts them to 8-bit straight RGBA at the end.
 * Colours are stored multiplied by their alpha, so over is a plain weighted sum. Reading a colour
 * back, in colour or toRgba, divides by alpha again and therefore handles zero alpha first.
 */
#include "tools/artwork/FloatImage.h"

#include <algorithm>
#include <cmath>

namespace Orvo
{

FloatImage::FloatImage(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height)
{
}

void FloatImage::over(int x, int y, Rgbf c, float alpha)
{
    // Written as a negation so that a NaN alpha is rejected too.
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || !(alpha > 0.0f))
        return;
    alpha = std::min(alpha, 1.0f);
    Pixel& p = pixels_[index(x, y)];
    const float keep = 1.0f - alpha;
    p.r = c.r * alpha + p.r * keep;
    p.g = c.g * alpha + p.g * keep;
    p.b = c.b * alpha + p.b * keep;
    p.a = alpha + p.a * keep;
}

void FloatImage::scale(int x, int y, float factor)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    Pixel& p = pixels_[index(x, y)];
    // Premultiplied colour may not exceed 255 times alpha: at alpha 0.5 the cap is 127.5, which
    // reads back as 255.
    p.r = std::min(p.r * factor, 255.0f * p.a);
    p.g = std::min(p.g * factor, 255.0f * p.a);
    p.b = std::min(p.b * factor, 255.0f * p.a);
}

Rgbf FloatImage::colour(int x, int y) const
{
    const Pixel& p = pixels_[index(x, y)];
    if (p.a <= 0.0f)
        return {};
    return {p.r / p.a, p.g / p.a, p.b / p.a};
}

RgbaImage FloatImage::toRgba() const
{
    RgbaImage out(width_, height_);
    const auto byte = [](float v)
    { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 255.0f))); };
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
        {
            const Pixel& p = pixels_[index(x, y)];
            const int a = byte(p.a * 255.0f);
            // Alpha below about 0.002 rounds to 0 here.
            if (a == 0)
            {
                out.setPixel(x, y, kColorTransparent);
                continue;
            }
            out.setPixel(x, y, {a, byte(p.r / p.a), byte(p.g / p.a), byte(p.b / p.a)});
        }
    return out;
}

} // namespace Orvo
