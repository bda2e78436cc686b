/*
 * Checks the plug-in's COM-style identity: which interfaces it answers for, that their pointers
 * are stable and lead back to one FUnknown, and that references balance. Two tables of interface
 * IDs, answered and refused, drive the query tests. The rest covers the virtual table slots of the
 * state calls, the calls that are left unimplemented, and connection points. The fixture holds one
 * reference throughout, so each test has to come back to a count of 1.
 */
#include "tests/platform/vst3plug/AdapterFixture.h"

#include <algorithm>
#include <vector>

#include "tools/vst3host/MemoryStream.h"

namespace Orvo::Testing
{
namespace
{

using namespace Vst;

class IdentityTest : public AdapterFixture
{
};

struct InterfaceCase
{
    const char* name;
    Tuid iid;
};

// Nine IDs but seven addresses, because the first three form a single chain of inheritance and
// share one pointer.
const InterfaceCase kAnswered[] = {
    {"FUnknown", FUnknown::iid},
    {"IPluginBase", IPluginBase::iid},
    {"IComponent", IComponent::iid},
    {"IAudioProcessor", IAudioProcessor::iid},
    {"IEditController", IEditController::iid},
    {"IEditController2", IEditController2::iid},
    {"IUnitInfo", IUnitInfo::iid},
    {"IConnectionPoint", IConnectionPoint::iid},
    {"IProcessContextRequirements", IProcessContextRequirements::iid},
};

// Interfaces that belong to other objects: the factory, the view, and the host's stream and
// handler.
const InterfaceCase kRefused[] = {
    {"IPluginFactory", IPluginFactory::iid},
    {"IPlugView", IPlugView::iid},
    {"IBStream", IBStream::iid},
    {"IComponentHandler", IComponentHandler::iid},
    {"IPlugViewContentScaleSupport", IPlugViewContentScaleSupport::iid},
};

TEST_F(IdentityTest, EveryAnsweredIdGivesOneStablePointerAndAReference)
{
    for (const InterfaceCase& c : kAnswered)
    {
        SCOPED_TRACE(c.name);
        void* first = nullptr;
        void* second = nullptr;
        ASSERT_EQ(component()->queryInterface(c.iid, &first), kResultOk);
        ASSERT_EQ(component()->queryInterface(c.iid, &second), kResultOk);
        EXPECT_NE(first, nullptr);
        EXPECT_EQ(first, second);
        // Two queries, two references on top of the fixture's one.
        EXPECT_EQ(component()->addRef(), 4u);
        // Undoes the probing addRef, then both query references go back through the pointers they
        // came with, so the next interface starts from 1 again.
        component()->release();
        static_cast<FUnknown*>(first)->release();
        static_cast<FUnknown*>(second)->release();
    }
}

TEST_F(IdentityTest, EachInterfaceIsItsOwnSubobjectAndLeadsBackToOneFUnknown)
{
    void* unknown = nullptr;
    ASSERT_EQ(component()->queryInterface(FUnknown::iid, &unknown), kResultOk);
    // The pointer stays usable as the reference value after this, since the fixture's reference
    // keeps the object alive.
    static_cast<FUnknown*>(unknown)->release();

    std::vector<void*> seen;
    for (const InterfaceCase& c : kAnswered)
    {
        SCOPED_TRACE(c.name);
        void* obj = nullptr;
        ASSERT_EQ(component()->queryInterface(c.iid, &obj), kResultOk);
        auto* asUnknown = static_cast<FUnknown*>(obj);
        void* back = nullptr;
        // Through this interface's own vtable: the thunks must reach the object.
        ASSERT_EQ(asUnknown->queryInterface(FUnknown::iid, &back), kResultOk);
        EXPECT_EQ(back, unknown);
        static_cast<FUnknown*>(back)->release();
        asUnknown->release();
        // Kept only as an address to compare; its reference has already been returned.
        seen.push_back(obj);
    }
    // The separate vtables really are separate: IAudioProcessor, IEditController,
    // IEditController2, IUnitInfo, IConnectionPoint and IProcessContextRequirements
    // each at an address of its own; FUnknown, IPluginBase, IComponent share one.
    std::sort(seen.begin(), seen.end());
    // unique drops only neighbouring duplicates, hence the sort. Of nine addresses three are
    // equal, which leaves 9 - 2 = 7.
    EXPECT_EQ(std::unique(seen.begin(), seen.end()) - seen.begin(), 7);
}

TEST_F(IdentityTest, RefusedIdsStoreNullAndAnswerNoInterface)
{
    for (const InterfaceCase& c : kRefused)
    {
        SCOPED_TRACE(c.name);
        void* obj = &obj;
        EXPECT_EQ(component()->queryInterface(c.iid, &obj), kNoInterface);
        EXPECT_EQ(obj, nullptr);
    }
    void* obj = &obj;
    // A null ID is an argument error, not an unknown interface, but the output is still set to
    // null.
    EXPECT_EQ(component()->queryInterface(nullptr, &obj), kInvalidArgument);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(component()->queryInterface(IComponent::iid, nullptr), kInvalidArgument);
    EXPECT_EQ(component()->addRef(), 2u) << "a refused query kept a reference";
    component()->release();
}

// TearDown relies on this: its single release reaches 0 only if neither construction nor
// initialize leaves an extra reference.
TEST_F(IdentityTest, ReferenceCountStartsAtOne)
{
    EXPECT_EQ(component()->addRef(), 2u);
    EXPECT_EQ(component()->release(), 1u);
}

// Component and controller have setState/getState of the same name and
// signature at different slots; called through the raw tables each reaches its
// own entry point, and both carry the same chunk.
TEST_F(IdentityTest, ComponentAndControllerStateSlotsStayApart)
{
    using StateFn = tresult (*)(void*, IBStream*);
    // The first word of an interface pointer's target is the address of its virtual table, read
    // here as an array of entries.
    void** componentTable = *reinterpret_cast<void***>(component());
    void** controllerTable = *reinterpret_cast<void***>(controller());
    // Slots count from 0 through the base interfaces: FUnknown takes 0 to 2 and IPluginBase 3 and
    // 4. In IComponent setState and getState then fall on 12 and 13, in IEditController on 6 and
    // 7. Adding or reordering a virtual function in either interface would shift them and break
    // binary compatibility with hosts.
    EXPECT_NE(componentTable[13], controllerTable[7]);

    Vst3Host::MemoryStream componentStream;
    auto componentGetState = reinterpret_cast<StateFn>(componentTable[13]);
    // The object pointer is passed explicitly as the first argument, and it must be the pointer
    // whose table the entry came from.
    EXPECT_EQ(componentGetState(component(), &componentStream), kResultOk);
    Vst3Host::MemoryStream controllerStream;
    auto controllerGetState = reinterpret_cast<StateFn>(controllerTable[7]);
    EXPECT_EQ(controllerGetState(controller(), &controllerStream), kResultOk);
    // The size, 3 * 8 + 4 = 28 bytes, is checked first so that two empty chunks cannot pass as
    // equal.
    EXPECT_EQ(controllerStream.bytes().size(), 3u * 8u + 4u);
    EXPECT_EQ(componentStream.bytes(), controllerStream.bytes());
    // Reading moves a stream's position, so each reader gets a new stream over the same bytes.
    Vst3Host::MemoryStream again(componentStream.bytes());
    EXPECT_EQ(reinterpret_cast<StateFn>(componentTable[12])(component(), &again), kResultOk);
    Vst3Host::MemoryStream onceMore(componentStream.bytes());
    EXPECT_EQ(controller()->setComponentState(&onceMore), kResultOk);
}

TEST_F(IdentityTest, ControllerClassAndRoutingAreNotImplemented)
{
    char classId[16] = {};
    // Component and controller are one object here, so there is no separate controller class to
    // name; a host queries the component for IEditController instead.
    EXPECT_EQ(component()->getControllerClassId(classId), kNotImplemented);
    EXPECT_EQ(component()->setIoMode(kSimple), kNotImplemented);
    RoutingInfo in{}, out{};
    EXPECT_EQ(component()->getRoutingInfo(in, out), kNotImplemented);
    // Zero means that the plug-in asks the host for none of the optional process context fields.
    EXPECT_EQ(query<IProcessContextRequirements>()->getProcessContextRequirements(), 0u);
}

TEST_F(IdentityTest, ConnectionPointAcceptsAPeerWithoutKeepingIt)
{
    auto* point = query<IConnectionPoint>();
    ASSERT_NE(point, nullptr);
    // Connected to itself, as a host might; no reference may stay behind.
    EXPECT_EQ(point->connect(point), kResultOk);
    EXPECT_EQ(component()->addRef(), 2u);
    component()->release();
    EXPECT_EQ(point->disconnect(point), kResultOk);
    EXPECT_EQ(point->connect(nullptr), kInvalidArgument);
    EXPECT_EQ(point->notify(nullptr), kInvalidArgument);
}

} // namespace
} // namespace Orvo::Testing
