#pragma once

#include "platform/graphics/RgbaImage.h"

namespace Orvo
{

// Resizes a strip of frameCount frames stacked from the top to frames of frameWidth x
// frameHeight each, frame by frame so that no frame bleeds into the next. Each output pixel is
// the area average of the source pixels it covers (fractional coverage at its edges), in
// premultiplied alpha, so transparent pixels lend no colour to the edges of a shape. Made for
// shrinking an image drawn at a larger resolution; growing works too and then blends the two
// nearest source pixels. An empty source or size gives an empty image.
RgbaImage resampleFrames(const RgbaImage& source, int frameCount, int frameWidth,
                         int frameHeight);

} // namespace Orvo
