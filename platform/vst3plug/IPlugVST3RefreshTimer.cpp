/*
 * Gives the run loop's timer handler its interface lookup and reference-counted lifetime, and
 * turns each tick into a delivery of the plugin's pending value changes.
 */
#include "platform/vst3plug/IPlugVST3RefreshTimer.h"

#include "platform/vst3plug/IPlugVST3.h"

namespace Orvo
{

using namespace Vst;

tresult IPlugVST3RefreshTimer::queryInterface(const char* iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    if (iid == nullptr)
        return kInvalidArgument;
    if (!sameTuid(iid, FUnknown::iid) && !sameTuid(iid, Linux::ITimerHandler::iid))
        return kNoInterface;
    addRef();
    *obj = static_cast<Linux::ITimerHandler*>(this);
    return kResultOk;
}

uint32 IPlugVST3RefreshTimer::addRef()
{
    return refCount_.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32 IPlugVST3RefreshTimer::release()
{
    // The count is copied to a local because the object may be gone after the delete.
    // Acquire-release ordering makes writes from other holders visible before destruction.
    const uint32 remaining = refCount_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (remaining == 0)
        delete this;
    return remaining;
}

void IPlugVST3RefreshTimer::onTimer()
{
    // A tick that arrives after detach() does nothing.
    if (plug_ != nullptr)
        plug_->deliverPendingValuesChanged();
}

} // namespace Orvo
