#include "platform/iplug/IPlugBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Orvo
{
namespace
{

constexpr double kInf = std::numeric_limits<double>::infinity();
// Not constexpr like kInf, because std::nan is an ordinary function call.
const double kNaN = std::nan("");

// The tests lean on these counts: index 3 is the first invalid parameter, a parameter block is 3 *
// 8 = 24 bytes, and a third preset finds no slot.
constexpr IPlugConfig kConfig{
    .effectName = "Probe",
    .channelIOs = "1-1",
    .numParams = 3,
    .numPresets = 2,
};

// Records every call the base makes into a plugin, with the values all
// parameters had at that moment and whether the plugin lock was held.
class ProbePlug : public IPlugBase
{
public:
    struct Event
    {
        std::string what; // "changed", "inform", "begin", "end"
        int idx;
        // Carries a value only for "inform"; parameterChanged passes an index alone, so "changed"
        // events hold 0.0 here.
        double normalized;
        std::vector<double> values;
        bool lockHeld;
    };

    ProbePlug() : IPlugBase(IPlugInstanceInfo{}, kConfig)
    {
        getParam(0)->initDouble("Gain", 0.0, -10.0, 10.0, 0.1, "dB");
        getParam(1)->initDouble("Time", 10.0, 1.0, 100.0, 0.1, "ms");
        // Shape 2 bends the range quadratically: a normalized n gives 1 + 99 * n * n, so 0.5
        // becomes 25.75 and not the midpoint 50.5. Several expected numbers below depend on it.
        getParam(1)->setShape(2.0);
        getParam(2)->initDouble("Mix", 1.0, 0.0, 1.0, 0.01);
    }

    void parameterChanged(int index) override { record("changed", index, 0.0); }
    void processBlock(double**, double**, int) override {}
    void informHostOfParamChange(int idx, double normalized) override
    {
        record("inform", idx, normalized);
    }

    // Reads plain values, not normalized ones, so the results compare directly with the numbers in
    // presets and blocks.
    std::vector<double> values() const
    {
        std::vector<double> v;
        for (int i = 0; i < numParams(); ++i)
            v.push_back(getParam(i)->value());
        return v;
    }

    // Leaves out the "inform" events, so it shows only the order in which the plugin itself was
    // notified.
    std::vector<int> changedOrder() const
    {
        std::vector<int> order;
        for (const Event& e : events)
            if (e.what == "changed")
                order.push_back(e.idx);
        return order;
    }

    std::vector<Event> events;

private:
    void record(const char* what, int idx, double normalized)
    {
        // The snapshot is taken inside the callback. Reading the values after the base has
        // returned could not tell a value stored before the callback from one stored after it.
        events.push_back({what, idx, normalized, values(), lockHeldElsewhere()});
    }

    // A recursive lock is re-entered by its owner, so ask another thread.
    bool lockHeldElsewhere()
    {
        bool acquired = false;
        // try_lock and not lock: the calling thread may own the mutex while it waits in join, so a
        // blocking lock would deadlock. The thread that acquired the mutex also has to be the one
        // that releases it.
        std::thread probe([&] {
            acquired = mutex().try_lock();
            if (acquired)
                mutex().unlock();
        });
        // The join must come before acquired is read; it is what makes the other thread's write
        // visible here.
        probe.join();
        return !acquired;
    }
};

// Keeps the moves in arrival order, repeats included, so a test sees both which controls were
// moved and how often.
class RecordingEditor : public IPlugEditor
{
public:
    int width() const override { return 10; }
    int height() const override { return 5; }
    void setParameterFromPlug(int paramIdx, double normalized) override
    {
        moves.emplace_back(paramIdx, normalized);
    }
    std::vector<std::pair<int, double>> moves;
};

// Packs the values back to back, 8 bytes each with no header, which is the layout
// UnserializeParams reads from position 0.
ByteChunk blockOf(std::initializer_list<double> values)
{
    ByteChunk chunk;
    for (double v : values)
        chunk.putDouble(v);
    return chunk;
}

TEST(IPlugBaseTest, StartsWithPlaceholdersEmptySlotsAndTheDefaultRate)
{
    // Sets up none of its parameters, unlike ProbePlug, so the checks below see what the base
    // itself puts in each slot: a parameter that exists, with maximum 1 and step 1.
    struct Bare : IPlugBase
    {
        Bare() : IPlugBase(IPlugInstanceInfo{}, kConfig) {}
        void processBlock(double**, double**, int) override {}
    } plug;
    EXPECT_EQ(plug.numParams(), 3);
    EXPECT_EQ(plug.getParam(3), nullptr);
    EXPECT_EQ(plug.getParam(-1), nullptr);
    EXPECT_EQ(plug.getParam(2)->max(), 1.0);
    EXPECT_EQ(plug.getParam(2)->step(), 1.0);
    EXPECT_EQ(plug.numPresets(), 2);
    EXPECT_STREQ(plug.presetName(0), "");
    EXPECT_FALSE(plug.restorePreset(0)); // not filled
    EXPECT_EQ(plug.sampleRate(), 44100.0);
    EXPECT_EQ(plug.blockSize(), 0);
    EXPECT_FALSE(plug.isBypassed());
    EXPECT_EQ(plug.getGUI(), nullptr);
    EXPECT_STREQ(plug.config().effectName, "Probe");
}

TEST(IPlugBaseTest, OnlyFinitePositiveRatesAreStored)
{
    ProbePlug plug;
    // The fraction matters: a rate stored as an integer would come back as 44100.
    plug.setSampleRate(44100.9);
    EXPECT_EQ(plug.sampleRate(), 44100.9);
    for (double bad : {0.0, -48000.0, kNaN, kInf, -kInf})
    {
        plug.setSampleRate(bad);
        EXPECT_EQ(plug.sampleRate(), 44100.9) << bad;
    }
    // The base asks only for a finite rate above zero. The session is stricter and refuses this
    // same 0.5.
    plug.setSampleRate(0.5);
    EXPECT_EQ(plug.sampleRate(), 0.5);
    plug.setBlockSize(512);
    // A negative size is ignored and the 512 before it stands.
    plug.setBlockSize(-1);
    EXPECT_EQ(plug.blockSize(), 512);
}

TEST(IPlugBaseTest, PresetsFillTheFirstFreeSlotUntilNoneIsLeft)
{
    ProbePlug plug;
    EXPECT_TRUE(plug.makePreset("First", {1.0, 2.0, 0.5}));
    EXPECT_TRUE(plug.makePreset("Second", {2.0, 3.0, 0.25}));
    EXPECT_FALSE(plug.makePreset("Third", {0.0, 0.0, 0.0}));
    EXPECT_STREQ(plug.presetName(0), "First");
    EXPECT_STREQ(plug.presetName(1), "Second");
    // An index outside the slots gives an empty string, not a null pointer, so a caller can print
    // the name without a check.
    EXPECT_STREQ(plug.presetName(2), "");
    EXPECT_STREQ(plug.presetName(-1), "");
}

TEST(IPlugBaseTest, RestoringAPresetClampsStoresAllThenNotifiesInOrderUnderTheLock)
{
    ProbePlug plug;
    auto editor = std::make_unique<RecordingEditor>();
    // Taken before the move, since the unique_ptr is empty afterwards. The plugin owns the editor
    // from then on, so view may be used only while it stays attached.
    RecordingEditor* view = editor.get();
    plug.attachGraphics(std::move(editor));
    plug.makePreset("Wild", {25.0, 0.5, kNaN});
    plug.makePreset("Tame", {-3.0, 25.75, 0.5});
    // Differs from the default 1.0, so the NaN in the first preset can be seen to keep the current
    // value and not to fall back to the default.
    plug.getParam(2)->set(0.75);
    // Attaching has already moved every control once; those moves would otherwise mix with the
    // ones the restore makes.
    view->moves.clear();

    ASSERT_TRUE(plug.restorePreset(0));
    // Above the maximum gives the maximum, below the minimum the minimum, and a
    // NaN leaves the value that was there.
    const std::vector<double> expected{10.0, 1.0, 0.75};
    EXPECT_EQ(plug.values(), expected);
    // The log was not cleared before the restore, so this also shows that attaching, making
    // presets and setting a parameter directly notify nobody.
    EXPECT_EQ(plug.changedOrder(), (std::vector<int>{0, 1, 2}));
    for (const auto& e : plug.events)
    {
        // Every callback already sees every new value: values first, callbacks after.
        EXPECT_EQ(e.values, expected);
        EXPECT_TRUE(e.lockHeld);
    }
    EXPECT_EQ(plug.currentPreset(), 0);
    // Normalized positions of the clamped values: 10 at the top of -10 to 10 is 1.0, 1 at the
    // bottom of 1 to 100 is 0.0, and 0.75 in 0 to 1 is itself.
    const std::vector<std::pair<int, double>> moves{{0, 1.0}, {1, 0.0}, {2, 0.75}};
    EXPECT_EQ(view->moves, moves);

    plug.events.clear();
    ASSERT_TRUE(plug.restorePreset(1));
    EXPECT_EQ(plug.values(), (std::vector<double>{-3.0, 25.75, 0.5}));
    EXPECT_EQ(plug.currentPreset(), 1);
    EXPECT_EQ(plug.changedOrder(), (std::vector<int>{0, 1, 2}));

    plug.events.clear();
    // A refused index leaves everything as it was: no callback, and the current preset is still 1.
    EXPECT_FALSE(plug.restorePreset(2));
    EXPECT_FALSE(plug.restorePreset(-1));
    EXPECT_TRUE(plug.events.empty());
    EXPECT_EQ(plug.currentPreset(), 1);
}

TEST(IPlugBaseTest, SerializeParamsAppendsEightLittleEndianBytesPerParameter)
{
    ProbePlug plug;
    ByteChunk chunk;
    chunk.putInt32(0x11223344); // what was there stays in front
    ASSERT_TRUE(plug.SerializeParams(chunk));
    ASSERT_EQ(chunk.size(), 4 + 3 * 8);
    const std::uint8_t tenLe[8] = {0, 0, 0, 0, 0, 0, 0x24, 0x40};
    // Offset 4 + 8 skips the leading int32 and the first parameter.
    EXPECT_EQ(std::memcmp(chunk.data() + 4 + 8, tenLe, 8), 0); // Time = 10.0
    double values[3];
    // getDouble returns the position after what it read, so the loop goes 4, 12, 20, 28 and ends
    // exactly at the size of the chunk.
    int pos = 4;
    for (double& v : values)
        pos = chunk.getDouble(&v, pos);
    EXPECT_EQ(pos, chunk.size());
    EXPECT_EQ(values[0], 0.0);
    EXPECT_EQ(values[1], 10.0);
    EXPECT_EQ(values[2], 1.0);
}

TEST(IPlugBaseTest, UnserializeParamsOverBlocksOfEveryShape)
{
    struct Case
    {
        const char* what;
        ByteChunk block;
        int startPos;
        // The position after the last parameter, startPos + 24, or -1 when the block ran short.
        // Even with -1 the parameters may have changed.
        int expectedPos;
        std::vector<double> expected; // from the start values {5.0, 50.0, 0.75}
    };
    // 4 + 3 * 8 = 28 bytes. Reading starts at 4, so the 99 in front is never taken for a
    // parameter.
    ByteChunk withHeader;
    withHeader.putInt32(99);
    withHeader.putDouble(-1.0);
    withHeader.putDouble(2.0);
    withHeader.putDouble(0.0);

    ByteChunk oneAndAHalf = blockOf({3.0, 4.0});
    // 12 bytes hold one double and half of the next. The half counts as missing: it reads as 0.0,
    // which clamps to 1.0, the minimum of Time, while the third parameter keeps 0.75.
    oneAndAHalf.resize(12); // second value only half there

    const Case cases[] = {
        {"complete", blockOf({-1.0, 2.0, 0.25}), 0, 24, {-1.0, 2.0, 0.25}},
        {"longer than needed", blockOf({-1.0, 2.0, 0.25, 9.0}), 0, 24, {-1.0, 2.0, 0.25}},
        {"after a header", withHeader, 4, 28, {-1.0, 2.0, 0.0}},
        // The first missing value reads as 0.0 clamped; those after it keep theirs.
        {"two values", blockOf({-1.0, 2.0}), 0, -1, {-1.0, 2.0, 0.0}},
        {"half a value", oneAndAHalf, 0, -1, {3.0, 1.0, 0.75}},
        {"empty", ByteChunk{}, 0, -1, {0.0, 50.0, 0.75}},
        {"start past the end", blockOf({1.0, 2.0, 0.5}), 30, -1, {0.0, 50.0, 0.75}},
        {"negative start", blockOf({1.0, 2.0, 0.5}), -8, -1, {0.0, 50.0, 0.75}},
        {"out of range", blockOf({11.0, 0.5, -0.25}), 0, 24, {10.0, 1.0, 0.0}},
        {"infinities", blockOf({-kInf, kInf, kInf}), 0, 24, {-10.0, 100.0, 1.0}},
        {"not numbers", blockOf({kNaN, 7.0, -kNaN}), 0, 24, {5.0, 7.0, 0.75}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProbePlug plug;
        // None of these start values is a default or zero, so a kept value, a reset one and one
        // read as 0.0 all look different in the result.
        plug.getParam(0)->set(5.0);
        plug.getParam(1)->set(50.0);
        plug.getParam(2)->set(0.75);
        EXPECT_EQ(plug.UnserializeParams(c.block, c.startPos), c.expectedPos);
        EXPECT_EQ(plug.values(), c.expected);
        // Whatever was read, every parameter is re-applied, in order, under the lock.
        EXPECT_EQ(plug.changedOrder(), (std::vector<int>{0, 1, 2}));
        for (const auto& e : plug.events)
            EXPECT_TRUE(e.lockHeld);
    }
}

TEST(IPlugBaseTest, ASerializedBlockRestoresTheSameBytes)
{
    ProbePlug plug;
    plug.getParam(0)->set(-3.3);
    // The next double above 1.0. A trip through a float or a short decimal text would turn it into
    // 1.0 and change the bytes.
    plug.getParam(1)->set(1.0000000000000002);
    plug.getParam(2)->set(0.1);
    ByteChunk saved;
    plug.SerializeParams(saved);

    ProbePlug other;
    // The second plugin starts from its defaults, which differ from all three saved values, so
    // equal bytes can only come from the block.
    EXPECT_EQ(other.UnserializeParams(saved, 0), saved.size());
    ByteChunk again;
    other.SerializeParams(again);
    EXPECT_EQ(again, saved);
}

// The host's handler is called with the plugin lock released: it may wait for
// the host's audio thread, which may be waiting for that lock.
TEST(IPlugBaseTest, AnEditorEditSetsTheValueNotifiesThePluginThenTellsTheHostUnlocked)
{
    ProbePlug plug;
    // With the shape of 2, 0.5 stores 1 + 99 * 0.25 = 25.75. The plugin hears of it under the
    // lock, the host after the lock is released and in normalized form.
    plug.setParameterFromGUI(1, 0.5);
    ASSERT_EQ(plug.events.size(), 2u);
    EXPECT_EQ(plug.events[0].what, "changed");
    EXPECT_EQ(plug.events[0].idx, 1);
    EXPECT_TRUE(plug.events[0].lockHeld);
    EXPECT_EQ(plug.events[1].what, "inform");
    EXPECT_EQ(plug.events[1].idx, 1);
    EXPECT_EQ(plug.events[1].normalized, 0.5);
    EXPECT_EQ(plug.events[1].values[1], 25.75); // already stored when the host hears of it
    EXPECT_FALSE(plug.events[1].lockHeld);

    plug.events.clear();
    // A bad index or a NaN is dropped before anything is stored, so neither the plugin nor the
    // host hears of it.
    plug.setParameterFromGUI(3, 0.5);
    plug.setParameterFromGUI(-1, 0.5);
    plug.setParameterFromGUI(0, kNaN);
    EXPECT_TRUE(plug.events.empty());
    EXPECT_EQ(plug.getParam(0)->value(), 0.0);
}

TEST(IPlugBaseTest, AttachingAnEditorMovesEveryControlToItsParameter)
{
    ProbePlug plug;
    plug.getParam(0)->set(5.0);
    auto editor = std::make_unique<RecordingEditor>();
    RecordingEditor* view = editor.get();
    plug.attachGraphics(std::move(editor));
    EXPECT_EQ(plug.getGUI(), view);
    // The inverse of the shape: (10 - 1) / 99 is the linear position of the default 10, and its
    // square root, about 0.30, is the normalized one. The comparison below allows for rounding in
    // the last bits.
    const double timeDefault = std::sqrt(9.0 / 99.0);
    ASSERT_EQ(view->moves.size(), 3u);
    // Gain at 5.0 in -10 to 10 lies at 15 / 20 = 0.75, so the control shows the current value and
    // not the default.
    EXPECT_EQ(view->moves[0], (std::pair<int, double>{0, 0.75}));
    EXPECT_EQ(view->moves[1].first, 1);
    EXPECT_DOUBLE_EQ(view->moves[1].second, timeDefault);
    EXPECT_EQ(view->moves[2], (std::pair<int, double>{2, 1.0}));

    // Attaching null is how an editor is taken away; view is not used after this.
    plug.attachGraphics(nullptr);
    EXPECT_EQ(plug.getGUI(), nullptr);
    plug.redrawParamControls(); // without an editor: nothing to move
}

TEST(IPlugBaseTest, BypassIsAPlainFlag)
{
    ProbePlug plug;
    plug.setBypassed(true);
    EXPECT_TRUE(plug.isBypassed());
    plug.setBypassed(false);
    EXPECT_FALSE(plug.isBypassed());
    // Neither the plugin nor the host is called when the flag changes.
    EXPECT_TRUE(plug.events.empty());
}

} // namespace
} // namespace Orvo
