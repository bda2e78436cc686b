// The units and programs role: the root unit, one unit per parameter group,
// and the factory presets' program list.
#include "platform/vst3plug/IPlugVST3.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/vst3plug/IPlugVST3Internal.h"
#include "platform/vst3plug/Utf16Text.h"

namespace Orvo
{

using namespace Vst;
using namespace vst3detail;

// ===== host entry points: validate, forward, answer a result code ==============

int32 IPlugVST3::getUnitCount()
{
    // Building the group list allocates and may throw, and no exception may cross into the host. A
    // count has no room for an error code, so a failure answers with the root unit alone.
    try
    {
        return 1 + static_cast<int32>(groupNames().size());
    }
    catch (...)
    {
        return 1;
    }
}

tresult IPlugVST3::getUnitInfo(int32 unitIndex, UnitInfo& info)
{
    return guarded([&] {
        const std::vector<std::string> groups = groupNames();
        // Index 0 is the root and the groups follow it, so an index equal to the group count is
        // still valid: with 3 groups, 0 to 3 pass and 4 is refused.
        if (unitIndex < 0 || static_cast<size_t>(unitIndex) > groups.size())
            return kResultFalse;
        std::memset(&info, 0, sizeof info);
        info.id = unitIndex;
        // The tree is two levels deep: the root has no parent and each group sits directly under
        // it.
        info.parentUnitId = unitIndex == kRootUnitId ? kNoParentUnitId : kRootUnitId;
        // Groups are shifted by one to make room for the root, so unit 2 takes its name from
        // groups[1].
        copyToUtf16(unitIndex == kRootUnitId ? "Root Unit"
                                             : groups[static_cast<size_t>(unitIndex - 1)].c_str(),
                    info.name, kString128Size);
        // The root unit's programs are the factory presets, selected through
        // the Preset parameter (the list's ID is that parameter's).
        info.programListId = unitIndex == kRootUnitId && numPresets() > 0
                                 ? static_cast<ProgramListID>(kPresetParamId)
                                 : kNoProgramListId;
        return kResultOk;
    });
}

int32 IPlugVST3::getProgramListCount()
{
    // One list, the factory presets, which hosts then offer by name.
    return numPresets() > 0 ? 1 : 0;
}

tresult IPlugVST3::getProgramListInfo(int32 listIndex, ProgramListInfo& info)
{
    if (listIndex != 0)
        return kResultFalse;
    std::memset(&info, 0, sizeof info);
    // This must stay the ID that getUnitInfo puts in the root's programListId, and that
    // getProgramName accepts; the host links the unit, the list and its names through it.
    info.id = static_cast<ProgramListID>(kPresetParamId);
    copyToUtf16("Factory Presets", info.name, kString128Size);
    info.programCount = numPresets();
    return kResultOk;
}

tresult IPlugVST3::getProgramName(ProgramListID listId, int32 programIndex, TChar* name)
{
    if (name == nullptr)
        return kInvalidArgument;
    if (listId != static_cast<ProgramListID>(kPresetParamId))
        return kResultFalse;
    copyToUtf16(presetName(programIndex), name, kString128Size);
    return kResultOk;
}

tresult IPlugVST3::getProgramInfo(ProgramListID listId, int32 programIndex, CString attributeId,
                                  TChar* attributeValue)
{
    (void)listId, (void)programIndex, (void)attributeId, (void)attributeValue;
    return kNotImplemented;
}

tresult IPlugVST3::hasProgramPitchNames(ProgramListID listId, int32 programIndex)
{
    (void)listId, (void)programIndex;
    return kNotImplemented;
}

tresult IPlugVST3::getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch,
                                       TChar* name)
{
    (void)listId, (void)programIndex, (void)midiPitch, (void)name;
    return kNotImplemented;
}

UnitID IPlugVST3::getSelectedUnit()
{
    // The answer is constant because selectUnit accepts no selection.
    return kRootUnitId;
}

tresult IPlugVST3::selectUnit(UnitID unitId)
{
    (void)unitId;
    return kNotImplemented;
}

tresult IPlugVST3::getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                                UnitID& unitId)
{
    (void)type, (void)dir, (void)busIndex, (void)channel, (void)unitId;
    return kNotImplemented;
}

tresult IPlugVST3::setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data)
{
    (void)listOrUnitId, (void)programIndex, (void)data;
    return kNotImplemented;
}

// ===== end of host entry points ================================================

std::vector<std::string> IPlugVST3::groupNames() const
{
    // A group's position here, plus one, is its unit ID. The list is rebuilt on each call, so IDs
    // agree between calls only while the parameters keep their order and group names.
    std::vector<std::string> groups;
    for (int i = 0; i < numParams(); ++i)
    {
        const char* group = getParam(i)->group();
        // Groups are kept in order of first appearance, compared by text. An empty name makes no
        // unit, and a repeated one adds nothing even when its parameters are not adjacent: groups
        // "A", "", "B", "A" give A and B, hence units 1 and 2.
        if (group[0] != '\0' && std::find(groups.begin(), groups.end(), group) == groups.end())
            groups.emplace_back(group);
    }
    return groups;
}

} // namespace Orvo
