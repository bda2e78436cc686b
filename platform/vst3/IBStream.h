#pragma once

#include "platform/vst3/FUnknown.h"

namespace Orvo::Vst
{

enum IStreamSeekMode : int32
{
    kIBSeekSet = 0,
    kIBSeekCur = 1,
    kIBSeekEnd = 2,
};

// A host byte stream with one shared read/write position. Implemented by the
// host; used inside getState/setState.
class IBStream : public FUnknown
{
public:
    // numBytesRead / numBytesWritten may be null.
    virtual tresult ORVO_VST_CALL read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
    virtual tresult ORVO_VST_CALL write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
    // mode is an IStreamSeekMode; result may be null.
    virtual tresult ORVO_VST_CALL seek(int64 pos, int32 mode, int64* result) = 0;
    virtual tresult ORVO_VST_CALL tell(int64* pos) = 0;

    static constexpr Tuid iid = makeTuid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
};

} // namespace Orvo::Vst
