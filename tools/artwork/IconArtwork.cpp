/*
 * Draws the icon at several sizes and packs the pictures into one icon file. shadePoint gives the
 * colour at a point in units of the icon's side, so one description serves each size.
 * drawPluginIcon averages a grid of such points per pixel, and writeIcon encodes each picture as
 * PNG or bitmap and puts a directory in front. The multi-byte fields that put16 and put32 write
 * are little-endian.
 */
#include "tools/artwork/IconArtwork.h"

#include "tools/artwork/FloatImage.h"
#include "tools/artwork/RandomSource.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <numbers>
#include <stdexcept>

namespace Orvo
{

namespace
{

constexpr float kPi = std::numbers::pi_v<float>;
// Four by four samples per pixel: the small sizes stay smooth without a separate drawing.
constexpr int kSamples = 4;
constexpr uint64_t kRandomState = 0x1c0de5b10c0ffee1ull;

constexpr Rgbf kBronzeLight{196.0f, 142.0f, 88.0f};
constexpr Rgbf kBronzeDark{74.0f, 48.0f, 28.0f};
constexpr Rgbf kOrange{255.0f, 132.0f, 24.0f};
constexpr Rgbf kCap{58.0f, 58.0f, 62.0f};

// Everything in units of the icon's side, the centre at (0.5, 0.5).
constexpr float kTileMargin = 0.03f;
constexpr float kTileCorner = 0.2f;
constexpr float kKnobX = 0.5f;
constexpr float kKnobY = 0.52f;
constexpr float kBezelRadius = 0.33f;
constexpr float kCapRadius = 0.285f;
constexpr float kDotRing = 0.41f;
constexpr float kDotRadius = 0.03f;
constexpr float kPointerDeg = 60.0f; // clockwise from straight up
constexpr int kDotCount = 9;

// Linear blend: t = 0 gives a and t = 1 gives b. t is not clamped here, so callers keep it within
// 0 to 1.
Rgbf mix(Rgbf a, Rgbf b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Signed distance to the rounded tile (negative inside).
float tileDistance(float x, float y)
{
    // The tile is an inner square of half-side 0.27 grown by the corner radius 0.2, which rounds
    // its corners. At (0.9, 0.5) qx is 0.13, so the distance is -0.07: the edge lies at 0.97.
    const float half = 0.5f - kTileMargin - kTileCorner;
    const float qx = std::max(std::fabs(x - 0.5f) - half, 0.0f);
    const float qy = std::max(std::fabs(y - 0.5f) - half, 0.0f);
    return std::hypot(qx, qy) - kTileCorner;
}

float segmentDistance(float px, float py, float ax, float ay, float bx, float by)
{
    const float vx = bx - ax;
    const float vy = by - ay;
    // t is the nearest position along the segment, clamped so that points beyond an end measure to
    // that end, giving round caps. The two ends must differ, or this divides by zero.
    const float t = std::clamp(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
    return std::hypot(px - (ax + t * vx), py - (ay + t * vy));
}

// One sample is either fully inside the tile (alpha 1) or outside it (alpha 0); soft edges come
// from averaging.
struct Sample
{
    Rgbf colour;
    float alpha = 0.0f;
};

// The colour at one point: tile, knob shadow, dots, bezel, cap and pointer, painted in order.
Sample shadePoint(float x, float y, float grain)
{
    Sample s;
    if (tileDistance(x, y) > 0.0f)
        return s;
    s.alpha = 1.0f;
    // Bronze lit from above, darker towards the bottom edge, with the brushed grain.
    s.colour = mix(kBronzeLight, kBronzeDark, std::clamp((y - 0.05f) / 0.95f, 0.0f, 1.0f));
    // Grain 0 darkens by 5 percent, grain 1 brightens by 5 percent.
    const float g = 1.0f + 0.10f * (grain - 0.5f);
    s.colour = {s.colour.r * g, s.colour.g * g, s.colour.b * g};
    // A darker rim marks the tile's edge.
    if (tileDistance(x, y) > -0.018f)
        s.colour = mix(s.colour, kBronzeDark, 0.6f);

    const float px = x - kKnobX;
    const float py = y - kKnobY;
    const float r = std::hypot(px, py);
    // The shadow disc is 0.02 larger than the bezel and 0.02 lower, so their tops touch. Once the
    // bezel is painted over it, a crescent remains, widest (0.04) at the bottom.
    if (std::hypot(px, py - 0.02f) < kBezelRadius + 0.02f)
        s.colour = mix(s.colour, {0.0f, 0.0f, 0.0f}, 0.35f);

    for (int j = 0; j < kDotCount; ++j)
    {
        // Nine dots from -135 to 135 degrees, 33.75 apart. With the pointer at 60, the six up to
        // 33.75 are orange and the three from 67.5 on are dark.
        const float deg = -135.0f + 270.0f * static_cast<float>(j) / (kDotCount - 1);
        const float rad = deg * kPi / 180.0f;
        // y grows downwards, so a dot at angle rad sits at (sin, -cos) times the ring radius;
        // hence the plus sign.
        const float d = std::hypot(px - std::sin(rad) * kDotRing, py + std::cos(rad) * kDotRing);
        if (d < kDotRadius)
            s.colour = deg <= kPointerDeg ? kOrange : Rgbf{28.0f, 24.0f, 22.0f};
    }

    if (r < kBezelRadius)
    {
        // 1 at the bezel's top edge, 0 at its bottom. The power darkens the middle: 0.5 becomes
        // about 0.35.
        const float light = std::clamp(0.5f - 0.5f * py / kBezelRadius, 0.0f, 1.0f);
        s.colour = mix({18.0f, 18.0f, 20.0f}, {140.0f, 139.0f, 142.0f}, std::pow(light, 1.5f));
    }
    if (r < kCapRadius)
    {
        // Brightest towards the upper left; the cap's centre gets level 0.975.
        const float dome = 0.5f - 0.5f * (py + 0.4f * px) / kCapRadius;
        const float level = 0.75f + 0.45f * dome;
        s.colour = {kCap.r * level, kCap.g * level, kCap.b * level};
        const float rad = kPointerDeg * kPi / 180.0f;
        // The pointer's line ends 0.25 from the centre, and its rounded tip adds 0.035, just
        // reaching the cap's radius of 0.285.
        const float d = segmentDistance(px, py, std::sin(rad) * 0.09f, -std::cos(rad) * 0.09f,
                                        std::sin(rad) * 0.25f, -std::cos(rad) * 0.25f);
        if (d < 0.035f)
            s.colour = kOrange;
    }
    return s;
}

std::vector<uint8_t> encodePng(const RgbaImage& picture)
{
    png_image header;
    std::memset(&header, 0, sizeof header);
    header.version = PNG_IMAGE_VERSION;
    header.width = static_cast<png_uint_32>(picture.width());
    header.height = static_cast<png_uint_32>(picture.height());
    header.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // Without a buffer this call only reports the size needed; the second call writes the bytes
    // and updates size.
    if (!png_image_write_to_memory(&header, nullptr, &size, 0, picture.data(),
                                   picture.width() * 4, nullptr))
        throw std::runtime_error(header.message);
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&header, bytes.data(), &size, 0, picture.data(),
                                   picture.width() * 4, nullptr))
        throw std::runtime_error(header.message);
    bytes.resize(size);
    return bytes;
}

void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFFu);
    put16(out, v >> 16);
}

