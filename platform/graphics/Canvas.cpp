/*
 * Draws rectangles, lines, bitmaps and text into an RGBA image in memory. Callers give layout
 * coordinates; the drawing calls turn them into device pixels with scale_ and cut them to clip_,
 * which is itself kept in device pixels, before image_ is written. setScale therefore belongs
 * before setClip, as a later change of scale does not convert the clip. Colours have straight
 * alpha and are mixed by blendOver, while clear and the Copy mode overwrite. Bitmaps at a scale
 * that none of their images fits are resampled once and kept in resized_.
 */
#include "platform/graphics/Canvas.h"

#include "platform/graphics/FontCache.h"
#include "platform/graphics/PngCodec.h"
#include "platform/graphics/Resample.h"

#include <cmath>
#include <utility>

namespace Orvo
{

namespace
{

// Straight-alpha "over": the source with opacity a (0..1) over the destination.
inline void blendOver(uint8_t* d, int r, int g, int b, float a)
{
    // Leaving here also protects the division by oa below, which would be zero for a transparent
    // source over a transparent destination.
    if (a <= 0.0f)
        return;
    if (a >= 1.0f)
    {
        d[0] = static_cast<uint8_t>(r);
        d[1] = static_cast<uint8_t>(g);
        d[2] = static_cast<uint8_t>(b);
        d[3] = 255;
        return;
    }
    // Dividing by the resulting opacity keeps the colour straight. White at 0.5 over opaque black
    // gives keep 0.5, oa 1 and channels of 127.5, stored as 128. Over a fully transparent pixel
    // keep is 0 and oa 0.5, so the channels stay 255 and only the alpha becomes 128.
    const float da = d[3] / 255.0f;
    const float keep = da * (1.0f - a);
    const float oa = a + keep;
    const auto channel = [&](float s, float dst)
    { return static_cast<uint8_t>(std::lround((s * a + dst * keep) / oa)); };
    d[0] = channel(static_cast<float>(r), d[0]);
    d[1] = channel(static_cast<float>(g), d[1]);
    d[2] = channel(static_cast<float>(b), d[2]);
    d[3] = static_cast<uint8_t>(std::lround(oa * 255.0f));
}

} // namespace

Canvas::Canvas(int width, int height, IColor fill)
    : image_(width, height, fill), clip_{0, 0, width, height}
{
}

void Canvas::setScale(double scale)
{
    // Zero, negative, infinite and NaN scales all fall back to 1, so the conversions need no
    // checks of their own.
    scale_ = std::isfinite(scale) && scale > 0.0 ? scale : 1.0;
}

int Canvas::toDevice(int v) const
{
    return scale_ == 1.0 ? v : static_cast<int>(std::lround(v * scale_));
}

IRect Canvas::toDevice(const IRect& rect) const
{
    // Edges are rounded, not widths, so rectangles that touch in the layout still touch on the
    // device. At 1.5, the spans 0 to 3 and 3 to 6 become 0 to 5 and 5 to 9, with no gap and no
    // overlap.
    return {toDevice(rect.L), toDevice(rect.T), toDevice(rect.R), toDevice(rect.B)};
}

IText Canvas::toDevice(const IText& style) const
{
    IText scaled = style;
    // A small text never shrinks to size 0, while a size that was not positive to begin with is
    // passed on unchanged.
    if (scale_ != 1.0 && style.size > 0)
        scaled.size = std::max(1, static_cast<int>(std::lround(style.size * scale_)));
    return scaled;
}

void Canvas::setClip(const IRect& clip)
{
    // Cutting to the bounds is what lets the drawing loops address rows and pixels without a
    // further range check.
    clip_ = toDevice(clip).intersect(bounds());
}

// Replaces the pixels, alpha included, so a transparent colour really empties the clip area
// instead of leaving it as it was.
void Canvas::clear(IColor c)
{
    for (int y = clip_.T; y < clip_.B; ++y)
        for (int x = clip_.L; x < clip_.R; ++x)
            image_.setPixel(x, y, c);
}

void Canvas::fillRect(const IRect& rect, IColor c)
{
    const IRect r = toDevice(rect).intersect(clip_);
    const float a = c.A / 255.0f;
    for (int y = r.T; y < r.B; ++y)
    {
        uint8_t* p = image_.row(y) + r.L * 4;
        for (int x = r.L; x < r.R; ++x, p += 4)
            blendOver(p, c.R, c.G, c.B, a);
    }
}

void Canvas::drawRect(const IRect& rect, IColor c)
{
    if (rect.empty())
        return;
    // The four edges do not overlap: the sides start below the top edge and stop above the bottom
    // one. A half-transparent colour is thus blended once at the corners as well. For the same
    // reason a rectangle of height or width 1 skips its second edge. Each edge is one layout unit
    // thick, so two pixels at scale 2.
    fillRect({rect.L, rect.T, rect.R, rect.T + 1}, c);
    if (rect.height() > 1)
        fillRect({rect.L, rect.B - 1, rect.R, rect.B}, c);
    fillRect({rect.L, rect.T + 1, rect.L + 1, rect.B - 1}, c);
    if (rect.width() > 1)
        fillRect({rect.R - 1, rect.T + 1, rect.R, rect.B - 1}, c);
}

void Canvas::blendPixel(int x, int y, IColor c, float coverage)
{
    // Takes device coordinates. Written as a negation, the coverage test also turns NaN away.
    if (!clip_.contains(x, y) || !(coverage > 0.0f))
        return;
    blendOver(image_.row(y) + x * 4, c.R, c.G, c.B, c.A / 255.0f * std::min(coverage, 1.0f));
}

// Along the major axis each step lights the two pixels nearest the exact
// minor coordinate, shared by distance (Wu's method), so the line has one
// pixel's total weight per step and no stair steps.
void Canvas::drawLine(float x0, float y0, float x1, float y1, IColor c)
{
    // Infinite or NaN ends could not be converted to the whole pixel numbers needed below.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return;
    if (scale_ != 1.0)
    {
        // Pixel centres: layout centre x lies at device centre (x + 0.5) * scale - 0.5.
        const auto device = [this](float v)
        { return static_cast<float>((v + 0.5) * scale_ - 0.5); };
        // At scale 2 the layout centre 0 lands at 0.5, midway between the device pixels 0 and 1
        // that the layout pixel covers.
        x0 = device(x0);
        y0 = device(y0);
        x1 = device(x1);
        y1 = device(y1);
    }
    // Swapping the axes of a steep line keeps the slope within -1 to 1, so each step along the
    // major axis moves at most one pixel across and leaves no gaps. plot swaps them back.
    const bool steep = std::fabs(y1 - y0) > std::fabs(x1 - x0);
    if (steep)
    {
        std::swap(x0, y0);
        std::swap(x1, y1);
    }
    if (x0 > x1)
    {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const float dx = x1 - x0;
    // dx is zero only when both ends are the same point, because a vertical line has already been
    // swapped. The slope is then 0 and one step is drawn.
    const float gradient = dx > 0.0f ? (y1 - y0) / dx : 0.0f;
    const auto plot = [&](int major, int minor, float coverage)
    {
        if (steep)
            blendPixel(minor, major, c, coverage);
        else
            blendPixel(major, minor, c, coverage);
    };

    // Steps outside the surface are skipped without visiting them, so a far
    // off-screen segment costs nothing.
    const float limit = static_cast<float>(steep ? height() : width());
    const int first = static_cast<int>(std::lround(std::max(x0, -1.0f)));
    const int last = static_cast<int>(std::lround(std::min(x1, limit)));
    for (int major = first; major <= last; ++major)
    {
        // Rounding can put the first or last step just outside the segment. With x0 = 2.4 the
        // first step is pixel 2, and its height is taken at 2.4, not extrapolated.
        const float t = std::clamp(static_cast<float>(major), x0, x1);
        const float minorLimit = static_cast<float>(steep ? width() : height());
        // The limits lie just off the surface, so both pixels of such a step are dropped by the
        // clip, and the value stays small enough to convert to int.
        const float minorExact = std::clamp(y0 + gradient * (t - x0), -2.0f, minorLimit + 1.0f);
        // An exact position of 3.25 gives pixel 3 a coverage of 0.75 and pixel 4 the other 0.25.
        const float base = std::floor(minorExact);
        const float frac = minorExact - base;
        plot(major, static_cast<int>(base), 1.0f - frac);
        plot(major, static_cast<int>(base) + 1, frac);
    }
}

void Canvas::drawBitmap(const IBitmap& bitmap, const IRect& dest, int frame, BlendMode mode,
                        float weight)
{
    if (bitmap.empty())
        return;
    const int frames = std::max(1, bitmap.frameCount);
    if (scale_ == 1.0)
    {
        blitFrame(*bitmap.image, bitmap.width, bitmap.frameHeight(), frames, dest, frame, mode,
                  weight);
        return;
    }
    // The image of the smallest factor that is at least the scale, else the largest there is.
    const RgbaImage* src = bitmap.image.get();
    int factor = 1;
    for (const ScaledImage& larger : bitmap.larger)
    {
        // Stops at the first factor that is large enough, so the list has to be in ascending
        // order. For scale 1.5 with images of factor 2 and 3, factor 2 is taken. The small
        // tolerance lets a scale a rounding error above 2 still count as 2.
        if (factor + 1e-9 >= scale_)
            break;
        const RgbaImage* image = larger.image.get();
        if (image != nullptr && !image->empty() && larger.factor > factor)
        {
            src = image;
            factor = larger.factor;
        }
    }
    const IRect target = toDevice(dest);
    // The image fits the scale exactly, so its pixels are used as they are, without resampling.
    if (std::fabs(factor - scale_) < 1e-9)
    {
        blitFrame(*src, bitmap.width * factor, bitmap.frameHeight() * factor, frames, target,
                  frame, mode, weight);
        return;
    }
    // The size is worked out for one frame, not for the whole strip, so every frame has a whole
    // number of rows and blitFrame can find it by multiplication.
    const int frameWidth = toDevice(bitmap.width);
    const int frameHeight = toDevice(bitmap.frameHeight());
    const RgbaImage& resized = resizedStrip(*src, frames, frameWidth, frameHeight);
    blitFrame(resized, frameWidth, frameHeight, frames, target, frame, mode, weight);
}

const RgbaImage& Canvas::resizedStrip(const RgbaImage& src, int frames, int frameWidth,
                                      int frameHeight)
{
    // The key holds the address of the source, not its content, so a kept strip is right only
    // while the same unchanged image lives there. Each new frame size adds an entry; repeated
    // draws at one size resample nothing.
    const auto key = std::make_tuple(&src, frames, frameWidth, frameHeight);
    auto found = resized_.find(key);
    if (found == resized_.end())
        found = resized_.emplace(key, resampleFrames(src, frames, frameWidth, frameHeight)).first;
    return found->second;
}

void Canvas::blitFrame(const RgbaImage& src, int bitmapWidth, int bitmapFrameHeight, int frames,
                       const IRect& dest, int frame, BlendMode mode, float weight)
{
    if (src.empty())
        return;
    const int frameHeight = std::min(bitmapFrameHeight, src.height());
    // Frames count from 1 and are held to the range, so frame 0 draws the first one. Frame 3 with
    // a height of 20 starts at source row 40.
    frame = std::clamp(frame, 1, frames);
    const int srcTop = (frame - 1) * frameHeight;
    const int srcWidth = std::min(bitmapWidth, src.width());

    // dest places and crops the frame but never stretches it. If dest starts at -5 and the clip at
    // 0, the source pointer below skips the first 5 pixels of each row.
    const IRect target =
        IRect{dest.L, dest.T, dest.L + srcWidth, dest.T + frameHeight}.intersect(dest).intersect(
            clip_);
    for (int y = target.T; y < target.B; ++y)
    {
        const uint8_t* s = src.row(srcTop + y - dest.T) + (target.L - dest.L) * 4;
        uint8_t* d = image_.row(y) + target.L * 4;
        for (int x = target.L; x < target.R; ++x, s += 4, d += 4)
        {
            // Copy takes over the source's alpha as well and ignores weight.
            if (mode == BlendMode::Copy)
            {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                d[3] = s[3];
            }
            else
                blendOver(d, s[0], s[1], s[2], s[3] / 255.0f * weight);
        }
    }
}

void Canvas::drawImage(const RgbaImage& image, int x, int y, BlendMode mode, float weight)
{
    if (image.empty())
        return;
    // A non-owning record: the image outlives this call.
    const IBitmap bitmap{std::shared_ptr<const RgbaImage>(&image, [](const RgbaImage*) {}),
                         image.width(), image.height(), 1};
    // The record has one frame and no larger images, so at a scale other than 1 the image is
    // resampled from its own size.
    drawBitmap(bitmap, {x, y, x + image.width(), y + image.height()}, 1, mode, weight);
}

bool Canvas::drawText(const IText& layoutStyle, const IRect& layoutRect, std::string_view text)
{
    // FreeType renders the glyphs at the scaled size: sharp text at every scale.
    const IText style = toDevice(layoutStyle);
    const IRect rect = toDevice(layoutRect);
    const FontCache::Layout layout = FontCache::instance().layout(style, text);
    // Without a font the call succeeds only if there was nothing to draw.
    if (!layout.hasFont)
        return text.empty();
    if (text.empty())
        return true;

    const int left = alignedLeft(style, rect, layout.width);
    // The first baseline lies one ascender below the top of the rectangle; the text is not centred
    // vertically.
    const int baseline = rect.T + layout.ascender;
    // Glyphs are cut at the rectangle as well as at the clip, so text that is too long does not
    // run out of its field.
    const IRect area = rect.intersect(clip_);
    const float opacity = style.color.A / 255.0f;

    for (const FontCache::PlacedGlyph& placed : layout.glyphs)
    {
        const FontCache::Glyph& g = *placed.glyph;
        const int gx = left + placed.x + g.left;
        const int gy = baseline - g.top;
        const IRect box = IRect{gx, gy, gx + g.width, gy + g.height}.intersect(area);
        for (int y = box.T; y < box.B; ++y)
        {
            // Coverage has one byte per pixel in rows of g.width, so the parts cut off at the top
            // and left are skipped here.
            const uint8_t* cov = g.coverage.data() + (y - gy) * g.width + (box.L - gx);
            uint8_t* d = image_.row(y) + box.L * 4;
            for (int x = box.L; x < box.R; ++x, ++cov, d += 4)
                blendOver(d, style.color.R, style.color.G, style.color.B,
                          opacity * (*cov / 255.0f));
        }
    }
    return true;
}

// Measures at the style's own size without the scale, so the result is in layout units.
int Canvas::measureText(const IText& style, std::string_view text)
{
    return FontCache::instance().layout(style, text).width;
}

int Canvas::alignedLeft(const IText& style, const IRect& rect, int textWidth)
{
    switch (style.align)
    {
    case IText::Align::Center:
        // Floor division keeps an odd leftover pixel on the right for any sign.
        return rect.L + static_cast<int>(std::floor((rect.width() - textWidth) / 2.0));
    case IText::Align::Far:
        return rect.R - textWidth;
    case IText::Align::Near:
        break;
    }
    return rect.L;
}

// Writes the whole surface in device pixels, whatever the clip is.
void Canvas::savePng(const std::string& path) const
{
    writePng(path, image_);
}

} // namespace Orvo
