/*
 * Each host callback becomes one Call appended under the mutex, and is answered with kResultOk
 * whatever its arguments. Tests read the log through calls and empty it with clear.
 */
#include "tools/vst3host/ComponentHandlerRecorder.h"

namespace Orvo::Vst3Host
{

std::vector<ComponentHandlerRecorder::Call> ComponentHandlerRecorder::calls() const
{
    std::lock_guard lock(mutex_);
    // The copy is made while the lock is held, so the caller can walk it while further calls
    // arrive.
    return calls_;
}

void ComponentHandlerRecorder::clear()
{
    std::lock_guard lock(mutex_);
    calls_.clear();
}

void ComponentHandlerRecorder::record(const Call& call)
{
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
    // record runs on the plug-in's calling thread, so the id is taken here and not by the callers.
    calls_.back().thread = std::this_thread::get_id();
}

Vst::tresult ComponentHandlerRecorder::beginEdit(Vst::ParamID id)
{
    record({Kind::BeginEdit, id});
    return Vst::kResultOk;
}

Vst::tresult ComponentHandlerRecorder::performEdit(Vst::ParamID id, Vst::ParamValue valueNormalized)
{
    record({Kind::PerformEdit, id, valueNormalized});
    return Vst::kResultOk;
}

Vst::tresult ComponentHandlerRecorder::endEdit(Vst::ParamID id)
{
    record({Kind::EndEdit, id});
    return Vst::kResultOk;
}

Vst::tresult ComponentHandlerRecorder::restartComponent(Vst::int32 flags)
{
    record({Kind::RestartComponent, 0, 0.0, flags});
    return Vst::kResultOk;
}

} // namespace Orvo::Vst3Host
