/*
 * Describes how a controller groups its parameters into units and names its program lists. A host
 * walks units and lists by index, reads the ids from the filled records, and passes those ids to
 * the program calls. The two records are filled in caller memory across the binary boundary, so
 * their layouts are pinned by asserts.
 */
#pragma once

#include <cstddef>

#include "platform/vst3/IBStream.h"

namespace Orvo::Vst
{

inline constexpr UnitID kRootUnitId = 0;
// Negative because 0 is already a real unit, the root.
inline constexpr UnitID kNoParentUnitId = -1;
inline constexpr ProgramListID kNoProgramListId = -1;
inline constexpr int32 kAllProgramInvalid = -1;

ORVO_VST_PACK_BEGIN

struct UnitInfo
{
    UnitID id;
    UnitID parentUnitId;
    String128 name;
    // kNoProgramListId when the unit has no list; otherwise it matches the id of a
    // ProgramListInfo.
    ProgramListID programListId;
};

struct ProgramListInfo
{
    ProgramListID id;
    String128 name;
    int32 programCount;
};

ORVO_VST_PACK_END

static_assert(sizeof(UnitInfo) == 268);
// No member needs more than 4-byte alignment, so these offsets hold on 32-bit targets too. The
// name takes 128 * 2 = 256 bytes, which puts programListId at 8 + 256 = 264.
static_assert(offsetof(UnitInfo, id) == 0);
static_assert(offsetof(UnitInfo, parentUnitId) == 4);
static_assert(offsetof(UnitInfo, name) == 8);
static_assert(offsetof(UnitInfo, programListId) == 264);
static_assert(sizeof(ProgramListInfo) == 264);
static_assert(offsetof(ProgramListInfo, id) == 0);
static_assert(offsetof(ProgramListInfo, name) == 4);
static_assert(offsetof(ProgramListInfo, programCount) == 260);

// Units (parameter groups) and program lists of the controller. A separate
// vtable. main thread
class IUnitInfo : public FUnknown
{
public:
    virtual int32 ORVO_VST_CALL getUnitCount() = 0;
    virtual tresult ORVO_VST_CALL getUnitInfo(int32 unitIndex, UnitInfo& info) = 0;
    virtual int32 ORVO_VST_CALL getProgramListCount() = 0;
    // listIndex is a position below getProgramListCount, while the program calls take the id
    // stored in the record. Both are int32, so a mix-up compiles: the list at index 0 may well
    // carry id 7.
    virtual tresult ORVO_VST_CALL getProgramListInfo(int32 listIndex, ProgramListInfo& info) = 0;
    // name: a caller buffer of 128 UTF-16 units.
    virtual tresult ORVO_VST_CALL getProgramName(ProgramListID listId, int32 programIndex,
                                                 TChar* name) = 0;
    virtual tresult ORVO_VST_CALL getProgramInfo(ProgramListID listId, int32 programIndex,
                                                 CString attributeId, TChar* attributeValue) = 0;
    virtual tresult ORVO_VST_CALL hasProgramPitchNames(ProgramListID listId,
                                                       int32 programIndex) = 0;
    virtual tresult ORVO_VST_CALL getProgramPitchName(ProgramListID listId, int32 programIndex,
                                                      int16 midiPitch, TChar* name) = 0;
    virtual UnitID ORVO_VST_CALL getSelectedUnit() = 0;
    virtual tresult ORVO_VST_CALL selectUnit(UnitID unitId) = 0;
    virtual tresult ORVO_VST_CALL getUnitByBus(MediaType type, BusDirection dir, int32 busIndex,
                                               int32 channel, UnitID& unitId) = 0;
    // The first argument is a list id or a unit id; both are plain int32, so the type does not
    // tell which one was passed.
    virtual tresult ORVO_VST_CALL setUnitProgramData(int32 listOrUnitId, int32 programIndex,
                                                     IBStream* data) = 0;

    static constexpr Tuid iid = makeTuid(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
};

} // namespace Orvo::Vst
