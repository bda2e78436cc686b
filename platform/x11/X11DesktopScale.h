#pragma once

#include "platform/session/EditorScale.h"

namespace Orvo
{

// What decides the editor's scale on X11 when the host gives none, as this process finds it:
// Xft.dpi from the resource database the X server holds for the default display ($DISPLAY;
// the RESOURCE_MANAGER property of its first screen's root window, on a connection opened and
// closed for it), GDK_SCALE and QT_SCALE_FACTOR from the environment, and whether Qt is
// loaded. Without a display, no Xft.dpi. Throws nothing. main thread
DesktopScaleSignals readDesktopScaleSignals();

// EditorScale::desktopFactor of what readDesktopScaleSignals finds. main thread
double desktopEditorScale();

} // namespace Orvo
