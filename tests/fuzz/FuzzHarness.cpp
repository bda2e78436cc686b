/*
 * Hosts one plugin instance behind a function-local static and gives the fuzz targets their shared
 * steps. The first call from a target builds the instance, activates it and saves its state; later
 * calls reuse it. A target restores that state, drives the controller or the processor, then runs
 * the invariant checks, which end with one more audio block. Any failed check aborts the process.
 */
#include "tests/fuzz/FuzzHarness.h"

#include "entry/vst3/ModuleExports.h"
#include "tools/vst3host/HostApplication.h"
#include "tools/vst3host/MemoryStream.h"
#include "tools/vst3host/ProcessBuffers.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Orvo::Fuzz
{
namespace
{

struct Harness
{
    // Members initialize in declaration order, and each needs the ones before it: the plugin takes
    // the factory and the host's address, the channel count is asked of the plugin, and the
    // buffers are sized by that count. Reordering the fields would break this.
    Harness()
        : factory(GetPluginFactory()), plugin(factory, classId(factory), &host),
          channels(channelsOf(plugin)), buffers(Vst::kSample64, kBlock, channels, channels)
    {
        Vst::ProcessSetup setup = buffers.setup(48000.0, Vst::kRealtime);
        plugin.setup(setup);
        plugin.activate();
        for (const Vst::ParameterInfo& info : plugin.parameters())
            ids.push_back(info.id);
        // Saved before any fuzz input has touched the parameters.
        Vst3Host::MemoryStream stream;
        if (plugin.controller()->getState(&stream) != Vst::kResultOk)
            fail("getState of a fresh instance");
        initialState = stream.bytes();
    }

    static const char* classId(Vst::IPluginFactory* factory)
    {
        // Static because the returned pointer refers to its bytes after the function has ended.
        static Vst::Tuid id{};
        const auto found = Vst3Host::PluginInstance::findAudioClass(factory);
        if (!found)
            fail("no audio class in the factory");
        id = *found;
        return id.bytes;
    }

    // The channels of the plugin's buses: 1, or 2 for the stereo module.
    static Vst::int32 channelsOf(Vst3Host::PluginInstance& plugin)
    {
        Vst::BusInfo bus{};
        if (plugin.component()->getBusInfo(Vst::kAudio, Vst::kInput, 0, bus) != Vst::kResultOk)
            fail("no input bus");
        return bus.channelCount;
    }

    Vst3Host::HostApplication host{"Orvo fuzz host"};
    Vst::IPluginFactory* factory;
    Vst3Host::PluginInstance plugin;
    Vst::int32 channels;
    Vst3Host::ProcessBuffers buffers;
    std::vector<Vst::ParamID> ids;
    std::vector<std::uint8_t> initialState;
};

Harness& harness()
{
    static Harness h;
    return h;
}

double readDouble(const std::uint8_t* p)
{
    std::uint64_t bits = 0;
    // The bytes are little-endian, so the loop starts at the last one, which ends up on top: 00 00
    // 00 00 00 00 F0 3F becomes 0x3FF0000000000000, which is 1.0.
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | p[i];
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

} // namespace

Vst3Host::PluginInstance& instance()
{
    return harness().plugin;
}

void restoreInitialState()
{
    Harness& h = harness();
    // A new stream for each call, so reading starts at the beginning of the saved bytes.
    Vst3Host::MemoryStream stream(h.initialState);
    require(h.plugin.controller()->setState(&stream) == Vst::kResultOk, "restoring the state");
}

Vst::tresult processBlock(Vst::IParameterChanges* changes)
{
    Harness& h = harness();
    // Channel 0 gets amplitude 0.8 and channel 1 gets 0.3 at twice the frequency, so the two
    // differ. The phase restarts with every block.
    for (int c = 0; c < h.channels; ++c)
        for (int i = 0; i < kBlock; ++i)
            h.buffers.setInput(c, i, (0.8 - 0.5 * c) * std::sin(0.05 * (1 + c) * i));
    const Vst::tresult result = h.plugin.process(h.buffers.prepare(kBlock, changes));
    // Runs whatever process answered, so a refused block must leave finite output too. On failure
    // the sample index is reported in the id field.
    for (int c = 0; c < h.channels; ++c)
        for (int i = 0; i < kBlock; ++i)
            require(std::isfinite(h.buffers.output(c, i)), "output sample not finite",
                    h.buffers.output(c, i), unsigned(i));
    return result;
}

void checkInvariants()
{
    Harness& h = harness();
    Vst::IEditController* controller = h.plugin.controller();
    for (const Vst::ParamID id : h.ids)
    {
        const double v = controller->getParamNormalized(id);
        require(v >= 0.0 && v <= 1.0, "normalized value out of [0, 1]", v, id);
    }

    Vst3Host::MemoryStream stream;
    require(controller->getState(&stream) == Vst::kResultOk, "getState refused");
    const std::vector<std::uint8_t>& bytes = stream.bytes();
    // Ten doubles of 8 bytes and a 4-byte flag make 84. This must hold before the fixed offsets
    // below are read.
    require(bytes.size() == 84, "getState size", double(bytes.size()));
    for (Vst::ParamID id = 0; id < 10; ++id)
    {
        const double plain = readDouble(bytes.data() + 8 * id);
        const double low = controller->normalizedParamToPlain(id, 0.0);
        const double high = controller->normalizedParamToPlain(id, 1.0);
        // A saved NaN fails here as well, since it compares false with both bounds.
        require(plain >= low && plain <= high, "saved value out of range", plain, id);
    }
    const std::uint32_t bypass = std::uint32_t(bytes[80]) | std::uint32_t(bytes[81]) << 8 |
                                 std::uint32_t(bytes[82]) << 16 | std::uint32_t(bytes[83]) << 24;
    require(bypass <= 1, "saved bypass flag", double(bypass));

    require(processBlock(nullptr) == Vst::kResultOk, "process refused");
}

} // namespace Orvo::Fuzz
