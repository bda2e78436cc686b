#pragma once

#include "platform/vst3/IParamValueQueue.h"
#include "tools/vst3host/HostObject.h"

#include <array>

namespace Orvo::Vst3Host
{

// The points of one parameter in one block, in fixed storage: adding points
// on the audio thread never allocates. Points are kept ordered by sample
// offset; a point at an offset that already has one replaces its value.
// Values are stored as given (also outside 0..1, or NaN) so that a test can
// send what a careless host would. audio thread
class ParamValueQueue : public HostObject<Vst::IParamValueQueue>
{
public:
    static constexpr int kMaxPoints = 64;

    void reset(Vst::ParamID id);

    Vst::ParamID ORVO_VST_CALL getParameterId() override { return id_; }
    Vst::int32 ORVO_VST_CALL getPointCount() override { return count_; }
    Vst::tresult ORVO_VST_CALL getPoint(Vst::int32 index, Vst::int32& sampleOffset,
                                        Vst::ParamValue& value) override;
    // kResultFalse when the queue is full.
    Vst::tresult ORVO_VST_CALL addPoint(Vst::int32 sampleOffset, Vst::ParamValue value,
                                        Vst::int32& index) override;

private:
    struct Point
    {
        Vst::int32 offset;
        Vst::ParamValue value;
    };

    Vst::ParamID id_ = 0xFFFFFFFF; // no parameter
    Vst::int32 count_ = 0;
    std::array<Point, kMaxPoints> points_{};
};

} // namespace Orvo::Vst3Host
