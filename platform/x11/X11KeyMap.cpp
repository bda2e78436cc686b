/*
 * Maps an X key press to an editor key in two stages: a switch on the keysym, then the typed text
 * for whatever the switch leaves over.
 */
#include "platform/x11/X11KeyMap.h"

// X headers last: their macros clash with our names.
#include <X11/keysym.h>

namespace Orvo
{

IKeyPress X11KeyMap::fromKeySym(unsigned long keysym, const char* text, int textLength)
{
    using Key = IKeyPress::Key;
    switch (keysym)
    {
    case XK_BackSpace:
        return IKeyPress::special(Key::Backspace);
    case XK_Delete:
    case XK_KP_Delete:
        return IKeyPress::special(Key::Delete);
    case XK_Return:
    case XK_KP_Enter:
        return IKeyPress::special(Key::Enter);
    case XK_Escape:
        return IKeyPress::special(Key::Escape);
    case XK_Left:
    case XK_KP_Left:
        return IKeyPress::special(Key::Left);
    case XK_Right:
    case XK_KP_Right:
        return IKeyPress::special(Key::Right);
    case XK_Home:
    case XK_KP_Home:
        return IKeyPress::special(Key::Home);
    case XK_End:
    case XK_KP_End:
        return IKeyPress::special(Key::End);
    default:
        break;
    }
    // The null and length tests come first because text[0] is read after them. 0x20 to 0x7E
    // passes, so 'a' is typed, while control codes, DEL and bytes from 0x80 up become Key::Other,
    // whether char is signed or not.
    if (text != nullptr && textLength == 1 && text[0] >= 0x20 && text[0] < 0x7F)
        return IKeyPress::typed(text[0]);
    return IKeyPress::special(Key::Other);
}

} // namespace Orvo
