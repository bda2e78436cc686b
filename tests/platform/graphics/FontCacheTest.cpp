/*
 * Checks how a font is found for a family name and how FontCache turns a styled text into
 * positioned glyphs. The lookup tests differ by platform: on Windows the font arrives as bytes,
 * elsewhere as a file path. The layout tests run on both and go through the one shared FontCache
 * instance, so glyphs cached by one test can still be there for the next.
 */
#include "platform/graphics/FontCache.h"
#include "platform/graphics/FontSource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <thread>
#include <vector>

namespace Orvo
{
namespace
{

#if defined(_WIN32)
// Windows: GDI chooses the font (under Wine through its font replacements) and hands over the
// whole font file; there is no path to look at.
TEST(FontCache, GdiHandsOverTheWholeFontFileForTheEditorFont)
{
    const FontSource source = findFontSource("Verdana", true);
    // Stops here when the data is shorter than the 12-byte header of such a font file, since the
    // next statement reads its first four bytes.
    ASSERT_GE(source.bytes.size(), 12u);
    // A TrueType or OpenType file: version 1.0, 'true' or 'OTTO' first.
    const std::uint32_t tag = std::uint32_t(source.bytes[0]) << 24 | source.bytes[1] << 16 |
                              source.bytes[2] << 8 | source.bytes[3];
    // The tag is assembled with the first byte highest, as the file stores it, so the comparison
    // does not depend on the machine's byte order.
    EXPECT_TRUE(tag == 0x00010000u || tag == 0x74727565u || tag == 0x4F54544Fu) << std::hex << tag;
}
#else
TEST(FontCache, FindsABoldFaceForTheEditorFontOrItsFallback)
{
    const std::string file = FontCache::instance().fontFile("Verdana", true);
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
}

TEST(FontCache, AnUnknownFamilyFallsBackToDejaVuSans)
{
    // The lookup answers an unknown name with a fallback file, not with an empty path.
    const std::string file = FontCache::instance().fontFile("No Such Family 7f3a", true);
    EXPECT_NE(file.find("DejaVu"), std::string::npos) << file;
}
#endif

TEST(FontCache, LayoutGivesOneGlyphPerCharacterAndACellOfTheStylesSize)
{
    const IText style(10, kColorWhite, "Verdana", true);
    const FontCache::Layout layout = FontCache::instance().layout(style, "10.0 ms");
    ASSERT_TRUE(layout.hasFont);
    // The space counts as a glyph too: "10.0 ms" has 7 characters.
    EXPECT_EQ(layout.glyphs.size(), 7u);
    // Both distances are positive, so their sum is the cell height; one pixel is allowed for
    // rounding.
    EXPECT_NEAR(layout.ascender + layout.descender, 10, 1);
    for (size_t i = 1; i < layout.glyphs.size(); ++i)
        EXPECT_GE(layout.glyphs[i].x, layout.glyphs[i - 1].x);
}

TEST(FontCache, MultiByteCharactersCountOnceAndBrokenBytesDoNotStopTheLine)
{
    const IText style(10, kColorWhite, "Verdana", false);
    EXPECT_EQ(FontCache::instance().layout(style, "\xc2\xb5s").glyphs.size(), 2u); // "µs"
    // The byte 0xff can never occur in UTF-8 and stands as one glyph of its own. The literal is
    // split because the b would otherwise be read as another digit of the hex escape.
    EXPECT_EQ(FontCache::instance()
                  .layout(style, "a\xff"
                                 "b")
                  .glyphs.size(),
              3u);
    // A three-byte sequence cut off after two: each leftover byte counts as one glyph, so with the
    // a there are 3.
    EXPECT_EQ(FontCache::instance().layout(style, "a\xe2\x82").glyphs.size(), 3u);
}

TEST(FontCache, ANonPositiveSizeHasNoFont)
{
    EXPECT_FALSE(FontCache::instance().layout(IText(0, kColorWhite, "Verdana", true), "x").hasFont);
}

// Glyphs are cached across threads; every thread must see the same layout.
TEST(FontCache, ConcurrentLayoutsAgree)
{
    const IText style(13, kColorWhite, "Verdana", true);
    // Measured before the threads start, as the reference for what they find under load.
    const int expected = FontCache::instance().layout(style, "Dry/Wet 0.50").width;
    std::vector<std::thread> threads;
    // Sized in advance, so each thread writes its own element and no lock is needed; the values
    // are read after the joins.
    std::vector<int> widths(8);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [&, t]
            {
                IText own = style;
                // Sizes run from 9 to 16, so the thread with t = 4 uses the same size 13 as the
                // shared style.
                own.size = 9 + t; // different sizes fill the cache concurrently
                for (int i = 0; i < 50; ++i)
                    FontCache::instance().layout(own, "Attack Release 0123456789");
                widths[t] = FontCache::instance().layout(style, "Dry/Wet 0.50").width;
            });
    for (auto& t : threads)
        t.join();
    for (int w : widths)
        EXPECT_EQ(w, expected);
}

} // namespace
} // namespace Orvo
