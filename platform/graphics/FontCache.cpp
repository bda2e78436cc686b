/*
 * Turns a style and a UTF-8 string into positioned glyph bitmaps. layout() takes the lock, gets a
 * face from face(), sets the size on it, then walks the text by code point, rendering glyphs not
 * met before and advancing a pen. Faces and glyphs sit in two maps behind one mutex, and nothing
 * is erased from them, so the glyph pointers in a Layout stay usable after the lock is released.
 * The size is state of the FreeType face, shared by all sizes of a font, so it is requested again
 * on each call.
 */
#include "platform/graphics/FontCache.h"

#include "platform/graphics/FontSource.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>

namespace Orvo
{

namespace
{

// Decodes one UTF-8 sequence; malformed bytes read as U+FFFD and advance by one.
char32_t nextCodepoint(std::string_view s, size_t& i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    int length = 0;
    char32_t cp = 0;
    if (b0 < 0x80)
    {
        ++i;
        return b0;
    }
    if ((b0 & 0xE0) == 0xC0)
    {
        length = 2;
        cp = b0 & 0x1F;
    }
    else if ((b0 & 0xF0) == 0xE0)
    {
        length = 3;
        cp = b0 & 0x0F;
    }
    else if ((b0 & 0xF8) == 0xF0)
    {
        length = 4;
        cp = b0 & 0x07;
    }
    // Catches stray continuation bytes, lead bytes from 0xF8 up and sequences cut off by the end
    // of the text, before the loop below could read past that end.
    if (length == 0 || i + length > s.size())
    {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < length; ++k)
    {
        // Advancing by one, not by length, lets the byte that broke the sequence be decoded
        // afresh: E2 41 42 gives U+FFFD, then A and B.
        if ((byte(i + k) & 0xC0) != 0x80)
        {
            ++i;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 =
        // 0xE9.
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    i += length;
    return cp;
}

} // namespace

struct FontCache::Face
{
    FT_Face face = nullptr;
    // The font file's bytes when the system handed them over instead of a path; FreeType reads
    // them for as long as the face lives.
    std::vector<uint8_t> bytes;
    bool synthesizeBold = false; // a regular face standing in for a bold one
};

FontCache& FontCache::instance()
{
    static FontCache cache;
    return cache;
}

FontCache::FontCache()
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) == 0)
        library_ = library;
}

FontCache::~FontCache()
{
    // Faces are closed before the library, because FT_Done_FreeType destroys any still open and
    // their handles would then dangle.
    for (auto& [key, face] : faces_)
        if (face && face->face)
            FT_Done_Face(face->face);
    if (library_)
        FT_Done_FreeType(static_cast<FT_Library>(library_));
}

std::string FontCache::fontFile(const std::string& family, bool bold)
{
    std::lock_guard lock(mutex_);
    return findFontSource(family, bold).file;
}

// The caller must hold mutex_; it is not locked here because layout() already holds it and
// std::mutex is not recursive.
FontCache::Face* FontCache::face(const std::string& family, bool bold)
{
    const auto key = std::make_pair(family, bold);
    if (auto it = faces_.find(key); it != faces_.end())
        return it->second.get();

    auto entry = std::make_unique<Face>();
    if (library_)
    {
        FontSource source = findFontSource(family, bold);
        // FT_New_Memory_Face does not copy the buffer, so the entry takes ownership before the
        // face is opened.
        entry->bytes = std::move(source.bytes);
        const auto library = static_cast<FT_Library>(library_);
        FT_Face ftFace = nullptr;
        const bool opened =
            !entry->bytes.empty()
                ? FT_New_Memory_Face(library, entry->bytes.data(),
                                     static_cast<FT_Long>(entry->bytes.size()), 0, &ftFace) == 0
                : !source.file.empty() && FT_New_Face(library, source.file.c_str(), 0, &ftFace) == 0;
        if (opened)
        {
            entry->face = ftFace;
            entry->synthesizeBold = bold && !(ftFace->style_flags & FT_STYLE_FLAG_BOLD);
        }
    }
    // A failed look-up is remembered too, so a missing font costs one search.
    Face* result = entry->face ? entry.get() : nullptr;
    faces_.emplace(key, std::move(entry));
    return result;
}

