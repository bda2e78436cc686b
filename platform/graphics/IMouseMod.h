#pragma once

namespace Orvo
{

// Mouse buttons and modifier keys held during a mouse event.
struct IMouseMod
{
    bool left = true;
    bool right = false;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;

    // Shift or Ctrl: the knobs move ten times finer.
    constexpr bool fine() const { return shift || ctrl; }
};

} // namespace Orvo
