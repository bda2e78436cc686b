// The display scale a host gives the editor, held by the session for every format: what is
// accepted, what the editor is set to with and without a factor from the host, and forgetting
// it when the host's view goes; and the desktop's scale on X11 for a host that gives none.
#include "platform/session/PluginSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace Orvo
{
namespace
{

constexpr IPlugConfig kConfig{.effectName = "Probe", .channelIOs = "1-1", .numParams = 1};

// An editor that records the factors it is given and takes them as IGraphics does: within 1
// to 3, its size the layout's 1055 x 155 times the factor.
class ScaledEditor : public IPlugEditor
{
public:
    int width() const override { return static_cast<int>(std::lround(1055 * scale_)); }
    int height() const override { return static_cast<int>(std::lround(155 * scale_)); }
    bool setScale(double factor) override
    {
        given.push_back(factor);
        const double scale = factor < 1.0 ? 1.0 : (factor > 3.0 ? 3.0 : factor);
        const bool changed = scale != scale_;
        scale_ = scale;
        return changed;
    }
    double scale() const override { return scale_; }
    void setParameterFromPlug(int, double) override {}

    std::vector<double> given;

private:
    double scale_ = 1.0;
};

class Session : public PluginSession
{
public:
    Session() : PluginSession(IPlugInstanceInfo{}, kConfig)
    {
        auto owned = std::make_unique<ScaledEditor>();
        editor = owned.get();
        attachGraphics(std::move(owned));
    }
    void processBlock(double**, double**, int) override {}
    ScaledEditor* editor = nullptr;
};

TEST(EditorScaleTest, AHostsFactorIsHeldAndAppliedAtOnce)
{
    Session s;
    EditorScale& scale = s.editorScale();
    EXPECT_FALSE(scale.hasHostFactor());
    EXPECT_EQ(scale.width(), 1055);
    ASSERT_TRUE(scale.setHostFactor(2.0));
    EXPECT_TRUE(scale.hasHostFactor());
    EXPECT_EQ(scale.hostFactor(), 2.0);
    EXPECT_EQ(s.editor->given, std::vector<double>{2.0});
    EXPECT_EQ(scale.width(), 2110);
    EXPECT_EQ(scale.height(), 310);
    // The host's factor wins over the platform's while it is held.
    scale.apply(1.5);
    EXPECT_EQ(s.editor->scale(), 2.0);
    // Once the host's view went, the platform's counts again.
    scale.forgetHostFactor();
    scale.apply(1.5);
    EXPECT_EQ(s.editor->scale(), 1.5);
    EXPECT_EQ(scale.width(), 1583) << "round(1055 * 1.5)";
    scale.apply();
    EXPECT_EQ(s.editor->scale(), 1.0);
}

struct FactorCase
{
    double factor;
    bool accepted;
    double drawnAt;
};

class EditorScaleFactorTest : public ::testing::TestWithParam<FactorCase>
{
};

TEST_P(EditorScaleFactorTest, OnlyPositiveNumbersAreTakenAndTheEditorKeepsItsLimits)
{
    const FactorCase& c = GetParam();
    Session s;
    ASSERT_TRUE(s.editorScale().setHostFactor(2.0));
    EXPECT_EQ(EditorScale::accepts(c.factor), c.accepted);
    EXPECT_EQ(s.editorScale().setHostFactor(c.factor), c.accepted);
    // A refused factor changes nothing: the one before stands.
    EXPECT_EQ(s.editor->scale(), c.accepted ? c.drawnAt : 2.0);
    EXPECT_EQ(s.editorScale().hostFactor(), c.accepted ? c.factor : 2.0);
}

INSTANTIATE_TEST_SUITE_P(
    Factors, EditorScaleFactorTest,
    ::testing::Values(FactorCase{1.0, true, 1.0}, FactorCase{1.25, true, 1.25},
                      FactorCase{3.0, true, 3.0}, FactorCase{0.5, true, 1.0},
                      FactorCase{4.0, true, 3.0}, FactorCase{0.0, false, 0.0},
                      FactorCase{-2.0, false, 0.0},
                      FactorCase{std::numeric_limits<double>::quiet_NaN(), false, 0.0},
                      FactorCase{std::numeric_limits<double>::infinity(), false, 0.0}));

struct XftDpiCase
{
    const char* resource;
    double factor;
};

std::ostream& operator<<(std::ostream& os, const XftDpiCase& c)
{
    return os << '"' << c.resource << '"';
}

class XftDpiTest : public ::testing::TestWithParam<XftDpiCase>
{
};

TEST_P(XftDpiTest, TheResourcesDotsPerInchOver96ToAQuarterWithinOneToThree)
{
    EXPECT_EQ(EditorScale::xftDpiFactor(GetParam().resource), GetParam().factor);
}

INSTANTIATE_TEST_SUITE_P(
    Resources, XftDpiTest,
    ::testing::Values(XftDpiCase{"96", 1.0}, XftDpiCase{"144", 1.5}, XftDpiCase{"192", 2.0},
                      XftDpiCase{"192.0", 2.0}, XftDpiCase{" 192\t", 2.0}, XftDpiCase{"120", 1.25},
                      XftDpiCase{"100", 1.0}, XftDpiCase{"110", 1.25}, XftDpiCase{"288", 3.0},
                      // Below 96, and a huge one: the editor's limits.
                      XftDpiCase{"72", 1.0}, XftDpiCase{"1e9", 3.0}, XftDpiCase{"9600", 3.0},
                      // Not a positive finite number: as without the resource.
                      XftDpiCase{"", 1.0}, XftDpiCase{"garbage", 1.0}, XftDpiCase{"192dpi", 1.0},
                      XftDpiCase{"1 92", 1.0}, XftDpiCase{"0", 1.0}, XftDpiCase{"-192", 1.0},
                      XftDpiCase{"nan", 1.0}, XftDpiCase{"inf", 1.0}, XftDpiCase{"1e999", 1.0}));

struct DesktopCase
{
    const char* name;
    DesktopScaleSignals signals;
    double factor;
};

std::ostream& operator<<(std::ostream& os, const DesktopCase& c)
{
    return os << c.name;
}

class DesktopFactorTest : public ::testing::TestWithParam<DesktopCase>
{
};

// Xft.dpi's scale, unless the host's toolkit scales its windows itself; and a host's factor
// wins over the desktop's.
TEST_P(DesktopFactorTest, XftDpiCountsUnlessTheHostsToolkitScalesItsWindowsAndTheHostsFactorWins)
{
    const DesktopCase& c = GetParam();
    EXPECT_EQ(EditorScale::desktopFactor(c.signals), c.factor);

    Session s;
    s.editorScale().apply(EditorScale::desktopFactor(c.signals));
    EXPECT_EQ(s.editor->scale(), c.factor);
    ASSERT_TRUE(s.editorScale().setHostFactor(1.25));
    s.editorScale().apply(EditorScale::desktopFactor(c.signals));
    EXPECT_EQ(s.editor->scale(), 1.25) << "the host's factor";
    EXPECT_EQ(s.editorScale().width(), 1319);
}

const std::optional<std::string> kNone;

INSTANTIATE_TEST_SUITE_P(
    Signals, DesktopFactorTest,
    ::testing::Values(DesktopCase{"NoResource", {kNone, kNone, kNone, false}, 1.0},
                      DesktopCase{"Dpi192", {"192", kNone, kNone, false}, 2.0},
                      DesktopCase{"Dpi144", {"144", kNone, kNone, false}, 1.5},
                      DesktopCase{"Garbage", {"high", kNone, kNone, false}, 1.0},
                      // A toolkit told to draw at 1 scales nothing: Xft.dpi counts.
                      DesktopCase{"Dpi192GdkScaleOne", {"192", "1", "1.0", false}, 2.0},
                      // Scales that are no number: the toolkits ignore them too.
                      DesktopCase{"Dpi192GdkScaleGarbage", {"192", "x", "", false}, 2.0},
                      DesktopCase{"Dpi192GdkScaleTwo", {"192", "2", kNone, false}, 1.0},
                      DesktopCase{"GdkScaleTwo", {kNone, "2", kNone, false}, 1.0},
                      DesktopCase{"Dpi192QtScaleFactorTwo", {"192", kNone, "2", false}, 1.0},
                      DesktopCase{"QtScaleFactorOneAndAHalf", {kNone, kNone, "1.5", false}, 1.0},
                      DesktopCase{"Dpi192QtHost", {"192", kNone, kNone, true}, 1.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditorScaleTest, WithoutAnEditorNothingIsDrawnAndTheSizeIsNone)
{
    class Bare : public PluginSession
    {
    public:
        Bare() : PluginSession(IPlugInstanceInfo{}, kConfig) {}
        void processBlock(double**, double**, int) override {}
    } s;
    EXPECT_TRUE(s.editorScale().setHostFactor(2.0)) << "held for an editor to come";
    EXPECT_EQ(s.editorScale().width(), 0);
    EXPECT_EQ(s.editorScale().height(), 0);
}

} // namespace
} // namespace Orvo
