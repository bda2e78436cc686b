#pragma once

namespace Orvo
{

class IPlugBase;

// The display scale of a plugin's editor as its host gives it (VST3 setContentScaleFactor, CLAP
// gui.set_scale, the LV2 UI's ui:scaleFactor option), held while the host's view or GUI lives
// and applied to the editor, which resizes the window showing it (IGraphics tells its
// windows). Without a factor from the host the editor draws at the platform's: 1, or on
// Windows the DPI scale of the host's window, which only the window layer can ask. The same
// rule for every format. main thread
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

    // The editor at the host's factor, or at platformFactor (1, a window's DPI scale) while
    // the host gave none.
    void apply(double platformFactor = 1.0);

    // The editor's size in physical pixels, the layout's times its scale; 0 without an editor.
    int width() const;
    int height() const;

private:
    IPlugBase& plug_;
    double hostFactor_ = 0.0;
};

} // namespace Orvo
