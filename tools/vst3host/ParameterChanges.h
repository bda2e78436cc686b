#pragma once

#include "platform/vst3/IParameterChanges.h"
#include "tools/vst3host/HostObject.h"
#include "tools/vst3host/ParamValueQueue.h"

#include <array>

namespace Orvo::Vst3Host
{

// The parameter queues of one block, in fixed storage (no allocation on the
// audio thread). One queue per parameter ID, listed in the order of their
// first change. audio thread
class ParameterChanges : public HostObject<Vst::IParameterChanges>
{
public:
    static constexpr int kMaxQueues = 32;

    // Empties the list for the next block.
    void clear() { count_ = 0; }
    // Adds one point to the queue of `id` (made on first use). False when the
    // list or the queue is full.
    bool add(Vst::ParamID id, Vst::int32 sampleOffset, Vst::ParamValue value);
    // A queue with no points at all, as some hosts send.
    bool addEmptyQueue(Vst::ParamID id);

    Vst::int32 ORVO_VST_CALL getParameterCount() override { return count_; }
    // Null for an index out of range.
    Vst::IParamValueQueue* ORVO_VST_CALL getParameterData(Vst::int32 index) override;
    // The existing queue of id, or a new one; null when the list is full.
    Vst::IParamValueQueue* ORVO_VST_CALL addParameterData(const Vst::ParamID& id,
                                                          Vst::int32& index) override;

private:
    Vst::int32 count_ = 0;
    std::array<ParamValueQueue, kMaxQueues> queues_;
};

} // namespace Orvo::Vst3Host
