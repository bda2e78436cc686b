#include "tools/artwork/MetalArtwork.h"

#include "platform/graphics/Canvas.h"
#include "tools/artwork/FloatImage.h"
#include "tools/artwork/RandomSource.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace Orvo
{

namespace
{

// The grain of the brushed finish is a fixed random state: the picture is the
// same on every run.
constexpr uint64_t kRandomState = 0x0b5e5b10c0ffee42ull;

constexpr Rgbf kBronzeLight{160.0f, 118.0f, 74.0f};
constexpr Rgbf kBronze{128.0f, 92.0f, 58.0f};
constexpr Rgbf kNearBlack{17.0f, 15.0f, 14.0f};

constexpr int kKnobCentreY = 79;

float smoothstep(float e0, float e1, float x)
{
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

Rgbf mix(Rgbf a, Rgbf b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Horizontal streaks: white noise smeared along each row by repeated box
// blurs, normalised to unit spread, plus a per-row offset so neighbouring
// rows differ as brushed lines do.
std::vector<float> brushedGrain(int width, int height, RandomSource& random)
{
    std::vector<float> grain(static_cast<size_t>(width) * height);
    const int pad = 400;
    std::vector<float> row(width + 2 * pad);
    std::vector<float> tmp(row.size());
    for (int y = 0; y < height; ++y)
    {
        for (float& v : row)
            v = random.uniform() * 2.0f - 1.0f;
        for (int pass = 0; pass < 3; ++pass)
        {
            const int radius = pass == 0 ? 60 : 30;
            float sum = 0.0f;
            for (int k = 0; k < 2 * radius + 1; ++k)
                sum += row[k];
            std::fill(tmp.begin(), tmp.end(), 0.0f);
            for (size_t x = radius; x + radius + 1 < row.size(); ++x)
            {
                tmp[x] = sum / (2 * radius + 1);
                sum += row[x + radius + 1] - row[x - radius];
            }
            row.swap(tmp);
        }
        const float rowOffset = random.uniform() * 2.0f - 1.0f;
        for (int x = 0; x < width; ++x)
            grain[static_cast<size_t>(y) * width + x] = row[x + pad] * 14.0f + rowOffset * 0.45f;
    }
    return grain;
}

// White text with a dark engraved shadow, drawn through a coverage mask so
// the shadow can be offset (by `offset` pixels) and softened.
void engraveText(FloatImage& img, const IText& style, const IRect& rect, const char* text,
                 int offset)
{
    Canvas mask(img.width(), img.height());
    IText white = style;
    white.color = kColorWhite;
    mask.drawText(white, rect, text);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
        {
            const float a = mask.pixel(x, y).A / 255.0f;
            if (a > 0.0f)
            {
                img.over(x, y + offset, {0.0f, 0.0f, 0.0f}, 0.55f * a);
                img.over(x + offset, y + offset, {0.0f, 0.0f, 0.0f}, 0.20f * a);
            }
        }
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
        {
            const float a = mask.pixel(x, y).A / 255.0f;
            if (a > 0.0f)
                img.over(x, y, {style.color.R * 1.0f, style.color.G * 1.0f, style.color.B * 1.0f},
                         a * style.color.A / 255.0f);
        }
}

// The largest size at which the text fits the width.
int fittingSize(IText style, const char* text, int maxWidth, int maxSize)
{
    for (int size = maxSize; size > 6; --size)
    {
        style.size = size;
        if (Canvas::measureText(style, text) <= maxWidth)
            return size;
    }
    return 6;
}

} // namespace

RgbaImage drawMetalPanel(int scale)
{
    // The grain and the speckle are made per layout pixel, in the order the 1x panel draws
    // them, so every scale shows the same finish; the shading is computed per device pixel.
    const int w = kPanelWidth;
    const int h = kPanelHeight;
    const int sw = w * scale;
    const int sh = h * scale;
    const float s = static_cast<float>(scale);
    RandomSource random(kRandomState);
    const std::vector<float> grain = brushedGrain(w, h, random);
    std::vector<float> speckle(static_cast<size_t>(w) * h);
    for (float& v : speckle)
        v = random.uniform();

    FloatImage img(sw, sh);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x)
        {
            const float u = (x + 0.5f) / sw;
            const float v = (y + 0.5f) / sh;
            const size_t cell = static_cast<size_t>(y / scale) * w + static_cast<size_t>(x / scale);
            // Bronze held over the left third, then a long fall to black.
            Rgbf base = mix(kBronzeLight, kBronze, smoothstep(0.0f, 0.33f, u));
            base = mix(base, kNearBlack, std::pow(smoothstep(0.22f, 1.0f, u), 0.85f));

            // A broad sheen across the upper part, as a light above the panel
            // catches the brushed lines, and a darker lower edge.
            float light = 0.90f + 0.20f * std::exp(-std::pow((v - 0.30f) / 0.26f, 2.0f)) -
                          0.10f * smoothstep(0.55f, 1.0f, v);
            light *= 1.0f + 0.045f * grain[cell];
            // Fine speckle so flat areas do not look printed.
            light *= 1.0f + 0.018f * (speckle[cell] - 0.5f);
            // Slight darkening at both ends.
            light *= 1.0f - 0.20f * (1.0f - smoothstep(0.0f, 0.025f, u));
            // A soft highlight where the light falls on the bronze, paler than
            // the metal itself as a reflection is.
            const float glint = 0.20f * std::exp(-std::pow((u - 0.17f) / 0.20f, 2.0f)) *
                                std::exp(-std::pow((v - 0.34f) / 0.32f, 2.0f));
            const Rgbf lit = mix({base.r * light, base.g * light, base.b * light},
                                 {236.0f * light, 206.0f * light, 168.0f * light}, glint);
            img.over(x, y, lit, 1.0f);
        }

    // Bevel: a lit top edge and a shadowed bottom edge, two layout rows each.
    for (int x = 0; x < sw; ++x)
        for (int k = 0; k < scale; ++k)
        {
            img.over(x, k, {255.0f, 236.0f, 210.0f}, 0.30f);
            img.over(x, scale + k, {255.0f, 236.0f, 210.0f}, 0.12f);
            img.over(x, sh - 1 - k, {0.0f, 0.0f, 0.0f}, 0.55f);
            img.over(x, sh - 1 - scale - k, {0.0f, 0.0f, 0.0f}, 0.22f);
        }

    // A shallow recess behind each knob, so the knobs sit in the panel.
    for (int i = 0; i < 10; ++i)
    {
        const float cx = static_cast<float>(panelColumnCentre(i));
        const float cy = static_cast<float>(kKnobCentreY);
        const int left = (static_cast<int>(cx) - 42) * scale;
        const int top = (kKnobCentreY - 42) * scale;
        for (int y = top; y < top + 85 * scale; ++y)
            for (int x = left; x < left + 85 * scale; ++x)
            {
                const float dx = (x + 0.5f) / s - cx;
                const float dy = (y + 0.5f) / s - cy;
                const float r = std::hypot(dx, dy);
                // Inner shadow at the top of the recess, a lit lip at the bottom.
                const float ring = std::exp(-std::pow((r - 38.5f) / 1.4f, 2.0f));
                const float side = dy / std::max(r, 1e-3f);
                if (side < 0.0f)
                    img.over(x, y, {0.0f, 0.0f, 0.0f}, 0.30f * ring * -side);
                else
                    img.over(x, y, {255.0f, 240.0f, 220.0f}, 0.10f * ring * side);
                const float inside = std::clamp((38.5f - r) * s + 0.5f, 0.0f, 1.0f);
                img.over(x, y, {0.0f, 0.0f, 0.0f}, 0.10f * inside);
            }
    }

    // Title at the top left, fitted at 1x and drawn at the scale's size.
    IText title(20, kColorWhite, "Verdana", true, IText::Align::Near);
    title.size = fittingSize(title, "Vedidiz Oredevodur", 205, 21);
    const int titleWidth = Canvas::measureText(title, "Vedidiz Oredevodur");
    const int titleBottom = 4 + title.size;
    IText scaledTitle = title;
    scaledTitle.size = title.size * scale;
    engraveText(img, scaledTitle, {8 * scale, 4 * scale, 215 * scale, titleBottom * scale},
                "Vedidiz Oredevodur", scale);

    // Thin orange accent under the title.
    for (int x = 8 * scale; x < (8 + titleWidth) * scale; ++x)
    {
        const float t = (static_cast<float>(x) / s - 8.0f) / titleWidth;
        for (int k = 0; k < scale; ++k)
            img.over(x, (titleBottom + 2) * scale + k, {255.0f, 132.0f, 24.0f},
                     0.85f * (1.0f - t * t));
    }

    // The ten labels, centred under the knob columns.
    IText label(13 * scale, kColorWhite, "Verdana", true, IText::Align::Center);
    for (int i = 0; i < 10; ++i)
    {
        const int cx = panelColumnCentre(i);
        engraveText(img, label, {(cx - 51) * scale, 133 * scale, (cx + 51) * scale, 146 * scale},
                    kPanelLabels[i], scale);
    }

    return img.toRgba();
}

RgbaImage drawStereoTitle(int scale)
{
    // On the title's line: the same engraving, smaller, in the orange of the title's accent
    // and the knobs, so the word reads as part of the product's name.
    FloatImage img(kStereoTitleWidth * scale, kStereoTitleHeight * scale);
    IText word(13 * scale, IColor(255, 255, 150, 40), "Verdana", true, IText::Align::Near);
    engraveText(img, word, {0, 5 * scale, kStereoTitleWidth * scale, 21 * scale}, "STEREO",
                scale);
    return img.toRgba();
}

} // namespace Orvo
