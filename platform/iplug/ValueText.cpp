/*
 * Screens typed text before strtod sees it, since strtod alone would also take hexadecimal, "nan"
 * and other leading white space such as a newline.
 */
#include "platform/iplug/ValueText.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace Orvo
{

namespace
{

// Whether text starts with "inf" in any case ("inf", "Infinity", ...).
bool startsWithInfinity(const char* text)
{
    // The && chain stops at the terminator, so text shorter than three characters is not read past
    // its end.
    return std::tolower(static_cast<unsigned char>(text[0])) == 'i' &&
           std::tolower(static_cast<unsigned char>(text[1])) == 'n' &&
           std::tolower(static_cast<unsigned char>(text[2])) == 'f';
}

} // namespace

bool parseDecimalText(const char* text, double& value)
{
    if (text == nullptr)
        return false;
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
    const bool startsWithNumber =
        std::isdigit(static_cast<unsigned char>(digits[0])) ||
        (digits[0] == '.' && std::isdigit(static_cast<unsigned char>(digits[1])));
    if (!(startsWithNumber || startsWithInfinity(digits)) ||
        (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')))
        return false;
    char* end = nullptr;
    // Parsing starts at p, not at digits, to keep the sign: "-.5 dB" gives -0.5.
    const double parsed = std::strtod(p, &end);
    if (end == p || std::isnan(parsed))
        return false;
    value = parsed;
    return true;
}

} // namespace Orvo
