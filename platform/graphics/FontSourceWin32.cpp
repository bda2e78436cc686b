#include "platform/graphics/FontSource.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace Orvo
{

namespace
{

std::wstring widen(const std::string& text)
{
    if (text.empty())
        return {};
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                            length);
    return wide;
}

// 'ttcf': the header of a font collection, whose fonts GDI reports from offset 0 of the file.
constexpr DWORD kCollectionTable = 0x66637474;

} // namespace

// GDI picks the font (the system's font folder, its substitutes, under Wine its font
// replacements) and hands over the whole font file, which FreeType then renders exactly as on
// Linux.
FontSource findFontSource(const std::string& family, bool bold)
{
    FontSource source;
    LOGFONTW request{};
    request.lfHeight = -10;
    request.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    request.lfCharSet = DEFAULT_CHARSET;
    request.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    const std::wstring name = widen(family);
    wcsncpy(request.lfFaceName, name.c_str(), LF_FACESIZE - 1);

    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return source;
    if (HFONT font = CreateFontIndirectW(&request))
    {
        const HGDIOBJ previous = SelectObject(dc, font);
        DWORD table = 0;
        DWORD size = GetFontData(dc, kCollectionTable, 0, nullptr, 0);
        if (size != GDI_ERROR && size > 0)
            table = kCollectionTable;
        else
            size = GetFontData(dc, 0, 0, nullptr, 0);
        if (size != GDI_ERROR && size > 0)
        {
            source.bytes.resize(size);
            if (GetFontData(dc, table, 0, source.bytes.data(), size) != size)
                source.bytes.clear();
        }
        SelectObject(dc, previous);
        DeleteObject(font);
    }
    DeleteDC(dc);
    return source;
}

} // namespace Orvo
