#include "platform/x11/X11DesktopScale.h"

#include <cstdlib>

#include <dlfcn.h>

// X headers last: their macros clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xresource.h>

namespace Orvo
{

namespace
{

std::optional<std::string> environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

std::optional<std::string> xftDpiOf(Display* display)
{
    // The property as it was when the connection opened: what a program starting now sees.
    const char* resources = XResourceManagerString(display);
    if (resources == nullptr)
        return std::nullopt;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (database == nullptr)
        return std::nullopt;
    std::optional<std::string> dpi;
    char* type = nullptr;
    XrmValue value{};
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) != 0 && value.addr != nullptr)
        dpi = std::string(value.addr);
    XrmDestroyDatabase(database);
    return dpi;
}

} // namespace

DesktopScaleSignals readDesktopScaleSignals()
{
    DesktopScaleSignals signals;
    try
    {
        signals.gdkScale = environment("GDK_SCALE");
        signals.qtScaleFactor = environment("QT_SCALE_FACTOR");
        // Qt's qVersion has C linkage in Qt 5 and 6: found among the process's global symbols
        // when the host is a Qt program.
        signals.qtHost = dlsym(RTLD_DEFAULT, "qVersion") != nullptr;
        if (Display* display = XOpenDisplay(nullptr))
        {
            signals.xftDpi = xftDpiOf(display);
            XCloseDisplay(display);
        }
    }
    catch (...)
    {
        // Out of memory for a few short strings: what was found stands.
    }
    return signals;
}

double desktopEditorScale()
{
    return EditorScale::desktopFactor(readDesktopScaleSignals());
}

} // namespace Orvo
