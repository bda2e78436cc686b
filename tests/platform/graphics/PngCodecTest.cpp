/*
 * Checks PNG writing and reading against each other and against libpng. A pattern image goes out
 * to a temporary file and must come back unchanged, and writing it twice must give equal bytes.
 * Grey and RGB inputs are encoded with libpng directly, so decoding is also tested apart from the
 * writer under test. Failures are expected as runtime errors whose text starts with a fixed
 * phrase.
 */
#include "platform/graphics/PngCodec.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace Orvo
{
namespace
{

std::string tempPath(const char* name)
{
    return (std::filesystem::temp_directory_path() / name).string();
}

// Every combination of channel values and alphas that matter for straight
// alpha: fully transparent pixels with colour, half and full opacity.
RgbaImage patternImage()
{
    RgbaImage image(7, 5);
    // Colours are given alpha first. The factors keep red at 216 or less and green at 252 or less,
    // while alpha and blue wrap at 256. Pixel 1,1 becomes alpha 128 and colour 36, 63, 29.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            image.setPixel(x, y, {(x * 37 + y * 91) % 256, x * 36, y * 63, (x * y * 29) % 256});
    // The loop leaves this pixel all zero, which would survive even if colour were lost. Full
    // colour under zero alpha shows whether the codec multiplies colour by alpha.
    image.setPixel(0, 0, {0, 255, 255, 255});
    return image;
}

std::vector<uint8_t> encodeWithLibpng(const void* pixels, int width, int height, uint32_t format)
{
    png_image header;
    // libpng expects the unused fields to be zero, so the structure is cleared before the version
    // and format are set.
    std::memset(&header, 0, sizeof header);
    header.version = PNG_IMAGE_VERSION;
    header.width = width;
    header.height = height;
    header.format = format;
    png_alloc_size_t size = 0;
    // With no buffer the call only reports the size needed; the second call writes the data.
    EXPECT_TRUE(png_image_write_to_memory(&header, nullptr, &size, 0, pixels, 0, nullptr));
    std::vector<uint8_t> bytes(size);
    EXPECT_TRUE(png_image_write_to_memory(&header, bytes.data(), &size, 0, pixels, 0, nullptr));
    // The second call stores the number of bytes really written, which may be smaller than the
    // buffer.
    bytes.resize(size);
    return bytes;
}

TEST(PngCodec, WriteThenReadGivesBackEveryPixelAndAlpha)
{
    const RgbaImage image = patternImage();
    const std::string path = tempPath("orvo-png-roundtrip.png");
    writePng(path, image);
    const RgbaImage back = readPngFile(path);
    std::remove(path.c_str());
    EXPECT_EQ(back.width(), 7);
    EXPECT_EQ(back.height(), 5);
    EXPECT_TRUE(back == image);
}

// A time stamp or any other changing data in the output would make this fail.
TEST(PngCodec, SamePixelsGiveTheSameFileBytes)
{
    const std::string a = tempPath("orvo-png-a.png");
    const std::string b = tempPath("orvo-png-b.png");
    writePng(a, patternImage());
    writePng(b, patternImage());
    const auto bytesOf = [](const std::string& p)
    {
        std::FILE* f = std::fopen(p.c_str(), "rb");
        std::vector<char> bytes;
        // The character is kept as an int so that a 0xff byte is not taken for the end of the
        // file.
        for (int c; (c = std::fgetc(f)) != EOF;)
            bytes.push_back(static_cast<char>(c));
        std::fclose(f);
        return bytes;
    };
    EXPECT_EQ(bytesOf(a), bytesOf(b));
    std::remove(a.c_str());
    std::remove(b.c_str());
}

TEST(PngCodec, GreyImagesDecodeToOpaqueRgba)
{
    // Two rows of three: pixel 1,0 is 50 and pixel 2,1 is the last value, 255.
    const uint8_t grey[6] = {0, 50, 100, 150, 200, 255};
    const RgbaImage image = decodePng(encodeWithLibpng(grey, 3, 2, PNG_FORMAT_GRAY));
    ASSERT_EQ(image.width(), 3);
    ASSERT_EQ(image.height(), 2);
    EXPECT_EQ(image.pixel(1, 0), (IColor{255, 50, 50, 50}));
    EXPECT_EQ(image.pixel(2, 1), (IColor{255, 255, 255, 255}));
}

TEST(PngCodec, RgbWithoutAlphaDecodesOpaque)
{
    // The channels of each pixel differ, so a swapped order would show.
    const uint8_t rgb[6] = {255, 128, 0, 1, 2, 3};
    const RgbaImage image = decodePng(encodeWithLibpng(rgb, 2, 1, PNG_FORMAT_RGB));
    EXPECT_EQ(image.pixel(0, 0), (IColor{255, 255, 128, 0}));
    EXPECT_EQ(image.pixel(1, 0), (IColor{255, 1, 2, 3}));
}

TEST(PngCodec, BadInputThrowsWithTheReason)
{
    const std::vector<uint8_t> garbage(64, 0x5a);
    // Only the start of the message is fixed; the reason after it may vary.
    const auto expectDecodeError = [](std::span<const uint8_t> bytes)
    {
        try
        {
            decodePng(bytes);
            ADD_FAILURE() << "no exception";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_EQ(std::string(e.what()).rfind("cannot decode PNG: ", 0), 0u) << e.what();
        }
    };
    expectDecodeError(garbage);
    expectDecodeError({});

    // A valid file cut short after its header.
    std::vector<uint8_t> truncated = encodeWithLibpng(patternImage().data(), 7, 5, PNG_FORMAT_RGBA);
    // The signature takes 8 bytes and the header chunk 25, so 40 bytes end 7 bytes into the next
    // chunk.
    truncated.resize(40);
    expectDecodeError(truncated);
}

TEST(PngCodec, FileErrorsNameThePath)
{
    try
    {
        readPngFile("/nonexistent-dir/none.png");
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "cannot read PNG file /nonexistent-dir/none.png");
    }
    try
    {
        writePng("/nonexistent-dir/out.png", patternImage());
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(
            std::string(e.what()).rfind("cannot write PNG file /nonexistent-dir/out.png: ", 0), 0u)
            << e.what();
    }
    // The directory can be written to here, so it is the empty image that has to cause the error.
    EXPECT_THROW(writePng(tempPath("orvo-empty.png"), RgbaImage()), std::runtime_error);
}

} // namespace
} // namespace Orvo
