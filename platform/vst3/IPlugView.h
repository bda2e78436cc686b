#pragma once

#include <cstddef>

#include "platform/vst3/FUnknown.h"

namespace Orvo::Vst
{

class IPlugFrame;

// Physical pixels on Windows and Linux. Not inside the pack push/pop.
struct ViewRect
{
    int32 left;
    int32 top;
    int32 right;
    int32 bottom;

    constexpr int32 getWidth() const { return right - left; }
    constexpr int32 getHeight() const { return bottom - top; }
};

static_assert(sizeof(ViewRect) == 16);
static_assert(offsetof(ViewRect, left) == 0);
static_assert(offsetof(ViewRect, top) == 4);
static_assert(offsetof(ViewRect, right) == 8);
static_assert(offsetof(ViewRect, bottom) == 12);

// Platform type strings; compare them by content, never by pointer.
inline constexpr const char* kPlatformTypeHWND = "HWND";
inline constexpr const char* kPlatformTypeHIView = "HIView";
inline constexpr const char* kPlatformTypeNSView = "NSView";
inline constexpr const char* kPlatformTypeUIView = "UIView";
inline constexpr const char* kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";
inline constexpr const char* kPlatformTypeWaylandSurfaceID = "WaylandSurfaceID";

enum KeyModifier : int16
{
    kShiftKey = 1,
    kAlternateKey = 2,
    kCommandKey = 4, // Ctrl on Windows
    kControlKey = 8, // the Windows key on Windows
};

// The plug-in's editor view. Every call on the main thread.
class IPlugView : public FUnknown
{
public:
    virtual tresult ORVO_VST_CALL isPlatformTypeSupported(FIDString type) = 0;
    // parent: an HWND, or on Linux the X11 window id stored in the pointer.
    virtual tresult ORVO_VST_CALL attached(void* parent, FIDString type) = 0;
    virtual tresult ORVO_VST_CALL removed() = 0;
    // Key and wheel calls answer kResultTrue only when handled.
    virtual tresult ORVO_VST_CALL onWheel(float distance) = 0;
    virtual tresult ORVO_VST_CALL onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult ORVO_VST_CALL onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult ORVO_VST_CALL getSize(ViewRect* size) = 0;
    // The host resized the view; resize the native window only here.
    virtual tresult ORVO_VST_CALL onSize(ViewRect* newSize) = 0;
    virtual tresult ORVO_VST_CALL onFocus(TBool state) = 0;
    // frame is null on teardown.
    virtual tresult ORVO_VST_CALL setFrame(IPlugFrame* frame) = 0;
    virtual tresult ORVO_VST_CALL canResize() = 0;
    // In/out: adjust to the nearest allowed size.
    virtual tresult ORVO_VST_CALL checkSizeConstraint(ViewRect* rect) = 0;

    static constexpr Tuid iid = makeTuid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
};

} // namespace Orvo::Vst
