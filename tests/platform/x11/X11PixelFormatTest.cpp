#include "platform/x11/X11PixelFormat.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace Orvo::Testing
{
namespace
{

struct FormatCase
{
    const char* name;
    int depth;
    uint32_t red;
    uint32_t green;
    uint32_t blue;
    std::optional<uint32_t> packed; // of R 0x11, G 0x22, B 0x33; nothing when refused
};

class X11PixelFormatTest : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(X11PixelFormatTest, PacksColoursIntoTheVisualsFieldsWithTheRestOpaque)
{
    const FormatCase& c = GetParam();
    const std::optional<X11PixelFormat> format =
        X11PixelFormat::fromMasks(c.depth, c.red, c.green, c.blue);
    ASSERT_EQ(format.has_value(), c.packed.has_value());
    if (!format)
        return;
    EXPECT_EQ(format->pack(0x11, 0x22, 0x33), *c.packed);

    // A row converts pixel by pixel, and the source's alpha plays no part.
    const std::array<uint8_t, 12> rgba = {0x11, 0x22, 0x33, 0x00, //
                                          0xFF, 0x00, 0x80, 0xFF, //
                                          0x00, 0x00, 0x00, 0x7F};
    std::array<uint32_t, 4> pixels = {1, 2, 3, 0xDEADBEEF};
    format->convert(rgba.data(), pixels.data(), 3);
    EXPECT_EQ(pixels[0], *c.packed);
    EXPECT_EQ(pixels[1], format->pack(0xFF, 0x00, 0x80));
    EXPECT_EQ(pixels[2], format->pack(0, 0, 0));
    EXPECT_EQ(pixels[3], 0xDEADBEEFu) << "converted past the count";
}

INSTANTIATE_TEST_SUITE_P(
    Visuals, X11PixelFormatTest,
    ::testing::Values(
        // The usual visuals: XRGB, and ARGB whose alpha byte must be opaque.
        FormatCase{"Xrgb24", 24, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF112233u},
        FormatCase{"Argb32", 32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF112233u},
        // Other byte orders of the same fields.
        FormatCase{"Xbgr24", 24, 0x0000FF, 0x00FF00, 0xFF0000, 0xFF332211u},
        FormatCase{"Rgbx32", 32, 0xFF000000, 0x00FF0000, 0x0000FF00, 0x112233FFu},
        // Refused: fields that are not one byte, other depths, overlaps.
        FormatCase{"Rgb565", 16, 0xF800, 0x07E0, 0x001F, std::nullopt},
        FormatCase{"Depth16WithByteMasks", 16, 0xFF0000, 0x00FF00, 0x0000FF, std::nullopt},
        FormatCase{"Depth30", 30, 0x3FF00000, 0x000FFC00, 0x000003FF, std::nullopt},
        FormatCase{"TenBitFieldsAtDepth32", 32, 0x3FF00000, 0x000FFC00, 0x000003FF, std::nullopt},
        FormatCase{"SplitField", 24, 0xF0F000, 0x000F0F, 0x0000F0, std::nullopt},
        FormatCase{"Overlap", 24, 0xFF0000, 0xFF0000, 0x0000FF, std::nullopt},
        FormatCase{"NoBlue", 24, 0xFF0000, 0x00FF00, 0, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace Orvo::Testing