// A 32-bit device-independent bitmap as icons hold it: the header says twice the height
// (colour rows, then the transparency mask), rows from the bottom, BGRA.
std::vector<uint8_t> encodeBitmap(const RgbaImage& picture)
{
    const int w = picture.width();
    const int h = picture.height();
    // Mask rows hold one bit per pixel, padded to a multiple of 4 bytes: 16 pixels take 4 bytes,
    // 48 take 8.
    const int maskStride = ((w + 31) / 32) * 4;
    std::vector<uint8_t> out;
    // The header's own length: the fields up to the four closing zeros add up to 40 bytes.
    put32(out, 40);
    put32(out, static_cast<uint32_t>(w));
    put32(out, static_cast<uint32_t>(2 * h));
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);
    put32(out, static_cast<uint32_t>(w * h * 4 + maskStride * h));
    for (int k = 0; k < 4; ++k)
        put32(out, 0);
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x)
        {
            const uint8_t* p = picture.row(y) + 4 * x;
            // Pixels are stored as RGBA, so red and blue swap places.
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
        }
    for (int y = h - 1; y >= 0; --y)
    {
        // A set bit marks a fully transparent pixel, the leftmost in the highest bit: x = 10 sets
        // 0x20 in byte 1.
        std::vector<uint8_t> row(static_cast<size_t>(maskStride), 0);
        for (int x = 0; x < w; ++x)
            if (picture.row(y)[4 * x + 3] == 0)
                row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80u >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

} // namespace

