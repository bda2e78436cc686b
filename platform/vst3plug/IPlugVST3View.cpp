#include "platform/vst3plug/IPlugVST3View.h"

#include <cstdint>
#include <cstring>

#include "platform/graphics/IGraphics.h"
#include "platform/vst3plug/IPlugVST3.h"
#include "platform/vst3plug/IPlugVST3Internal.h"
#if defined(_WIN32)
#include "platform/win32/Win32EditorWindow.h"
#else
#include "platform/vst3plug/X11EditorEmbedding.h"
#include "platform/x11/X11DesktopScale.h"
#endif

namespace Orvo
{

using namespace Vst;

namespace
{

// The host's virtual key codes the value entry understands.
enum VirtualKey : int16
{
    kKeyBack = 1,
    kKeyReturn = 4,
    kKeyEscape = 6,
    kKeyEnd = 9,
    kKeyHome = 10,
    kKeyLeft = 11,
    kKeyRight = 13,
    kKeyEnter = 19,
    kKeyDelete = 22,
    kKeyNumpad0 = 24,
    kKeyNumpad9 = 33,
    kKeyAdd = 35,
    kKeySubtract = 37,
    kKeyDecimal = 38,
};

IKeyPress keyFromHost(char16 key, int16 keyCode)
{
    using Key = IKeyPress::Key;
    switch (keyCode)
    {
    case kKeyBack:
        return IKeyPress::special(Key::Backspace);
    case kKeyReturn:
    case kKeyEnter:
        return IKeyPress::special(Key::Enter);
    case kKeyEscape:
        return IKeyPress::special(Key::Escape);
    case kKeyDelete:
        return IKeyPress::special(Key::Delete);
    case kKeyLeft:
        return IKeyPress::special(Key::Left);
    case kKeyRight:
        return IKeyPress::special(Key::Right);
    case kKeyHome:
        return IKeyPress::special(Key::Home);
    case kKeyEnd:
        return IKeyPress::special(Key::End);
    case kKeyAdd:
        return IKeyPress::typed('+');
    case kKeySubtract:
        return IKeyPress::typed('-');
    case kKeyDecimal:
        return IKeyPress::typed('.');
    default:
        break;
    }
    if (keyCode >= kKeyNumpad0 && keyCode <= kKeyNumpad9)
        return IKeyPress::typed(static_cast<char>('0' + (keyCode - kKeyNumpad0)));
    if (key >= 0x20 && key < 0x7F)
        return IKeyPress::typed(static_cast<char>(key));
    return IKeyPress::special(Key::Other);
}

Linux::IRunLoop* queryRunLoop(IPlugFrame* frame)
{
    void* obj = nullptr;
    if (frame->queryInterface(Linux::IRunLoop::iid, &obj) != kResultOk)
        return nullptr;
    return static_cast<Linux::IRunLoop*>(obj);
}

} // namespace

IPlugVST3View::IPlugVST3View(IPlugVST3& plug) : plug_(plug)
{
    plug_.viewCreated(this); // first: if it throws, no reference has been taken
    plug_.addRef();
#if !defined(_WIN32)
    // Hosts ask the size before they attach: the desktop's scale counts from here on.
    if (hasEditor())
    {
        desktopFactor_ = desktopEditorScale();
        plug_.editorScale().apply(desktopFactor_);
    }
#endif
    if (const IPlugEditor* editor = plug_.getGUI())
        hostSize_ = ViewRect{0, 0, editor->width(), editor->height()};
    knownSize_ = hostSize_;
}

IPlugVST3View::~IPlugVST3View()
{
    // As in removed(): the hook still sees the window it was opened with.
    if (attached_)
        plug_.onEditorClosed();
    closeNativeWindow();
    releaseRunLoop();
    if (frame_ != nullptr)
        frame_->release();
    if (plug_.numViews() == 1)
    {
        // The host's factor went with its last view: the next one starts at the platform's.
        EditorScale& scale = plug_.editorScale();
        scale.forgetHostFactor();
        scale.apply();
    }
    plug_.viewDestroyed(this);
    plug_.release(); // last: it may destroy the plugin
}

bool IPlugVST3View::hasEditor() const
{
    return plug_.getGUI() != nullptr;
}

IGraphics* IPlugVST3View::graphics() const
{
    return dynamic_cast<IGraphics*>(plug_.getGUI());
}

void IPlugVST3View::openNativeWindow(void* parent)
{
    // An editor that the graphics layer does not draw has no window here.
    IGraphics* editor = graphics();
    if (editor == nullptr)
        return;
    closeNativeWindow(); // attached again without removed: move to the new parent
#if defined(_WIN32)
    // Without a factor from the host, the DPI scale of the window the editor lives in.
    plug_.editorScale().apply(
        Win32EditorWindow::dpiScaleOf(static_cast<Win32EditorWindow::WindowHandle>(parent)));
    // The parent is the host's HWND; the window's messages come through the host's loop.
    window_ = std::make_unique<Win32EditorWindow>(
        *editor, static_cast<Win32EditorWindow::WindowHandle>(parent));
    window_->setDpiChangedHook([this](double dpiScale) { platformScaleChanged(dpiScale); });
#else
    plug_.editorScale().apply(desktopFactor_);
    if (runLoop_ == nullptr && frame_ != nullptr)
        runLoop_ = queryRunLoop(frame_);
    // The parent is the X window id itself, stored in the pointer.
    embedding_ = std::make_unique<X11EditorEmbedding>(
        *editor, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(parent)), runLoop_);
    // The frame's run loop, where a host offers none on its context, also
    // carries the news of values the host did not send, on the editor's timer.
    embedding_->setTickHook([&plug = plug_] { plug.deliverPendingValuesChanged(); });
#endif
}

