/*
 * Drives one plugin object through initialize, set-up, activation, deactivation and terminate, and
 * checks what it holds after these steps. The fixture hands over a component that is already
 * initialised, so an initialize that is to succeed needs a terminate before it. Results are read
 * in two ways: through the component, controller and processor interfaces, as a host sees them,
 * and through the counters of the recording plugin, which clearRecords() zeroes before the step
 * under test.
 */
#include "tests/platform/vst3plug/AdapterFixture.h"

#include <cmath>

#include "tools/vst3host/HostApplication.h"

namespace Orvo::Testing
{
namespace
{

using namespace Vst;

class LifecycleTest : public AdapterFixture
{
};

TEST_F(LifecycleTest, ASecondInitializeIsRefusedButStillAppliesPresetZero)
{
    // 0.25 is not what preset zero holds for Mix, so the 1.0 read back proves that the preset was
    // applied although the call failed. The 2 in the count below stands for Preset and Bypass,
    // which come on top of the plugin's own parameters.
    plug->getParam(RecordingPlug::kMix)->set(0.25);
    plug->clearRecords();
    EXPECT_EQ(component()->initialize(nullptr), kResultFalse);
    EXPECT_DOUBLE_EQ(plug->getParam(RecordingPlug::kMix)->value(), 1.0);
    EXPECT_EQ(plug->changedCount, RecordingPlug::kNumParams);
    EXPECT_EQ(controller()->getParameterCount(), 2 + RecordingPlug::kNumParams)
        << "a second initialize made a second set of parameters";
    EXPECT_EQ(component()->getBusCount(kAudio, kInput), 1);
}

TEST_F(LifecycleTest, TerminateRemovesBusesAndParametersAndInitializeBringsThemBack)
{
    ASSERT_EQ(component()->terminate(), kResultOk);
    EXPECT_EQ(component()->getBusCount(kAudio, kInput), 0);
    EXPECT_EQ(controller()->getParameterCount(), 0);
    EXPECT_EQ(controller()->getParamNormalized(RecordingPlug::kTime), 0.0);

    ASSERT_EQ(component()->initialize(nullptr), kResultOk);
    EXPECT_EQ(component()->getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(component()->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(controller()->getParameterCount(), 2 + RecordingPlug::kNumParams);
}

// What the reference validator runs: from the active state, four rounds of
// set-up, activation, deactivation, terminate and initialize on one object.
TEST_F(LifecycleTest, ValidatorStateTransitionsSucceedFourTimes)
{
    setUpProcessing(kSample32, 512);
    // The helper leaves the component active, so it is switched off before the first set-up of the
    // loop.
    ASSERT_EQ(component()->setActive(0), kResultTrue);
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE(round);
        // Rounds 0 and 2 set up 32-bit samples, rounds 1 and 3 64-bit ones, so the format also
        // changes across a terminate.
        ProcessSetup setup{kRealtime, round % 2 == 0 ? kSample32 : kSample64, 256, 44100.0};
        EXPECT_EQ(processor()->setupProcessing(setup), kResultTrue);
        EXPECT_EQ(component()->setActive(1), kResultTrue);
        EXPECT_EQ(component()->setActive(0), kResultTrue);
        EXPECT_EQ(component()->activateBus(kAudio, kInput, 0, 0), kResultTrue);
        EXPECT_EQ(component()->activateBus(kAudio, kOutput, 0, 0), kResultTrue);
        EXPECT_EQ(component()->terminate(), kResultTrue);
        EXPECT_EQ(component()->initialize(nullptr), kResultTrue);
        // Rounds 1 and 2 thus start with both buses switched on by hand, round 3 with them as
        // initialize left them; deactivating must succeed either way.
        if (round < 2)
        {
            EXPECT_EQ(component()->activateBus(kAudio, kInput, 0, 1), kResultTrue);
            EXPECT_EQ(component()->activateBus(kAudio, kOutput, 0, 1), kResultTrue);
        }
    }
}

TEST_F(LifecycleTest, HostObjectsAreKeptUntilTerminate)
{
    Vst3Host::HostApplication host("Lifecycle test");
    // A second initialize would be refused, so the first is undone to get this host in. Its count
    // is 1 for the local variable itself; the component adds one and must give it back before the
    // variable goes out of scope.
    ASSERT_EQ(component()->terminate(), kResultOk);
    ASSERT_EQ(component()->initialize(&host), kResultOk);
    EXPECT_EQ(host.referenceCount(), 2u);
    EXPECT_EQ(component()->terminate(), kResultOk);
    EXPECT_EQ(host.referenceCount(), 1u);
}

// Hosts restore a project before they set up: a set-up keeps the bypass state it finds.
TEST_F(LifecycleTest, SetupProcessingStoresTheSetUpKeepsBypassAndResets)
{
    for (bool bypassed : {true, false})
    {
        SCOPED_TRACE(bypassed ? "bypassed" : "not bypassed");
        plug->setBypassed(bypassed);
        plug->clearRecords();
        // The block size differs between the rounds, 333 then 444, so the second cannot pass on a
        // value left by the first.
        ProcessSetup setup{kRealtime, kSample64, bypassed ? 333 : 444, 96000.0};
        ASSERT_EQ(processor()->setupProcessing(setup), kResultOk);
        EXPECT_DOUBLE_EQ(plug->sampleRate(), 96000.0);
        EXPECT_EQ(plug->blockSize(), setup.maxSamplesPerBlock);
        EXPECT_EQ(plug->isBypassed(), bypassed);
        EXPECT_EQ(plug->resets, 1);
    }
}

// The plugin sees a new set-up only through reset(), with the new rate and
// block size already in place, and no block of audio before the host's first.
TEST_F(LifecycleTest, SetupProcessingResetsWithTheNewSetUpAndProcessesNothing)
{
    setUpProcessing(kSample32, 128);
    Vst3Host::ProcessBuffers buffers(kSample32, 128);
    for (int i = 0; i < 128; ++i)
        buffers.setInput(0, i, 0.5);
    ASSERT_EQ(processor()->process(buffers.prepare(128)), kResultOk);
    // VST 3 takes a new set-up in the inactive state, so the component is deactivated after the
    // block that ran under the old one.
    ASSERT_EQ(component()->setActive(0), kResultOk);

    plug->clearRecords();
    ProcessSetup setup{kRealtime, kSample64, 333, 96000.0};
    ASSERT_EQ(processor()->setupProcessing(setup), kResultOk);
    EXPECT_EQ(plug->blockCount, 0);
    ASSERT_EQ(plug->resets, 1);
    EXPECT_EQ(plug->resetRate, 96000.0);
    EXPECT_EQ(plug->resetBlockSize, 333);
}

TEST_F(LifecycleTest, SetupProcessingRefusesWhatCannotBeProcessed)
{
    ProcessSetup good{kRealtime, kSample32, 256, 48000.0};
    ASSERT_EQ(processor()->setupProcessing(good), kResultOk);
    plug->clearRecords();
    struct Case
    {
        const char* what;
        ProcessSetup setup;
        tresult expected;
    };
    // An unsupported sample size answers kResultFalse, an unusable number kInvalidArgument. NaN
    // has its own row because it compares false with everything, so a plain test for rate <= 0
    // lets it through. 3e9 is above 2147483647, the largest signed 32-bit integer.
    const Case cases[] = {
        {"sample size 2", {kRealtime, 2, 512, 44100.0}, kResultFalse},
        {"negative sample size", {kRealtime, -1, 512, 44100.0}, kResultFalse},
        {"no block size", {kRealtime, kSample32, 0, 44100.0}, kInvalidArgument},
        {"negative block size", {kRealtime, kSample32, -64, 44100.0}, kInvalidArgument},
        {"zero rate", {kRealtime, kSample32, 512, 0.0}, kInvalidArgument},
        {"NaN rate", {kRealtime, kSample32, 512, std::nan("")}, kInvalidArgument},
        {"rate beyond 32 bits", {kRealtime, kSample32, 512, 3e9}, kInvalidArgument},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // setupProcessing takes a non-const reference, so the const row is copied.
        ProcessSetup setup = c.setup;
        EXPECT_EQ(processor()->setupProcessing(setup), c.expected);
        EXPECT_DOUBLE_EQ(plug->sampleRate(), 48000.0);
        EXPECT_EQ(plug->blockSize(), 256);
    }
    EXPECT_EQ(plug->resets, 0);
}

TEST_F(LifecycleTest, SampleSizesLatencyTailAndProcessingState)
{
    EXPECT_EQ(processor()->canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(processor()->canProcessSampleSize(kSample64), kResultTrue);
    // 2 and -1 lie just outside the two supported values, 0 and 1.
    EXPECT_EQ(processor()->canProcessSampleSize(2), kResultFalse);
    EXPECT_EQ(processor()->canProcessSampleSize(-1), kResultFalse);
    EXPECT_EQ(processor()->getLatencySamples(), 0u);
    EXPECT_EQ(processor()->getTailSamples(), 0u);
    EXPECT_EQ(processor()->setProcessing(1), kNotImplemented);
    EXPECT_EQ(component()->setActive(1), kResultOk);
    EXPECT_TRUE(plug->activeHook);
    EXPECT_EQ(component()->setActive(0), kResultOk);
    EXPECT_FALSE(plug->activeHook);
}

} // namespace
} // namespace Orvo::Testing
