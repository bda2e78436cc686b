#pragma once

#include "platform/graphics/IBitmap.h"
#include "platform/graphics/IColor.h"
#include "platform/graphics/IRect.h"
#include "platform/graphics/IText.h"
#include "platform/graphics/RgbaImage.h"

#include <string>
#include <string_view>

namespace Orvo
{

// How a bitmap's pixels combine with what is already drawn.
enum class BlendMode
{
    Copy, // the source replaces the destination, alpha included
    Over  // the source's per-pixel alpha, times a weight, over the destination
};

// An RGBA drawing surface with the few primitives the editor and the plots
// need. Every operation is limited to the clip rectangle (initially the whole
// surface) and ignores whatever falls outside the surface.
// Not thread-safe: one thread draws at a time.
class Canvas
{
public:
    Canvas() = default;
    Canvas(int width, int height, IColor fill = kColorTransparent);

    int width() const { return image_.width(); }
    int height() const { return image_.height(); }
    IRect bounds() const { return {0, 0, width(), height()}; }
    RgbaImage& image() { return image_; }
    const RgbaImage& image() const { return image_; }
    IColor pixel(int x, int y) const { return image_.pixel(x, y); }

    // The clip rectangle, always within the surface.
    void setClip(const IRect& clip);
    void resetClip() { clip_ = bounds(); }
    IRect clip() const { return clip_; }

    // Sets every pixel of the clip rectangle to c, alpha included.
    void clear(IColor c);
    // Fills a rectangle, blending c by its alpha over what is there.
    void fillRect(const IRect& rect, IColor c);
    // Draws the outline of a rectangle, 1 pixel wide, inside it.
    void drawRect(const IRect& rect, IColor c);

    // A 1-pixel anti-aliased line between two points given in pixel-centre
    // coordinates (the centre of pixel (x, y) is (x, y)); endpoints included.
    void drawLine(float x0, float y0, float x1, float y1, IColor c);
    // Blends one pixel with coverage 0..1 (used by the line and by callers
    // that rasterise their own shapes).
    void blendPixel(int x, int y, IColor c, float coverage);

    // Draws frame `frame` (1-based, the k-th slice from the top, limited to
    // 1..frameCount) of a strip with its top-left corner at the top-left of
    // dest, clipped to dest. Over blends with alpha times weight (0 to 1).
    void drawBitmap(const IBitmap& bitmap, const IRect& dest, int frame = 1,
                    BlendMode mode = BlendMode::Over, float weight = 1.0f);
    // Draws a whole image with its top-left corner at (x, y).
    void drawImage(const RgbaImage& image, int x, int y, BlendMode mode = BlendMode::Over,
                   float weight = 1.0f);

    // Draws one line of text in the style, clipped to rect: aligned in rect
    // horizontally as the style says, the top of its cell at the top of rect.
    // Returns false when no font could be loaded (nothing is drawn); true
    // otherwise, also for an empty text.
    bool drawText(const IText& style, const IRect& rect, std::string_view text);
    // Width in pixels the text would take in the style; 0 without a font.
    static int measureText(const IText& style, std::string_view text);
    // Left edge of a text textWidth wide, aligned in rect as the style says.
    static int alignedLeft(const IText& style, const IRect& rect, int textWidth);

    // Writes the surface as a PNG file; throws as writePng.
    void savePng(const std::string& path) const;

private:
    RgbaImage image_;
    IRect clip_;
};

} // namespace Orvo
