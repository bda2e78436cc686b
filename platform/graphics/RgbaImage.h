#pragma once

#include "platform/graphics/IColor.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Orvo
{

// Pixels in rows from the top, 4 bytes each in the order R, G, B, A, straight
// alpha; the row stride is width * 4 bytes.
class RgbaImage
{
public:
    RgbaImage() = default;
    // Throws std::invalid_argument("image size must not be negative").
    RgbaImage(int width, int height, IColor fill = kColorTransparent);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ <= 0 || height_ <= 0; }

    uint8_t* data() { return pixels_.data(); }
    const uint8_t* data() const { return pixels_.data(); }
    uint8_t* row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_ * 4; }
    const uint8_t* row(int y) const
    {
        return pixels_.data() + static_cast<std::size_t>(y) * width_ * 4;
    }

    // Unchecked access: 0 <= x < width, 0 <= y < height.
    IColor pixel(int x, int y) const;
    void setPixel(int x, int y, IColor c);

    bool operator==(const RgbaImage&) const = default;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
};

} // namespace Orvo
