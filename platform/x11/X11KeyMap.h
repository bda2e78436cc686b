#pragma once

#include "platform/graphics/IKeyPress.h"

namespace Orvo
{

// Turns what XLookupString reports for a key press (its keysym and the
// text it typed) into the key the editor's value entry understands. The
// editing keys go by keysym, so that the keypad's Enter confirms like Return;
// anything else that typed one printable ASCII character is that character.
class X11KeyMap
{
public:
    // keysym: an X KeySym; text/textLength: the bytes XLookupString wrote.
    static IKeyPress fromKeySym(unsigned long keysym, const char* text, int textLength);
};

} // namespace Orvo
