// The life cycle a host (and the validators) put an instance through:
// terminate/initialize cycles, repeated set-ups and activations.

#include "BlockRunner.h"
#include "PluginFixture.h"

#include <gtest/gtest.h>

namespace Orvo::HostTest
{
namespace
{

// Takes the plugin through repeated initialize, set-up, activation and terminate sequences and
// checks that it comes back complete. The fixture helper is the common probe: it reads buses,
// parameters and saved state, and fails if a cycle lost or doubled something. The validator
// sequence makes its own instance for each sample size, while the other tests use the fixture's
// plugin.
class LifecycleTest : public PluginFixture
{
protected:
    // An ASSERT here leaves only this helper: with a wrong parameter count the checks after it are
    // skipped, but the calling test goes on.
    void expectFullyDescribed()
    {
        EXPECT_EQ(component()->getBusCount(Vst::kAudio, Vst::kInput), 1);
        EXPECT_EQ(component()->getBusCount(Vst::kAudio, Vst::kOutput), 1);
        Vst::BusInfo info{};
        EXPECT_EQ(component()->getBusInfo(Vst::kAudio, Vst::kInput, 0, info), Vst::kResultOk);
        EXPECT_EQ(toUtf8(info.name), "Main Input");
        ASSERT_EQ(controller()->getParameterCount(), 12);
        Vst::ParameterInfo last{};
        EXPECT_EQ(controller()->getParameterInfo(11, last), Vst::kResultOk);
        EXPECT_EQ(toUtf8(last.title), "Dry/Wet");
        EXPECT_EQ(readState().values, kSerialCompression);
    }
};

TEST_F(LifecycleTest, InitializeAgainAfterTerminateRestoresBusesAndParameters)
{
    for (int round = 0; round < 3; ++round)
    {
        // Changed before each terminate, so that the state comparison shows whether initialize
        // puts the preset's values back.
        controller()->setParamNormalized(3, 0.25);
        ASSERT_EQ(plugin->terminate(), Vst::kResultOk) << round;
        ASSERT_EQ(plugin->initialize(), Vst::kResultOk) << round;
        expectFullyDescribed();
    }
}

TEST_F(LifecycleTest, ASecondInitializeWithoutTerminateIsRefusedButHarmless)
{
    controller()->setParamNormalized(9, 0.25);
    EXPECT_EQ(component()->initialize(&host), Vst::kResultFalse);
    // No second set of buses or parameters; preset 0 applied again.
    expectFullyDescribed();
}

TEST_F(LifecycleTest, TheValidatorsStateTransitionsFourTimesOver)
{
    for (Vst::int32 size : {Vst::kSample32, Vst::kSample64})
    {
        auto instance = makeInstance();
        Vst::IComponent* comp = instance->component();
        Vst::IAudioProcessor* proc = instance->processor();
        Vst::ProcessSetup setup{Vst::kRealtime, size, 512, kSampleRate};
        ASSERT_EQ(proc->setupProcessing(setup), Vst::kResultOk);
        ASSERT_EQ(comp->setActive(1), Vst::kResultOk);
        EXPECT_EQ(comp->setActive(0), Vst::kResultTrue);
        for (int round = 0; round < 4; ++round)
        {
            // Set-up comes first in each round, while the component is inactive, because the round
            // before ended in terminate and initialize.
            EXPECT_EQ(proc->setupProcessing(setup), Vst::kResultTrue) << round;
            EXPECT_EQ(comp->setActive(1), Vst::kResultTrue) << round;
            EXPECT_EQ(comp->setActive(0), Vst::kResultTrue) << round;
            comp->activateBus(Vst::kAudio, Vst::kInput, 0, 0);
            comp->activateBus(Vst::kAudio, Vst::kOutput, 0, 0);
            EXPECT_EQ(comp->terminate(), Vst::kResultTrue) << round;
            EXPECT_EQ(comp->initialize(&host), Vst::kResultTrue) << round;
            // Rounds 0 and 1 switch the buses on again after initialize. Round 2 does not, so
            // round 3 runs with the buses as initialize left them.
            if (round < 2)
            {
                comp->activateBus(Vst::kAudio, Vst::kInput, 0, 1);
                comp->activateBus(Vst::kAudio, Vst::kOutput, 0, 1);
            }
        }
        EXPECT_EQ(instance->controller()->getParameterCount(), 12);
    }
}

TEST_F(LifecycleTest, ProcessingWorksAgainAfterACycleAndAtAnotherRate)
{
    BlockRunner first(*plugin, Vst::kSample64, 256, Vst::kOffline);
    first.start(256);
    for (int i = 0; i < 256; ++i)
        first.buffers.setInput(0, i, 1.7);
    ASSERT_EQ(first.run(256), Vst::kResultOk);
    first.stop();

    ASSERT_EQ(plugin->terminate(), Vst::kResultOk);
    ASSERT_EQ(plugin->initialize(), Vst::kResultOk);
    // Sample size, block size and rate all differ from the first run, so values kept from the
    // earlier set-up would not fit.
    BlockRunner second(*plugin, Vst::kSample32, 128, Vst::kOffline);
    second.start(128, 96000.0);
    for (int i = 0; i < 128; ++i)
        second.buffers.setInput(0, i, 1.7);
    for (int block = 0; block < 8; ++block)
        ASSERT_EQ(second.run(128), Vst::kResultOk);
    // With a constant input of 1.7, the bounds exclude both silence and a signal passed through
    // unchanged.
    EXPECT_GT(second.buffers.output(0, 127), 1.0);
    EXPECT_LT(second.buffers.output(0, 127), 1.7);
    second.stop();
}

} // namespace
} // namespace Orvo::HostTest
