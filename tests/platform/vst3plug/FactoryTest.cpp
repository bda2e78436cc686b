/*
 * Checks the module's class factory: the records a host reads while scanning, the class ID, and
 * the creation of instances. The factory is a shared, reference-counted object, so obtaining it
 * twice gives the same one, and each test has to release it down to 0 before the next one starts.
 * Tests that need a different description or watch the factory's destruction stand outside the
 * fixture and obtain it themselves.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/vst3/Vst3.h"
#include "platform/vst3plug/IPlugVST3Factory.h"
#include "tests/platform/vst3plug/RecordingPlug.h"
#include "tools/vst3host/HostApplication.h"
#include "tools/vst3host/Utf16.h"

namespace Orvo::Testing
{
namespace
{

using namespace Vst;

// The new object starts with one reference, which createInstance has to pass on to its caller
// without adding a second.
IPlugVST3* makeRecordingPlug()
{
    return new RecordingPlug();
}

// Stands for a creator that has no object to give; createInstance turns the null into
// kOutOfMemory.
IPlugVST3* makeNothing()
{
    return nullptr;
}

// An exception must not cross the binary interface into the host, so createInstance has to catch
// it and answer kInternalError.
IPlugVST3* throwOnCreate()
{
    throw std::runtime_error("no");
}

// Leaves classId unset, so the factory derives the ID from the codes in the configuration. The
// parameter lets the failure tests swap the creator and keep all else the same.
IPlugVST3ClassDescription description(IPlugVST3* (*create)() = &makeRecordingPlug)
{
    return IPlugVST3ClassDescription{&RecordingPlug::kConfig, "Fx|Dynamics",
                                     PClassInfo2::kSimpleModeSupported, create};
}

// The factory is one per module; each test takes it and gives it back fully.
class FactoryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // obtain returns the oldest factory interface. The downcast holds because every factory
        // generation sits at the same address, which AnswersEveryGenerationThroughOnePointer
        // checks.
        factory = static_cast<IPluginFactory3*>(IPlugVST3Factory::obtain(description()));
        ASSERT_NE(factory, nullptr);
    }
    // A result above 0 means the test left a reference behind, and the same factory would then
    // live on into the next test.
    void TearDown() override { EXPECT_EQ(factory->release(), 0u); }

    IPluginFactory3* factory = nullptr;
    const Tuid classId = IPlugVST3::classIdFor(RecordingPlug::kConfig);
};

TEST_F(FactoryTest, ObtainingAgainAddsAReferenceToTheSameFactory)
{
    IPluginFactory* again = IPlugVST3Factory::obtain(description());
    EXPECT_EQ(again, factory);
    // Two obtains and this addRef make 3. The two releases that follow lead to 1, the fixture's
    // own reference.
    EXPECT_EQ(factory->addRef(), 3u);
    factory->release();
    EXPECT_EQ(again->release(), 1u);
}

TEST_F(FactoryTest, AnswersEveryGenerationThroughOnePointer)
{
    for (const Tuid& iid : {FUnknown::iid, IPluginFactory::iid, IPluginFactory2::iid,
                            IPluginFactory3::iid})
    {
        void* obj = nullptr;
        ASSERT_EQ(factory->queryInterface(iid, &obj), kResultOk);
        EXPECT_EQ(obj, factory);
        factory->release();
    }
    // Starts out non-null, so the check below proves that a refused query stores null itself.
    // Other tests use the same start value.
    void* obj = &obj;
    EXPECT_EQ(factory->queryInterface(IComponent::iid, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
}

TEST_F(FactoryTest, RecordsAreFilledFromTheConfiguration)
{
    PFactoryInfo info;
    // The fill shows up any byte left unwritten, including those after a string's terminator: the
    // last byte of vendor is 0 only if the whole field was cleared.
    std::memset(&info, 0xAB, sizeof info);
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Test Vendor");
    EXPECT_STREQ(info.url, "https://vendor.example");
    EXPECT_STREQ(info.email, "mail@vendor.example");
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
    EXPECT_EQ(info.vendor[sizeof info.vendor - 1], '\0') << "not zero-filled to the end";
    EXPECT_EQ(factory->countClasses(), 1);

    PClassInfo c1;
    PClassInfo2 c2;
    PClassInfoW cw;
    std::memset(&c1, 0xAB, sizeof c1);
    std::memset(&c2, 0xAB, sizeof c2);
    std::memset(&cw, 0xAB, sizeof cw);
    ASSERT_EQ(factory->getClassInfo(0, &c1), kResultOk);
    ASSERT_EQ(factory->getClassInfo2(0, &c2), kResultOk);
    ASSERT_EQ(factory->getClassInfoUnicode(0, &cw), kResultOk);
    EXPECT_TRUE(sameTuid(c1.cid, classId));
    EXPECT_TRUE(sameTuid(c2.cid, classId));
    EXPECT_TRUE(sameTuid(cw.cid, classId));
    // The largest int32 is the SDK's value for a class that may be instantiated any number of
    // times.
    for (int32 cardinality : {c1.cardinality, c2.cardinality, cw.cardinality})
        EXPECT_EQ(cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(c1.category, "Audio Module Class");
    EXPECT_STREQ(c1.name, "RecordingPlug");
    EXPECT_STREQ(c2.category, "Audio Module Class");
    EXPECT_STREQ(c2.name, "RecordingPlug");
    // The value of kSimpleModeSupported, passed through from description().
    EXPECT_EQ(c2.classFlags, 2u);
    EXPECT_STREQ(c2.subCategories, "Fx|Dynamics");
    EXPECT_STREQ(c2.vendor, "");
    EXPECT_STREQ(c2.version, "2.1.3");
    EXPECT_STREQ(c2.sdkVersion, "VST 3.6.0");
    EXPECT_EQ(c2.sdkVersion[sizeof c2.sdkVersion - 1], '\0');
    EXPECT_STREQ(cw.category, "Audio Module Class");
    EXPECT_STREQ(cw.subCategories, "Fx|Dynamics");
    EXPECT_EQ(cw.classFlags, 2u);
    EXPECT_EQ(Vst3Host::Utf16::toUtf8(cw.name, 64), "RecordingPlug");
    EXPECT_EQ(Vst3Host::Utf16::toUtf8(cw.vendor, 64), "");
    EXPECT_EQ(Vst3Host::Utf16::toUtf8(cw.version, 64), "2.1.3");
    EXPECT_EQ(Vst3Host::Utf16::toUtf8(cw.sdkVersion, 64), "VST 3.6.0");

    // One past the only class, below the first, and a valid index with nowhere to write.
    EXPECT_EQ(factory->getClassInfo(1, &c1), kInvalidArgument);
    EXPECT_EQ(factory->getClassInfo2(-1, &c2), kInvalidArgument);
    EXPECT_EQ(factory->getClassInfoUnicode(0, nullptr), kInvalidArgument);
}

TEST_F(FactoryTest, ClassIdIsTheFixedWordsThenTheTwoCodes)
{
    // 16 bytes print as 32 hex digits, plus the terminator.
    char text[33];
    printTuid(classId, text);
    // The first 16 digits are the fixed words, the last 16 the two codes as character values:
    // 54657374 is "Test". Hosts store this ID in saved projects, so a different result would stop
    // them from finding the plug-in again.
    EXPECT_STREQ(text, "F2AEE70D00DE4F4E5465737452656370"); // "Test", "Recp"
}

TEST_F(FactoryTest, CreatesInstancesForTheClassIdAsTheInterfaceAsked)
{
    for (const Tuid& iid : {IComponent::iid, FUnknown::iid, IAudioProcessor::iid,
                            IEditController::iid})
    {
        void* obj = nullptr;
        ASSERT_EQ(factory->createInstance(classId, iid, &obj), kResultOk);
        ASSERT_NE(obj, nullptr);
        // The pointer is for whichever interface was asked, but each interface begins with the
        // FUnknown entries, so it can be used as one.
        auto* unknown = static_cast<FUnknown*>(obj);
        void* again = nullptr;
        ASSERT_EQ(unknown->queryInterface(iid, &again), kResultOk);
        EXPECT_EQ(again, obj);
        // Gives back the reference of the second query. The next release must then destroy the
        // object; if the factory had kept the creator's reference as well as the query's, it would
        // return 1.
        unknown->release();
        EXPECT_EQ(unknown->release(), 0u) << "the new object held more than one reference";
    }
}

TEST_F(FactoryTest, RefusesOtherClassesInterfacesAndArguments)
{
    void* obj = &obj;
    // An interface ID serves here as a class ID the factory does not know. The next call has the
    // right class but asks for an interface the plug-in does not implement.
    EXPECT_EQ(factory->createInstance(IComponent::iid, IComponent::iid, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    obj = &obj;
    EXPECT_EQ(factory->createInstance(classId, IPlugView::iid, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(factory->createInstance(nullptr, IComponent::iid, &obj), kInvalidArgument);
    EXPECT_EQ(factory->createInstance(classId, nullptr, &obj), kInvalidArgument);
    EXPECT_EQ(factory->createInstance(classId, IComponent::iid, nullptr), kInvalidArgument);
}

TEST(FactoryContextTest, KeepsTheHostContextUntilReplacedOrDestroyed)
{
    // Declared before the factory is obtained, so it outlives the reference that the factory holds
    // on it.
    Vst3Host::HostApplication context("factory test");
    auto* factory = static_cast<IPluginFactory3*>(IPlugVST3Factory::obtain(description()));
    ASSERT_NE(factory, nullptr);
    ASSERT_EQ(factory->setHostContext(&context), kResultOk);
    EXPECT_EQ(context.referenceCount(), 2u);
    ASSERT_EQ(factory->setHostContext(nullptr), kResultOk);
    EXPECT_EQ(context.referenceCount(), 1u);
    // Set again so that the factory is destroyed while it holds the context: the count goes from 2
    // to 1 through the factory's release alone.
    ASSERT_EQ(factory->setHostContext(&context), kResultOk);
    EXPECT_EQ(factory->release(), 0u);
    EXPECT_EQ(context.referenceCount(), 1u);
}

TEST(FactoryCreationTest, FailedCreationIsAResultCode)
{
    struct Case
    {
        const char* what;
        IPlugVST3* (*create)();
        tresult expected;
    };
    const Case cases[] = {{"null", &makeNothing, kOutOfMemory},
                          {"throw", &throwOnCreate, kInternalError}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The creator is part of the description, so each case needs a factory of its own. The
        // release to 0 at the end of the loop makes room for the next.
        IPluginFactory* factory = IPlugVST3Factory::obtain(description(c.create));
        ASSERT_NE(factory, nullptr);
        const Tuid classId = IPlugVST3::classIdFor(RecordingPlug::kConfig);
        void* obj = &obj;
        EXPECT_EQ(factory->createInstance(classId, IComponent::iid, &obj), c.expected);
        EXPECT_EQ(obj, nullptr);
        EXPECT_EQ(factory->release(), 0u);
    }
}

// A module that fixes a class ID of its own (the stereo one): its records carry it, and it is
// the only ID that creates an instance; the ID the codes would give names no class.
TEST(FactoryClassIdTest, AClassIdOfTheModulesOwnReplacesTheOneOfTheCodes)
{
    // Static because the description carries only a pointer to it, which has to stay valid while
    // the factory is in use.
    static constexpr Tuid kOwnId = makeTuid(0x9518E8CF, 0x2434673E, 0x6160CD16, 0x55D715C7);
    IPlugVST3ClassDescription own = description();
    own.classId = &kOwnId;
    auto* factory = static_cast<IPluginFactory3*>(IPlugVST3Factory::obtain(own));
    ASSERT_NE(factory, nullptr);
    PClassInfo info;
    ASSERT_EQ(factory->getClassInfo(0, &info), kResultOk);
    EXPECT_EQ(std::memcmp(info.cid, kOwnId.bytes, sizeof info.cid), 0);
    PClassInfo2 info2;
    ASSERT_EQ(factory->getClassInfo2(0, &info2), kResultOk);
    EXPECT_EQ(std::memcmp(info2.cid, kOwnId.bytes, sizeof info2.cid), 0);
    PClassInfoW infoW;
    ASSERT_EQ(factory->getClassInfoUnicode(0, &infoW), kResultOk);
    EXPECT_EQ(std::memcmp(infoW.cid, kOwnId.bytes, sizeof infoW.cid), 0);

    void* obj = &obj;
    // The ID derived from the codes would be valid without own.classId; once that is set, it must
    // be refused like any unknown class.
    EXPECT_EQ(factory->createInstance(IPlugVST3::classIdFor(RecordingPlug::kConfig),
                                      IComponent::iid, &obj),
              kNoInterface);
    EXPECT_EQ(obj, nullptr);
    ASSERT_EQ(factory->createInstance(kOwnId, IComponent::iid, &obj), kResultOk);
    ASSERT_NE(obj, nullptr);
    static_cast<FUnknown*>(obj)->release();
    EXPECT_EQ(factory->release(), 0u);
}

} // namespace
} // namespace Orvo::Testing