void IPlugVST3View::closeNativeWindow()
{
#if defined(_WIN32)
    window_.reset();
#else
    embedding_.reset();
#endif
}

void IPlugVST3View::releaseRunLoop()
{
    if (runLoop_ != nullptr)
        runLoop_->release();
    runLoop_ = nullptr;
}

tresult IPlugVST3View::queryInterface(const char* iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    if (iid == nullptr)
        return kInvalidArgument;
    if (sameTuid(iid, FUnknown::iid) || sameTuid(iid, IPlugView::iid))
        *obj = static_cast<IPlugView*>(this);
    else if (sameTuid(iid, IPlugViewContentScaleSupport::iid))
        *obj = static_cast<IPlugViewContentScaleSupport*>(this);
    else
        return kNoInterface;
    addRef();
    return kResultOk;
}

uint32 IPlugVST3View::addRef()
{
    return refCount_.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32 IPlugVST3View::release()
{
    const uint32 remaining = refCount_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (remaining == 0)
        delete this;
    return remaining;
}

tresult IPlugVST3View::isPlatformTypeSupported(FIDString type)
{
    // By content: the host's string constant is not ours.
    if (type == nullptr || !hasEditor())
        return kResultFalse;
    return std::strcmp(type, kNativePlatformType) == 0 ? kResultTrue : kResultFalse;
}

tresult IPlugVST3View::attached(void* parent, FIDString type)
{
    if (!hasEditor())
        return kResultFalse;
    // Only the native type opens a window; with any other the editor stays
    // closed but the call succeeds.
    const bool native = type != nullptr && std::strcmp(type, kNativePlatformType) == 0;
    parent_ = native ? parent : nullptr;
    if (native)
    {
        try
        {
            openNativeWindow(parent);
        }
        catch (...)
        {
            // No display, a parent that is gone, a visual we cannot draw to.
            parent_ = nullptr;
            return kResultFalse;
        }
    }
    if (!attached_)
    {
        attached_ = true;
        plug_.onEditorOpened();
    }
    // A scale found only now (a window's DPI) makes a size the host has not heard of.
    requestEditorSize();
    return kResultOk;
}

tresult IPlugVST3View::removed()
{
    // The closed hook comes first, while the window is still there, mirroring
    // attached(), which calls the opened hook once the window is open.
    if (attached_)
    {
        attached_ = false;
        plug_.onEditorClosed();
    }
    closeNativeWindow();
    parent_ = nullptr;
    // Kept past setFrame(null) for the handlers; a later attach queries anew.
    releaseRunLoop();
    return kResultOk;
}

tresult IPlugVST3View::onWheel(float distance)
{
    (void)distance;
    return kResultFalse; // not handled: the host keeps its own use of it
}

tresult IPlugVST3View::onKeyDown(char16 key, int16 keyCode, int16 modifiers)
{
    (void)modifiers;
    // Only an open value entry takes keys; everything else stays the host's
    // (its shortcuts work only when we answer false).
    IGraphics* editor = graphics();
    if (editor == nullptr || !editor->textEntry().isOpen())
        return kResultFalse;
    try
    {
        return editor->onKeyDown(keyFromHost(key, keyCode)) ? kResultTrue : kResultFalse;
    }
    catch (...)
    {
        return kResultFalse;
    }
}

tresult IPlugVST3View::onKeyUp(char16 key, int16 keyCode, int16 modifiers)
{
    (void)key, (void)keyCode, (void)modifiers;
    return kResultFalse;
}

tresult IPlugVST3View::getSize(ViewRect* size)
{
    if (size == nullptr)
        return kInvalidArgument;
    const IPlugEditor* editor = plug_.getGUI();
    if (editor == nullptr)
        return kResultFalse;
    *size = ViewRect{0, 0, editor->width(), editor->height()};
    knownSize_ = *size;
    return kResultOk;
}

tresult IPlugVST3View::onSize(ViewRect* newSize)
{
    if (newSize == nullptr)
        return kInvalidArgument;
    hostSize_ = *newSize;
    knownSize_ = *newSize;
    return kResultOk;
}

tresult IPlugVST3View::onFocus(TBool state)
{
    (void)state;
    return kResultFalse;
}

tresult IPlugVST3View::setFrame(IPlugFrame* frame)
{
    if (frame == frame_)
        return kResultOk;
    if (frame != nullptr)
        frame->addRef();
    if (frame_ != nullptr)
        frame_->release();
    frame_ = frame;
#if !defined(_WIN32)
    if (embedding_ != nullptr)
    {
        // Registered handlers stay with the run loop they were given until
        // removed(); a host that sets the frame only after attaching gets
        // them now.
        if (runLoop_ == nullptr && frame_ != nullptr)
        {
            runLoop_ = queryRunLoop(frame_);
            if (runLoop_ != nullptr)
                embedding_->useRunLoop(runLoop_);
        }
        return kResultOk;
    }
#endif
    releaseRunLoop();
    if (frame_ != nullptr)
        runLoop_ = queryRunLoop(frame_);
    return kResultOk;
}

tresult IPlugVST3View::canResize()
{
    return kResultFalse; // a fixed-size panel
}

tresult IPlugVST3View::checkSizeConstraint(ViewRect* rect)
{
    (void)rect;
    return kResultFalse;
}

tresult IPlugVST3View::setContentScaleFactor(ScaleFactor factor)
{
    if (!hasEditor())
        return kResultFalse;
    return vst3detail::guarded([&] {
        if (!plug_.editorScale().setHostFactor(factor))
            return kInvalidArgument;
        // Before attached the host asks getSize, and may call this before setFrame.
        if (attached_)
            requestEditorSize();
        return kResultTrue;
    });
}

#if defined(_WIN32)
void IPlugVST3View::platformScaleChanged(double dpiScale)
{
    EditorScale& scale = plug_.editorScale();
    // The window's DPI only stands in for a scale of the host's.
    if (scale.hasHostFactor())
        return;
    scale.apply(dpiScale);
    requestEditorSize();
}
#endif

void IPlugVST3View::requestEditorSize()
{
    const EditorScale& scale = plug_.editorScale();
    ViewRect wanted{0, 0, scale.width(), scale.height()};
    // By size: some hosts place the rectangles they pass where the view sits in their window.
    if (frame_ == nullptr || (wanted.right == knownSize_.right - knownSize_.left &&
                              wanted.bottom == knownSize_.bottom - knownSize_.top))
        return;
    ViewRect request = wanted;
    // The host answers with onSize within the call, or refuses: the editor then stays at
    // the host's scale in a window the host did not grow.
    if (frame_->resizeView(static_cast<IPlugView*>(this), &request) == kResultOk)
        knownSize_ = wanted;
}

} // namespace Orvo
