#pragma once

namespace Orvo
{

// One key press as the window layer reports it: a printable character, or
// one of the editing keys the value entry understands.
struct IKeyPress
{
    enum class Key
    {
        Character, // `character` holds the typed character
        Backspace,
        Delete,
        Enter,
        Escape,
        Left,
        Right,
        Home,
        End,
        Other
    };

    Key key = Key::Other;
    char character = 0;

    static constexpr IKeyPress typed(char c) { return {Key::Character, c}; }
    static constexpr IKeyPress special(Key k) { return {k, 0}; }
};

} // namespace Orvo
