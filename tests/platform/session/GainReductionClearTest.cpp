// What the session does to the gain-reduction readout the plugin publishes into: it clears it
// wherever no block stands for what was published (a set-up, a host that stops processing, a
// bypassed block), so that every meter falls back to 0.
#include "platform/session/PluginSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace Orvo
{
namespace
{

constexpr IPlugConfig kConfig{.effectName = "Probe", .channelIOs = "1-1", .numParams = 1};

// A plugin whose every block publishes a gain of -12 dB, as a compressor over its threshold.
class PublishingSession : public PluginSession
{
public:
    PublishingSession() : PluginSession(IPlugInstanceInfo{}, kConfig) {}
    void processBlock(double**, double**, int frameCount) override
    {
        if (frameCount > 0)
            gainReduction().publishBlock(std::pow(10.0, -12.0 / 20.0));
    }
};

void block(PluginSession& s, int frameCount = 16)
{
    std::vector<float> in(16, 0.5f), out(16);
    const float* inputs[] = {in.data()};
    float* outputs[] = {out.data()};
    PluginSession::BlockScope scope(s);
    s.processChannels<float>(inputs, outputs, frameCount);
}

struct ClearCase
{
    const char* name;
    std::function<void(PluginSession&)> after; // what follows a published block
    float expectedDb;
};

class GainReductionClearTest : public ::testing::TestWithParam<ClearCase>
{
};

TEST_P(GainReductionClearTest, WhatNoBlockStandsForAnyMoreReadsAsNoReduction)
{
    PublishingSession s;
    ASSERT_EQ(s.setUp(44100.0, 16),
              PluginSession::SetUpResult::Done);
    block(s);
    ASSERT_NEAR(s.gainReduction().peek(), 12.0f, 1e-4f);
    GetParam().after(s);
    EXPECT_NEAR(s.gainReduction().take(), GetParam().expectedDb, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GainReductionClearTest,
    ::testing::Values(ClearCase{"AnotherBlock", [](PluginSession& s) { block(s); }, 12.0f},
                      ClearCase{"ABypassedBlock",
                                [](PluginSession& s)
                                {
                                    s.setBypassed(true);
                                    block(s);
                                },
                                0.0f},
                      ClearCase{"ABypassedFlush",
                                [](PluginSession& s)
                                {
                                    s.setBypassed(true);
                                    block(s, 0);
                                },
                                0.0f},
                      ClearCase{"AFlushWhileRunning", [](PluginSession& s) { block(s, 0); }, 12.0f},
                      ClearCase{"ASetUp",
                                [](PluginSession& s)
                                { s.setUp(48000.0, 16); },
                                0.0f},
                      ClearCase{"ARefusedSetUp",
                                [](PluginSession& s)
                                { s.setUp(0.0, 16); },
                                12.0f},
                      ClearCase{"TheHostStoppingItsBlocks",
                                [](PluginSession& s) { s.processingStopped(); }, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace Orvo
