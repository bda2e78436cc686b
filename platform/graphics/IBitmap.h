#pragma once

#include "platform/graphics/RgbaImage.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Orvo
{

// A shared, read-only image: either decoded already, or decoded on first use
// (the first draw) by a function that every copy shares, so it runs once.
// main thread (any one thread at a time for a first use)
class SharedImage
{
public:
    SharedImage() = default;
    // An image already decoded (or not owned, with a no-op deleter).
    template <class T>
    SharedImage(std::shared_ptr<T> decoded) : ready_(std::move(decoded))
    {
    }
    // An image decoded when first asked for; decode may return null.
    static SharedImage deferred(std::function<std::shared_ptr<const RgbaImage>()> decode)
    {
        SharedImage image;
        image.deferred_ = std::make_shared<Deferred>();
        image.deferred_->decode = std::move(decode);
        return image;
    }

    // The image, decoding it on first use; null when there is none.
    const RgbaImage* get() const
    {
        if (ready_ || !deferred_)
            return ready_.get();
        std::lock_guard<std::mutex> lock(deferred_->mutex);
        if (deferred_->decode)
        {
            deferred_->image = deferred_->decode();
            deferred_->decode = nullptr;
        }
        return deferred_->image.get();
    }
    const RgbaImage* operator->() const { return get(); }
    const RgbaImage& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    struct Deferred
    {
        std::mutex mutex;
        std::function<std::shared_ptr<const RgbaImage>()> decode;
        std::shared_ptr<const RgbaImage> image;
    };
    std::shared_ptr<const RgbaImage> ready_;
    std::shared_ptr<Deferred> deferred_;
};

// The same picture drawn at factor times the resolution of a bitmap's image.
struct ScaledImage
{
    int factor = 1;
    SharedImage image;
};

// A bitmap record: the image (shared, never copied) and how it divides into
// frames stacked from top to bottom, with the same picture at higher
// resolutions for a scaled editor (smallest factor first). width and height
// are the 1x image's, in layout pixels. An empty record (no image) draws
// nothing.
struct IBitmap
{
    SharedImage image;
    int width = 0;
    int height = 0;
    int frameCount = 1;
    std::vector<ScaledImage> larger{};

    // Decodes a deferred image to tell.
    bool empty() const { return !image || image->empty(); }
    // Height of one frame: the strip's height divided by the frame count.
    int frameHeight() const { return frameCount > 0 ? height / frameCount : height; }
};

} // namespace Orvo
