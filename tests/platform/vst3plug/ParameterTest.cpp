/*
 * Checks how the edit controller presents the plugin's parameters to a host: the list, the
 * conversion between plain and normalised values, storing, texts in both directions, and the unit
 * with its preset list. Most tests walk a table of inputs and expected answers. The thread through
 * them is the split between controller and processor: a value set on the controller is stored and
 * shown, but bypass, the current preset and the plugin's change notices follow only when a block
 * is processed or a state is restored.
 */
#include "tests/platform/vst3plug/AdapterFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "tools/vst3host/MemoryStream.h"
#include "tools/vst3host/ParameterChanges.h"
#include "tools/vst3host/Utf16.h"

namespace Orvo::Testing
{
namespace
{

using namespace Vst;
using Vst3Host::Utf16;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr ParamID kTime = RecordingPlug::kTime;
constexpr ParamID kLevel = RecordingPlug::kLevel;
constexpr ParamID kMix = RecordingPlug::kMix;
constexpr ParamID kPreset = IPlugVST3::kPresetParamId;
constexpr ParamID kBypass = IPlugVST3::kBypassParamId;
// An id outside the host's parameter list, for calls that must refuse it or pass its value
// through.
constexpr ParamID kUnknown = 77;

std::string text(const TChar* units)
{
    return Utf16::toUtf8(units, 128);
}

class ParameterTest : public AdapterFixture
{
};

TEST_F(ParameterTest, HostListHasPresetBypassThenThePluginsParameters)
{
    // Row i describes the parameter at index i, so the order of the rows is part of the check.
    struct Expected
    {
        ParamID id;
        const char* title;
        const char* units;
        int32 stepCount;
        double defaultNormalized;
        int32 flags;
    };
    // Time follows a squared curve over 0 to 100 ms, plain = 100 * n * n, so a default of 10 ms
    // sits at sqrt(10 / 100), about 0.316. Level is linear from -40 to 0 dB. The step count of
    // Preset equals the number of presets, 2, and preset k sits at k / 2.
    const Expected expected[] = {
        {kPreset, "Preset", "", 2, 0.0, 0x8000},
        {kBypass, "Bypass", "", 1, 0.0, 0x10009},
        {kTime, "Time", "ms", 0, std::sqrt(0.1), 1},
        {kLevel, "Level", "dB", 0, 1.0, 1},
        {kMix, "Mix", "-", 0, 1.0, 1},
    };
    ASSERT_EQ(controller()->getParameterCount(), 5);
    for (int32 i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        ParameterInfo info;
        // Garbage in the struct exposes a field that the call forgets to fill, such as the short
        // title, which must be written as empty.
        std::memset(&info, 0xAB, sizeof info);
        ASSERT_EQ(controller()->getParameterInfo(i, info), kResultOk);
        EXPECT_EQ(info.id, expected[i].id);
        EXPECT_EQ(text(info.title), expected[i].title);
        EXPECT_EQ(text(info.shortTitle), "");
        EXPECT_EQ(text(info.units), expected[i].units);
        EXPECT_EQ(info.stepCount, expected[i].stepCount);
        EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, expected[i].defaultNormalized);
        EXPECT_EQ(info.unitId, 0);
        EXPECT_EQ(info.flags, expected[i].flags);
    }
    ParameterInfo info{};
    EXPECT_EQ(controller()->getParameterInfo(5, info), kResultFalse);
    EXPECT_EQ(controller()->getParameterInfo(-1, info), kResultFalse);
}

// Out-of-range normalised values are clamped and NaN counts as 0, so that a
// careless host never gets a plain value outside the range (or a NaN) back.
TEST_F(ParameterTest, ConversionsClampAndNeverAnswerNaN)
{
    enum Direction
    {
        ToPlain,
        ToNormalized
    };
    struct Case
    {
        ParamID id;
        Direction direction;
        double in;
        double expected;
    };
    // For Time, 0.5 gives 100 * 0.25 = 25, and 1.5 is first clamped to 1, which gives 100. Bypass
    // converts to 0 or 1 with 0.5 going up, unlike blocks and value texts, where 0.5 is still off.
    // The plain value of Preset is its clamped normalised value. An unknown id gets its number
    // back unclamped, so 1.7 stays 1.7.
    const Case cases[] = {
        {kTime, ToPlain, 0.5, 25.0},
        {kTime, ToPlain, 1.5, 100.0},
        {kTime, ToPlain, -0.5, 0.0},
        {kTime, ToPlain, kNaN, 0.0},
        {kLevel, ToPlain, 0.5, -20.0},
        {kTime, ToNormalized, 25.0, 0.5},
        {kTime, ToNormalized, 150.0, 1.0},
        {kTime, ToNormalized, -3.0, 0.0},
        {kTime, ToNormalized, kNaN, 0.0},
        {kLevel, ToNormalized, 5.0, 1.0},
        {kBypass, ToPlain, 0.49, 0.0},
        {kBypass, ToPlain, 0.5, 1.0},
        {kBypass, ToPlain, 1.0, 1.0},
        {kBypass, ToPlain, 2.0, 1.0},
        {kBypass, ToPlain, -1.0, 0.0},
        {kBypass, ToNormalized, 1.0, 1.0},
        {kBypass, ToNormalized, 3.0, 1.0},
        {kPreset, ToPlain, 0.5, 0.5},
        {kPreset, ToPlain, 1.7, 1.0},
        {kPreset, ToNormalized, -0.2, 0.0},
        {kUnknown, ToPlain, 1.7, 1.7},
        {kUnknown, ToNormalized, -4.0, -4.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " in " << c.in << " dir " << c.direction);
        const double out = c.direction == ToPlain ? controller()->normalizedParamToPlain(c.id, c.in)
                                                  : controller()->plainParamToNormalized(c.id, c.in);
        // A NaN answer fails here too, since its difference from the expected value is within no
        // tolerance.
        EXPECT_NEAR(out, c.expected, 1e-12);
    }
}

// NaN is refused here and leaves the stored value alone, while the conversions count it as 0.
// Infinite care is not needed for values outside 0..1: they are clamped and stored.
TEST_F(ParameterTest, SetParamNormalizedStoresOnlyAndRefusesWhatItCannotStore)
{
    plug->clearRecords();
    plug->editor()->moves = 0;
    struct Case
    {
        ParamID id;
        double value;
        tresult expected;
        double timeAfter; // plain
    };
    // The rows run in order on one plugin, so timeAfter is the state so far: 0.5 stores 25, 1.5
    // stores 100, -2.0 stores 0, the next 0.5 brings back 25, and no later row may move it.
    const Case cases[] = {
        {kTime, 0.5, kResultOk, 25.0},   {kTime, 1.5, kResultOk, 100.0},
        {kTime, -2.0, kResultOk, 0.0},   {kTime, 0.5, kResultOk, 25.0},
        {kTime, kNaN, kResultFalse, 25.0}, {kBypass, 1.0, kResultOk, 25.0},
        {kBypass, kNaN, kResultFalse, 25.0}, {kPreset, 0.5, kResultOk, 25.0},
        {kPreset, kNaN, kResultFalse, 25.0}, {kUnknown, 0.5, kResultFalse, 25.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " value " << c.value);
        EXPECT_EQ(controller()->setParamNormalized(c.id, c.value), c.expected);
        EXPECT_DOUBLE_EQ(plug->getParam(RecordingPlug::kTime)->value(), c.timeAfter);
    }
    EXPECT_DOUBLE_EQ(controller()->getParamNormalized(kTime), 0.5);
    // The controller shows what the host set; the processor runs it only through processing.
    EXPECT_EQ(controller()->getParamNormalized(kBypass), 1.0);
    EXPECT_EQ(controller()->getParamNormalized(kPreset), 0.5);
    EXPECT_FALSE(plug->isBypassed());
    EXPECT_EQ(plug->currentPreset(), 0);
    EXPECT_EQ(plug->changedCount, 0) << "the filters follow only through processing";
    EXPECT_EQ(plug->editor()->moves, 0);
}

TEST_F(ParameterTest, NormalizedValueOfBypassFollowsTheFrameworkAndPresetIsZero)
{
    EXPECT_EQ(controller()->getParamNormalized(kBypass), 0.0);
    // This goes straight to the framework and the host has set nothing, so the controller answers
    // with what runs.
    plug->setBypassed(true);
    EXPECT_EQ(controller()->getParamNormalized(kBypass), 1.0);
    EXPECT_EQ(controller()->getParamNormalized(kPreset), 0.0);
    EXPECT_EQ(controller()->getParamNormalized(kUnknown), 0.0);
}

// What the controller shows of Bypass and Preset: what the host set on it, until a block runs
// something else or a restore brings the saved state; then what runs (the preset as
// k / numPresets, the Preset parameter's own values).
TEST_F(ParameterTest, BypassAndPresetShowWhatTheHostSetUntilSomethingElseRuns)
{
    setUpProcessing(kSample64, 16);
    Vst3Host::ProcessBuffers buffers(kSample64, 16);
    Vst3Host::MemoryStream saved;
    // Saved before any step, so the bypass flag in it is off. restore() patches copies of these
    // bytes and leaves the original for the next call.
    ASSERT_EQ(controller()->getState(&saved), kResultOk);
    // Runs one block with a single parameter change. The ASSERT leaves only this lambda, so a
    // failed block does not stop the steps after it.
    auto block = [&](ParamID id, double value) {
        Vst3Host::ParameterChanges changes;
        changes.add(id, 0, value);
        ASSERT_EQ(processor()->process(buffers.prepare(16, &changes)), kResultOk);
    };
    auto restore = [&](bool bypassed) {
        std::vector<std::uint8_t> bytes = saved.bytes(); // the flag last, 0 as saved
        // The flag takes the last four bytes with the low byte first, so a 1 at size - 4 makes the
        // whole number 1.
        bytes[bytes.size() - 4] = bypassed ? 1 : 0;
        Vst3Host::MemoryStream stream(bytes);
        ASSERT_EQ(controller()->setState(&stream), kResultOk);
    };
    struct Step
    {
        const char* what;
        std::function<void()> run;
        // This pair is what the controller answers, the next two fields are what the plugin runs.
        // They differ while a value set by the host has not been taken up by a block.
        double bypassShown, presetShown;
        bool bypassRuns;
        int presetRuns;
    };
    // The steps build on each other, so moving one changes what later rows should expect. A host
    // value stays on show while it means the same as what runs: 0.8 survives a block with 0.9, as
    // both bypass, and gives way to a block with 0.0. Likewise the host's 1.0 for Preset stays
    // when a block selects preset 1, but after another preset has run, preset 1 shows as 1 / 2 =
    // 0.5.
    const Step steps[] = {
        {"start", [] {}, 0.0, 0.0, false, 0},
        {"host sets Bypass", [&] { controller()->setParamNormalized(kBypass, 1.0); }, 1.0, 0.0,
         false, 0},
        {"a block runs it", [&] { block(kBypass, 1.0); }, 1.0, 0.0, true, 0},
        {"host sets another value that bypasses",
         [&] { controller()->setParamNormalized(kBypass, 0.8); }, 0.8, 0.0, true, 0},
        {"a block that bypasses keeps it", [&] { block(kBypass, 0.9); }, 0.8, 0.0, true, 0},
        {"a block that does not bypass replaces it", [&] { block(kBypass, 0.0); }, 0.0, 0.0,
         false, 0},
        {"host sets Preset as k / (n - 1)", [&] { controller()->setParamNormalized(kPreset, 1.0); },
         0.0, 1.0, false, 0},
        {"a block selects that preset", [&] { block(kPreset, 1.0); }, 0.0, 1.0, false, 1},
        {"a block selects another one", [&] { block(kPreset, 0.0); }, 0.0, 0.0, false, 0},
        {"a block selects preset 1 again", [&] { block(kPreset, 0.5); }, 0.0, 0.5, false, 1},
        {"host sets both, then a restore not bypassed",
         [&] {
             // Both host values differ from what runs, bypass off and preset 1, so the restore has
             // to drop both. It leaves preset 1 running, hence the 0.5.
             controller()->setParamNormalized(kBypass, 1.0);
             controller()->setParamNormalized(kPreset, 0.0);
             restore(false);
         },
         0.0, 0.5, false, 1},
        {"a restore bypassed", [&] { restore(true); }, 1.0, 0.5, true, 1},
        {"host sets Bypass off, then the same restore",
         [&] {
             // The plugin is already bypassed, so this restore changes nothing that runs; it must
             // still replace the host's 0.0 by 1.0.
             controller()->setParamNormalized(kBypass, 0.0);
             restore(true);
         },
         1.0, 0.5, true, 1},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.run();
        EXPECT_EQ(controller()->getParamNormalized(kBypass), step.bypassShown);
        EXPECT_EQ(controller()->getParamNormalized(kPreset), step.presetShown);
        EXPECT_EQ(plug->isBypassed(), step.bypassRuns);
        EXPECT_EQ(plug->currentPreset(), step.presetRuns);
    }
}

TEST_F(ParameterTest, ValueTextsUseTheParametersPrecisionWithoutUnit)
{
    struct Case
    {
        ParamID id;
        double normalized;
        const char* expected;
    };
    // Time and Level print one decimal, Mix two. Values out of range are clamped before they are
    // printed, so 1.5 reads as 100.0.
    const Case cases[] = {
        {kTime, 0.5, "25.0"}, {kLevel, 0.5, "-20.0"}, {kMix, 0.25, "0.25"},
        {kTime, 1.5, "100.0"}, {kLevel, -1.0, "-40.0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        String128 buffer;
        // The buffer starts without a single zero, so a missing terminator cannot go unnoticed.
        std::fill(std::begin(buffer), std::end(buffer), u'x');
        ASSERT_EQ(controller()->getParamStringByValue(c.id, c.normalized, buffer), kResultOk);
        EXPECT_EQ(text(buffer), c.expected);
        EXPECT_EQ(buffer[127], 0) << "the last element of the host's buffer is not 0";
    }
    // The list parameters show their entries: Bypass as a block takes it
    // (on above 0.5), Preset by the preset's name.
    const Case lists[] = {
        {kBypass, 0.0, "off"}, {kBypass, 0.5, "off"},   {kBypass, 0.51, "on"},   {kBypass, 1.0, "on"},
        {kPreset, 0.0, "First"}, {kPreset, 0.49, "First"}, {kPreset, 0.5, "Second"},
        {kPreset, 1.0, "Second"},
    };
    for (const Case& c : lists)
    {
        SCOPED_TRACE(testing::Message() << c.id << " at " << c.normalized);
        String128 buffer;
        std::fill(std::begin(buffer), std::end(buffer), u'x');
        ASSERT_EQ(controller()->getParamStringByValue(c.id, c.normalized, buffer), kResultOk);
        EXPECT_EQ(text(buffer), c.expected);
        EXPECT_EQ(buffer[127], 0);
        // The text need not read back to the same number, since 0.0 and 0.49 are both First, but
        // the number it gives must show the same text again.
        ParamValue back = -1.0;
        std::u16string units = Utf16::toUtf16(c.expected);
        ASSERT_EQ(controller()->getParamValueByString(c.id, units.data(), back), kResultOk);
        EXPECT_EQ(controller()->getParamStringByValue(c.id, back, buffer), kResultOk);
        EXPECT_EQ(text(buffer), c.expected) << "the text does not read back to its value";
    }
    for (ParamID id : {kUnknown})
    {
        String128 buffer{u'x', 0};
        EXPECT_EQ(controller()->getParamStringByValue(id, 0.5, buffer), kResultFalse);
        EXPECT_EQ(text(buffer), "x") << "the text of a refused call was touched";
    }
    String128 buffer{};
    EXPECT_EQ(controller()->getParamStringByValue(kTime, kNaN, buffer), kResultFalse);
    EXPECT_EQ(controller()->getParamStringByValue(kTime, 0.5, nullptr), kInvalidArgument);
}

TEST_F(ParameterTest, TextsParseAsLeadingDecimalNumbersOnly)
{
    struct Case
    {
        ParamID id;
        const char* text;
        bool accepted;
        double normalized;
    };
    // Leading spaces and a plus sign are accepted, and what follows the number is ignored. For
    // Time, .25 gives sqrt(0.25 / 100) = 0.05. Infinities and overflow such as 1e999 clamp to the
    // nearer end, while NaN is refused. 0x19 is refused outright, where strtod would read
    // hexadecimal 25. Bypass takes its exact entries, so On and 1 fail. A number for Preset is a
    // normalised value, so 7 clamps to 1.
    const Case cases[] = {
        {kTime, "25.0", true, 0.5},
        {kTime, "25", true, 0.5},
        {kTime, "  25 ms", true, 0.5},
        {kTime, "+25", true, 0.5},
        {kTime, ".25", true, 0.05},
        {kTime, "1e3", true, 1.0},
        {kTime, "-5", true, 0.0},
        {kLevel, "-20", true, 0.5},
        {kTime, "nan", false, 0.0},
        {kTime, "NaN", false, 0.0},
        {kTime, "-nan", false, 0.0},
        {kTime, "inf", true, 1.0},
        {kTime, "Infinity ms", true, 1.0},
        {kTime, "-Infinity", true, 0.0},
        {kTime, "1e999", true, 1.0},
        {kLevel, "-1e999", true, 0.0},
        {kTime, "in", false, 0.0},
        {kTime, "0x19", false, 0.0},
        {kTime, "abc", false, 0.0},
        {kTime, "ms 25", false, 0.0},
        {kTime, "", false, 0.0},
        {kTime, "-", false, 0.0},
        {kTime, ".", false, 0.0},
        {kBypass, "on", true, 1.0},
        {kBypass, "off", true, 0.0},
        {kBypass, "On", false, 0.0},
        {kBypass, "1", false, 0.0},
        {kPreset, "0.5", true, 0.5},
        {kPreset, "7", true, 1.0},
        {kPreset, "inf", true, 1.0},
        {kPreset, "-inf", true, 0.0},
        {kPreset, "nan", false, 0.0},
        {kUnknown, "0.5", false, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " \"" << c.text << "\"");
        std::u16string units = Utf16::toUtf16(c.text);
        // -1 lies outside 0..1, so no accepted text can produce it and a refused call that writes
        // is noticed.
        ParamValue value = -1.0;
        const tresult result = controller()->getParamValueByString(c.id, units.data(), value);
        EXPECT_EQ(result, c.accepted ? kResultOk : kResultFalse);
        if (c.accepted)
            EXPECT_NEAR(value, c.normalized, 1e-12);
        else
            EXPECT_EQ(value, -1.0) << "a refused text changed the value";
    }
    // Trailing text is otherwise ignored, but here a character outside ASCII makes the whole text
    // refused.
    std::u16string nonAscii = u"25\u00B5";
    ParamValue value = -1.0;
    EXPECT_EQ(controller()->getParamValueByString(kTime, nonAscii.data(), value), kResultFalse);
    EXPECT_EQ(controller()->getParamValueByString(kTime, nullptr, value), kInvalidArgument);
}

TEST_F(ParameterTest, UnitsAndTheFactoryPresetList)
{
    auto* units = query<IUnitInfo>();
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units->getUnitCount(), 1);
    UnitInfo unit{};
    ASSERT_EQ(units->getUnitInfo(0, unit), kResultOk);
    EXPECT_EQ(unit.id, 0);
    EXPECT_EQ(unit.parentUnitId, -1);
    EXPECT_EQ(text(unit.name), "Root Unit");
    // The list carries the same id as the Preset parameter, which ties the parameter to its
    // program names.
    EXPECT_EQ(static_cast<ParamID>(unit.programListId), kPreset);
    EXPECT_EQ(units->getUnitInfo(1, unit), kResultFalse);
    EXPECT_EQ(units->getSelectedUnit(), 0);

    EXPECT_EQ(units->getProgramListCount(), 1);
    ProgramListInfo list{};
    ASSERT_EQ(units->getProgramListInfo(0, list), kResultOk);
    EXPECT_EQ(static_cast<ParamID>(list.id), kPreset);
    EXPECT_EQ(text(list.name), "Factory Presets");
    EXPECT_EQ(list.programCount, 2);
    EXPECT_EQ(units->getProgramListInfo(1, list), kResultFalse);

    String128 name{};
    ASSERT_EQ(units->getProgramName(static_cast<ProgramListID>(kPreset), 1, name), kResultOk);
    EXPECT_EQ(text(name), "Second");
    // An index past the end succeeds with an empty name, and Second, left in the buffer by the
    // call before, shows that it really was written. An unknown list id is refused instead.
    ASSERT_EQ(units->getProgramName(static_cast<ProgramListID>(kPreset), 5, name), kResultOk);
    EXPECT_EQ(text(name), "");
    EXPECT_EQ(units->getProgramName(0, 0, name), kResultFalse);
    EXPECT_EQ(units->getProgramInfo(static_cast<ProgramListID>(kPreset), 0, "x", name),
              kNotImplemented);
    EXPECT_EQ(units->selectUnit(0), kNotImplemented);

    auto* controller2 = query<IEditController2>();
    EXPECT_EQ(controller2->setKnobMode(kLinearMode), kResultOk);
    EXPECT_EQ(controller2->setKnobMode(7), kInvalidArgument);
    EXPECT_EQ(controller2->openHelp(1), kResultFalse);
    EXPECT_EQ(controller2->openAboutBox(0), kResultFalse);
}

} // namespace
} // namespace Orvo::Testing
