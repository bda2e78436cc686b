// The controller's conversions between normalised values, plain values and
// texts; host reads and writes of values; units and the program list.

#include "PluginFixture.h"
#include "tools/vst3host/Utf16.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Orvo::HostTest
{
namespace
{

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Wraps the two text calls, so that the tests can work with UTF-8 strings while the plug-in sees
// the UTF-16 buffers a host would pass.
class ConversionsTest : public PluginFixture
{
protected:
    std::string text(Vst::ParamID id, double normalized)
    {
        Vst::String128 out{};
        // Expects success, so this helper is only for IDs that have a text; tests of refused IDs
        // call the controller directly.
        EXPECT_EQ(controller()->getParamStringByValue(id, normalized, out), Vst::kResultOk) << id;
        return toUtf8(out);
    }
    // Hands the plug-in's answer back unchecked, because callers use it for accepted and refused
    // texts alike.
    Vst::tresult fromText(Vst::ParamID id, const std::string& input, double& normalized)
    {
        Vst::String128 buffer{};
        Vst3Host::Utf16::fromUtf8(input, buffer, 128);
        return controller()->getParamValueByString(id, buffer, normalized);
    }
};

TEST_F(ConversionsTest, PlainNormalizedAndTextOfTheUserParameters)
{
    // Each row is checked in both directions and as text. Power has shape 2: 100 * 0.5 * 0.5 is
    // 25, and back, the root of 25/100 is 0.5. Threshold is linear: -40 + 0.5 * 40 is -20.
    // Softness is curved as well: -4 + 4 * 0.25 is -3.
    const struct
    {
        Vst::ParamID id;
        double normalized;
        double plain;
        const char* text;
    } table[] = {
        {0, 0.5, 25.0, "25.0"}, // Power, shape 2
        {0, 0.31622776601683794, 10.0, "10.0"},
        {0, 0.0, 0.0, "0.0"},
        {1, 0.5, 25.75, "25.8"}, // Attack: 1 + 0.25 * 99, exactly half way: to even
        {2, 1.0, 100.0, "100.0"},
        {3, 0.5, -20.0, "-20.0"}, // Threshold, linear
        {3, 0.0, -40.0, "-40.0"},
        {4, 0.5, 26.125, "26.1"}, // Slope
        {5, 0.5, -3.0, "-3.0"},   // Softness
        {5, 0.7071067811865476, -2.0, "-2.0"},
        {6, 0.25, -0.25, "-0.25"}, // Color, two decimals
        {6, 0.5, 0.0, "0.00"},
        {7, 0.4736842105263158, 0.1, "0.10"},
        {8, 0.5, 20.0, "20.0"},
        {9, 0.5, 0.5, "0.50"},
    };
    for (const auto& row : table)
    {
        EXPECT_NEAR(controller()->normalizedParamToPlain(row.id, row.normalized), row.plain, 1e-12)
            << row.id << " @ " << row.normalized;
        EXPECT_NEAR(controller()->plainParamToNormalized(row.id, row.plain), row.normalized, 1e-12)
            << row.id << " @ " << row.plain;
        // Compared exactly, unlike the numbers: the count of decimals and the rounding are part of
        // what a user sees.
        EXPECT_EQ(text(row.id, row.normalized), row.text) << row.id << " @ " << row.normalized;
    }
}

TEST_F(ConversionsTest, OutOfRangeValuesAreClampedAndNaNGivesNothingOutOfRange)
{
    // Plain values beyond the range are clamped before normalising.
    EXPECT_EQ(controller()->plainParamToNormalized(3, 5.0), 1.0);
    // Threshold runs from -40 to 0, so -100 becomes -40 and then 0.0. The ends are compared
    // without tolerance, as a clamped value must land exactly on them.
    EXPECT_EQ(controller()->plainParamToNormalized(3, -100.0), 0.0);
    EXPECT_EQ(controller()->plainParamToNormalized(0, kInf), 1.0);
    // Normalised values beyond 0..1 are clamped too.
    EXPECT_EQ(controller()->normalizedParamToPlain(0, 1.5), 100.0);
    EXPECT_EQ(controller()->normalizedParamToPlain(0, -0.5), 0.0);
    EXPECT_EQ(controller()->normalizedParamToPlain(3, 2.0), 0.0);
    // An infinity must be clamped before the arithmetic, or it would come out as an infinity or a
    // NaN.
    EXPECT_EQ(controller()->normalizedParamToPlain(3, -kInf), -40.0);
    for (Vst::ParamID id = 0; id < 10; ++id)
    {
        const double plain = controller()->normalizedParamToPlain(id, kNaN);
        const double lo = controller()->normalizedParamToPlain(id, 0.0);
        const double hi = controller()->normalizedParamToPlain(id, 1.0);
        // Both comparisons are false for a NaN, so this also fails if the NaN comes through. Which
        // value inside the range is returned is left open.
        EXPECT_TRUE(plain >= lo && plain <= hi) << id << ": " << plain;
        const double n = controller()->plainParamToNormalized(id, kNaN);
        EXPECT_TRUE(n >= 0.0 && n <= 1.0) << id << ": " << n;
    }
}

TEST_F(ConversionsTest, BypassPresetAndUnknownIds)
{
    // The plain value switches at 0.5 inclusive: 0.49 gives 0 and 0.5 gives 1. The text further
    // down differs at that very point, where 0.5 still reads "off".
    const struct
    {
        double normalized;
        double plain;
    } bypass[] = {{0.0, 0.0}, {0.49, 0.0}, {0.5, 1.0}, {0.7, 1.0}, {1.0, 1.0}};
    for (const auto& row : bypass)
        EXPECT_EQ(controller()->normalizedParamToPlain(kBypassId, row.normalized), row.plain)
            << row.normalized;
    EXPECT_EQ(controller()->plainParamToNormalized(kBypassId, 1.0), 1.0);
    EXPECT_EQ(controller()->plainParamToNormalized(kBypassId, 0.0), 0.0);
    EXPECT_EQ(controller()->normalizedParamToPlain(kPresetId, 0.5), 0.5);
    EXPECT_EQ(controller()->plainParamToNormalized(kPresetId, 0.5), 0.5);
    // An unknown ID passes its value straight through, without clamping: 42.0 stays 42.0 although
    // it is no normalised value.
    EXPECT_EQ(controller()->normalizedParamToPlain(1234, 0.3), 0.3);
    EXPECT_EQ(controller()->plainParamToNormalized(1234, 42.0), 42.0);

    // The list parameters' texts are their entries, and read back to a value
    // with the same text: Bypass as a block takes it (on above 0.5), Preset by
    // name (1.0 is the last preset, as hosts number programs k / (n - 1)).
    const struct
    {
        Vst::ParamID id;
        double normalized;
        const char* text;
    } lists[] = {
        {kBypassId, 0.0, "off"}, {kBypassId, 0.5, "off"}, {kBypassId, 1.0, "on"},
        {kPresetId, 0.0, "Serial Compression"},           {kPresetId, 0.5, "Parallel Compression"},
        {kPresetId, 1.0, "Parallel Compression"},
    };
    for (const auto& row : lists)
    {
        Vst::String128 out;
        ASSERT_EQ(controller()->getParamStringByValue(row.id, row.normalized, out), Vst::kResultOk)
            << row.id << " " << row.normalized;
        EXPECT_EQ(toUtf8(out), row.text);
        // Starts outside 0..1, so a call that reports success without writing a value is likely to
        // show. The value read back need not equal the one in the row: Bypass at 0.5 reads "off",
        // and "off" reads back as 0.0. Only the text has to survive the round trip.
        double back = -1.0;
        ASSERT_EQ(fromText(row.id, row.text, back), Vst::kResultOk) << row.text;
        ASSERT_EQ(controller()->getParamStringByValue(row.id, back, out), Vst::kResultOk);
        EXPECT_EQ(toUtf8(out), row.text) << "read back as " << back;
    }

    // No text for an ID of no parameter; the buffer is left alone.
    for (Vst::ParamID id : {Vst::ParamID(10), Vst::ParamID(0xFFFFFFFF)})
    {
        Vst::String128 out;
        // A marker to prove that the refused call wrote nothing. ID 10 is the first one after the
        // ten user parameters.
        out[0] = u'x';
        out[1] = 0;
        EXPECT_EQ(controller()->getParamStringByValue(id, 0.5, out), Vst::kResultFalse) << id;
        EXPECT_EQ(out[0], u'x');
    }
}

TEST_F(ConversionsTest, TextsAreReadBackAsNumbersInTheParameterUnits)
{
    // Texts are plain values in the parameter's unit, not normalised ones: "25" for Power is 25 ms
    // and gives 0.5. Numbers outside the range are accepted and clamped, so "5" for Threshold
    // gives 1.0. The list parameters take an entry's name, and Preset a number too.
    const struct
    {
        Vst::ParamID id;
        const char* input;
        double normalized;
    } accepted[] = {
        {0, "25.0", 0.5},        {0, "25", 0.5},          {3, "-20", 0.5}, {3, "5", 1.0},
        {3, "-100", 0.0},        {6, "-0.25", 0.25},      {9, "0.5", 0.5}, {kBypassId, "on", 1.0},
        {kBypassId, "off", 0.0}, {kPresetId, "0.5", 0.5},
        // Infinities and numbers beyond a double's range clamp like any number.
        {0, "inf", 1.0},         {0, "-inf", 0.0},        {0, "infinity", 1.0}, {3, "1e999", 1.0},
        {3, "-1e999", 0.0},      {kPresetId, "inf", 1.0},
    };
    for (const auto& row : accepted)
    {
        double n = -1.0;
        EXPECT_EQ(fromText(row.id, row.input, n), Vst::kResultOk)
            << row.id << " '" << row.input << "'";
        EXPECT_NEAR(n, row.normalized, 1e-12) << row.id << " '" << row.input << "'";
    }

    // Each text fails for a reason of its own: not a number, a cut-off "inf", words, nothing at
    // all, a unit or a sign without digits, and blanks. The last row has a valid number but an
    // unknown ID.
    const struct
    {
        Vst::ParamID id;
        const char* input;
    } refused[] = {
        {0, "nan"}, {0, "NaN"}, {0, "-nan"}, {kPresetId, "nan"}, {0, "in"}, {3, "garbage"},
        {3, ""},    {3, "dB"},  {3, "-"},   {9, "  "},   {1234, "1.0"},
    };
    for (const auto& row : refused)
    {
        double n = -7.0;
        EXPECT_EQ(fromText(row.id, row.input, n), Vst::kResultFalse)
            << row.id << " '" << row.input << "'";
        // A refusal may leave n at -7 or write something else, but must never hand a NaN or an
        // infinity to a host that ignores the result.
        EXPECT_TRUE(std::isfinite(n)) << row.id << " '" << row.input << "'";
    }
    double n = 0.0;
    EXPECT_NE(controller()->getParamValueByString(0, nullptr, n), Vst::kResultOk);

    // A text as long as the whole buffer, unterminated, is not read past its end.
    Vst::String128 full;
    // Fills all 128 places, leaving no room for a terminator. As a number, 128 ones are about
    // 1.1e127, still within a double's range and far above Threshold's upper end.
    for (auto& c : full)
        c = u'1';
    controller()->getParamValueByString(3, full, n);
    EXPECT_TRUE(n >= 0.0 && n <= 1.0);
}

TEST_F(ConversionsTest, HostWritesChangeWhatTheControllerShowsButRunOnlyThroughProcessing)
{
    EXPECT_EQ(controller()->setParamNormalized(0, 0.5), Vst::kResultOk);
    EXPECT_EQ(controller()->getParamNormalized(0), 0.5);
    // Reads the value back through a saved state, which holds plain values: 0.5 for Power is
    // stored as 25.
    EXPECT_NEAR(readState().values[0], 25.0, 1e-12);

    // Outside 0..1 clamps, NaN changes nothing.
    EXPECT_EQ(controller()->setParamNormalized(3, 1.5), Vst::kResultOk);
    EXPECT_EQ(controller()->getParamNormalized(3), 1.0);
    controller()->setParamNormalized(3, -2.0);
    EXPECT_EQ(controller()->getParamNormalized(3), 0.0);
    // A value away from both ends comes first, so that a NaN turned into 0 or 1 would be noticed.
    // It stays 0.25, saved as -40 + 0.25 * 40 = -30.
    controller()->setParamNormalized(3, 0.25);
    controller()->setParamNormalized(3, kNaN);
    EXPECT_EQ(controller()->getParamNormalized(3), 0.25);
    EXPECT_EQ(readState().values[3], -30.0);

    // Bypass and Preset read back what the host set, and the processor runs neither yet: the
    // state still says not bypassed, and preset 1's Dry/Wet of 0.5 is not applied.
    EXPECT_EQ(controller()->setParamNormalized(kBypassId, 1.0), Vst::kResultOk);
    EXPECT_EQ(controller()->getParamNormalized(kBypassId), 1.0);
    EXPECT_EQ(controller()->setParamNormalized(kPresetId, 0.5), Vst::kResultOk);
    EXPECT_EQ(controller()->getParamNormalized(kPresetId), 0.5);
    // Bypass is still 1.0 from above, so the next line shows that the refused NaN did not reset
    // it.
    EXPECT_EQ(controller()->setParamNormalized(kBypassId, kNaN), Vst::kResultFalse);
    EXPECT_EQ(controller()->getParamNormalized(kBypassId), 1.0);
    EXPECT_EQ(controller()->setParamNormalized(77, 0.5), Vst::kResultFalse);
    EXPECT_EQ(controller()->getParamNormalized(77), 0.0);
    const StateChunk state = readState();
    // Dry/Wet still has its start value of 1.0; had the preset been applied, it would be 0.5.
    EXPECT_EQ(state.values[9], 1.0);
    EXPECT_EQ(state.bypass, 0);
}

TEST_F(ConversionsTest, RightAfterInitializeTheValuesAreFactoryPresetZero)
{
    const StateChunk state = readState();
    for (int i = 0; i < 10; ++i)
    {
        // Plain values are compared exactly, because the state should hold the preset's own
        // numbers and not ones that went through a conversion. The normalised side is checked
        // against the plug-in's own conversion, which the table tests above cover.
        EXPECT_EQ(state.values[i], kSerialCompression[i]) << i;
        EXPECT_NEAR(controller()->getParamNormalized(Vst::ParamID(i)),
                    controller()->plainParamToNormalized(Vst::ParamID(i), kSerialCompression[i]),
                    1e-15)
            << i;
    }
    EXPECT_EQ(state.bypass, 0);
}

class UnitsTest : public PluginFixture
{
};

TEST_F(UnitsTest, OneRootUnitAndTheFactoryPresetList)
{
    Vst::IUnitInfo* units = plugin->unitInfo();
    // Ends the test here if the interface is absent, since each later call goes through this
    // pointer.
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units->getUnitCount(), 1);
    Vst::UnitInfo unit{};
    ASSERT_EQ(units->getUnitInfo(0, unit), Vst::kResultOk);
    EXPECT_EQ(unit.id, 0);
    EXPECT_EQ(unit.parentUnitId, -1);
    EXPECT_EQ(toUtf8(unit.name), "Root Unit");
    // Program list IDs are signed and parameter IDs unsigned, hence the casts here and below. The
    // two must match for a host to connect the Preset parameter with the list.
    EXPECT_EQ(Vst::ParamID(unit.programListId), kPresetId); // the list of the Preset parameter
    EXPECT_EQ(units->getUnitInfo(1, unit), Vst::kResultFalse);
    EXPECT_EQ(units->getUnitInfo(-1, unit), Vst::kResultFalse);
    EXPECT_EQ(units->getSelectedUnit(), 0);

    // One program list, the factory presets, tied to the root unit above.
    EXPECT_EQ(units->getProgramListCount(), 1);
    Vst::ProgramListInfo list{};
    ASSERT_EQ(units->getProgramListInfo(0, list), Vst::kResultOk);
    EXPECT_EQ(list.id, Vst::int32(kPresetId));
    EXPECT_EQ(toUtf8(list.name), "Factory Presets");
    EXPECT_EQ(list.programCount, 2);
    EXPECT_EQ(units->getProgramListInfo(1, list), Vst::kResultFalse);

    // An index outside the two programs still answers kResultOk, but with an empty name. Only a
    // wrong list ID is refused, as the call with list 0 shows.
    const struct
    {
        Vst::int32 index;
        const char* name;
    } programs[] = {{0, "Serial Compression"}, {1, "Parallel Compression"}, {2, ""}, {-1, ""}};
    for (const auto& row : programs)
    {
        Vst::String128 name;
        // The marker makes sure that the empty names were really written and are not just what the
        // buffer held before.
        name[0] = u'x';
        name[1] = 0;
        EXPECT_EQ(units->getProgramName(Vst::int32(kPresetId), row.index, name), Vst::kResultOk);
        EXPECT_EQ(toUtf8(name), row.name) << row.index;
    }
    Vst::String128 name{};
    EXPECT_EQ(units->getProgramName(0, 0, name), Vst::kResultFalse);

    Vst::String128 value{};
    // These optional calls must answer kNotImplemented itself, even with valid arguments, so that
    // a host can tell an absent feature from a failed call.
    EXPECT_EQ(units->getProgramInfo(Vst::int32(kPresetId), 0, "name", value), Vst::kNotImplemented);
    EXPECT_EQ(units->hasProgramPitchNames(Vst::int32(kPresetId), 0), Vst::kNotImplemented);
    EXPECT_EQ(units->getProgramPitchName(Vst::int32(kPresetId), 0, 60, value),
              Vst::kNotImplemented);
    EXPECT_EQ(units->selectUnit(0), Vst::kNotImplemented);
    Vst::UnitID unitId = -5;
    EXPECT_EQ(units->getUnitByBus(Vst::kAudio, Vst::kInput, 0, 0, unitId), Vst::kNotImplemented);
    EXPECT_EQ(units->setUnitProgramData(Vst::int32(kPresetId), 0, nullptr), Vst::kNotImplemented);
}

TEST_F(UnitsTest, SecondControllerInterfaceAnswersKnobModeOnly)
{
    void* obj = nullptr;
    // A successful queryInterface gives the caller a reference of its own, which the release at
    // the end returns. Without it the component would keep a count too many.
    ASSERT_EQ(component()->queryInterface(Vst::IEditController2::iid, &obj), Vst::kResultOk);
    auto* second = static_cast<Vst::IEditController2*>(obj);
    EXPECT_EQ(second->setKnobMode(Vst::kLinearMode), Vst::kResultOk);
    EXPECT_EQ(second->openHelp(1), Vst::kResultFalse);
    EXPECT_EQ(second->openAboutBox(0), Vst::kResultFalse);
    second->release();
}

} // namespace
} // namespace Orvo::HostTest
