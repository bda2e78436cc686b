#pragma once

#include "platform/graphics/Canvas.h"
#include "platform/graphics/IBitmap.h"
#include "platform/graphics/IControl.h"
#include "platform/graphics/IKeyPress.h"
#include "platform/graphics/IMouseMod.h"
#include "platform/graphics/ITextEntry.h"
#include "platform/graphics/SurfaceWatcher.h"
#include "platform/iplug/IPlugEditor.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Orvo
{

class IPlugBase;

// The editor: an offscreen RGBA surface, the controls drawn on it (the front
// of the list first, so later controls lie on top), the mouse and key events
// a window layer feeds in, and the value-entry field. A window layer calls
// draw() when isDirty() and copies the returned region of surface() to the
// screen; nothing here knows of windows.
//
// The controls are laid out in layout pixels (the editor's size at scale 1);
// the surface is that size times the display scale, rounded, and everything
// is drawn at the scale (Canvas). Mouse positions come in layout pixels.
class IGraphics : public IPlugEditor
{
public:
    // Looks up a built-in resource by id: the bytes of a PNG file, or empty.
    using ResourceFinder = std::span<const uint8_t> (*)(int id);

    // main thread
    IGraphics(IPlugBase& plug, int width, int height, ResourceFinder findResource = nullptr);
    ~IGraphics() override;

    // The scales an editor draws at.
    static constexpr double kMinScale = 1.0;
    static constexpr double kMaxScale = 3.0;

    // IPlugEditor: the surface's size, round(layout size * scale).
    int width() const override;
    int height() const override;
    // Takes the factor limited to kMinScale..kMaxScale (anything that is not
    // a finite number counts as 1); a new factor redraws everything on a
    // surface of the new size, and every window showing the editor is told.
    // main thread
    bool setScale(double factor) override;
    double scale() const override { return scale_; }
    int layoutWidth() const { return width_; }
    int layoutHeight() const { return height_; }
    // Moves every control bound to paramIdx and marks it for redraw. Touches
    // only atomics: safe from any thread, allocates nothing. any thread
    void setParameterFromPlug(int paramIdx, double normalized) override;

    IPlugBase& plug() { return plug_; }

    // The windows showing this editor (SurfaceWatcher), while they live. main thread
    void addWatcher(SurfaceWatcher* watcher);
    void removeWatcher(SurfaceWatcher* watcher);
    int numWatchers() const { return static_cast<int>(watchers_.size()); }

    // The whole editor drawn at a display scale, for a picture: the watching windows are not
    // told, and the surface is back at the editor's own scale afterwards (redrawn, and marked
    // for the windows to draw again). main thread
    RgbaImage snapshot(double scale);

    // Images: loading reads only the PNG's size; the resource id is decoded
    // once per module, when an editor first draws it, and shared read-only by
    // every record and every editor. Only names ending in "png" (any case) are
    // loaded; a name of another kind, an unknown id or data that is no PNG
    // give an empty record, and so does a PNG that does not decode once it is
    // asked for; an empty record draws nothing. The same picture at higher
    // resolutions comes from the resources `larger` names; one that is
    // missing or not exactly factor times the 1x size is left out. main thread
    struct ScaledId
    {
        int factor;
        int id;
    };
    IBitmap loadImage(int id, const char* name, int frameCount = 1,
                      std::span<const ScaledId> larger = {});

    // Controls. attachControl appends (drawn last, on top); attachBackground
    // loads image id and puts an opaque bitmap control over the whole editor
    // at the front of the list. Both return the control's index. main thread
    int attachControl(std::unique_ptr<IControl> control);
    int attachBackground(int id, const char* name, std::span<const ScaledId> larger = {});
    int numControls() const { return static_cast<int>(controls_.size()); }
    IControl* control(int index) const;
    // The topmost control that takes a mouse event at (x, y), or null.
    IControl* controlAt(int x, int y) const;

    // The window layer's periodic call (every redraw timer tick): controls
    // that move by themselves update, at the time the clock gives. main thread
    void onTimer();
    // The clock onTimer reads, seconds of a monotonic time; tests and pictures
    // of a render give their own. Empty (the default) is std::chrono::steady_clock.
    using Clock = std::function<double()>;
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // Drawing. main thread
    bool isDirty() const;
    // Redraws every control that overlaps the region needing it (the union of
    // the dirty controls and the entry field) and returns that region in
    // surface pixels; empty when nothing needed drawing.
    IRect draw();
    // Redraws everything.
    void drawAll();
    void setAllDirty();
    // The surface is made (black) on first use, so an editor that is never
    // shown costs no pixels.
    const Canvas& surface() const { return canvas(); }
    Canvas& surface() { return canvas(); }
    // Writes the surface as it was last drawn; throws as writePng.
    void savePng(const std::string& path) const;

    // Mouse and keys from the window layer, in layout pixels. A press captures
    // the control under it until the release; on a press on a control bound
    // to a parameter the host is told an edit begins, on the release that it
    // ends. A press outside an open entry field closes it without change.
    // main thread
    bool onMouseDown(int x, int y, const IMouseMod& mod);
    void onMouseDrag(int x, int y, int dX, int dY, const IMouseMod& mod);
    void onMouseUp(int x, int y, const IMouseMod& mod);
    void onMouseDblClick(int x, int y, const IMouseMod& mod);
    // One wheel movement is one complete edit (begin, change, end).
    void onMouseWheel(int x, int y, const IMouseMod& mod, float d);
    // True when the key was used (by the entry field).
    bool onKeyDown(const IKeyPress& key);

    // Opens the entry field over rect for the control's parameter, in the
    // control's text style, filled with the parameter's display text (no
    // unit). Enter reads the number, limits it to the parameter's range and
    // moves the control there as a knob movement would; Escape cancels; a
    // text that is not a finite number cancels too. main thread
    void promptUserInput(IControl& control, const IRect& rect);
    const ITextEntry& textEntry() const { return entry_; }

private:
    void closeEntry();
    void confirmEntry();
    Canvas& canvas() const;

    IPlugBase& plug_;
    ResourceFinder findResource_;
    int width_;
    int height_;
    mutable Canvas canvas_;
    std::vector<std::unique_ptr<IControl>> controls_;
    std::map<int, IBitmap> images_; // one deferred image per id
    double scale_ = 1.0;
    Clock clock_;
    std::vector<SurfaceWatcher*> watchers_;
    IControl* captured_ = nullptr;
    ITextEntry entry_;
    bool entryDirty_ = false;
};

} // namespace Orvo