FontCache::Layout FontCache::layout(const IText& style, std::string_view utf8)
{
    Layout out;
    if (style.size <= 0)
        return out;
    std::lock_guard lock(mutex_);
    Face* entry = face(style.font, style.bold);
    if (!entry)
        return out;
    FT_Face ft = entry->face;

    // The style's size is the cell height (ascender plus descender), which
    // FreeType calls the real dimension of the face.
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
    // FreeType counts in 1/64 pixel here, so a size of 14 asks for 896.
    request.height = static_cast<FT_Long>(style.size) * 64;
    if (FT_Request_Size(ft, &request) != 0)
        return out;
    out.hasFont = true;
    out.ascender = static_cast<int>((ft->size->metrics.ascender + 32) >> 6);
    // FreeType's descender is negative below the baseline, hence the sign change; adding 32 rounds
    // to the nearest pixel, so -200 gives 232 >> 6 = 3.
    out.descender = static_cast<int>((-ft->size->metrics.descender + 32) >> 6);

    const bool mono = style.quality == IText::Quality::NonAntiAliased;
    FT_Pos pen = 0; // 26.6
    FT_UInt previous = 0;
    for (size_t i = 0; i < utf8.size();)
    {
        const char32_t cp = nextCodepoint(utf8, i);
        const FT_UInt index = FT_Get_Char_Index(ft, cp);
        // Index 0 is the font's missing-glyph symbol, so no kerning is applied on either side of
        // it.
        if (previous && index && FT_HAS_KERNING(ft))
        {
            FT_Vector kerning{};
            if (FT_Get_Kerning(ft, previous, index, FT_KERNING_DEFAULT, &kerning) == 0)
                pen += kerning.x;
        }
        previous = index;

        const auto key = std::make_tuple(static_cast<const Face*>(entry), style.size,
                                         static_cast<unsigned>(index), mono);
        auto it = glyphs_.find(key);
        if (it == glyphs_.end())
        {
            auto glyph = std::make_unique<Glyph>();
            FT_Int32 flags = FT_LOAD_DEFAULT | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_LIGHT);
            // A glyph that fails to load is still cached, empty and with zero advance, so it is
            // not retried and the rest of the line is laid out.
            if (FT_Load_Glyph(ft, index, flags) == 0)
            {
                FT_GlyphSlot slot = ft->glyph;
                if (entry->synthesizeBold)
                {
                    // The outline must be thickened before it is rendered. The 40 units are 0.625
                    // pixel at every size, and the advance grows equally to keep the spacing.
                    FT_Outline_Embolden(&slot->outline, 40);
                    slot->advance.x += 40;
                }
                if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_LIGHT) == 0)
                {
                    const FT_Bitmap& bm = slot->bitmap;
                    glyph->left = slot->bitmap_left;
                    glyph->top = slot->bitmap_top;
                    glyph->width = static_cast<int>(bm.width);
                    glyph->height = static_cast<int>(bm.rows);
                    glyph->coverage.resize(static_cast<size_t>(glyph->width) * glyph->height);
                    for (int y = 0; y < glyph->height; ++y)
                    {
                        // Rows are pitch bytes apart, which can exceed the width because of
                        // padding.
                        const unsigned char* src = bm.buffer + y * bm.pitch;
                        for (int x = 0; x < glyph->width; ++x)
                        {
                            // Mono bitmaps pack eight pixels to a byte, leftmost in the highest
                            // bit: x = 10 reads bit 5 of byte 1.
                            const bool monoBit = (src[x >> 3] >> (7 - (x & 7))) & 1;
                            glyph->coverage[y * glyph->width + x] =
                                bm.pixel_mode == FT_PIXEL_MODE_MONO ? (monoBit ? 255 : 0) : src[x];
                        }
                    }
                }
                glyph->advance = slot->advance.x;
            }
            it = glyphs_.emplace(key, std::move(glyph)).first;
        }
        // Only the stored position loses its fraction; the pen keeps it, so errors do not add up.
        // Two advances of 480 (7.5 pixels) put the third glyph at 15, not 14.
        out.glyphs.push_back({static_cast<int>(pen >> 6), it->second.get()});
        pen += it->second->advance;
    }
    out.width = static_cast<int>((pen + 32) >> 6);
    return out;
}

} // namespace Orvo