RgbaImage drawPluginIcon(int size)
{
    FloatImage img(size, size);
    RandomSource random(kRandomState);
    // One grain value per row of the largest size: streaks along the brushing direction.
    std::vector<float> grain(256);
    for (float& g : grain)
        g = random.uniform();
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            // The mean of the samples, weighted by their coverage.
            Rgbf sum;
            float coverage = 0.0f;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx)
                {
                    // Samples sit at the centres of a 4 by 4 grid, at 0.125, 0.375, 0.625 and
                    // 0.875 of the pixel.
                    const float u = (x + (sx + 0.5f) / kSamples) / size;
                    const float v = (y + (sy + 0.5f) / kSamples) / size;
                    // The grain is picked by height within the icon, so streaks keep their place
                    // at each size. At size 16 the 64 sample rows take every fourth value.
                    const Sample s =
                        shadePoint(u, v, grain[std::min(255, static_cast<int>(v * 256.0f))]);
                    sum = {sum.r + s.colour.r * s.alpha, sum.g + s.colour.g * s.alpha,
                           sum.b + s.colour.b * s.alpha};
                    coverage += s.alpha;
                }
            // Dividing by coverage keeps edge colours undimmed: with 8 of 16 samples inside, the
            // pixel has their mean colour at alpha 0.5. Without coverage the pixel stays
            // transparent and the division is skipped.
            if (coverage > 0.0f)
                img.over(x, y, {sum.r / coverage, sum.g / coverage, sum.b / coverage},
                         coverage / (kSamples * kSamples));
        }
    return img.toRgba();
}

void writeIcon(const std::string& path, const std::vector<RgbaImage>& pictures)
{
    // Everything is encoded before the file is opened, because the directory needs each length,
    // and a rejected picture then leaves an existing file untouched.
    std::vector<std::vector<uint8_t>> images;
    for (const RgbaImage& picture : pictures)
    {
        if (picture.width() != picture.height() || picture.width() < 1 || picture.width() > 256)
            throw std::runtime_error("cannot write icon file " + path +
                                     ": pictures must be square, 1 to 256 pixels");
        try
        {
            images.push_back(picture.width() > 64 ? encodePng(picture) : encodeBitmap(picture));
        }
        catch (const std::runtime_error& e)
        {
            throw std::runtime_error("cannot write icon file " + path + ": " + e.what());
        }
    }
    std::vector<uint8_t> out;
    put16(out, 0);
    put16(out, 1); // an icon, not a cursor
    put16(out, static_cast<uint32_t>(images.size()));
    // Image data starts after the 6-byte header and one 16-byte entry per picture: at 54 for three
    // pictures.
    uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i)
    {
        const int side = pictures[i].width();
        // The side has one byte, so 256 is written as 0.
        out.push_back(static_cast<uint8_t>(side == 256 ? 0 : side));
        out.push_back(static_cast<uint8_t>(side == 256 ? 0 : side));
        out.push_back(0);
        out.push_back(0);
        put16(out, 1);
        put16(out, 32);
        put32(out, static_cast<uint32_t>(images[i].size()));
        put32(out, offset);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const auto& image : images)
        out.insert(out.end(), image.begin(), image.end());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // A failed open also leaves the stream in a failed state, so it is reported here too.
    if (!file)
        throw std::runtime_error("cannot write icon file " + path + ": write failed");
}

void writePluginIconFile(const std::string& path)
{
    std::vector<RgbaImage> pictures;
    // Each size is drawn afresh rather than scaled down, and kIconSizes sets the order in the
    // file.
    for (const int size : kIconSizes)
        pictures.push_back(drawPluginIcon(size));
    writeIcon(path, pictures);
}

} // namespace Orvo
