/*
 * Carries the host's transport, tempo and musical position to the processor as one plain record. A
 * reader tests the bits in state first and then reads the fields they cover, since the other
 * fields may hold stale or unset values. The asserts fix the layout for each alignment rule the
 * targets use.
 */
#pragma once

#include <cstddef>

#include "platform/vst3/Platform.h"

namespace Orvo::Vst
{

ORVO_VST_PACK_BEGIN

struct Chord
{
    uint8 keyNote;
    uint8 rootNote;
    int16 chordMask;
};

struct FrameRate
{
    enum FrameRateFlags : uint32
    {
        kPullDownRate = 1,
        kDropRate = 2,
    };
    // A whole number, so fractional rates need kPullDownRate: 30 with that flag means 30 * 1000 /
    // 1001, about 29.97.
    uint32 framesPerSecond;
    uint32 flags;
};

// The host's transport at the start of a block. Fields other than state,
// sampleRate and projectTimeSamples are valid only with their state flag.
struct ProcessContext
{
    // The three lowest bits report what the transport is doing; the rest mark fields as valid. A
    // state of 0x602 is 0x400 + 0x200 + 0x2: tempo and projectTimeMusic are valid and the
    // transport is playing. These values differ from IProcessContextRequirements::Flags, where
    // 0x400 asks for the transport state, so the two sets must not be mixed.
    enum StatesAndFlags : uint32
    {
        kPlaying = 0x2,
        kCycleActive = 0x4,
        kRecording = 0x8,
        kSystemTimeValid = 0x100,
        kProjectTimeMusicValid = 0x200,
        kTempoValid = 0x400,
        kBarPositionValid = 0x800,
        kCycleValid = 0x1000,
        kTimeSigValid = 0x2000,
        kSmpteValid = 0x4000,
        kClockValid = 0x8000,
        kContTimeValid = 0x20000,
        kChordValid = 0x40000,
    };

    uint32 state;
    SampleRate sampleRate;
    TSamples projectTimeSamples;
    int64 systemTime; // nanoseconds
    TSamples continousTimeSamples;
    TQuarterNotes projectTimeMusic;
    TQuarterNotes barPositionMusic;
    // kCycleValid covers both ends of the cycle.
    TQuarterNotes cycleStartMusic;
    TQuarterNotes cycleEndMusic;
    double tempo; // beats per minute
    int32 timeSigNumerator;
    int32 timeSigDenominator;
    Chord chord;
    // At 25 frames per second, one second is 25 * 80 = 2000 subframes.
    int32 smpteOffsetSubframes; // 1/80 of a frame
    FrameRate frameRate;
    int32 samplesToNextClock;
};

ORVO_VST_PACK_END

static_assert(sizeof(Chord) == 4);
static_assert(sizeof(FrameRate) == 8);
static_assert(offsetof(ProcessContext, state) == 0);
// Compares two neighbouring int64 fields, so it holds whether they are aligned to 4 or 8.
static_assert(offsetof(ProcessContext, systemTime) - offsetof(ProcessContext, projectTimeSamples) ==
              8);
#if ORVO_VST_64BIT || ORVO_VST_COM_COMPATIBLE
// 64-bit targets and Win32 align int64 and double to 8 inside structs.
static_assert(sizeof(ProcessContext) == 112);
// state ends at 4 and four bytes of padding follow. The last field ends at 108, which rounds up to
// 112; with 4-byte alignment both gaps vanish, leaving 104.
static_assert(offsetof(ProcessContext, sampleRate) == 8);
static_assert(offsetof(ProcessContext, projectTimeSamples) == 16);
static_assert(offsetof(ProcessContext, systemTime) == 24);
static_assert(offsetof(ProcessContext, continousTimeSamples) == 32);
static_assert(offsetof(ProcessContext, projectTimeMusic) == 40);
static_assert(offsetof(ProcessContext, barPositionMusic) == 48);
static_assert(offsetof(ProcessContext, cycleStartMusic) == 56);
static_assert(offsetof(ProcessContext, cycleEndMusic) == 64);
static_assert(offsetof(ProcessContext, tempo) == 72);
static_assert(offsetof(ProcessContext, timeSigNumerator) == 80);
static_assert(offsetof(ProcessContext, timeSigDenominator) == 84);
static_assert(offsetof(ProcessContext, chord) == 88);
static_assert(offsetof(ProcessContext, chord) + offsetof(Chord, rootNote) == 89);
static_assert(offsetof(ProcessContext, chord) + offsetof(Chord, chordMask) == 90);
static_assert(offsetof(ProcessContext, smpteOffsetSubframes) == 92);
static_assert(offsetof(ProcessContext, frameRate) == 96);
static_assert(offsetof(ProcessContext, frameRate) + offsetof(FrameRate, flags) == 100);
static_assert(offsetof(ProcessContext, samplesToNextClock) == 104);
#else
// i386 System V aligns int64 and double to 4 inside structs.
static_assert(sizeof(ProcessContext) == 104);
#endif

} // namespace Orvo::Vst
