#pragma once

#include <atomic>
#include <memory>

#include "platform/vst3/IPlugFrame.h"
#include "platform/vst3/IPlugView.h"
#include "platform/vst3/IPlugViewContentScaleSupport.h"
#include "platform/vst3/IRunLoop.h"
#if defined(_WIN32)
#include "platform/win32/Win32EditorWindow.h"
#endif

namespace Orvo
{

class IGraphics;
class IPlugVST3;
class X11EditorEmbedding;
class Win32EditorWindow;

// The host's handle on the plugin's editor. It holds a reference to its plugin
// instance for as long as it lives, and the instance lists it meanwhile.
// Created with one reference by IPlugVST3::createView. On Linux, attached()
// embeds the editor (when it is the graphics layer's) in the host's X11 window
// and drives it from the host's run loop, taken from the frame.
//
// The display scale: a host's content scale factor (IPlugViewContentScaleSupport, which
// queryInterface answers) is the session's EditorScale; without one the editor draws at 1, on
// Windows at the DPI scale of the parent window it is attached to, and at the new one whenever
// the system says the window's DPI changed (a move to a monitor of another scale), on Linux at
// the desktop's (desktopEditorScale, read when the view is made, before the host asks its
// size). Whenever the editor's size then differs from the one the host knows (from getSize,
// onSize or an earlier request), the view asks the frame's resizeView for it. main thread
class IPlugVST3View : public Vst::IPlugView, public Vst::IPlugViewContentScaleSupport
{
public:
    // The platform type this build embeds into.
#if defined(_WIN32)
    static constexpr const char* kNativePlatformType = Vst::kPlatformTypeHWND;
#else
    static constexpr const char* kNativePlatformType = Vst::kPlatformTypeX11EmbedWindowID;
#endif

    explicit IPlugVST3View(IPlugVST3& plug);
    virtual ~IPlugVST3View();

    IPlugVST3View(const IPlugVST3View&) = delete;
    IPlugVST3View& operator=(const IPlugVST3View&) = delete;

    // The plugin instance this view shows.
    IPlugVST3& plug() const { return plug_; }
    // The frame given by the host, or null. Ours until setFrame(null) or destruction.
    Vst::IPlugFrame* frame() const { return frame_; }
    // The native parent passed to attached (an X11 window id on Linux), or null.
    void* parent() const { return parent_; }
    // The last size the host announced through onSize (starts as the editor's size).
    const Vst::ViewRect& hostSize() const { return hostSize_; }
    // The size the host last heard of: the answer to getSize, an onSize, a resizeView it
    // granted (starts as the editor's size).
    const Vst::ViewRect& knownSize() const { return knownSize_; }
    // The run loop queried from the frame, held until removed() has finished
    // (the host drops the frame before it calls removed), or null.
    Vst::Linux::IRunLoop* runLoop() const { return runLoop_; }
#if defined(_WIN32)
    // The editor's child window in the host's HWND, while attached; else null.
    Win32EditorWindow* nativeWindow() const { return window_.get(); }
#else
    // The editor's window in the host's, while attached; else null.
    X11EditorEmbedding* embedding() const { return embedding_.get(); }
#endif

    // FUnknown
    Vst::tresult ORVO_VST_CALL queryInterface(const char* iid, void** obj) override;
    Vst::uint32 ORVO_VST_CALL addRef() override;
    Vst::uint32 ORVO_VST_CALL release() override;

    // IPlugView
    Vst::tresult ORVO_VST_CALL isPlatformTypeSupported(Vst::FIDString type) override;
    Vst::tresult ORVO_VST_CALL attached(void* parent, Vst::FIDString type) override;
    Vst::tresult ORVO_VST_CALL removed() override;
    Vst::tresult ORVO_VST_CALL onWheel(float distance) override;
    Vst::tresult ORVO_VST_CALL onKeyDown(Vst::char16 key, Vst::int16 keyCode,
                                         Vst::int16 modifiers) override;
    Vst::tresult ORVO_VST_CALL onKeyUp(Vst::char16 key, Vst::int16 keyCode,
                                       Vst::int16 modifiers) override;
    Vst::tresult ORVO_VST_CALL getSize(Vst::ViewRect* size) override;
    Vst::tresult ORVO_VST_CALL onSize(Vst::ViewRect* newSize) override;
    Vst::tresult ORVO_VST_CALL onFocus(Vst::TBool state) override;
    Vst::tresult ORVO_VST_CALL setFrame(Vst::IPlugFrame* frame) override;
    Vst::tresult ORVO_VST_CALL canResize() override;
    Vst::tresult ORVO_VST_CALL checkSizeConstraint(Vst::ViewRect* rect) override;

    // IPlugViewContentScaleSupport: the factor is held and applied at once (within the
    // editor's 1 to 3) and, while attached, the frame is asked for the new size. kResultTrue;
    // kInvalidArgument for a factor that is no number above 0; kResultFalse without an editor.
    Vst::tresult ORVO_VST_CALL setContentScaleFactor(Vst::ScaleFactor factor) override;

private:
    bool hasEditor() const;
    IGraphics* graphics() const;
    void openNativeWindow(void* parent);
    void closeNativeWindow();
    void releaseRunLoop();
    // Asks the frame for the editor's size when the host knows another one.
    void requestEditorSize();
#if defined(_WIN32)
    // The window's DPI changed (the host's window went to a monitor of another scale): the
    // editor takes it, and the host is asked for the new size, unless the host gave a factor.
    void platformScaleChanged(double dpiScale);
#endif

    std::atomic<Vst::uint32> refCount_{1};
#if defined(_WIN32)
    // The window class stays registered while a view may open windows (first: it outlives
    // the window the destructor closes).
    Win32EditorWindow::ClassHold classHold_;
#endif
    IPlugVST3& plug_;
    Vst::IPlugFrame* frame_ = nullptr;
    void* parent_ = nullptr;
    bool attached_ = false;
    Vst::ViewRect hostSize_{};
    Vst::ViewRect knownSize_{};
    Vst::Linux::IRunLoop* runLoop_ = nullptr;
#if defined(_WIN32)
    std::unique_ptr<Win32EditorWindow> window_;
#else
    std::unique_ptr<X11EditorEmbedding> embedding_;
    // The desktop's scale, for as long as the host gives none.
    double desktopFactor_ = 1.0;
#endif
};

} // namespace Orvo
