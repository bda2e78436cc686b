/*
 * Builds RGBA images filled with one colour and converts between IColor and the four stored bytes
 * of a pixel.
 */
#include "platform/graphics/RgbaImage.h"

#include <stdexcept>

namespace Orvo
{

RgbaImage::RgbaImage(int width, int height, IColor fill) : width_(width), height_(height)
{
    // Checked before the resize, where a negative size cast to size_t would become enormous.
    if (width < 0 || height < 0)
        throw std::invalid_argument("image size must not be negative");
    // Widening width first makes the whole product size_t; 3 x 2 pixels take 24 bytes.
    pixels_.resize(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels_.size(); i += 4)
    {
        pixels_[i] = static_cast<uint8_t>(fill.R);
        pixels_[i + 1] = static_cast<uint8_t>(fill.G);
        pixels_[i + 2] = static_cast<uint8_t>(fill.B);
        pixels_[i + 3] = static_cast<uint8_t>(fill.A);
    }
}

IColor RgbaImage::pixel(int x, int y) const
{
    const uint8_t* p = row(y) + x * 4;
    // IColor lists alpha first, while the bytes hold it last.
    return {p[3], p[0], p[1], p[2]};
}

void RgbaImage::setPixel(int x, int y, IColor c)
{
    uint8_t* p = row(y) + x * 4;
    p[0] = static_cast<uint8_t>(c.R);
    p[1] = static_cast<uint8_t>(c.G);
    p[2] = static_cast<uint8_t>(c.B);
    p[3] = static_cast<uint8_t>(c.A);
}

} // namespace Orvo
