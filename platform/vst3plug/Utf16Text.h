#pragma once

#include "platform/vst3/Platform.h"

namespace Orvo
{

// Copies an 8-bit text into a UTF-16 buffer of capacity units, widening each
// byte as it is (our texts are ASCII), truncating so that the last unit written
// is a NUL. A null text counts as empty; capacity < 1 writes nothing.
void copyToUtf16(const char* text, Vst::TChar* out, int capacity);

// Copies a UTF-16 text into an 8-bit buffer of capacity bytes, NUL-terminated,
// reading at most maxUnits units (the host's buffer size) and stopping at the
// first NUL. Answers false, leaving out unspecified, for a null text, a unit
// outside ASCII or a text that does not fit, so that no text is half-read.
bool copyToAscii(const Vst::TChar* text, int maxUnits, char* out, int capacity);

// Like strncpy into a fixed field, but always leaves at least one NUL at the
// end of the field and zeroes the rest.
void copyToField(const char* text, char* field, int fieldSize);

} // namespace Orvo
