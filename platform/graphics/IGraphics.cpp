/*
 * Holds the editor's surface, its controls and the value-entry field together. Moves from the
 * plugin or the mouse mark controls dirty; draw() later joins the marked rectangles into one
 * region, clears it and repaints whatever overlaps it. A press stores its control in captured_,
 * which then gets the drags and the release, while begin and end calls to the host enclose the
 * change. An open entry field takes the keys and holds back drags, double clicks and the wheel.
 * Image records are kept per editor by id, their pixels shared across the module.
 */
#include "platform/graphics/IGraphics.h"

#include "platform/graphics/IBitmapControl.h"
#include "platform/graphics/PngCodec.h"
#include "platform/iplug/IPlugBase.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <stdexcept>

namespace Orvo
{

namespace
{

// Tests only the last three letters and asks for no dot; a null name counts as length 0 and fails.
bool endsWithPng(const char* name)
{
    const size_t n = name ? std::strlen(name) : 0;
    if (n < 3)
        return false;
    const char* tail = name + n - 3;
    return std::tolower(static_cast<unsigned char>(tail[0])) == 'p' &&
           std::tolower(static_cast<unsigned char>(tail[1])) == 'n' &&
           std::tolower(static_cast<unsigned char>(tail[2])) == 'g';
}

// The module's decoded images, by resource finder and id: each is decoded by
// the first editor that draws it and then shared read-only by all of them
// for the module's lifetime. A resource that does not decode is not kept.
std::shared_ptr<const RgbaImage> sharedImage(IGraphics::ResourceFinder finder, int id,
                                             std::span<const uint8_t> bytes)
{
    static std::mutex mutex;
    static std::map<std::pair<IGraphics::ResourceFinder, int>, std::shared_ptr<const RgbaImage>>
        images;
    // Held during the decoding too, so when two threads want the same picture the second waits and
    // finds it ready.
    std::lock_guard<std::mutex> lock(mutex);
    // Looking up a new key inserts a null pointer, which marks the picture as still to be decoded.
    // The finder is part of the key because another finder may give the same id another picture.
    std::shared_ptr<const RgbaImage>& image = images[{finder, id}];
    if (!image)
    {
        try
        {
            image = std::make_shared<const RgbaImage>(decodePng(bytes));
        }
        catch (const std::runtime_error&)
        {
            // Takes the null entry out again, so a later request tries anew. image refers into
            // that entry and must not be used after this.
            images.erase({finder, id});
            return {};
        }
    }
    return image;
}

// The size a PNG's header gives: the signature, then the IHDR chunk with the
// width and height as big-endian 32-bit numbers. False when it is no PNG.
bool pngSize(std::span<const uint8_t> bytes, int& width, int& height)
{
    static const uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    // 24 bytes reach to the end of the height: the signature takes 8, the chunk length 4, the
    // chunk name starts at 12, the width at 16 and the height at 20.
    if (bytes.size() < 24 || std::memcmp(bytes.data(), signature, 8) != 0 ||
        std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        return false;
    // Example: the bytes 0, 0, 1, 44 give 1 * 256 + 44 = 300. Each byte is widened to uint32_t
    // first, since a plain one would be shifted as a signed int.
    const auto be32 = [&](size_t at) {
        return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
               (uint32_t{bytes[at + 2]} << 8) | uint32_t{bytes[at + 3]};
    };
    const uint32_t w = be32(16);
    const uint32_t h = be32(20);
    // The upper limit is the largest int, so the casts below keep the value.
    if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu)
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

} // namespace

IGraphics::IGraphics(IPlugBase& plug, int width, int height, ResourceFinder findResource)
    : plug_(plug), findResource_(findResource), width_(width), height_(height)
{
    if (width < 0 || height < 0)
        throw std::invalid_argument("image size must not be negative");
}

// Example: a layout width of 333 at scale 1.5 is 499.5 and gives 500, as lround takes halves away
// from zero.
int IGraphics::width() const
{
    return scale_ == 1.0 ? width_ : static_cast<int>(std::lround(width_ * scale_));
}

int IGraphics::height() const
{
    return scale_ == 1.0 ? height_ : static_cast<int>(std::lround(height_ * scale_));
}

bool IGraphics::setScale(double factor)
{
    // NaN has to be caught before the clamp, which would hand it through.
    const double scale = std::isfinite(factor) ? std::clamp(factor, kMinScale, kMaxScale) : 1.0;
    // Compared after limiting: at scale 3, a factor of 5 changes nothing and returns false.
    if (scale == scale_)
        return false;
    // The surface is not resized here; canvas() notices the difference at its next use. scale_ is
    // set before the watchers are called, so they already read the new size.
    scale_ = scale;
    setAllDirty();
    // A copy: a window may stop watching from its own call.
    const std::vector<SurfaceWatcher*> watchers = watchers_;
    for (SurfaceWatcher* watcher : watchers)
        watcher->surfaceRescaled();
    return true;
}

void IGraphics::addWatcher(SurfaceWatcher* watcher)
{
    if (watcher != nullptr && std::find(watchers_.begin(), watchers_.end(), watcher) == watchers_.end())
        watchers_.push_back(watcher);
}

void IGraphics::removeWatcher(SurfaceWatcher* watcher)
{
    watchers_.erase(std::remove(watchers_.begin(), watchers_.end(), watcher), watchers_.end());
}

// Sets scale_ directly, because setScale would tell the watchers. The picture is copied before the
// second drawAll(), since going back to the editor's own scale rebuilds the surface.
RgbaImage IGraphics::snapshot(double scale)
{
    const double ownScale = scale_;
    scale_ = std::isfinite(scale) ? std::clamp(scale, kMinScale, kMaxScale) : 1.0;
    drawAll();
    RgbaImage picture = canvas().image();
    if (scale_ != ownScale)
    {
        scale_ = ownScale;
        drawAll();
    }
    // The drawing took the controls' marks, which the windows' next redraw needs.
    if (!watchers_.empty())
        setAllDirty();
    return picture;
}

// Makes the surface anew when its size or scale no longer fits. The scale is compared as well
// because rounding can hide a change: 100 layout pixels give 100 at scale 1 and at 1.001. A new
// surface is black, so code that changes scale_ must also have everything redrawn.
Canvas& IGraphics::canvas() const
{
    if (canvas_.width() != width() || canvas_.height() != height() || canvas_.scale() != scale_)
    {
        canvas_ = Canvas(width(), height(), kColorBlack);
        canvas_.setScale(scale_);
    }
    return canvas_;
}

IGraphics::~IGraphics() = default;

// Several controls may show one parameter, so the loop goes on after a match. It walks controls_
// without a lock: no control may be attached while another thread can be in here.
void IGraphics::setParameterFromPlug(int paramIdx, double normalized)
{
    for (const auto& c : controls_)
        if (c->paramIdx() == paramIdx)
            c->setValueFromPlug(normalized);
}

IBitmap IGraphics::loadImage(int id, const char* name, int frameCount,
                             std::span<const ScaledId> larger)
{
    if (!endsWithPng(name) || frameCount < 1)
        return {};
    auto found = images_.find(id);
    if (found == images_.end())
    {
        const std::span<const uint8_t> bytes =
            findResource_ ? findResource_(id) : std::span<const uint8_t>{};
        int width = 0;
        int height = 0;
        // A null finder leaves bytes empty and returns here, which is why the finder is called
        // below without a test. A failed load is not stored in images_.
        if (!pngSize(bytes, width, height))
            return {};
        // Decoded on the first draw, once per module: an editor that is never
        // shown decodes nothing. A damaged image then draws nothing.
        const ResourceFinder finder = findResource_;
        const auto deferred = [finder](int resource)
        {
            return SharedImage::deferred([finder, resource]
                                         { return sharedImage(finder, resource, finder(resource)); });
        };
        IBitmap record{deferred(id), width, height, 1, {}};
        for (const ScaledId& scaled : larger)
        {
            int largerWidth = 0;
            int largerHeight = 0;
            // Example: for a picture of 100 x 50, the resource with factor 2 must be exactly 200 x
            // 100.
            if (scaled.factor > 1 && pngSize(finder(scaled.id), largerWidth, largerHeight) &&
                largerWidth == width * scaled.factor && largerHeight == height * scaled.factor)
                record.larger.push_back({scaled.factor, deferred(scaled.id)});
        }
        std::sort(record.larger.begin(), record.larger.end(),
                  [](const ScaledImage& a, const ScaledImage& b) { return a.factor < b.factor; });
        found = images_.emplace(id, record).first;
    }
    // The frame count goes into the copy, so one id can serve strips cut differently. The larger
    // pictures are those named when the id was first loaded; later calls do not read their list.
    IBitmap bitmap = found->second;
    bitmap.frameCount = frameCount;
    return bitmap;
}

// Takes ownership; control must not be null.
int IGraphics::attachControl(std::unique_ptr<IControl> control)
{
    control->setGraphics(this);
    control->setDirty();
    controls_.push_back(std::move(control));
    return numControls() - 1;
}

// Inserting at the front moves the other controls up by one, so an index of 2 handed out earlier
// is now 3. Pointers to controls stay valid, because the vector holds unique_ptrs.
int IGraphics::attachBackground(int id, const char* name, std::span<const ScaledId> larger)
{
    const IBitmap bitmap = loadImage(id, name, 1, larger);
    auto background = std::make_unique<IBitmapControl>(plug_, 0, 0, -1, bitmap, BlendMode::Copy);
    background->setGraphics(this);
    controls_.insert(controls_.begin(), std::move(background));
    return 0;
}

IControl* IGraphics::control(int index) const
{
    return index >= 0 && index < numControls() ? controls_[index].get() : nullptr;
}

// Searches from the back, the reverse of the drawing order, so the control seen on top wins.
IControl* IGraphics::controlAt(int x, int y) const
{
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
        if ((*it)->isHit(x, y))
            return it->get();
    return nullptr;
}

void IGraphics::onTimer()
{
    // Read once, so that within a tick the controls all get the same time.
    const double now =
        clock_ ? clock_()
               : std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
                     .count();
    for (const auto& c : controls_)
        c->onTimer(now);
}

bool IGraphics::isDirty() const
{
    return entryDirty_ || std::any_of(controls_.begin(), controls_.end(),
                                      [](const auto& c) { return c->isDirty(); });
}

IRect IGraphics::draw()
{
    IRect region;
    // A field that has just closed counts too: its last rectangle must be repainted to show what
    // lay beneath.
    if (entryDirty_)
        region = region.unite(entry_.rect());
    entryDirty_ = false;
    // A control moved by the plugin while this draws is marked again and
    // drawn on the next pass.
    for (const auto& c : controls_)
        if (c->takeDirty())
            region = region.unite(c->rect());
    Canvas& canvas_ = canvas();
    // The region is in layout pixels, as are the controls' rectangles; only surfaceRegion, the
    // result, is in surface pixels.
    region = region.intersect(IRect{0, 0, width_, height_});
    const IRect surfaceRegion = canvas_.toDevice(region).intersect(canvas_.bounds());
    if (surfaceRegion.empty())
        return {};

    canvas_.setClip(region);
    // Whatever no control covers shows black, not the previous picture.
    canvas_.clear(kColorBlack);
    // Unmarked controls are repainted where they overlap the region, since the clear wiped them.
    // Example: with B at x 8 to 20 marked and A at 0 to 10 not, A is drawn again from 8 to 10.
    for (const auto& c : controls_)
        if (c->rect().intersects(region))
            c->draw(canvas_);
    if (entry_.isOpen() && entry_.rect().intersects(region))
        entry_.draw(canvas_);
    canvas_.resetClip();
    return surfaceRegion;
}

void IGraphics::drawAll()
{
    setAllDirty();
    draw();
}

void IGraphics::setAllDirty()
{
    for (const auto& c : controls_)
        c->setDirty();
    entryDirty_ = true;
}

void IGraphics::savePng(const std::string& path) const
{
    canvas().savePng(path);
}

bool IGraphics::onMouseDown(int x, int y, const IMouseMod& mod)
{
    if (entry_.isOpen())
    {
        if (entry_.rect().contains(x, y))
            return true;
        // The press is not used up by closing the field; it goes on to the control under it.
        closeEntry();
    }
    IControl* c = controlAt(x, y);
    captured_ = c;
    if (!c)
        return false;
    // Comes before the control's handler, so a change made there already belongs to the edit.
    if (c->paramIdx() >= 0)
        plug_.beginInformHostOfParamChange(c->paramIdx());
    c->onMouseDown(x, y, mod);
    return true;
}

void IGraphics::onMouseDrag(int x, int y, int dX, int dY, const IMouseMod& mod)
{
    // If the press opened the entry field, further movement must not change the control.
    if (captured_ && !entry_.isOpen())
        captured_->onMouseDrag(x, y, dX, dY, mod);
}

// Does not ask whether the entry field is open: an edit begun on the press has to be ended even
// then.
void IGraphics::onMouseUp(int x, int y, const IMouseMod& mod)
{
    IControl* c = captured_;
    captured_ = nullptr;
    if (!c)
        return;
    c->onMouseUp(x, y, mod);
    if (c->paramIdx() >= 0)
        plug_.endInformHostOfParamChange(c->paramIdx());
}

void IGraphics::onMouseDblClick(int x, int y, const IMouseMod& mod)
{
    if (entry_.isOpen())
        return;
    if (IControl* c = controlAt(x, y))
        c->onMouseDblClick(x, y, mod);
}

void IGraphics::onMouseWheel(int x, int y, const IMouseMod& mod, float d)
{
    if (entry_.isOpen())
        return;
    IControl* c = controlAt(x, y);
    // Controls without a parameter get no wheel events.
    if (!c || c->paramIdx() < 0)
        return;
    plug_.beginInformHostOfParamChange(c->paramIdx());
    c->onMouseWheel(x, y, mod, d);
    plug_.endInformHostOfParamChange(c->paramIdx());
}

bool IGraphics::onKeyDown(const IKeyPress& key)
{
    if (!entry_.isOpen())
        return false;
    switch (entry_.onKey(key))
    {
    case ITextEntry::KeyResult::Ignored:
        return false;
    case ITextEntry::KeyResult::Edited:
        entryDirty_ = true;
        return true;
    case ITextEntry::KeyResult::Confirmed:
        confirmEntry();
        return true;
    case ITextEntry::KeyResult::Cancelled:
        closeEntry();
        return true;
    }
    return false;
}

// Opens nothing when the plugin gives no parameter. A field still open is closed first and its
// text dropped.
void IGraphics::promptUserInput(IControl& control, const IRect& rect)
{
    const IParam* param = plug_.getParam(control.paramIdx());
    if (!param)
        return;
    char text[128] = {};
    param->getDisplayText(text, sizeof text);
    if (entry_.isOpen())
        closeEntry();
    entry_.open(control, rect, control.text(), text);
    entryDirty_ = true;
}

void IGraphics::closeEntry()
{
    // Asked for before close(), which forgets the control.
    if (IControl* c = entry_.control())
        c->setDirty();
    entryDirty_ = true;
    entry_.close();
}

void IGraphics::confirmEntry()
{
    // Control and text are read before closeEntry(), which clears both.
    IControl* c = entry_.control();
    const std::optional<double> typed = ITextEntry::parseNumber(entry_.text());
    closeEntry();
    const IParam* param = c ? plug_.getParam(c->paramIdx()) : nullptr;
    if (!param || !typed)
        return;
    // Example: 150 typed for a range of 0 to 100 becomes 100.
    const double plain = std::clamp(*typed, param->min(), param->max());
    // A typed value is one complete edit for the host, like a wheel step.
    plug_.beginInformHostOfParamChange(c->paramIdx());
    c->setValueFromUser(param->toNormalized(plain));
    plug_.endInformHostOfParamChange(c->paramIdx());
}

} // namespace Orvo
