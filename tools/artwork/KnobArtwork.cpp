#include "tools/artwork/KnobArtwork.h"

#include "tools/artwork/FloatImage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Orvo
{

namespace
{

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kSweepDeg = 270.0f; // from -135 (lower left) to +135 (lower right)
constexpr float kCentre = kKnobFrameSize / 2.0f;

constexpr float kDotRingRadius = 34.5f;
constexpr float kDotRadius = 2.1f;
constexpr float kBezelRadius = 27.0f;
constexpr float kGapRadius = 24.6f;
constexpr float kFaceRadius = 23.8f;
constexpr float kPointerInner = 9.5f;
constexpr float kPointerOuter = 21.5f;
constexpr float kPointerHalfWidth = 1.55f;

constexpr Rgbf kOrange{255.0f, 132.0f, 24.0f};
constexpr Rgbf kOrangeHot{255.0f, 206.0f, 130.0f};

// Coverage of a pixel by a shape whose signed distance at the pixel's centre
// is d (negative inside): a one-pixel ramp across the edge.
float coverage(float d)
{
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}

float smoothstep(float e0, float e1, float x)
{
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

Rgbf mix(Rgbf a, Rgbf b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgbf shade(Rgbf c, float factor)
{
    return {c.r * factor, c.g * factor, c.b * factor};
}

// Distance from p to the segment a-b.
float segmentDistance(float px, float py, float ax, float ay, float bx, float by)
{
    const float vx = bx - ax;
    const float vy = by - ay;
    const float t = std::clamp(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
    return std::hypot(px - (ax + t * vx), py - (ay + t * vy));
}

// Angle in degrees clockwise from straight up to direction (sin, -cos).
void direction(float degrees, float& dx, float& dy)
{
    const float rad = degrees * kPi / 180.0f;
    dx = std::sin(rad);
    dy = -std::cos(rad);
}

// Draws one frame at `scale` device pixels per layout pixel: every distance is measured in
// layout pixels, and only the anti-aliasing ramps are one device pixel wide.
void drawFrame(FloatImage& img, int top, int frameIndex, int frameCount, bool centred, int scale)
{
    const float s = static_cast<float>(scale);
    const auto coverage = [s](float d) { return Orvo::coverage(d * s); };
    const int size = kKnobFrameSize * scale;
    const float pointerDeg =
        -kSweepDeg / 2.0f + kSweepDeg * static_cast<float>(frameIndex) / (frameCount - 1);
    float pdx = 0.0f;
    float pdy = 0.0f;
    direction(pointerDeg, pdx, pdy);

    // One dot per frame position, so every step of the knob lights one more.
    const int centreDot = (frameCount - 1) / 2;
    const int litFrom = centred ? std::min(frameIndex, centreDot) : 0;
    const int litTo = centred ? std::max(frameIndex, centreDot) : frameIndex;

    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const float px = (x + 0.5f) / s - kCentre;
            const float py = (y + 0.5f) / s - kCentre;
            const float r = std::hypot(px, py);
            const int iy = top + y;

            // Soft shadow cast down onto the panel by the knob.
            {
                const float d = std::hypot(px, py - 2.6f) - (kBezelRadius - 0.5f);
                const float a = 0.62f * (1.0f - smoothstep(-3.0f, 4.5f, d));
                img.over(x, iy, {0.0f, 0.0f, 0.0f}, a);
            }

            // The ring of dots, dark recesses where unlit, glowing where lit.
            for (int j = 0; j < frameCount; ++j)
            {
                float ddx = 0.0f;
                float ddy = 0.0f;
                direction(-kSweepDeg / 2.0f + kSweepDeg * static_cast<float>(j) / (frameCount - 1),
                          ddx, ddy);
                const float cx = ddx * kDotRingRadius;
                const float cy = ddy * kDotRingRadius;
                const float d = std::hypot(px - cx, py - cy);
                if (d > 6.0f)
                    continue;
                const bool lit = j >= litFrom && j <= litTo;
                if (lit)
                {
                    img.over(x, iy, kOrange, 0.38f * std::exp(-(d * d) / (2.0f * 2.1f * 2.1f)));
                    const float t = std::clamp(d / kDotRadius, 0.0f, 1.0f);
                    img.over(x, iy, mix(kOrangeHot, kOrange, t * t), coverage(d - kDotRadius));
                }
                else
                {
                    // A lighter lip below and a dark hole: the dot reads as a
                    // recess in the panel.
                    const float lip = std::hypot(px - cx, py - cy - 0.7f);
                    img.over(x, iy, {150.0f, 140.0f, 128.0f}, 0.30f * coverage(lip - kDotRadius));
                    img.over(x, iy, {20.0f, 19.0f, 18.0f},
                             0.92f * coverage(d - (kDotRadius - 0.2f)));
                }
            }

            if (r > kBezelRadius + 1.0f)
                continue;

            // Bezel: a bevelled collar lit from above.
            {
                const float lightT = std::clamp(0.5f - 0.5f * (py / kBezelRadius), 0.0f, 1.0f);
                Rgbf c =
                    mix({16.0f, 16.0f, 18.0f}, {132.0f, 131.0f, 134.0f}, std::pow(lightT, 1.6f));
                img.over(x, iy, c, coverage(r - kBezelRadius));
                // Dark gap between collar and cap.
                img.over(x, iy, {10.0f, 10.0f, 11.0f}, coverage(r - kGapRadius));
            }

            // The cap: dark grey, machined with a conic sheen, domed lighting.
            const float capCover = coverage(r - kFaceRadius);
            if (capCover > 0.0f)
            {
                const float theta = std::atan2(px, -py); // clockwise from up
                const float conic = 0.5f + 0.5f * std::cos(2.0f * (theta - 0.35f));
                const float dome = 0.5f - 0.5f * (py + 0.4f * px) / kFaceRadius;
                const float spun = 0.5f + 0.5f * std::sin(r * 3.1f);
                float level = 0.72f + 0.30f * conic * conic + 0.32f * dome + 0.03f * spun;
                // Edge darkening rounds the cap off.
                level *= 1.0f - 0.35f * smoothstep(kFaceRadius - 5.0f, kFaceRadius, r);
                Rgbf c = shade({60.0f, 60.0f, 64.0f}, level);
                img.over(x, iy, c, capCover);
                // Soft specular spot where the light above left meets the dome.
                const float spot = std::hypot(px + 7.0f, py + 9.0f);
                img.over(x, iy, {255.0f, 255.0f, 255.0f},
                         capCover * 0.10f * std::exp(-(spot * spot) / (2.0f * 6.0f * 6.0f)));

                // Rim highlight along the top edge of the cap.
                const float rim =
                    coverage(r - kFaceRadius) * (1.0f - coverage(r - (kFaceRadius - 1.3f)));
                const float facing = std::max(0.0f, -py / std::max(r, 1e-3f));
                img.over(x, iy, {235.0f, 235.0f, 240.0f}, 0.55f * rim * facing * facing);

                // Concave centre dimple: dark upper edge, lit lower edge.
                const float dimple = coverage(r - 5.2f);
                if (dimple > 0.0f)
                {
                    const float t = std::clamp(0.5f + 0.5f * py / 5.2f, 0.0f, 1.0f);
                    img.over(x, iy, mix({30.0f, 30.0f, 33.0f}, {78.0f, 78.0f, 83.0f}, t),
                             0.8f * dimple);
                }

                // Pointer: an orange inlay with a soft glow, brighter along its spine.
                const float ax = pdx * kPointerInner;
                const float ay = pdy * kPointerInner;
                const float bx = pdx * kPointerOuter;
                const float by = pdy * kPointerOuter;
                const float d = segmentDistance(px, py, ax, ay, bx, by);
                img.over(x, iy, kOrange,
                         capCover * 0.35f * std::exp(-(d * d) / (2.0f * 1.8f * 1.8f)));
                const float spine = std::clamp(d / kPointerHalfWidth, 0.0f, 1.0f);
                img.over(x, iy, mix(kOrangeHot, kOrange, spine),
                         capCover * coverage(d - kPointerHalfWidth));
            }
        }
}

} // namespace

RgbaImage drawKnobStrip(int frameCount, bool centred, int scale)
{
    const int size = kKnobFrameSize * scale;
    FloatImage img(size, size * frameCount);
    for (int k = 0; k < frameCount; ++k)
        drawFrame(img, k * size, k, frameCount, centred, scale);
    return img.toRgba();
}

} // namespace Orvo
