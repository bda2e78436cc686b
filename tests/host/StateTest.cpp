// The 84-byte state chunk through the controller's getState/setState, with
// the streams a careless host or a damaged project hands over.

#include "BlockRunner.h"
#include "PluginFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <thread>

namespace Orvo::HostTest
{
namespace
{

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr unsigned kRandomState = 84u;

// A state that differs from factory preset 0 in every value.
StateChunk customState()
{
    StateChunk s;
    s.values = {33.0, 2.5, 70.0, -12.5, 4.0, -1.5, 0.25, 0.05, 6.0, 0.75};
    s.bypass = 0;
    return s;
}

class StateTest : public PluginFixture
{
protected:
    // Puts the plug-in in bypass through processing, the only way a host can.
    void bypassThroughProcessing()
    {
        BlockRunner runner(*plugin, Vst::kSample64, 64);
        runner.start(64);
        runner.change(kBypassId, 1.0);
        ASSERT_EQ(runner.run(0), Vst::kResultOk);
        runner.stop();
        ASSERT_TRUE(isBypassed());
    }
};

TEST_F(StateTest, AfterInitializeTheChunkHoldsPresetZeroAndNoBypass)
{
    const std::vector<std::uint8_t> bytes = stateBytes(*plugin);
    ASSERT_EQ(bytes.size(), 84u);
    const std::vector<std::uint8_t> power(bytes.begin(), bytes.begin() + 8);
    EXPECT_EQ(power, (std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x24, 0x40}));
    const std::vector<std::uint8_t> bypass(bytes.end() - 4, bytes.end());
    EXPECT_EQ(bypass, (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(StateChunk::decode(bytes).values, kSerialCompression);
}

TEST_F(StateTest, RoundTripsByteForByteIntoAnotherInstance)
{
    const std::vector<std::uint8_t> written = customState().encode();
    ASSERT_EQ(writeState(written), Vst::kResultOk);
    EXPECT_EQ(stateBytes(*plugin), written);

    auto other = makeInstance();
    ASSERT_EQ(writeState(*other, stateBytes(*plugin)), Vst::kResultOk);
    EXPECT_EQ(stateBytes(*other), written);
    // The restored values are what the controller reports.
    for (Vst::ParamID id = 0; id < 10; ++id)
        EXPECT_NEAR(other->controller()->getParamNormalized(id),
                    other->controller()->plainParamToNormalized(id, customState().values[id]),
                    1e-15);
}

TEST_F(StateTest, ShortStreamsApplyWhatArrivedAndAnswerFalse)
{
    bypassThroughProcessing();
    const std::vector<std::uint8_t> full = customState().encode();

    // Exactly the parameter block: every value, bypass unchanged.
    ASSERT_EQ(writeState(std::vector<std::uint8_t>(full.begin(), full.begin() + 80)),
              Vst::kResultFalse);
    StateChunk now = readState();
    EXPECT_EQ(now.values, customState().values);
    EXPECT_EQ(now.bypass, 1);
    EXPECT_TRUE(isBypassed());

    // Half the block: the first five values arrive, the others stay.
    ASSERT_EQ(writeState(StateChunk{kSerialCompression, 0}.encode()), Vst::kResultOk);
    ASSERT_EQ(writeState(std::vector<std::uint8_t>(full.begin(), full.begin() + 40)),
              Vst::kResultFalse);
    now = readState();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(now.values[i], i < 5 ? customState().values[i] : kSerialCompression[i]) << i;

    // A stream cut inside the bypass field cannot set it: two bytes of a
    // zero flag must not switch the bypass off.
    ASSERT_EQ(writeState(StateChunk{kSerialCompression, 1}.encode()), Vst::kResultOk);
    ASSERT_EQ(writeState(std::vector<std::uint8_t>(full.begin(), full.begin() + 82)),
              Vst::kResultFalse);
    EXPECT_EQ(readState().bypass, 1);

    // Empty: nothing changes.
    const std::vector<std::uint8_t> before = stateBytes(*plugin);
    EXPECT_EQ(writeState({}), Vst::kResultFalse);
    EXPECT_EQ(stateBytes(*plugin), before);
}

TEST_F(StateTest, ALongerStreamIsReadOnlyToItsEightyFourthByte)
{
    std::vector<std::uint8_t> bytes = customState().encode();
    for (int i = 0; i < 20; ++i)
        bytes.push_back(0xEE);
    Vst3Host::MemoryStream stream(bytes);
    ASSERT_EQ(controller()->setState(&stream), Vst::kResultOk);
    EXPECT_EQ(stream.position(), 84);
    EXPECT_EQ(readState().values, customState().values);
}

TEST_F(StateTest, ValuesOutsideTheirRangesAreClampedAndNaNKeepsTheCurrentValue)
{
    StateChunk wild = customState();
    wild.values[3] = 6.0;   // Threshold above its maximum 0
    wild.values[1] = kInf;  // Attack
    wild.values[2] = -kInf; // Release
    wild.values[8] = -3.0;  // Makeup below 0
    wild.values[0] = kNaN;  // Power
    wild.values[6] = -kNaN; // Color
    wild.bypass = 2;        // any non-zero flag means bypassed
    ASSERT_EQ(writeState(wild.encode()), Vst::kResultOk);
    const StateChunk now = readState();
    EXPECT_EQ(now.values[3], 0.0);
    EXPECT_EQ(now.values[1], 100.0);
    EXPECT_EQ(now.values[2], 1.0);
    EXPECT_EQ(now.values[8], 0.0);
    EXPECT_EQ(now.values[0], kSerialCompression[0]);
    EXPECT_EQ(now.values[6], kSerialCompression[6]);
    EXPECT_EQ(now.values[4], customState().values[4]);
    EXPECT_EQ(now.bypass, 1);
    EXPECT_TRUE(isBypassed());
}

TEST_F(StateTest, GarbageNeverLeavesAValueOutsideItsRange)
{
    std::mt19937 random(kRandomState);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<double> lo(10), hi(10);
    for (Vst::ParamID id = 0; id < 10; ++id)
    {
        lo[id] = controller()->normalizedParamToPlain(id, 0.0);
        hi[id] = controller()->normalizedParamToPlain(id, 1.0);
    }
    for (int round = 0; round < 50; ++round)
    {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(byte(random) % 120));
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(byte(random));
        writeState(bytes);
        const StateChunk now = readState();
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(now.values[i] >= lo[i] && now.values[i] <= hi[i])
                << "round " << round << ", parameter " << i << ": " << now.values[i];
        ASSERT_TRUE(now.bypass == 0 || now.bypass == 1) << now.bypass;
    }
}

TEST_F(StateTest, AFailingStreamMakesGetStateFail)
{
    Vst3Host::MemoryStream failing;
    failing.setFailWrites(true);
    EXPECT_EQ(controller()->getState(&failing), Vst::kResultFalse);

    // A stream that takes only part of the chunk.
    Vst3Host::MemoryStream small;
    small.setMaxSize(40);
    EXPECT_EQ(controller()->getState(&small), Vst::kResultFalse);

    EXPECT_NE(controller()->getState(nullptr), Vst::kResultOk);
    EXPECT_NE(controller()->setState(nullptr), Vst::kResultOk);
}

// The component's getState/setState and the controller's setComponentState
// carry the same 84 bytes as the controller's state calls, with the same
// answers for short streams.
TEST_F(StateTest, ComponentStateCallsCarryTheSameChunk)
{
    ASSERT_EQ(writeState(customState().encode()), Vst::kResultOk);
    Vst3Host::MemoryStream componentSaved;
    ASSERT_EQ(component()->getState(&componentSaved), Vst::kResultOk);
    EXPECT_EQ(componentSaved.bytes(), customState().encode());

    auto other = makeInstance();
    Vst3Host::MemoryStream toComponent(componentSaved.bytes());
    EXPECT_EQ(other->component()->setState(&toComponent), Vst::kResultOk);
    EXPECT_EQ(stateBytes(*other), customState().encode());

    // Short streams: what arrived is applied, the answer is kResultFalse.
    StateChunk half = customState();
    half.values[0] = 55.0;
    std::vector<std::uint8_t> block = half.encode();
    block.resize(80);
    for (int side = 0; side < 2; ++side)
    {
        Vst3Host::MemoryStream shortStream(block);
        const Vst::tresult result =
            side == 0 ? other->component()->setState(&shortStream)
                      : other->controller()->setComponentState(&shortStream);
        EXPECT_EQ(result, Vst::kResultFalse) << side;
        EXPECT_EQ(readState(*other).values[0], 55.0) << side;
    }
    EXPECT_EQ(component()->setState(nullptr), Vst::kInvalidArgument);
    EXPECT_EQ(component()->getState(nullptr), Vst::kInvalidArgument);
    EXPECT_EQ(controller()->setComponentState(nullptr), Vst::kInvalidArgument);
}

TEST_F(StateTest, StateCallsDuringProcessingAreSafe)
{
    // setState may arrive on the main thread while the audio thread processes.
    BlockRunner runner(*plugin, Vst::kSample64, 128);
    runner.start(128);
    for (int i = 0; i < 128; ++i)
        runner.buffers.setInput(0, i, 0.8 * std::sin(0.05 * i));
    std::atomic<bool> done{false};
    std::atomic<bool> finite{true};
    std::thread audio(
        [&]
        {
            while (!done.load())
            {
                runner.run(128);
                for (int i = 0; i < 128; ++i)
                    if (!std::isfinite(runner.buffers.output(0, i)))
                        finite = false;
            }
        });
    const std::vector<std::uint8_t> a = customState().encode();
    const std::vector<std::uint8_t> b = StateChunk{kSerialCompression, 1}.encode();
    for (int round = 0; round < 300; ++round)
    {
        EXPECT_EQ(writeState(round % 2 ? a : b), Vst::kResultOk);
        EXPECT_EQ(stateBytes(*plugin).size(), 84u);
    }
    done = true;
    audio.join();
    EXPECT_TRUE(finite.load());
    runner.stop();
}

} // namespace
} // namespace Orvo::HostTest
