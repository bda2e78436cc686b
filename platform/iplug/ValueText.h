#pragma once

namespace Orvo
{

// A decimal number at the start of text (after blanks), as strtod reads it;
// anything after it (a unit, say) is ignored. An infinity, written as such or
// as a number too large for a double, is a number like any other: the caller
// clamps it into the range. Rejects text that does not start with a number,
// hexadecimal, "nan" and a null text; then value is left untouched. The VST3
// adapter reads typed values by the same rule. any thread
bool parseDecimalText(const char* text, double& value);

} // namespace Orvo
