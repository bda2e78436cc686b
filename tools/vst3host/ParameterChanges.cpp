/*
 * Collects parameter changes in a fixed array of queues, of which the first count_ are live. add()
 * and addEmptyQueue() both go through addParameterData(), so a queue is found or claimed the same
 * way for them as for a caller using the interface directly.
 */
#include "tools/vst3host/ParameterChanges.h"

namespace Orvo::Vst3Host
{

bool ParameterChanges::add(Vst::ParamID id, Vst::int32 sampleOffset, Vst::ParamValue value)
{
    Vst::int32 index = 0;
    Vst::IParamValueQueue* queue = addParameterData(id, index);
    Vst::int32 pointIndex = 0;
    return queue != nullptr && queue->addPoint(sampleOffset, value, pointIndex) == Vst::kResultOk;
}

bool ParameterChanges::addEmptyQueue(Vst::ParamID id)
{
    Vst::int32 index = 0;
    return addParameterData(id, index) != nullptr;
}

Vst::IParamValueQueue* ParameterChanges::getParameterData(Vst::int32 index)
{
    if (index < 0 || index >= count_)
        return nullptr;
    return &queues_[index];
}

Vst::IParamValueQueue* ParameterChanges::addParameterData(const Vst::ParamID& id, Vst::int32& index)
{
    for (Vst::int32 i = 0; i < count_; ++i)
    {
        if (queues_[i].getParameterId() == id)
        {
            index = i;
            return &queues_[i];
        }
    }
    if (count_ == kMaxQueues)
        return nullptr;
    // clear() resets only count_, so a slot claimed again is reset for its new ID first.
    queues_[count_].reset(id);
    index = count_;
    return &queues_[count_++];
}

} // namespace Orvo::Vst3Host
