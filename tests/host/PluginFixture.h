#pragma once

#include "StateChunk.h"
#include "platform/vst3/Vst3.h"
#include "tools/vst3host/HostApplication.h"
#include "tools/vst3host/MemoryStream.h"
#include "tools/vst3host/Module.h"
#include "tools/vst3host/PluginInstance.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace Orvo::HostTest
{

namespace Vst = Orvo::Vst;

inline constexpr Vst::ParamID kPresetId = 0x70727374; // 'prst'
inline constexpr Vst::ParamID kBypassId = 0x62706173; // 'bpas'
inline constexpr int kUserParameterCount = 10;        // IDs 0..9
inline constexpr double kSampleRate = 44100.0;

// The built bundle, loaded once for the whole test program through dlopen and
// its entry points, as a host loads it.
Vst3Host::Module& sharedModule();
std::string bundlePath();
// The stereo plugin's bundle beside it, loaded the same way.
Vst3Host::Module& sharedStereoModule();
std::string stereoBundlePath();

// Each module of the build (or of an installation), for the tests that hold for both: its
// bundle, the loaded module, and the class ID its one class has for ever.
struct ModuleCase
{
    const char* name;
    std::string (*bundle)();
    Vst3Host::Module& (*module)();
    const char* classId;
};

// gtest prints a case by its name.
inline void PrintTo(const ModuleCase& c, std::ostream* out)
{
    *out << c.name;
}

inline const ModuleCase kModuleCases[] = {
    {"Mono", &bundlePath, &sharedModule, "F2AEE70D00DE4F4E5172697833747078"},
    {"Stereo", &stereoBundlePath, &sharedStereoModule, "9518E8CF2434673E6160CD1655D715C7"},
};

// A fresh, initialised instance per test, created through the factory.
class PluginFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<Vst3Host::PluginInstance> makeInstance();

    Vst::IComponent* component() const { return plugin->component(); }
    Vst::IAudioProcessor* processor() const { return plugin->processor(); }
    Vst::IEditController* controller() const { return plugin->controller(); }

    // getState through the controller, checked to give 84 bytes.
    static StateChunk readState(Vst3Host::PluginInstance& instance);
    StateChunk readState() { return readState(*plugin); }
    static std::vector<std::uint8_t> stateBytes(Vst3Host::PluginInstance& instance);
    // setState through the controller with the given bytes.
    static Vst::tresult writeState(Vst3Host::PluginInstance& instance,
                                   const std::vector<std::uint8_t>& bytes);
    Vst::tresult writeState(const std::vector<std::uint8_t>& bytes)
    {
        return writeState(*plugin, bytes);
    }

    bool isBypassed() const { return controller()->getParamNormalized(kBypassId) == 1.0; }

    Vst3Host::HostApplication host{"Orvo test host"};
    std::unique_ptr<Vst3Host::PluginInstance> plugin;
};

std::string toUtf8(const Vst::char16* text, std::size_t maxUnits = 128);

} // namespace Orvo::HostTest
