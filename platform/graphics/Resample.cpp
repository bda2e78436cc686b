#include "platform/graphics/Resample.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Orvo
{

namespace
{

// One output position's share of the source: the source range [first, first + count) with a
// weight each, adding up to 1.
struct Span
{
    int first = 0;
    std::vector<float> weights;
};

// The source interval of output pixel i is [i * ratio, (i + 1) * ratio); each source pixel weighs
// by its overlap with it. An interval narrower than one pixel (growing) is widened to one pixel
// around its centre, which gives a linear blend of the two nearest source pixels.
std::vector<Span> spans(int sourceSize, int outputSize)
{
    std::vector<Span> out(static_cast<size_t>(outputSize));
    const double ratio = static_cast<double>(sourceSize) / outputSize;
    for (int i = 0; i < outputSize; ++i)
    {
        double from = i * ratio;
        double to = (i + 1) * ratio;
        if (ratio < 1.0)
        {
            const double centre = (from + to) / 2.0;
            from = centre - 0.5;
            to = centre + 0.5;
        }
        from = std::max(from, 0.0);
        to = std::min(to, static_cast<double>(sourceSize));
        const int first = static_cast<int>(std::floor(from));
        const int last = std::min(sourceSize - 1, static_cast<int>(std::ceil(to)) - 1);
        Span& span = out[static_cast<size_t>(i)];
        span.first = first;
        double total = 0.0;
        for (int k = first; k <= last; ++k)
        {
            const double w = std::min(to, k + 1.0) - std::max(from, static_cast<double>(k));
            span.weights.push_back(static_cast<float>(std::max(w, 0.0)));
            total += std::max(w, 0.0);
        }
        for (float& w : span.weights)
            w = total > 0.0 ? static_cast<float>(w / total) : 0.0f;
    }
    return out;
}

} // namespace

RgbaImage resampleFrames(const RgbaImage& source, int frameCount, int frameWidth,
                         int frameHeight)
{
    if (source.empty() || frameCount < 1 || frameWidth <= 0 || frameHeight <= 0)
        return {};
    const int sourceFrameHeight = source.height() / frameCount;
    if (sourceFrameHeight <= 0)
        return {};
    RgbaImage out(frameWidth, frameHeight * frameCount);
    const std::vector<Span> across = spans(source.width(), frameWidth);
    const std::vector<Span> down = spans(sourceFrameHeight, frameHeight);

    // Premultiplied rows of one frame, shrunk across first.
    std::vector<float> narrow(static_cast<size_t>(frameWidth) * sourceFrameHeight * 4);
    for (int f = 0; f < frameCount; ++f)
    {
        for (int y = 0; y < sourceFrameHeight; ++y)
        {
            const uint8_t* row = source.row(f * sourceFrameHeight + y);
            float* dst = narrow.data() + static_cast<size_t>(y) * frameWidth * 4;
            for (int x = 0; x < frameWidth; ++x, dst += 4)
            {
                const Span& s = across[static_cast<size_t>(x)];
                float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
                for (size_t k = 0; k < s.weights.size(); ++k)
                {
                    const uint8_t* p = row + (s.first + static_cast<int>(k)) * 4;
                    const float wa = s.weights[k] * p[3];
                    r += p[0] * wa;
                    g += p[1] * wa;
                    b += p[2] * wa;
                    a += wa;
                }
                dst[0] = r;
                dst[1] = g;
                dst[2] = b;
                dst[3] = a;
            }
        }
        for (int y = 0; y < frameHeight; ++y)
        {
            const Span& s = down[static_cast<size_t>(y)];
            uint8_t* row = out.row(f * frameHeight + y);
            for (int x = 0; x < frameWidth; ++x)
            {
                float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
                for (size_t k = 0; k < s.weights.size(); ++k)
                {
                    const float* p =
                        narrow.data() +
                        (static_cast<size_t>(s.first + static_cast<int>(k)) * frameWidth + x) * 4;
                    r += p[0] * s.weights[k];
                    g += p[1] * s.weights[k];
                    b += p[2] * s.weights[k];
                    a += p[3] * s.weights[k];
                }
                uint8_t* d = row + x * 4;
                // Back to straight alpha; a is in units of 255.
                const auto channel = [a](float v)
                { return static_cast<uint8_t>(std::clamp(std::lround(v / a), 0L, 255L)); };
                if (a > 0.0f)
                {
                    d[0] = channel(r);
                    d[1] = channel(g);
                    d[2] = channel(b);
                }
                d[3] = static_cast<uint8_t>(std::clamp(std::lround(a), 0L, 255L));
            }
        }
    }
    return out;
}

} // namespace Orvo
