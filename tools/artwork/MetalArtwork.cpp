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
// the shadow can be offset and softened.
void engraveText(FloatImage& img, const IText& style, const IRect& rect, const char* text)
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
                img.over(x, y + 1, {0.0f, 0.0f, 0.0f}, 0.55f * a);
                img.over(x + 1, y + 1, {0.0f, 0.0f, 0.0f}, 0.20f * a);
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

RgbaImage drawMetalPanel()
{
    const int w = kPanelWidth;
    const int h = kPanelHeight;
    RandomSource random(kRandomState);
    const std::vector<float> grain = brushedGrain(w, h, random);

    FloatImage img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const float u = (x + 0.5f) / w;
            const float v = (y + 0.5f) / h;
            // Bronze held over the left third, then a long fall to black.
            Rgbf base = mix(kBronzeLight, kBronze, smoothstep(0.0f, 0.33f, u));
            base = mix(base, kNearBlack, std::pow(smoothstep(0.22f, 1.0f, u), 0.85f));

            // A broad sheen across the upper part, as a light above the panel
            // catches the brushed lines, and a darker lower edge.
            float light = 0.90f + 0.20f * std::exp(-std::pow((v - 0.30f) / 0.26f, 2.0f)) -
                          0.10f * smoothstep(0.55f, 1.0f, v);
            light *= 1.0f + 0.045f * grain[static_cast<size_t>(y) * w + x];
            // Fine speckle so flat areas do not look printed.
            light *= 1.0f + 0.018f * (random.uniform() - 0.5f);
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

    // Bevel: a lit top edge and a shadowed bottom edge.
    for (int x = 0; x < w; ++x)
    {
        img.over(x, 0, {255.0f, 236.0f, 210.0f}, 0.30f);
        img.over(x, 1, {255.0f, 236.0f, 210.0f}, 0.12f);
        img.over(x, h - 1, {0.0f, 0.0f, 0.0f}, 0.55f);
        img.over(x, h - 2, {0.0f, 0.0f, 0.0f}, 0.22f);
    }

    // A shallow recess behind each knob, so the knobs sit in the panel.
    for (int i = 0; i < 10; ++i)
    {
        const float cx = static_cast<float>(panelColumnCentre(i));
        const float cy = static_cast<float>(kKnobCentreY);
        for (int y = kKnobCentreY - 42; y <= kKnobCentreY + 42; ++y)
            for (int x = static_cast<int>(cx) - 42; x <= static_cast<int>(cx) + 42; ++x)
            {
                const float dx = x + 0.5f - cx;
                const float dy = y + 0.5f - cy;
                const float r = std::hypot(dx, dy);
                // Inner shadow at the top of the recess, a lit lip at the bottom.
                const float ring = std::exp(-std::pow((r - 38.5f) / 1.4f, 2.0f));
                const float side = dy / std::max(r, 1e-3f);
                if (side < 0.0f)
                    img.over(x, y, {0.0f, 0.0f, 0.0f}, 0.30f * ring * -side);
                else
                    img.over(x, y, {255.0f, 240.0f, 220.0f}, 0.10f * ring * side);
                const float inside = std::clamp(38.5f - r + 0.5f, 0.0f, 1.0f);
                img.over(x, y, {0.0f, 0.0f, 0.0f}, 0.10f * inside);
            }
    }

    // Title at the top left.
    IText title(20, kColorWhite, "Verdana", true, IText::Align::Near);
    title.size = fittingSize(title, "Vedidiz Oredevodur", 205, 21);
    engraveText(img, title, {8, 4, 215, 4 + title.size}, "Vedidiz Oredevodur");

    // Thin orange accent under the title.
    const int titleWidth = Canvas::measureText(title, "Vedidiz Oredevodur");
    for (int x = 8; x < 8 + titleWidth; ++x)
    {
        const float t = static_cast<float>(x - 8) / titleWidth;
        img.over(x, 4 + title.size + 2, {255.0f, 132.0f, 24.0f}, 0.85f * (1.0f - t * t));
    }

    // The ten labels, centred under the knob columns.
    IText label(13, kColorWhite, "Verdana", true, IText::Align::Center);
    for (int i = 0; i < 10; ++i)
    {
        const int cx = panelColumnCentre(i);
        engraveText(img, label, {cx - 51, 133, cx + 51, 146}, kPanelLabels[i]);
    }

    return img.toRgba();
}

} // namespace Orvo
