// One object is component, processor and controller: the interfaces it
// answers, their identity rules, reference counts, and calls made through
// raw vtable slot numbers compared with the typed calls.

#include "PluginFixture.h"
#include "RawIds.h"
#include "tools/vst3host/ComponentHandlerRecorder.h"
#include "tools/vst3host/ParamValueQueue.h"

#include <gtest/gtest.h>

namespace Orvo::HostTest
{
namespace
{

using RawIds::asId;

void* query(Vst::FUnknown* object, const RawIds::Bytes& iid, Vst::tresult* result = nullptr)
{
    void* obj = reinterpret_cast<void*>(0x1);
    const Vst::tresult r = object->queryInterface(asId(iid), &obj);
    if (result != nullptr)
        *result = r;
    return obj;
}

void releaseAs(void* obj)
{
    static_cast<Vst::FUnknown*>(obj)->release();
}

// The reference count, read without changing it.
Vst::uint32 countOf(Vst::FUnknown* object)
{
    const Vst::uint32 n = object->addRef();
    object->release();
    return n - 1;
}

class IdentityTest : public PluginFixture
{
};

TEST_F(IdentityTest, AnswersTheInterfacesOfASingleComponentEffect)
{
    const struct
    {
        const char* name;
        const RawIds::Bytes& iid;
    } required[] = {
        {"FUnknown", RawIds::kFUnknown},
        {"IPluginBase", RawIds::kIPluginBase},
        {"IComponent", RawIds::kIComponent},
        {"IAudioProcessor", RawIds::kIAudioProcessor},
        {"IEditController", RawIds::kIEditController},
        {"IEditController2", RawIds::kIEditController2},
        {"IUnitInfo", RawIds::kIUnitInfo},
    };
    for (const auto& row : required)
    {
        Vst::tresult result = -100;
        void* first = query(component(), row.iid, &result);
        EXPECT_EQ(result, Vst::kResultOk) << row.name;
        ASSERT_NE(first, nullptr) << row.name;
        // The same ID always gives the same pointer, whichever interface is asked.
        void* again = query(processor(), row.iid);
        void* viaController = query(controller(), row.iid);
        EXPECT_EQ(first, again) << row.name;
        EXPECT_EQ(first, viaController) << row.name;
        // And the answer leads back to the same object.
        void* back = query(static_cast<Vst::FUnknown*>(first), RawIds::kIComponent);
        EXPECT_EQ(back, static_cast<void*>(component())) << row.name;
        for (void* p : {first, again, viaController, back})
            releaseAs(p);
    }
}

TEST_F(IdentityTest, TheSecondaryInterfacesAreDistinctSubobjects)
{
    void* comp = query(component(), RawIds::kIComponent);
    void* proc = query(component(), RawIds::kIAudioProcessor);
    void* ctrl = query(component(), RawIds::kIEditController);
    void* unit = query(component(), RawIds::kIUnitInfo);
    void* unknown = query(component(), RawIds::kFUnknown);
    void* base = query(component(), RawIds::kIPluginBase);
    // A single C++ object has one vtable pointer per base: each interface
    // must be its own subobject, or the host would call the wrong table.
    EXPECT_NE(comp, proc);
    EXPECT_NE(comp, ctrl);
    EXPECT_NE(proc, ctrl);
    EXPECT_NE(unit, ctrl);
    // FUnknown and IPluginBase through one fixed path.
    EXPECT_TRUE(unknown == comp || unknown == proc || unknown == ctrl);
    EXPECT_TRUE(base == comp || base == ctrl);
    for (void* p : {comp, proc, ctrl, unit, unknown, base})
        releaseAs(p);
}

TEST_F(IdentityTest, UnknownInterfacesGiveNullAndNoInterface)
{
    RawIds::Bytes made = RawIds::kIComponent;
    made[0] ^= 0x80;
    // The Windows byte order of IComponent is not IComponent on Linux, and the other way round.
    const RawIds::Bytes guidOrder = RawIds::otherPlatformOrder(RawIds::kIComponent);
    for (const RawIds::Bytes* iid : std::initializer_list<const RawIds::Bytes*>{
             &made, &guidOrder, &RawIds::kIPluginFactory, &RawIds::kIBStream,
             &RawIds::kIHostApplication, &RawIds::kIPlugView})
    {
        for (Vst::FUnknown* object :
             {static_cast<Vst::FUnknown*>(component()), static_cast<Vst::FUnknown*>(processor()),
              static_cast<Vst::FUnknown*>(controller())})
        {
            Vst::tresult result = 0;
            EXPECT_EQ(query(object, *iid, &result), nullptr);
            EXPECT_EQ(result, Vst::kNoInterface);
            EXPECT_EQ(result, RawCodes::kNoInterface);
        }
    }
    EXPECT_NE(component()->queryInterface(asId(RawIds::kIComponent), nullptr), Vst::kResultOk);
}

TEST_F(IdentityTest, ConnectionPointAndContextRequirementsAreConsistentIfAnswered)
{
    // Neither is required of a "VST 3.6.0" single-component effect; whatever
    // the answer, it must follow the identity rules.
    for (const RawIds::Bytes* iid :
         {&RawIds::kIConnectionPoint, &RawIds::kIProcessContextRequirements})
    {
        Vst::tresult result = 0;
        void* first = query(component(), *iid, &result);
        if (result != Vst::kResultOk)
        {
            EXPECT_EQ(result, Vst::kNoInterface);
            EXPECT_EQ(first, nullptr);
            continue;
        }
        void* again = query(controller(), *iid);
        EXPECT_EQ(first, again);
        releaseAs(first);
        releaseAs(again);
    }
}

TEST_F(IdentityTest, ReferenceCountsFollowAddRefReleaseAndQuery)
{
    void* obj = nullptr;
    ASSERT_EQ(sharedModule().factory()->createInstance(asId(RawIds::kPluginClass),
                                                       asId(RawIds::kIComponent), &obj),
              Vst::kResultOk);
    auto* fresh = static_cast<Vst::FUnknown*>(obj);
    EXPECT_EQ(fresh->addRef(), 2u);
    EXPECT_EQ(fresh->release(), 1u);
    void* proc = query(fresh, RawIds::kIAudioProcessor);
    EXPECT_EQ(countOf(fresh), 2u);
    // The count belongs to the object, not to the interface it is reached by.
    EXPECT_EQ(countOf(static_cast<Vst::FUnknown*>(proc)), 2u);
    void* ctrl = query(static_cast<Vst::FUnknown*>(proc), RawIds::kIEditController);
    EXPECT_EQ(countOf(fresh), 3u);
    EXPECT_EQ(static_cast<Vst::FUnknown*>(ctrl)->release(), 2u);
    EXPECT_EQ(static_cast<Vst::FUnknown*>(proc)->release(), 1u);
    EXPECT_EQ(fresh->release(), 0u);
}

TEST_F(IdentityTest, HostObjectsAreReleasedAgain)
{
    // Whatever the plug-in takes from the host it gives back by terminate.
    Vst3Host::HostApplication context("counted");
    {
        auto instance = std::make_unique<Vst3Host::PluginInstance>(
            sharedModule().factory(), asId(RawIds::kPluginClass), &context);
        Vst3Host::ComponentHandlerRecorder handler;
        EXPECT_EQ(instance->controller()->setComponentHandler(&handler), Vst::kResultOk);
        EXPECT_EQ(instance->controller()->setComponentHandler(nullptr), Vst::kResultOk);
        EXPECT_EQ(handler.referenceCount(), 1u);
    }
    EXPECT_EQ(context.referenceCount(), 1u);
}

// --- raw vtable slots ---------------------------------------------------------

template <class Fn> Fn slot(void* object, int index)
{
    void** vtbl = *static_cast<void***>(object);
    return reinterpret_cast<Fn>(vtbl[index]);
}

TEST_F(IdentityTest, RawSlotsOfTheProcessorMatchTheTypedCalls)
{
    void* proc = processor();
    using UIntFn = Vst::uint32 (*)(void*);
    using SizeFn = Vst::tresult (*)(void*, Vst::int32);
    using ProcessFn = Vst::tresult (*)(void*, Vst::ProcessData*);
    using ArrangementFn = Vst::tresult (*)(void*, Vst::int32, Vst::int32, Vst::SpeakerArrangement*);

    EXPECT_EQ(slot<UIntFn>(proc, 10)(proc), processor()->getTailSamples());   // getTailSamples
    EXPECT_EQ(slot<UIntFn>(proc, 6)(proc), processor()->getLatencySamples()); // getLatencySamples
    EXPECT_EQ(slot<UIntFn>(proc, 10)(proc), 0u);
    EXPECT_EQ(slot<SizeFn>(proc, 5)(proc, 1), Vst::kResultTrue); // canProcessSampleSize(64)
    EXPECT_EQ(slot<SizeFn>(proc, 5)(proc, 2), Vst::kResultFalse);
    Vst::SpeakerArrangement arr = 0;
    EXPECT_EQ(slot<ArrangementFn>(proc, 4)(proc, Vst::kOutput, 0, &arr), Vst::kResultOk);
    EXPECT_EQ(arr, 0x80000u);

    // process (slot 9) on a flush block: nothing to do, but it must be the
    // processing entry and answer kResultOk.
    Vst::ProcessData data{};
    data.symbolicSampleSize = Vst::kSample32;
    EXPECT_EQ(slot<ProcessFn>(proc, 9)(proc, &data), Vst::kResultOk);
}

TEST_F(IdentityTest, RawSlotsOfTheComponentMatchTheTypedCalls)
{
    void* comp = component();
    using StreamFn = Vst::tresult (*)(void*, Vst::IBStream*);
    using CountFn = Vst::int32 (*)(void*, Vst::int32, Vst::int32);
    using ClassIdFn = Vst::tresult (*)(void*, char*);

    Vst3Host::MemoryStream stream;
    EXPECT_EQ(slot<StreamFn>(comp, 13)(comp, &stream), Vst::kResultOk); // getState
    EXPECT_EQ(stream.bytes().size(), StateChunk::kSize);
    stream.rewind();
    EXPECT_EQ(slot<StreamFn>(comp, 12)(comp, &stream), Vst::kResultOk); // setState
    EXPECT_EQ(Vst::kNotImplemented, RawCodes::kNotImplemented);
    EXPECT_EQ(slot<CountFn>(comp, 7)(comp, Vst::kAudio, Vst::kInput), 1); // getBusCount
    EXPECT_EQ(slot<CountFn>(comp, 7)(comp, Vst::kEvent, Vst::kInput), 0);
    char cid[16] = {};
    EXPECT_EQ(slot<ClassIdFn>(comp, 5)(comp, cid), Vst::kNotImplemented); // getControllerClassId
}

TEST_F(IdentityTest, RawSlotsOfTheControllerMatchTheTypedCalls)
{
    void* ctrl = controller();
    using CountFn = Vst::int32 (*)(void*);
    using ToPlainFn = double (*)(void*, Vst::ParamID, double);
    using StreamFn = Vst::tresult (*)(void*, Vst::IBStream*);
    using ViewFn = void* (*)(void*, const char*);

    EXPECT_EQ(slot<CountFn>(ctrl, 8)(ctrl), 12);                     // getParameterCount
    EXPECT_DOUBLE_EQ(slot<ToPlainFn>(ctrl, 12)(ctrl, 0, 0.5), 25.0); // normalizedParamToPlain
    EXPECT_DOUBLE_EQ(slot<ToPlainFn>(ctrl, 13)(ctrl, 0, 25.0), 0.5); // plainParamToNormalized

    // Controller getState (slot 7) writes the chunk; setComponentState (slot 5)
    // reads it back.
    Vst3Host::MemoryStream stream;
    EXPECT_EQ(slot<StreamFn>(ctrl, 7)(ctrl, &stream), Vst::kResultOk);
    EXPECT_EQ(stream.bytes().size(), StateChunk::kSize);
    stream.rewind();
    EXPECT_EQ(slot<StreamFn>(ctrl, 5)(ctrl, &stream), Vst::kResultOk); // setComponentState
    EXPECT_EQ(stream.position(), std::int64_t(StateChunk::kSize));

    // createView (slot 17): "editor" gives a view with one reference, others none.
    void* view = slot<ViewFn>(ctrl, 17)(ctrl, "editor");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(static_cast<Vst::FUnknown*>(view)->release(), 0u);
    EXPECT_EQ(slot<ViewFn>(ctrl, 17)(ctrl, "other"), nullptr);
}

TEST_F(IdentityTest, RawSlotsOfTheFactoryAndUnitInfoMatchTheTypedCalls)
{
    void* f = sharedModule().factory();
    using CountFn = Vst::int32 (*)(void*);
    using ContextFn = Vst::tresult (*)(void*, Vst::FUnknown*);
    EXPECT_EQ(slot<CountFn>(f, 4)(f), 1);                         // countClasses
    EXPECT_EQ(slot<ContextFn>(f, 9)(f, nullptr), Vst::kResultOk); // setHostContext

    void* unit = plugin->unitInfo();
    ASSERT_NE(unit, nullptr);
    using NameFn = Vst::tresult (*)(void*, Vst::int32, Vst::int32, Vst::char16*);
    EXPECT_EQ(slot<CountFn>(unit, 3)(unit), 1); // getUnitCount
    Vst::String128 name{};
    EXPECT_EQ(slot<NameFn>(unit, 7)(unit, kPresetId, 1, name), Vst::kResultOk); // getProgramName
    EXPECT_EQ(toUtf8(name), "Parallel Compression");
}

TEST(HostObjects, ParamValueQueueGetPointIsSlotFive)
{
    // The host side of the table: the plug-in reads our queues through slot 5.
    Vst3Host::ParamValueQueue queue;
    queue.reset(7);
    Vst::int32 index = -1;
    ASSERT_EQ(queue.addPoint(12, 0.25, index), Vst::kResultOk);
    using GetPointFn = Vst::tresult (*)(void*, Vst::int32, Vst::int32*, double*);
    Vst::int32 offset = -1;
    double value = -1.0;
    EXPECT_EQ(slot<GetPointFn>(&queue, 5)(&queue, 0, &offset, &value), Vst::kResultOk);
    EXPECT_EQ(offset, 12);
    EXPECT_EQ(value, 0.25);
    using IdFn = Vst::ParamID (*)(void*);
    EXPECT_EQ(slot<IdFn>(&queue, 3)(&queue), 7u);
}

} // namespace
} // namespace Orvo::HostTest
