#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Orvo
{

class IPlugBase;

// What the desktop and the host's process say about the display scale, for a host that gives
// the editor none (read on X11 by platform/x11's readDesktopScaleSignals).
struct DesktopScaleSignals
{
    // The desktop's Xft.dpi resource, as its text stands in the X resource database (the
    // RESOURCE_MANAGER property of the root window); none when the database has none.
    std::optional<std::string> xftDpi;
    // GDK_SCALE and QT_SCALE_FACTOR of the process's environment, which is the host's.
    std::optional<std::string> gdkScale;
    std::optional<std::string> qtScaleFactor;
    // Qt runs in the process: the host is a Qt program.
    bool qtHost = false;
};

// The display scale of a plugin's editor as its host gives it (VST3 setContentScaleFactor, CLAP
// gui.set_scale, the LV2 UI's ui:scaleFactor option), held while the host's view or GUI lives
// and applied to the editor, which resizes the window showing it (IGraphics tells its
// windows). Without a factor from the host the editor draws at the platform's: 1, or on
// Windows the DPI scale of the host's window, which only the window layer can ask, and on X11
// the desktop's scale (desktopFactor). The same rule for every format. main thread
class EditorScale
{
public:
    explicit EditorScale(IPlugBase& plug) : plug_(plug) {}

    // A factor a host may give: a finite number above 0. The editor takes it within its own
    // limits (1 to 3: a factor below 1 draws at 1, one above 3 at 3).
    static bool accepts(double factor);

    // The host's factor, held and applied at once. False, with nothing changed, for a factor
    // that accepts() refuses.
    bool setHostFactor(double factor);
    bool hasHostFactor() const { return hostFactor_ > 0.0; }
    // 0 while the host gave none.
    double hostFactor() const { return hostFactor_; }
    // The host's view or GUI is gone: the next one starts without its factor.
    void forgetHostFactor() { hostFactor_ = 0.0; }

    // The editor at the host's factor, or at platformFactor (1, a window's DPI scale, the
    // desktop's) while the host gave none.
    void apply(double platformFactor = 1.0);

    // The scale of an Xft.dpi resource's text, as GTK and Qt programs take it: its dots per
    // inch over 96, to the nearest quarter, within the editor's limits (1 to 3). 1 for a text
    // that is not a positive finite number (spaces around it allowed).
    static double xftDpiFactor(std::string_view resource);
    // The scale an editor on X11 takes from the desktop when its host gives none: Xft.dpi's,
    // unless the host's toolkit scales its own windows (GDK_SCALE or QT_SCALE_FACTOR another
    // number than 1, or any Qt host, whose device pixel ratio follows Xft.dpi itself). Such a
    // host sizes the frame it gives the editor at its ratio times the editor's size, and GTK's
    // embedding (suil's) then sizes the editor's window down to the frame's logical size: a
    // larger editor only makes a larger frame. There the editor keeps 1.
    static double desktopFactor(const DesktopScaleSignals& signals);

    // The editor's size in physical pixels, the layout's times its scale; 0 without an editor.
    int width() const;
    int height() const;

private:
    IPlugBase& plug_;
    double hostFactor_ = 0.0;
};

} // namespace Orvo
