#pragma once

#include <atomic>
#include <memory>

#include "platform/vst3/IPlugFrame.h"
#include "platform/vst3/IPlugView.h"
#include "platform/vst3/IRunLoop.h"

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
// and drives it from the host's run loop, taken from the frame. main thread
class IPlugVST3View : public Vst::IPlugView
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

private:
    bool hasEditor() const;
    IGraphics* graphics() const;
    void openNativeWindow(void* parent);
    void closeNativeWindow();
    void releaseRunLoop();

    std::atomic<Vst::uint32> refCount_{1};
    IPlugVST3& plug_;
    Vst::IPlugFrame* frame_ = nullptr;
    void* parent_ = nullptr;
    bool attached_ = false;
    Vst::ViewRect hostSize_{};
    Vst::Linux::IRunLoop* runLoop_ = nullptr;
#if defined(_WIN32)
    std::unique_ptr<Win32EditorWindow> window_;
#else
    std::unique_ptr<X11EditorEmbedding> embedding_;
#endif
};

} // namespace Orvo
