/*
 * Resolves a family and weight to a font file path. fontconfig is asked for the requested family
 * first and for the fallback family second; if neither yields a file, a fixed path chosen by
 * weight is used.
 */
#include "platform/graphics/FontSource.h"

#include <fontconfig/fontconfig.h>

#include <strings.h>

namespace Orvo
{

namespace
{

constexpr const char* kFallbackFamily = "DejaVu Sans";
constexpr const char* kFallbackBoldFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kFallbackRegularFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string matchFile(const std::string& name, bool bold, bool exact)
{
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return {};
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    // Both substitutions must precede FcFontMatch, which expects a pattern with the
    // configuration's rules and the defaults already applied.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found)
        return {};
    std::string file;
    bool familyMatches = !exact;
    FcChar8* value = nullptr;
    // A font may carry several family names, such as localised ones, so they are compared in turn,
    // ignoring case, until one matches. Without exact the loop is skipped and the first answer
    // stands.
    for (int k = 0;
         !familyMatches && FcPatternGetString(found, FC_FAMILY, k, &value) == FcResultMatch; ++k)
        familyMatches = strcasecmp(reinterpret_cast<const char*>(value), name.c_str()) == 0;
    // The string belongs to the found pattern, so it is copied before that pattern is destroyed.
    if (familyMatches && FcPatternGetString(found, FC_FILE, 0, &value) == FcResultMatch)
        file = reinterpret_cast<const char*>(value);
    FcPatternDestroy(found);
    return file;
}

} // namespace

// Exact family first: fontconfig always answers with some font, so a substitute is only
// accepted for the fallback family.
FontSource findFontSource(const std::string& family, bool bold)
{
    FontSource source;
    if (FcInit())
    {
        source.file = matchFile(family, bold, true);
        if (source.file.empty())
            source.file = matchFile(kFallbackFamily, bold, true);
    }
    if (source.file.empty())
        source.file = bold ? kFallbackBoldFile : kFallbackRegularFile;
    return source;
}

} // namespace Orvo
