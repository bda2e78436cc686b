/*
 * Keeps the points sorted by insertion into a fixed array, of which only the first count_ slots
 * are valid. reset therefore just sets the count to zero.
 */
#include "tools/vst3host/ParamValueQueue.h"

namespace Orvo::Vst3Host
{

void ParamValueQueue::reset(Vst::ParamID id)
{
    id_ = id;
    count_ = 0;
}

Vst::tresult ParamValueQueue::getPoint(Vst::int32 index, Vst::int32& sampleOffset,
                                       Vst::ParamValue& value)
{
    if (index < 0 || index >= count_)
        return Vst::kResultFalse;
    sampleOffset = points_[index].offset;
    value = points_[index].value;
    return Vst::kResultOk;
}

Vst::tresult ParamValueQueue::addPoint(Vst::int32 sampleOffset, Vst::ParamValue value,
                                       Vst::int32& index)
{
    // Searching from the back finds the slot at once when points arrive in order.
    Vst::int32 at = count_;
    while (at > 0 && points_[at - 1].offset > sampleOffset)
        --at;
    if (at > 0 && points_[at - 1].offset == sampleOffset)
    {
        points_[at - 1].value = value;
        index = at - 1;
        return Vst::kResultOk;
    }
    // Checked after the replacement above, so a full queue still accepts a new value at an
    // existing offset.
    if (count_ == kMaxPoints)
        return Vst::kResultFalse;
    // Moves the last point first so none is overwritten: adding 15 to 0, 10, 20 shifts 20 to slot
    // 3 and frees slot 2.
    for (Vst::int32 k = count_; k > at; --k)
        points_[k] = points_[k - 1];
    points_[at] = {sampleOffset, value};
    ++count_;
    index = at;
    return Vst::kResultOk;
}

} // namespace Orvo::Vst3Host
