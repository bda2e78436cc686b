#pragma once

#include "platform/graphics/IBitmap.h"
#include "platform/graphics/IColor.h"
#include "platform/graphics/IRect.h"
#include "platform/graphics/IText.h"
#include "platform/graphics/RgbaImage.h"

#include <map>
#include <string>
#include <string_view>
#include <tuple>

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
//
// A canvas may draw at a scale (a scaled editor): rectangles, positions and
// text sizes are then given in layout pixels, and a layout edge at x lands on
// the device pixel edge round(x * scale). Bitmaps are drawn from their image
// at the nearest larger resolution, shrunk by area averaging. At scale 1 (the
// default) everything is drawn exactly as given.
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

    // The scale, 1 to any positive factor; a value that is not positive and
    // finite means 1. The clip and the surface stay as they are.
    void setScale(double scale);
    double scale() const { return scale_; }
    // A layout coordinate or rectangle in device pixels, and a text style at
    // the scale's size.
    int toDevice(int v) const;
    IRect toDevice(const IRect& rect) const;
    IText toDevice(const IText& style) const;

    // The clip rectangle: set in layout pixels, kept (and answered) in device
    // pixels, always within the surface.
    void setClip(const IRect& clip);
    void resetClip() { clip_ = bounds(); }
    IRect clip() const { return clip_; }

    // Sets every pixel of the clip rectangle to c, alpha included.
    void clear(IColor c);
    // Fills a rectangle, blending c by its alpha over what is there.
    void fillRect(const IRect& rect, IColor c);
    // Draws the outline of a rectangle, 1 layout pixel wide, inside it.
    void drawRect(const IRect& rect, IColor c);

    // A 1-device-pixel anti-aliased line between two points given in
    // pixel-centre coordinates (the centre of pixel (x, y) is (x, y));
    // endpoints included.
    void drawLine(float x0, float y0, float x1, float y1, IColor c);
    // Blends one device pixel with coverage 0..1 (used by the line and by
    // callers that rasterise their own shapes).
    void blendPixel(int x, int y, IColor c, float coverage);

    // Draws frame `frame` (1-based, the k-th slice from the top, limited to
    // 1..frameCount) of a strip with its top-left corner at the top-left of
    // dest, clipped to dest. Over blends with alpha times weight (0 to 1).
    // Scaled, the frame is the scaled size of the 1x frame, drawn from the
    // bitmap's image of the smallest factor at least the scale (else its
    // largest), shrunk to that size once and kept for later draws.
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
    // Draws frame `frame` of a strip of frames frameWidth x frameHeight device
    // pixels with its top-left corner at that of dest (device pixels).
    void blitFrame(const RgbaImage& src, int frameWidth, int frameHeight, int frames,
                   const IRect& dest, int frame, BlendMode mode, float weight);
    // The strip shrunk (or grown) to frames of the given device size, made on first use.
    const RgbaImage& resizedStrip(const RgbaImage& src, int frames, int frameWidth,
                                  int frameHeight);

    RgbaImage image_;
    IRect clip_;
    double scale_ = 1.0;
    std::map<std::tuple<const RgbaImage*, int, int, int>, RgbaImage> resized_;
};

} // namespace Orvo
