#pragma once

#include "platform/graphics/RgbaImage.h"

#include <vector>

namespace Orvo
{

// A colour with straight alpha, channels 0 to 255 as floats.
struct Rgbf
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

// A picture in float premultiplied RGBA (0..255 colour, 0..1 alpha) for the
// artwork: layers are composited with fractional coverage and only rounded
// to 8 bits once, at the end, so soft shadows and glows do not band.
class FloatImage
{
public:
    FloatImage(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }

    // Composites colour c with opacity alpha (0..1) over pixel (x, y);
    // points outside the picture are ignored.
    void over(int x, int y, Rgbf c, float alpha);
    // Multiplies the colour of an opaque-or-not pixel by factor (alpha kept).
    void scale(int x, int y, float factor);
    Rgbf colour(int x, int y) const; // straight colour, black where transparent
    float alpha(int x, int y) const { return pixels_[index(x, y)].a; }

    // 8-bit straight RGBA, rounded to nearest.
    RgbaImage toRgba() const;

private:
    struct Pixel
    {
        float r = 0.0f; // premultiplied
        float g = 0.0f;
        float b = 0.0f;
        float a = 0.0f;
    };
    int index(int x, int y) const { return y * width_ + x; }

    int width_;
    int height_;
    std::vector<Pixel> pixels_;
};

} // namespace Orvo
