#include "PluginFixture.h"

#include "RawIds.h"
#include "tools/vst3host/Utf16.h"

#include <cstdlib>

namespace Orvo::HostTest
{

// The build's bundle, or an installed one (ORVO_TEST_BUNDLE: the package tests run this
// program on the bundle a package installed).
std::string bundlePath()
{
    const char* installed = std::getenv("ORVO_TEST_BUNDLE");
    return installed != nullptr && *installed != '\0' ? installed : ORVO_BUNDLE_PATH;
}

Vst3Host::Module& sharedModule()
{
    static Vst3Host::Module module(bundlePath());
    return module;
}

// The build's stereo bundle, or an installed one: ORVO_TEST_STEREO_BUNDLE, else beside the
// installed mono bundle ORVO_TEST_BUNDLE names, where every package puts it.
std::string stereoBundlePath()
{
    const char* installed = std::getenv("ORVO_TEST_STEREO_BUNDLE");
    if (installed != nullptr && *installed != '\0')
        return installed;
    const char* installedMono = std::getenv("ORVO_TEST_BUNDLE");
#if defined(ORVO_STEREO_BUNDLE_PATH)
    if (installedMono == nullptr || *installedMono == '\0')
        return ORVO_STEREO_BUNDLE_PATH;
#else
    (void)installedMono;
#endif
    // Beside the mono bundle, as the build and the packages put it.
    const std::string mono = bundlePath();
    return mono.substr(0, mono.size() - std::string(".vst3").size()) + "Stereo.vst3";
}

Vst3Host::Module& sharedStereoModule()
{
    static Vst3Host::Module module(stereoBundlePath());
    return module;
}

std::string toUtf8(const Vst::char16* text, std::size_t maxUnits)
{
    return Vst3Host::Utf16::toUtf8(text, maxUnits);
}

void PluginFixture::SetUp()
{
    plugin = makeInstance();
}

void PluginFixture::TearDown()
{
    plugin.reset();
}

std::unique_ptr<Vst3Host::PluginInstance> PluginFixture::makeInstance()
{
    return std::make_unique<Vst3Host::PluginInstance>(sharedModule().factory(),
                                                      RawIds::asId(RawIds::kPluginClass), &host);
}

std::vector<std::uint8_t> PluginFixture::stateBytes(Vst3Host::PluginInstance& instance)
{
    Vst3Host::MemoryStream stream;
    EXPECT_EQ(instance.controller()->getState(&stream), Vst::kResultOk);
    return stream.bytes();
}

StateChunk PluginFixture::readState(Vst3Host::PluginInstance& instance)
{
    const std::vector<std::uint8_t> bytes = stateBytes(instance);
    EXPECT_EQ(bytes.size(), StateChunk::kSize);
    if (bytes.size() != StateChunk::kSize)
        return {};
    return StateChunk::decode(bytes);
}

Vst::tresult PluginFixture::writeState(Vst3Host::PluginInstance& instance,
                                       const std::vector<std::uint8_t>& bytes)
{
    Vst3Host::MemoryStream stream(bytes);
    return instance.controller()->setState(&stream);
}

} // namespace Orvo::HostTest
