#pragma once

#include "platform/graphics/RgbaImage.h"

#include <memory>

namespace Orvo
{

// A bitmap record: the image (shared, never copied) and how it divides into
// frames stacked from top to bottom. An empty record (no image) draws nothing.
struct IBitmap
{
    std::shared_ptr<const RgbaImage> image;
    int width = 0;
    int height = 0;
    int frameCount = 1;

    bool empty() const { return !image || image->empty(); }
    // Height of one frame: the strip's height divided by the frame count.
    int frameHeight() const { return frameCount > 0 ? height / frameCount : height; }
};

} // namespace Orvo
