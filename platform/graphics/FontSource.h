#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Orvo
{

// Where the font for a family and weight comes from: the platform's font service chooses it,
// FreeType renders it, so the text looks the same wherever the same font is found.
struct FontSource
{
    // A font file FreeType opens (Linux, from fontconfig), or empty.
    std::string file;
    // The whole font file as the system holds it (Windows, from GDI), or empty.
    std::vector<std::uint8_t> bytes;

    bool empty() const { return file.empty() && bytes.empty(); }
};

// The font for family in the given weight; when the family is not installed, the platform's
// fallback (DejaVu Sans through fontconfig on Linux; GDI's own substitute on Windows). Empty
// when there is none. Thread-safe.
FontSource findFontSource(const std::string& family, bool bold);

} // namespace Orvo
