#include "platform/vst3plug/IPlugVST3View.h"

#include <cstring>

#include "platform/vst3plug/IPlugVST3.h"

namespace Orvo
{

using namespace Vst;

IPlugVST3View::IPlugVST3View(IPlugVST3& plug) : plug_(plug)
{
    plug_.viewCreated(this); // first: if it throws, no reference has been taken
    plug_.addRef();
    if (const IPlugEditor* editor = plug_.getGUI())
        hostSize_ = ViewRect{0, 0, editor->width(), editor->height()};
}

IPlugVST3View::~IPlugVST3View()
{
    if (attached_)
        plug_.onEditorClosed();
    if (frame_ != nullptr)
        frame_->release();
    plug_.viewDestroyed(this);
    plug_.release(); // last: it may destroy the plugin
}

bool IPlugVST3View::hasEditor() const
{
    return plug_.getGUI() != nullptr;
}

tresult IPlugVST3View::queryInterface(const char* iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    if (iid == nullptr)
        return kInvalidArgument;
    if (!sameTuid(iid, FUnknown::iid) && !sameTuid(iid, IPlugView::iid))
        return kNoInterface;
    addRef();
    *obj = static_cast<IPlugView*>(this);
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
    // No native window is opened yet, whatever the type: the editor's window
    // layer embeds itself here once it exists.
    parent_ = type != nullptr && std::strcmp(type, kNativePlatformType) == 0 ? parent : nullptr;
    if (!attached_)
    {
        attached_ = true;
        plug_.onEditorOpened();
    }
    return kResultOk;
}

tresult IPlugVST3View::removed()
{
    if (attached_)
    {
        attached_ = false;
        plug_.onEditorClosed();
    }
    parent_ = nullptr;
    return kResultOk;
}

tresult IPlugVST3View::onWheel(float distance)
{
    (void)distance;
    return kResultFalse; // not handled: the host keeps its own use of it
}

tresult IPlugVST3View::onKeyDown(char16 key, int16 keyCode, int16 modifiers)
{
    (void)key, (void)keyCode, (void)modifiers;
    return kResultFalse; // not handled, so the host's shortcuts still work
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
    return kResultOk;
}

tresult IPlugVST3View::onSize(ViewRect* newSize)
{
    if (newSize == nullptr)
        return kInvalidArgument;
    hostSize_ = *newSize;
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

} // namespace Orvo
