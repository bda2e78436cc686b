#pragma once

namespace Orvo
{

// A decimal number at the start of text (after blanks), as strtod reads it;
// anything after it (a unit, say) is ignored. Rejects text that does not start
// with a number, hexadecimal, "nan", "inf", values too large for a double and
// a null text; then value is left untouched. Every format reads typed values
// with it. any thread
bool parseDecimalText(const char* text, double& value);

} // namespace Orvo
