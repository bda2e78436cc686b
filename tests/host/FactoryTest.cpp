// The module's entry points, its factory and the class records, read through
// the exported functions and raw vtables as a host sees them.

#include "PluginFixture.h"
#include "RawIds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace Orvo::HostTest
{
namespace
{

using RawIds::asId;

// The text of a fixed 8-bit field: up to its first NUL, never past its end.
template <std::size_t N> std::string fieldText(const char (&field)[N])
{
    // A field the factory never wrote still holds the tests' 0xAB fill and comes back as N such
    // characters, so the comparison with the expected text fails.
    return std::string(field, strnlen(field, N));
}

// Every byte after the text up to the end of the field is zero: hosts copy
// whole fields, and a record zeroed before it is filled leaks nothing.
template <class Char, std::size_t N> bool zeroPadded(const Char (&field)[N])
{
    // One index serves both loops: for "Fx" in an eight-element field the first stops at 2 and the
    // second checks elements 2 to 7. A text that fills all the elements is refused, as it has no
    // terminator.
    std::size_t i = 0;
    while (i < N && field[i] != 0)
        ++i;
    if (i == N)
        return false; // not terminated
    for (; i < N; ++i)
        if (field[i] != 0)
            return false;
    return true;
}

// Reads exactly 16 bytes with no regard for zeros, so the argument must point to a whole class or
// interface id, not to a C string.
std::string hexOf(const char* bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < 16; ++i)
    {
        // Plain char may be signed, and a byte such as 0xF2 would then shift to a negative index.
        // As unsigned it gives 15 and 2, hence "F2".
        const auto b = static_cast<unsigned char>(bytes[i]);
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// The tests use this pointer without releasing it. What queryFactory and GetPluginFactory return,
// in contrast, carries a reference that has to be given back.
Vst::IPluginFactory* factory()
{
    return sharedModule().factory();
}

// The cast goes through void*, so the compiler cannot check that the id belongs to Interface: the
// caller must pass a matching pair. A non-null result has to be released by the caller, while null
// means the factory refused the id.
template <class Interface> Interface* queryFactory(const RawIds::Bytes& iid)
{
    void* obj = nullptr;
    if (factory()->queryInterface(asId(iid), &obj) != Vst::kResultOk)
        return nullptr;
    return static_cast<Interface*>(obj);
}

TEST(ModuleEntryPoints, AreExportedUnderTheirPlainNames)
{
    Vst3Host::Module& module = sharedModule();
    EXPECT_NE(module.symbol("GetPluginFactory"), nullptr);
#if defined(_WIN32)
    EXPECT_NE(module.symbol("InitDll"), nullptr);
    EXPECT_NE(module.symbol("ExitDll"), nullptr);
    EXPECT_EQ(module.symbol("ModuleEntry"), nullptr);
    const char* const bundled = "OrvoVedidizOredevodur.vst3/Contents/x86_64-win/"
                                "OrvoVedidizOredevodur.vst3";
#else
    EXPECT_NE(module.symbol("ModuleEntry"), nullptr);
    EXPECT_NE(module.symbol("ModuleExit"), nullptr);
#if defined(__aarch64__)
    const char* const bundled = "OrvoVedidizOredevodur.vst3/Contents/aarch64-linux/"
                                "OrvoVedidizOredevodur.so";
#else
    const char* const bundled = "OrvoVedidizOredevodur.vst3/Contents/x86_64-linux/"
                                "OrvoVedidizOredevodur.so";
#endif
#endif
    // The library the build made sits where a host looks for it in the bundle.
    EXPECT_TRUE(std::filesystem::equivalent(module.libraryPath(), ORVO_MODULE_LIBRARY))
        << module.libraryPath();
    EXPECT_NE(std::filesystem::path(module.libraryPath()).generic_string().find(bundled),
              std::string::npos)
        << module.libraryPath();
}

// The interface has no call that reads the count, so it is taken from addRef's answer less one,
// then undone. If it starts at 1, addRef says 2 and before is 1; after the exported call addRef
// says 3 and after is 2; the last release answers 1 again.
TEST(ModuleEntryPoints, GetPluginFactoryHandsOutTheSameFactoryWithOneMoreReference)
{
    using GetFactory = Vst::IPluginFactory* (*)();
    auto getFactory = reinterpret_cast<GetFactory>(sharedModule().symbol("GetPluginFactory"));
    ASSERT_NE(getFactory, nullptr);

    // Only the difference counts, since the shared module may already hold references of its own.
    Vst::IPluginFactory* held = factory();
    const Vst::uint32 before = held->addRef() - 1;
    held->release();

    Vst::IPluginFactory* again = getFactory();
    EXPECT_EQ(again, held);
    const Vst::uint32 after = held->addRef() - 1;
    held->release();
    EXPECT_EQ(after, before + 1);
    EXPECT_EQ(again->release(), before);
}

TEST(ModuleEntryPoints, EntryAndExitAreCountedPerLoad)
{
    // A second load of the same library by one host: entry and exit pair up,
    // and the module stays usable for the first load.
    {
        // Equal factory pointers show that both loads share one image of the library, which is why
        // its entries have to be counted.
        Vst3Host::Module second(bundlePath());
        EXPECT_EQ(second.factory(), factory());
    }
    // The second module has left its scope by now, so this call shows that its exit did not take
    // the factory down.
    EXPECT_EQ(factory()->countClasses(), 1);

#if defined(_WIN32)
    // Windows: ExitDll answers true whatever the count; a host cannot act on a refusal.
    const char* const exitName = "ExitDll";
    // The child's exit code tells the outcomes apart: 3 if the balanced exit is refused, 2 if the
    // extra one is accepted as well, 1 if only the extra one is refused. It ends through _Exit,
    // which runs no static destructors, so the shared module is not torn down again after its
    // entry has been used up.
    const int extraExitCode = 2;
#else
    // One exit more than entries is refused.
    const char* const exitName = "ModuleExit";
    // The first call uses up the only entry still open and answers true, and the second finds none
    // and answers false.
    const int extraExitCode = 1;
#endif
    // Checked in a child process so the shared module keeps its state.
    EXPECT_EXIT(
        {
            using Exit = bool (*)();
            auto exitFn = reinterpret_cast<Exit>(sharedModule().symbol(exitName));
            const bool balanced = exitFn(); // pairs with the shared module's entry
            const bool extra = exitFn();
            std::_Exit(!balanced ? 3 : extra ? 2 : 1);
        },
        ::testing::ExitedWithCode(extraExitCode), "");
}

TEST(Factory, AnswersEachFactoryVersionAndFUnknownThroughOneObject)
{
    for (const auto* iid : {&RawIds::kFUnknown, &RawIds::kIPluginFactory, &RawIds::kIPluginFactory2,
                            &RawIds::kIPluginFactory3})
    {
        // The result is taken as FUnknown whichever id was asked for, because only its address and
        // its release are needed.
        auto* f = queryFactory<Vst::FUnknown>(*iid);
        ASSERT_NE(f, nullptr);
        // All versions extend one vtable, so every answer is the same object.
        EXPECT_EQ(static_cast<void*>(f), static_cast<void*>(factory()));
        f->release();
    }
    // The pointer starts as a non-null dummy, so finding null afterwards proves that the factory
    // cleared it and did not just leave it alone.
    void* obj = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(factory()->queryInterface(asId(RawIds::kIComponent), &obj), Vst::kNoInterface);
    EXPECT_EQ(obj, nullptr);
}

TEST(Factory, FactoryRecordIsUnicodeWithTerminatedVendorTexts)
{
    Vst::PFactoryInfo info;
    // The fill makes each byte the factory does not write show up as non-zero in the padding
    // checks below.
    std::memset(&info, 0xAB, sizeof info);
    ASSERT_EQ(factory()->getFactoryInfo(&info), Vst::kResultOk);
    // Comparing the whole value, not one bit, also rules out any further flag.
    EXPECT_EQ(info.flags, 16);
    // Only the vendor has to have text; the address fields may be empty, but must still be
    // terminated and padded.
    EXPECT_FALSE(fieldText(info.vendor).empty());
    EXPECT_TRUE(zeroPadded(info.vendor));
    EXPECT_TRUE(zeroPadded(info.url));
    EXPECT_TRUE(zeroPadded(info.email));
    EXPECT_NE(factory()->getFactoryInfo(nullptr), Vst::kResultOk);
}

TEST(Factory, ClassRecordEveryField)
{
    ASSERT_EQ(factory()->countClasses(), 1);

    Vst::PClassInfo info;
    std::memset(&info, 0xAB, sizeof info);
    ASSERT_EQ(factory()->getClassInfo(0, &info), Vst::kResultOk);
    // The id is compared both as text and as raw bytes, which also ties the two RawIds constants
    // to each other.
    EXPECT_EQ(hexOf(info.cid), RawIds::kPluginClassBytesText);
    EXPECT_EQ(std::memcmp(info.cid, RawIds::kPluginClass.data(), 16), 0);
    EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
    EXPECT_EQ(fieldText(info.category), "Audio Module Class");
    EXPECT_EQ(fieldText(info.name), "OrvoVedidizOredevodur");
    EXPECT_TRUE(zeroPadded(info.category));
    EXPECT_TRUE(zeroPadded(info.name));

    // With one class, 1 is the first index past the end. The index is signed, so -1 checks the
    // lower bound too.
    for (Vst::int32 bad : {1, -1, 1000})
        EXPECT_NE(factory()->getClassInfo(bad, &info), Vst::kResultOk) << bad;
    EXPECT_NE(factory()->getClassInfo(0, nullptr), Vst::kResultOk);
}

TEST(Factory, ExtendedClassRecordEveryField)
{
    auto* f2 = queryFactory<Vst::IPluginFactory2>(RawIds::kIPluginFactory2);
    ASSERT_NE(f2, nullptr);
    Vst::PClassInfo2 info;
    std::memset(&info, 0xAB, sizeof info);
    ASSERT_EQ(f2->getClassInfo2(0, &info), Vst::kResultOk);
    EXPECT_EQ(std::memcmp(info.cid, RawIds::kPluginClass.data(), 16), 0);
    EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
    EXPECT_EQ(fieldText(info.category), "Audio Module Class");
    EXPECT_EQ(fieldText(info.name), "OrvoVedidizOredevodur");
    EXPECT_EQ(info.classFlags, 2u); // simple mode supported, not distributable
    EXPECT_EQ(fieldText(info.subCategories), "Fx|Dynamics");
    EXPECT_EQ(fieldText(info.vendor), "");
    EXPECT_EQ(fieldText(info.version), "1.0.1");
    EXPECT_EQ(fieldText(info.sdkVersion), "VST 3.6.0");
    EXPECT_TRUE(zeroPadded(info.category));
    EXPECT_TRUE(zeroPadded(info.name));
    EXPECT_TRUE(zeroPadded(info.subCategories));
    EXPECT_TRUE(zeroPadded(info.vendor));
    EXPECT_TRUE(zeroPadded(info.version));
    EXPECT_TRUE(zeroPadded(info.sdkVersion));
    EXPECT_NE(f2->getClassInfo2(1, &info), Vst::kResultOk);
    f2->release();
}

TEST(Factory, UnicodeClassRecordMatchesTheEightBitOne)
{
    auto* f3 = queryFactory<Vst::IPluginFactory3>(RawIds::kIPluginFactory3);
    ASSERT_NE(f3, nullptr);
    Vst::PClassInfoW info;
    std::memset(&info, 0xAB, sizeof info);
    ASSERT_EQ(f3->getClassInfoUnicode(0, &info), Vst::kResultOk);
    EXPECT_EQ(hexOf(info.cid), RawIds::kPluginClassBytesText);
    EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
    EXPECT_EQ(fieldText(info.category), "Audio Module Class");
    EXPECT_EQ(info.name, std::u16string(u"OrvoVedidizOredevodur"));
    EXPECT_EQ(info.classFlags, 2u);
    EXPECT_EQ(fieldText(info.subCategories), "Fx|Dynamics");
    EXPECT_EQ(info.vendor, std::u16string());
    EXPECT_EQ(info.version, std::u16string(u"1.0.1"));
    EXPECT_EQ(info.sdkVersion, std::u16string(u"VST 3.6.0"));
    EXPECT_TRUE(zeroPadded(info.name));
    EXPECT_TRUE(zeroPadded(info.vendor));
    EXPECT_TRUE(zeroPadded(info.version));
    EXPECT_TRUE(zeroPadded(info.sdkVersion));
    EXPECT_TRUE(zeroPadded(info.subCategories));
    EXPECT_NE(f3->getClassInfoUnicode(1, &info), Vst::kResultOk);

    // A host context may be given and taken back.
    Vst3Host::HostApplication context("context");
    EXPECT_EQ(f3->setHostContext(&context), Vst::kResultOk);
    EXPECT_EQ(f3->setHostContext(nullptr), Vst::kResultOk);
    EXPECT_EQ(context.referenceCount(), 1u);
    f3->release();
}

TEST(Factory, CreateInstanceAnswersAnyInterfaceTheObjectHas)
{
    for (const auto* iid : {&RawIds::kIComponent, &RawIds::kIAudioProcessor,
                            &RawIds::kIEditController, &RawIds::kFUnknown})
    {
        void* obj = nullptr;
        ASSERT_EQ(factory()->createInstance(asId(RawIds::kPluginClass), asId(*iid), &obj),
                  Vst::kResultOk);
        ASSERT_NE(obj, nullptr);
        // The pointer is that of the requested interface; reading it as FUnknown works because
        // each of these interfaces begins with FUnknown's methods.
        auto* unknown = static_cast<Vst::FUnknown*>(obj);
        // Created with one reference: the release destroys it.
        EXPECT_EQ(unknown->addRef(), 2u);
        EXPECT_EQ(unknown->release(), 1u);
        EXPECT_EQ(unknown->release(), 0u);
    }
}

TEST(Factory, CreateInstanceRefusesOtherClassesAndInterfaces)
{
    // The changed bit is in the last byte, so a comparison that stopped short of all 16 bytes
    // would wrongly accept this id.
    RawIds::Bytes otherClass = RawIds::kPluginClass;
    otherClass[15] ^= 1;
#if defined(_WIN32)
    // The Linux byte order of the same class is another class on Windows.
    const RawIds::Bytes guidOrder{0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E,
                                  0x51, 0x72, 0x69, 0x78, 0x33, 0x74, 0x70, 0x78};
#else
    // The Windows byte order of the same class is another class on Linux.
    const RawIds::Bytes guidOrder{0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F,
                                  0x51, 0x72, 0x69, 0x78, 0x33, 0x74, 0x70, 0x78};
#endif
    // The list type is spelled out because one address is of a non-const object and the other of a
    // const one, so it could not be deduced. The two byte orders differ in the first eight bytes
    // only: four reversed, then two swapped pairs.
    for (const RawIds::Bytes* cid :
         std::initializer_list<const RawIds::Bytes*>{&otherClass, &guidOrder})
    {
        void* obj = reinterpret_cast<void*>(0x1);
        EXPECT_NE(factory()->createInstance(asId(*cid), asId(RawIds::kIComponent), &obj),
                  Vst::kResultOk);
        EXPECT_EQ(obj, nullptr);
    }
    // Here the class is right and only the interface is one the object lacks; the result must be
    // cleared all the same.
    void* obj = reinterpret_cast<void*>(0x1);
    EXPECT_NE(factory()->createInstance(asId(RawIds::kPluginClass), asId(RawIds::kIBStream), &obj),
              Vst::kResultOk);
    EXPECT_EQ(obj, nullptr);
    // Without a place for the result a new object could not be handed over, so the call must fail
    // even though both ids are valid.
    EXPECT_NE(
        factory()->createInstance(asId(RawIds::kPluginClass), asId(RawIds::kIComponent), nullptr),
        Vst::kResultOk);
    EXPECT_NE(factory()->createInstance(nullptr, asId(RawIds::kIComponent), &obj), Vst::kResultOk);
}

// Code built on one wrong declaration would still agree with itself and fail only in a real host,
// so each id is compared with the bytes in RawIds.
TEST(Factory, OurDeclarationsCarryTheSameIdsAsThePublishedOnes)
{
    const struct
    {
        // Used only to name the row in a failure message.
        const char* name;
        const char* declared;
        const RawIds::Bytes& published;
    } table[] = {
        {"FUnknown", Vst::FUnknown::iid, RawIds::kFUnknown},
        {"IPluginBase", Vst::IPluginBase::iid, RawIds::kIPluginBase},
        {"IPluginFactory", Vst::IPluginFactory::iid, RawIds::kIPluginFactory},
        {"IPluginFactory2", Vst::IPluginFactory2::iid, RawIds::kIPluginFactory2},
        {"IPluginFactory3", Vst::IPluginFactory3::iid, RawIds::kIPluginFactory3},
        {"IComponent", Vst::IComponent::iid, RawIds::kIComponent},
        {"IAudioProcessor", Vst::IAudioProcessor::iid, RawIds::kIAudioProcessor},
        {"IEditController", Vst::IEditController::iid, RawIds::kIEditController},
        {"IEditController2", Vst::IEditController2::iid, RawIds::kIEditController2},
        {"IUnitInfo", Vst::IUnitInfo::iid, RawIds::kIUnitInfo},
        {"IConnectionPoint", Vst::IConnectionPoint::iid, RawIds::kIConnectionPoint},
        {"IProcessContextRequirements", Vst::IProcessContextRequirements::iid,
         RawIds::kIProcessContextRequirements},
        {"IBStream", Vst::IBStream::iid, RawIds::kIBStream},
        {"IHostApplication", Vst::IHostApplication::iid, RawIds::kIHostApplication},
        {"IParamValueQueue", Vst::IParamValueQueue::iid, RawIds::kIParamValueQueue},
        {"IPlugView", Vst::IPlugView::iid, RawIds::kIPlugView},
    };
    for (const auto& row : table)
        EXPECT_EQ(hexOf(row.declared), hexOf(asId(row.published))) << row.name;
}

} // namespace
} // namespace Orvo::HostTest
