#pragma once

#include "platform/graphics/IText.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace Orvo
{

// Process-wide fonts and rendered glyphs. A font is found through the
// platform's font service (FontSource.h) and opened with FreeType once per
// (family, bold) for the life of the process; each glyph is rendered once per size. All methods are thread-safe.
class FontCache
{
public:
    // One rendered glyph: coverage 0..255 in rows from the top; left and top
    // place it relative to the pen on the baseline (top upward, in pixels).
    struct Glyph
    {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        long advance = 0; // to the next glyph, 1/64 pixel
        std::vector<uint8_t> coverage;
    };
    struct PlacedGlyph
    {
        int x = 0; // pen position from the start of the text, whole pixels
        const Glyph* glyph = nullptr;
    };
    // A laid-out line of text. The glyph pointers stay valid for the life of
    // the process.
    struct Layout
    {
        bool hasFont = false;
        int width = 0;     // advance of the whole line, pixels
        int ascender = 0;  // baseline below the top of the cell, pixels
        int descender = 0; // below the baseline, pixels (positive)
        std::vector<PlacedGlyph> glyphs;
    };

    static FontCache& instance();

    Layout layout(const IText& style, std::string_view utf8);

    // The file fontconfig finds for the style's font, falling back to DejaVu
    // Sans; empty when there is none, and on Windows, where GDI hands over the
    // font's bytes instead of a path.
    std::string fontFile(const std::string& family, bool bold);

    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

private:
    FontCache();
    ~FontCache();

    struct Face;
    Face* face(const std::string& family, bool bold);

    std::mutex mutex_;
    void* library_ = nullptr; // FT_Library, kept opaque to users of this header
    std::map<std::pair<std::string, bool>, std::unique_ptr<Face>> faces_;
    std::map<std::tuple<const Face*, int, unsigned, bool>, std::unique_ptr<Glyph>> glyphs_;
};

} // namespace Orvo
