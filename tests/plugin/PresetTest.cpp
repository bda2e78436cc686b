/*
 * Loads both factory presets through the harness and compares the parameter values exactly with
 * two literal lists, also after knobs were moved. The values must lie inside the parameter ranges,
 * or clamping would change them.
 */
#include "PluginHarness.h"

#include <gtest/gtest.h>

#include <vector>

namespace Orvo
{
namespace
{

using PluginTest::PluginHarness;
using P = OrvoVedidizOredevodur;

// In the order of h.values(); only the last entry differs between the two lists, 1.0 against 0.5.
const std::vector<double> kSerial{10.0, 10.0, 10.0, 0.0, 2.0, 0.0, 0.0, 0.01, 0.0, 1.0};
const std::vector<double> kParallel{10.0, 10.0, 10.0, 0.0, 2.0, 0.0, 0.0, 0.01, 0.0, 0.5};

TEST(PresetTest, TwoFactoryPresetsInTheirSlots)
{
    PluginHarness h;
    EXPECT_EQ(h.plug.numPresets(), 2);
    EXPECT_STREQ(h.plug.presetName(0), "Serial Compression");
    EXPECT_STREQ(h.plug.presetName(1), "Parallel Compression");
    // Index 2 is one past the last preset: its name is an empty string, not null, and restoring it
    // is refused.
    EXPECT_STREQ(h.plug.presetName(2), "");
    EXPECT_FALSE(h.plug.restorePreset(2));
}

TEST(PresetTest, ApplyingAPresetSetsAllTenValuesNotTheDefaults)
{
    PluginHarness h;
    // The user has moved knobs, Softness and Quality among them.
    h.setParam(P::kSoftness, -3.5);
    h.setParam(P::kQuality, 0.15);
    h.setParam(P::kAttack, 70.0);
    h.setParam(P::kDryWet, 0.2);

    // None of the four values set above occurs in kParallel, so a parameter the preset skipped
    // would fail the comparison.
    ASSERT_TRUE(h.plug.restorePreset(1));
    EXPECT_EQ(h.values(), kParallel);
    EXPECT_EQ(h.plug.currentPreset(), 1);

    ASSERT_TRUE(h.plug.restorePreset(0));
    EXPECT_EQ(h.values(), kSerial); // Softness back to 0.0 and Quality to 0.01, not -2.0 and 0.1
    EXPECT_EQ(h.plug.currentPreset(), 0);
}

TEST(PresetTest, PresetValuesAreInsideEveryRangeSoClampingKeepsThem)
{
    PluginHarness h;
    for (int idx : {0, 1})
    {
        ASSERT_TRUE(h.plug.restorePreset(idx));
        for (int i = 0; i < h.plug.numParams(); ++i)
        {
            const IParam& p = *h.plug.getParam(i);
            EXPECT_GE(p.value(), p.min()) << i;
            EXPECT_LE(p.value(), p.max()) << i;
        }
    }
    // Softness 0.0 and Quality 0.01 sit exactly on their range ends.
    EXPECT_EQ(h.plug.getParam(P::kSoftness)->getNormalized(), 1.0);
    EXPECT_EQ(h.plug.getParam(P::kQuality)->getNormalized(), 0.0);
}

} // namespace
} // namespace Orvo
