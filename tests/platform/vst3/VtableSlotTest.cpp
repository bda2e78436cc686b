/*
 * Pins down the binary layout of the VST3 interface declarations in two ways, since a host calls
 * these methods by table position and not by name. The first test decodes pointers to member
 * functions into slot numbers and compares them with a table of expected ones, without creating
 * any object or making a call. The second builds a small processor and calls two of its methods
 * through the raw table, as a host would, which also exercises the passing of arguments and return
 * values. Both rest on the Itanium C++ ABI, so the code is compiled only for GCC-compatible
 * compilers outside Windows.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/vst3/Vst3.h"

// The slot of every method, as the compiler lays out our declarations, checked
// against the published slot numbers. A method declared out of order, a
// missing one or an overload would shift every slot after it and make the host
// call the wrong function.
#if defined(__GNUC__) && !defined(_WIN32)

namespace Orvo::Vst
{
namespace
{

// In the Itanium C++ ABI a pointer to a virtual member function holds
// 1 + the byte offset of its entry in the vtable. The Arm variant of the ABI
// (aarch64 too, where a function's address may be odd) holds the byte offset
// itself, and twice the this-adjustment + 1 beside it.
template <typename MemberFunction>
long slotOf(MemberFunction method)
{
    // Mirrors the two words of a member function pointer in the ABI's order, so neither the order
    // nor the width of the fields may change.
    struct Representation
    {
        std::uintptr_t pointer;
        std::ptrdiff_t thisAdjustment;
    };
    // Stops the build on a compiler whose member function pointers have another size, where the
    // copy below would read too much or leave fields unset.
    static_assert(sizeof(MemberFunction) == sizeof(Representation));
    Representation r;
    // The language has no cast from a member function pointer to an integer, so the bytes are
    // copied out; memcpy also avoids breaking the aliasing rules.
    std::memcpy(&r, &method, sizeof r);
#if defined(__aarch64__) || defined(__arm__)
    // The low bit of this word marks a virtual function here, so exactly 1 means virtual with no
    // adjustment of this. The -1 matches no expected slot, so such a method fails the test under
    // its own name.
    if (r.thisAdjustment != 1)
        return -1; // not a virtual function of the first base
    return static_cast<long>(r.pointer / sizeof(void*));
#else
    // An odd first word marks a virtual function here, because function addresses are even.
    if ((r.pointer & 1) == 0 || r.thisAdjustment != 0)
        return -1; // not a virtual function of the first base
    // With 8-byte pointers, the entry of slot 9 lies at byte 72 and the pointer holds 73, so (73 -
    // 1) / 8 gives 9.
    return static_cast<long>((r.pointer - 1) / sizeof(void*));
#endif
}

// One row of the table; the slot is already decoded when the row is built, and the method's text
// serves only to name a failure.
struct SlotCase
{
    const char* method;
    long slot;
    long expected;
};

// Builds the name and the slot from the same tokens, so a failure message can't name another
// method than the one measured. Taking the address without a target type also means that an
// overloaded method doesn't compile here.
#define ORVO_SLOT(Interface, method, expected) {#Interface "::" #method, slotOf(&Interface::method), expected}

TEST(VtableSlotTest, EveryMethodSitsInItsPublishedSlot)
{
    // Slots count inherited methods first. FUnknown fills 0 to 2, so an interface directly on it
    // starts at 3; IPluginBase adds 3 and 4, so IComponent and IEditController start at 5. The
    // factories form a chain too, which is why IPluginFactory3 starts at 8. A method added to an
    // interface is checked only once it has a row here.
    const SlotCase cases[] = {
        ORVO_SLOT(FUnknown, queryInterface, 0),
        ORVO_SLOT(FUnknown, addRef, 1),
        ORVO_SLOT(FUnknown, release, 2),
        ORVO_SLOT(IPluginBase, initialize, 3),
        ORVO_SLOT(IPluginBase, terminate, 4),

        ORVO_SLOT(IPluginFactory, getFactoryInfo, 3),
        ORVO_SLOT(IPluginFactory, countClasses, 4),
        ORVO_SLOT(IPluginFactory, getClassInfo, 5),
        ORVO_SLOT(IPluginFactory, createInstance, 6),
        ORVO_SLOT(IPluginFactory2, getClassInfo2, 7),
        ORVO_SLOT(IPluginFactory3, getClassInfoUnicode, 8),
        ORVO_SLOT(IPluginFactory3, setHostContext, 9),

        ORVO_SLOT(IComponent, getControllerClassId, 5),
        ORVO_SLOT(IComponent, setIoMode, 6),
        ORVO_SLOT(IComponent, getBusCount, 7),
        ORVO_SLOT(IComponent, getBusInfo, 8),
        ORVO_SLOT(IComponent, getRoutingInfo, 9),
        ORVO_SLOT(IComponent, activateBus, 10),
        ORVO_SLOT(IComponent, setActive, 11),
        ORVO_SLOT(IComponent, setState, 12),
        ORVO_SLOT(IComponent, getState, 13),

        ORVO_SLOT(IAudioProcessor, setBusArrangements, 3),
        ORVO_SLOT(IAudioProcessor, getBusArrangement, 4),
        ORVO_SLOT(IAudioProcessor, canProcessSampleSize, 5),
        ORVO_SLOT(IAudioProcessor, getLatencySamples, 6),
        ORVO_SLOT(IAudioProcessor, setupProcessing, 7),
        ORVO_SLOT(IAudioProcessor, setProcessing, 8),
        ORVO_SLOT(IAudioProcessor, process, 9),
        ORVO_SLOT(IAudioProcessor, getTailSamples, 10),
        ORVO_SLOT(IProcessContextRequirements, getProcessContextRequirements, 3),

        ORVO_SLOT(IEditController, setComponentState, 5),
        ORVO_SLOT(IEditController, setState, 6),
        ORVO_SLOT(IEditController, getState, 7),
        ORVO_SLOT(IEditController, getParameterCount, 8),
        ORVO_SLOT(IEditController, getParameterInfo, 9),
        ORVO_SLOT(IEditController, getParamStringByValue, 10),
        ORVO_SLOT(IEditController, getParamValueByString, 11),
        ORVO_SLOT(IEditController, normalizedParamToPlain, 12),
        ORVO_SLOT(IEditController, plainParamToNormalized, 13),
        ORVO_SLOT(IEditController, getParamNormalized, 14),
        ORVO_SLOT(IEditController, setParamNormalized, 15),
        ORVO_SLOT(IEditController, setComponentHandler, 16),
        ORVO_SLOT(IEditController, createView, 17),
        ORVO_SLOT(IEditController2, setKnobMode, 3),
        ORVO_SLOT(IEditController2, openHelp, 4),
        ORVO_SLOT(IEditController2, openAboutBox, 5),

        ORVO_SLOT(IComponentHandler, beginEdit, 3),
        ORVO_SLOT(IComponentHandler, performEdit, 4),
        ORVO_SLOT(IComponentHandler, endEdit, 5),
        ORVO_SLOT(IComponentHandler, restartComponent, 6),
        ORVO_SLOT(IComponentHandler2, setDirty, 3),
        ORVO_SLOT(IComponentHandler2, requestOpenEditor, 4),
        ORVO_SLOT(IComponentHandler2, startGroupEdit, 5),
        ORVO_SLOT(IComponentHandler2, finishGroupEdit, 6),

        ORVO_SLOT(IUnitInfo, getUnitCount, 3),
        ORVO_SLOT(IUnitInfo, getUnitInfo, 4),
        ORVO_SLOT(IUnitInfo, getProgramListCount, 5),
        ORVO_SLOT(IUnitInfo, getProgramListInfo, 6),
        ORVO_SLOT(IUnitInfo, getProgramName, 7),
        ORVO_SLOT(IUnitInfo, getProgramInfo, 8),
        ORVO_SLOT(IUnitInfo, hasProgramPitchNames, 9),
        ORVO_SLOT(IUnitInfo, getProgramPitchName, 10),
        ORVO_SLOT(IUnitInfo, getSelectedUnit, 11),
        ORVO_SLOT(IUnitInfo, selectUnit, 12),
        ORVO_SLOT(IUnitInfo, getUnitByBus, 13),
        ORVO_SLOT(IUnitInfo, setUnitProgramData, 14),

        ORVO_SLOT(IConnectionPoint, connect, 3),
        ORVO_SLOT(IConnectionPoint, disconnect, 4),
        ORVO_SLOT(IConnectionPoint, notify, 5),
        ORVO_SLOT(IMessage, getMessageID, 3),
        ORVO_SLOT(IMessage, setMessageID, 4),
        ORVO_SLOT(IMessage, getAttributes, 5),
        ORVO_SLOT(IAttributeList, setInt, 3),
        ORVO_SLOT(IAttributeList, getInt, 4),
        ORVO_SLOT(IAttributeList, setFloat, 5),
        ORVO_SLOT(IAttributeList, getFloat, 6),
        ORVO_SLOT(IAttributeList, setString, 7),
        ORVO_SLOT(IAttributeList, getString, 8),
        ORVO_SLOT(IAttributeList, setBinary, 9),
        ORVO_SLOT(IAttributeList, getBinary, 10),
        ORVO_SLOT(IHostApplication, getName, 3),
        ORVO_SLOT(IHostApplication, createInstance, 4),

        ORVO_SLOT(IBStream, read, 3),
        ORVO_SLOT(IBStream, write, 4),
        ORVO_SLOT(IBStream, seek, 5),
        ORVO_SLOT(IBStream, tell, 6),
        ORVO_SLOT(ISizeableStream, getStreamSize, 3),
        ORVO_SLOT(ISizeableStream, setStreamSize, 4),

        ORVO_SLOT(IParameterChanges, getParameterCount, 3),
        ORVO_SLOT(IParameterChanges, getParameterData, 4),
        ORVO_SLOT(IParameterChanges, addParameterData, 5),
        ORVO_SLOT(IParamValueQueue, getParameterId, 3),
        ORVO_SLOT(IParamValueQueue, getPointCount, 4),
        ORVO_SLOT(IParamValueQueue, getPoint, 5),
        ORVO_SLOT(IParamValueQueue, addPoint, 6),
        ORVO_SLOT(IEventList, getEventCount, 3),
        ORVO_SLOT(IEventList, getEvent, 4),
        ORVO_SLOT(IEventList, addEvent, 5),

        ORVO_SLOT(IPlugView, isPlatformTypeSupported, 3),
        ORVO_SLOT(IPlugView, attached, 4),
        ORVO_SLOT(IPlugView, removed, 5),
        ORVO_SLOT(IPlugView, onWheel, 6),
        ORVO_SLOT(IPlugView, onKeyDown, 7),
        ORVO_SLOT(IPlugView, onKeyUp, 8),
        ORVO_SLOT(IPlugView, getSize, 9),
        ORVO_SLOT(IPlugView, onSize, 10),
        ORVO_SLOT(IPlugView, onFocus, 11),
        ORVO_SLOT(IPlugView, setFrame, 12),
        ORVO_SLOT(IPlugView, canResize, 13),
        ORVO_SLOT(IPlugView, checkSizeConstraint, 14),
        ORVO_SLOT(IPlugFrame, resizeView, 3),
        ORVO_SLOT(IPlugViewContentScaleSupport, setContentScaleFactor, 3),

        ORVO_SLOT(Linux::IRunLoop, registerEventHandler, 3),
        ORVO_SLOT(Linux::IRunLoop, unregisterEventHandler, 4),
        ORVO_SLOT(Linux::IRunLoop, registerTimer, 5),
        ORVO_SLOT(Linux::IRunLoop, unregisterTimer, 6),
        ORVO_SLOT(Linux::IEventHandler, onFDIsSet, 3),
        ORVO_SLOT(Linux::ITimerHandler, onTimer, 3),
    };
    // EXPECT rather than ASSERT, so one run lists every method that has moved, and the first name
    // of a shifted group points at the cause.
    for (const SlotCase& c : cases)
        EXPECT_EQ(c.slot, c.expected) << c.method;
}

#undef ORVO_SLOT

// The same check through a real vtable: an implementation whose process() is
// reached by calling raw slot 9 of its IAudioProcessor table.
class SlotProbe : public IAudioProcessor
{
public:
    tresult queryInterface(const char*, void**) override { return kNoInterface; }
    // The counts are constant because the probe lives on the test's stack and must not delete
    // itself on release.
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    tresult setBusArrangements(SpeakerArrangement*, int32, SpeakerArrangement*, int32) override
    {
        // Each processor method returns 100 plus its slot, so a call that lands in the wrong entry
        // shows which one it hit. The order of the overrides in this class doesn't matter: the
        // interface's declaration fixes the slots.
        return 103;
    }
    tresult getBusArrangement(BusDirection, int32, SpeakerArrangement&) override { return 104; }
    tresult canProcessSampleSize(int32) override { return 105; }
    uint32 getLatencySamples() override { return 106; }
    tresult setupProcessing(ProcessSetup&) override { return 107; }
    tresult setProcessing(TBool) override { return 108; }
    // Adding a field of the argument proves that the data pointer arrived as well as that the
    // right function was reached.
    tresult process(ProcessData& data) override { return 109 + data.numSamples; }
    uint32 getTailSamples() override { return 110; }
};

TEST(VtableSlotTest, RawSlotNineOfTheProcessorIsProcess)
{
    SlotProbe probe;
    // The table must be read through the interface pointer, which is what a host holds.
    IAudioProcessor* processor = &probe;
    // The first word of the object is the address of its vtable, pointing at slot 0.
    void** table = *reinterpret_cast<void***>(processor);
    using ProcessFn = tresult (*)(IAudioProcessor*, ProcessData*);
    using TailFn = uint32 (*)(IAudioProcessor*);
    ProcessData data{};
    data.numSamples = 1000;
    // The object goes in as an explicit first argument and the reference as a pointer, which is
    // how this ABI passes them. The result is 109 + 1000 = 1109.
    EXPECT_EQ(reinterpret_cast<ProcessFn>(table[9])(processor, &data), 1109);
    // The neighbouring entry confirms that the slots go on in step after process.
    EXPECT_EQ(reinterpret_cast<TailFn>(table[10])(processor), 110u);
}

} // namespace
} // namespace Orvo::Vst

#endif
