// Bypass kept through the controller, the block and the saved states, in the sequences of
// Steinberg's validator (its Bypass persistence test) and of hosts loading a project, through
// the vtables of the built bundle. What the controller shows of the bypass parameter and what
// the processor does with a block (its input passed through unchanged) must agree with the
// value saved, wherever that value went.

#include "BlockRunner.h"
#include "PluginFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace Orvo::HostTest
{
namespace
{

constexpr Vst::int32 kBlock = 128;

struct Way
{
    const char* name;
    double saved; // the bypass value the host sets, sends and saves
};

void PrintTo(const Way& way, std::ostream* os)
{
    *os << way.name;
}

class BypassPersistenceTest : public PluginFixture, public ::testing::WithParamInterface<Way>
{
protected:
    // The one parameter the records flag as the bypass, as a validator finds it.
    static Vst::ParamID bypassParameter(Vst3Host::PluginInstance& instance)
    {
        int found = 0;
        Vst::ParamID id = 0;
        for (const Vst::ParameterInfo& info : instance.parameters())
            if (info.flags & Vst::ParameterInfo::kIsBypass)
            {
                ++found;
                id = info.id;
            }
        EXPECT_EQ(found, 1) << "parameters flagged as the bypass";
        return id;
    }

    // A tone loud enough that the compressor at its start values changes every block of it,
    // the first one included.
    static void loudInput(BlockRunner& runner)
    {
        for (int i = 0; i < kBlock; ++i)
            runner.buffers.setInput(
                0, i, 6.0 * std::sin(2.0 * std::numbers::pi * 330.0 * i / kSampleRate) + 0.1);
    }

    // One block without changes: does the processor pass its input through unchanged?
    static bool blockPassesThrough(BlockRunner& runner)
    {
        loudInput(runner);
        EXPECT_EQ(runner.run(kBlock), Vst::kResultOk);
        for (int i = 0; i < kBlock; ++i)
            if (runner.buffers.output(0, i) != double(runner.buffers.input32(0)[i]))
                return false;
        return true;
    }

    // Controller and processor both say `bypassed`, and a save would write it.
    void expectAgree(Vst3Host::PluginInstance& instance, BlockRunner& runner, Vst::ParamID bypass,
                     bool bypassed)
    {
        EXPECT_EQ(instance.controller()->getParamNormalized(bypass), bypassed ? 1.0 : 0.0)
            << "The bypass parameter was not correctly set in the controller";
        EXPECT_EQ(blockPassesThrough(runner), bypassed)
            << "The processor does not " << (bypassed ? "" : "stop to ") << "bypass";
        EXPECT_EQ(readState(instance).bypass, bypassed ? 1 : 0);
    }

    // The host's restore of a saved project or preset: processor state first, handed to the
    // controller too, then the controller's own.
    static void restore(Vst3Host::PluginInstance& instance,
                        const std::vector<std::uint8_t>& component,
                        const std::vector<std::uint8_t>& controllerState)
    {
        Vst3Host::MemoryStream toComponent(component);
        Vst3Host::MemoryStream toControllerFromComponent(component);
        Vst3Host::MemoryStream toController(controllerState);
        EXPECT_EQ(instance.component()->setState(&toComponent), Vst::kResultOk);
        EXPECT_EQ(instance.controller()->setComponentState(&toControllerFromComponent),
                  Vst::kResultOk);
        EXPECT_EQ(instance.controller()->setState(&toController), Vst::kResultOk);
    }
};

TEST_P(BypassPersistenceTest, TheSavedBypassComesBackInTheControllerAndTheProcessor)
{
    const double saved = GetParam().saved;
    const bool bypassed = saved > 0.5;
    const Vst::ParamID bypass = bypassParameter(*plugin);

    BlockRunner runner(*plugin, Vst::kSample32, kBlock);
    runner.start(kBlock);
    // The other way first, so that every step below changes something.
    ASSERT_EQ(controller()->setParamNormalized(bypass, 1.0 - saved), Vst::kResultOk);
    runner.change(bypass, 1.0 - saved);
    ASSERT_EQ(runner.run(kBlock), Vst::kResultOk);
    expectAgree(*plugin, runner, bypass, !bypassed);

    // Set on the controller, read back at once: before any block runs it.
    ASSERT_EQ(controller()->setParamNormalized(bypass, saved), Vst::kResultOk);
    EXPECT_EQ(controller()->getParamNormalized(bypass), saved)
        << "The bypass parameter was not correctly set";
    // Then through process, as the host sends what it set.
    runner.change(bypass, saved);
    loudInput(runner);
    ASSERT_EQ(runner.run(kBlock), Vst::kResultOk);
    expectAgree(*plugin, runner, bypass, bypassed);

    Vst3Host::MemoryStream componentChunk;
    Vst3Host::MemoryStream controllerChunk;
    ASSERT_EQ(component()->getState(&componentChunk), Vst::kResultOk);
    ASSERT_EQ(controller()->getState(&controllerChunk), Vst::kResultOk);
    ASSERT_EQ(StateChunk::decode(componentChunk.bytes()).bypass, bypassed ? 1 : 0);
    ASSERT_EQ(StateChunk::decode(controllerChunk.bytes()).bypass, bypassed ? 1 : 0);

    // The same instance, switched the other way on both sides, then restored while it
    // processes (a host's own preset).
    {
        SCOPED_TRACE("restored into the same instance");
        ASSERT_EQ(controller()->setParamNormalized(bypass, 1.0 - saved), Vst::kResultOk);
        runner.change(bypass, 1.0 - saved);
        ASSERT_EQ(runner.run(kBlock), Vst::kResultOk);
        expectAgree(*plugin, runner, bypass, !bypassed);
        restore(*plugin, componentChunk.bytes(), controllerChunk.bytes());
        expectAgree(*plugin, runner, bypass, bypassed);
        // And again after the set-up a host makes on a new rate or block size.
        runner.stop();
        runner.start(kBlock, 48000.0);
        expectAgree(*plugin, runner, bypass, bypassed);
        runner.stop();
    }

    // A fresh instance loading the project, in the order hosts load one: initialize, the
    // states, then set-up and activation. The controller agrees before the first block.
    {
        SCOPED_TRACE("restored into a fresh instance");
        auto loaded = makeInstance();
        const Vst::ParamID loadedBypass = bypassParameter(*loaded);
        restore(*loaded, componentChunk.bytes(), controllerChunk.bytes());
        EXPECT_EQ(loaded->controller()->getParamNormalized(loadedBypass), bypassed ? 1.0 : 0.0);
        BlockRunner loadedRunner(*loaded, Vst::kSample32, kBlock);
        loadedRunner.start(kBlock);
        expectAgree(*loaded, loadedRunner, loadedBypass, bypassed);
        EXPECT_EQ(stateBytes(*loaded), controllerChunk.bytes()) << "the next save differs";
        loadedRunner.stop();
    }
}

INSTANTIATE_TEST_SUITE_P(BothWays, BypassPersistenceTest,
                         ::testing::Values(Way{"Bypassed", 1.0}, Way{"NotBypassed", 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace Orvo::HostTest
