/*
 * Moves 8-bit RGBA pixels between PNG data and RgbaImage through libpng. Reading from a file loads
 * it whole and hands the bytes to the in-memory decoder, so both routes share the same checks and
 * errors. Each libpng failure is turned into a std::runtime_error carrying libpng's own message.
 */
#include "platform/graphics/PngCodec.h"

#include <png.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace Orvo
{

// libpng's simplified interface reports errors in the image record instead of
// jumping out with longjmp, so no C++ object is ever skipped over.

RgbaImage decodePng(std::span<const uint8_t> bytes)
{
    png_image header;
    // libpng expects a zeroed record with the version set before the first call.
    std::memset(&header, 0, sizeof header);
    header.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&header, bytes.data(), bytes.size()))
    {
        const std::string reason = header.message;
        png_image_free(&header);
        throw std::runtime_error("cannot decode PNG: " + reason);
    }
    // Set between the two read calls: the first has filled in the file's own format, and the
    // second converts to the one requested here.
    header.format = PNG_FORMAT_RGBA;
    // Keeps width * 4 within int: the largest width accepted, 536870911, gives 2147483644. Both
    // casts to int below rely on this check.
    if (header.width > INT_MAX / 4 || header.height > INT_MAX / 4)
    {
        png_image_free(&header);
        throw std::runtime_error("cannot decode PNG: image too large");
    }
    RgbaImage image(static_cast<int>(header.width), static_cast<int>(header.height));
    // A row stride of 0 means tightly packed rows, which is how RgbaImage stores them. On success
    // this call also releases libpng's read state.
    if (!png_image_finish_read(&header, nullptr, image.data(), 0, nullptr))
    {
        const std::string reason = header.message;
        png_image_free(&header);
        throw std::runtime_error("cannot decode PNG: " + reason);
    }
    return image;
}

RgbaImage readPngFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read PNG file " + path);
    // An empty file gives an empty vector, which decodePng reports as a decoding error.
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    return decodePng(bytes);
}

void writePng(const std::string& path, const uint8_t* rgba, int width, int height)
{
    if (width <= 0 || height <= 0 || rgba == nullptr)
        throw std::runtime_error("cannot write PNG file " + path + ": empty image");
    png_image header;
    std::memset(&header, 0, sizeof header);
    header.version = PNG_IMAGE_VERSION;
    header.width = static_cast<png_uint_32>(width);
    header.height = static_cast<png_uint_32>(height);
    header.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&header, path.c_str(), 0, rgba, width * 4, nullptr))
    {
        const std::string reason = header.message;
        png_image_free(&header);
        throw std::runtime_error("cannot write PNG file " + path + ": " + reason);
    }
}

void writePng(const std::string& path, const RgbaImage& image)
{
    writePng(path, image.data(), image.width(), image.height());
}

} // namespace Orvo
