#pragma once

#include <cstddef>

#include "platform/vst3/FUnknown.h"
#include "platform/vst3/ProcessContext.h"
#include "platform/vst3/SpeakerArrangement.h"

namespace Orvo::Vst
{

class IParameterChanges;
class IEventList;

enum ProcessModes : int32
{
    kRealtime = 0,
    kPrefetch = 1,
    kOffline = 2,
};

enum SymbolicSampleSizes : int32
{
    kSample32 = 0,
    kSample64 = 1,
};

inline constexpr uint32 kNoTail = 0;
inline constexpr uint32 kInfiniteTail = 0xFFFFFFFF;

ORVO_VST_PACK_BEGIN

struct ProcessSetup
{
    int32 processMode;        // ProcessModes
    int32 symbolicSampleSize; // SymbolicSampleSizes
    int32 maxSamplesPerBlock;
    SampleRate sampleRate;
};

// One audio bus of a block. The pointer array has numChannels entries even for
// an inactive bus, whose sample pointers may be null.
struct AudioBusBuffers
{
    int32 numChannels;
    uint64 silenceFlags; // bit n: channel n is silent
    union
    {
        Sample32** channelBuffers32; // valid when the block's sample size is kSample32
        Sample64** channelBuffers64; // valid when it is kSample64
    };
};

// One block. Every pointer may be null, numSamples may be 0 (a parameter flush).
struct ProcessData
{
    int32 processMode;
    int32 symbolicSampleSize;
    int32 numSamples;
    int32 numInputs;  // audio input buses, one AudioBusBuffers each
    int32 numOutputs; // audio output buses
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};

ORVO_VST_PACK_END

#if ORVO_VST_64BIT
static_assert(sizeof(ProcessSetup) == 24);
static_assert(offsetof(ProcessSetup, processMode) == 0);
static_assert(offsetof(ProcessSetup, symbolicSampleSize) == 4);
static_assert(offsetof(ProcessSetup, maxSamplesPerBlock) == 8);
static_assert(offsetof(ProcessSetup, sampleRate) == 16);
static_assert(sizeof(AudioBusBuffers) == 24);
static_assert(offsetof(AudioBusBuffers, numChannels) == 0);
static_assert(offsetof(AudioBusBuffers, silenceFlags) == 8);
static_assert(offsetof(AudioBusBuffers, channelBuffers32) == 16);
static_assert(offsetof(AudioBusBuffers, channelBuffers64) == 16);
static_assert(sizeof(ProcessData) == 80);
static_assert(offsetof(ProcessData, processMode) == 0);
static_assert(offsetof(ProcessData, symbolicSampleSize) == 4);
static_assert(offsetof(ProcessData, numSamples) == 8);
static_assert(offsetof(ProcessData, numInputs) == 12);
static_assert(offsetof(ProcessData, numOutputs) == 16);
static_assert(offsetof(ProcessData, inputs) == 24);
static_assert(offsetof(ProcessData, outputs) == 32);
static_assert(offsetof(ProcessData, inputParameterChanges) == 40);
static_assert(offsetof(ProcessData, outputParameterChanges) == 48);
static_assert(offsetof(ProcessData, inputEvents) == 56);
static_assert(offsetof(ProcessData, outputEvents) == 64);
static_assert(offsetof(ProcessData, processContext) == 72);
#elif ORVO_VST_COM_COMPATIBLE
static_assert(sizeof(ProcessSetup) == 24);
static_assert(sizeof(AudioBusBuffers) == 24);
static_assert(sizeof(ProcessData) == 48);
#else
static_assert(sizeof(ProcessSetup) == 20);
static_assert(sizeof(AudioBusBuffers) == 16);
static_assert(sizeof(ProcessData) == 48);
#endif

// The audio side of a plug-in.
class IAudioProcessor : public FUnknown
{
public:
    // Accept with kResultTrue; otherwise keep (or adapt) the layout and answer
    // kResultFalse. main thread
    virtual tresult ORVO_VST_CALL setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                     SpeakerArrangement* outputs,
                                                     int32 numOuts) = 0;
    // main thread
    virtual tresult ORVO_VST_CALL getBusArrangement(BusDirection dir, int32 index,
                                                    SpeakerArrangement& arr) = 0;
    // main thread
    virtual tresult ORVO_VST_CALL canProcessSampleSize(int32 symbolicSampleSize) = 0;
    // main thread
    virtual uint32 ORVO_VST_CALL getLatencySamples() = 0;
    // Only while inactive. main thread
    virtual tresult ORVO_VST_CALL setupProcessing(ProcessSetup& setup) = 0;
    // Must not lock or allocate. main or audio thread
    virtual tresult ORVO_VST_CALL setProcessing(TBool state) = 0;
    // audio thread
    virtual tresult ORVO_VST_CALL process(ProcessData& data) = 0;
    // kNoTail or kInfiniteTail or a length in samples. main thread
    virtual uint32 ORVO_VST_CALL getTailSamples() = 0;

    static constexpr Tuid iid = makeTuid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
};

} // namespace Orvo::Vst
