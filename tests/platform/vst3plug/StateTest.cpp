/*
 * Checks the saved state byte by byte, through both the controller and the component. chunkOf()
 * builds chunks without the plugin's own writer, so a mistake shared by reader and writer cannot
 * hide; saved() fetches what the plugin writes. Tests feed a chunk to setState() and compare the
 * values or the chunk that comes back, then do the same with streams that are too short, too long
 * or refuse to be written.
 */
#include "tests/platform/vst3plug/AdapterFixture.h"

#include <cstring>
#include <limits>
#include <vector>

#include "tools/vst3host/MemoryStream.h"

namespace Orvo::Testing
{
namespace
{

using namespace Vst;
using Bytes = std::vector<uint8_t>;

// Three doubles make 24 bytes, and the flag brings the chunk to 28.
constexpr int kBlockBytes = RecordingPlug::kNumParams * 8;
constexpr int kChunkBytes = kBlockBytes + 4;

// Expects one value per parameter in the order of RecordingPlug::Param; the count is not checked.
Bytes chunkOf(std::initializer_list<double> values, int32_t bypass)
{
    Bytes bytes;
    for (double v : values)
    {
        uint64_t bits;
        // Shifting the copied bits, low byte first, gives the same bytes on any machine: 1.0
        // becomes six zeros, F0, 3F.
        std::memcpy(&bits, &v, 8);
        for (int i = 0; i < 8; ++i)
            bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(bypass) >> (8 * i)));
    return bytes;
}

class StateTest : public AdapterFixture
{
protected:
    Bytes saved()
    {
        Vst3Host::MemoryStream stream;
        EXPECT_EQ(controller()->getState(&stream), kResultOk);
        return stream.bytes();
    }

    double value(int index) { return plug->getParam(index)->value(); }
};

TEST_F(StateTest, ChunkIsThePlainValuesThenTheBypassFlagLittleEndian)
{
    plug->setBypassed(true);
    EXPECT_EQ(saved(), chunkOf({10.0, 0.0, 1.0}, 1));
}

TEST_F(StateTest, RestoringASavedChunkGivesTheSameChunkBack)
{
    Vst3Host::MemoryStream stream(chunkOf({42.5, -12.25, 0.75}, 0));
    // Clears the count so that it covers the restore alone.
    plug->clearRecords();
    ASSERT_EQ(controller()->setState(&stream), kResultOk);
    EXPECT_EQ(plug->changedCount, RecordingPlug::kNumParams);
    EXPECT_EQ(saved(), chunkOf({42.5, -12.25, 0.75}, 0));
    EXPECT_GE(plug->editor()->moves, RecordingPlug::kNumParams) << "the editor was not updated";
}

TEST_F(StateTest, ValuesAreClampedAndANonZeroFlagBypasses)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The flag 2 is saved again as 1, so the chunk that comes back is normalized as well as
    // clamped.
    Vst3Host::MemoryStream stream(chunkOf({1000.0, -inf, -3.0}, 2));
    ASSERT_EQ(controller()->setState(&stream), kResultOk);
    EXPECT_EQ(saved(), chunkOf({100.0, -40.0, 0.0}, 1));
}

TEST_F(StateTest, ShortStreamsApplyWhatArrivedAndAnswerFalse)
{
    struct Case
    {
        const char* what;
        int bytes;
        Bytes after;
    };
    // The flag is 1 here, so a half-read flag that was applied would show against the 0 each case
    // expects.
    const Bytes full = chunkOf({42.5, -12.25, 0.75}, 1);
    const Case cases[] = {
        {"empty", 0, chunkOf({10.0, 0.0, 1.0}, 0)},
        {"first value only", 8, chunkOf({42.5, 0.0, 1.0}, 0)},
        {"parameter block only", kBlockBytes, chunkOf({42.5, -12.25, 0.75}, 0)},
        {"half a flag", kBlockBytes + 2, chunkOf({42.5, -12.25, 0.75}, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Back to preset 0 and not bypassed before each case.
        ASSERT_EQ(component()->initialize(nullptr), kResultFalse);
        plug->setBypassed(false);
        Vst3Host::MemoryStream stream(Bytes(full.begin(), full.begin() + c.bytes));
        EXPECT_EQ(controller()->setState(&stream), kResultFalse);
        EXPECT_EQ(saved(), c.after);
    }
}

TEST_F(StateTest, ALongerStreamIsReadOnlyToTheEndOfTheChunk)
{
    Bytes bytes = chunkOf({42.5, -12.25, 0.75}, 0);
    // The stream now holds 33 bytes; stopping at 28 leaves the five extra ones for whoever reads
    // next.
    bytes.insert(bytes.end(), {1, 2, 3, 4, 5});
    Vst3Host::MemoryStream stream(bytes);
    ASSERT_EQ(controller()->setState(&stream), kResultOk);
    EXPECT_EQ(stream.position(), kChunkBytes);
}

TEST_F(StateTest, NaNInTheChunkKeepsTheCurrentValue)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Level sits between two NaNs, which shows that skipping one value does not stop the next from
    // being read.
    Vst3Host::MemoryStream stream(chunkOf({nan, -6.0, nan}, 0));
    ASSERT_EQ(controller()->setState(&stream), kResultOk);
    EXPECT_EQ(value(RecordingPlug::kTime), 10.0);
    EXPECT_EQ(value(RecordingPlug::kLevel), -6.0);
    EXPECT_EQ(value(RecordingPlug::kMix), 1.0);
}

TEST_F(StateTest, AFailedOrShortWriteIsReported)
{
    struct Case
    {
        const char* what;
        bool failWrites;
        int64_t maxSize;
    };
    // 20 bytes end in the middle of the third double, and 25 bytes leave one byte for the flag.
    // The first case has ample room, so only the failing writes can cause its result.
    const Case cases[] = {
        {"every write fails", true, 1 << 20},
        {"room for nothing", false, 0},
        {"room for part of the block", false, 20},
        {"room for the block but not the flag", false, kBlockBytes + 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Vst3Host::MemoryStream stream;
        stream.setFailWrites(c.failWrites);
        stream.setMaxSize(c.maxSize);
        EXPECT_EQ(controller()->getState(&stream), kResultFalse);
    }
    // A missing stream gets its own answer, distinct from the kResultFalse of a stream that fails.
    EXPECT_EQ(controller()->getState(nullptr), kInvalidArgument);
    EXPECT_EQ(controller()->setState(nullptr), kInvalidArgument);
}

// The component's state calls and setComponentState carry the controller's
// chunk with the same reader and writer.
TEST_F(StateTest, TheComponentsStateCallsCarryTheSameChunk)
{
    Vst3Host::MemoryStream stream(chunkOf({42.5, -12.25, 0.75}, 1));
    EXPECT_EQ(component()->setState(&stream), kResultOk);
    EXPECT_EQ(value(RecordingPlug::kTime), 42.5);
    Vst3Host::MemoryStream saved;
    EXPECT_EQ(component()->getState(&saved), kResultOk);
    EXPECT_EQ(saved.bytes(), chunkOf({42.5, -12.25, 0.75}, 1));

    // The cap of 24 bytes keeps the values and cuts off the flag, so the call answers false
    // although Time has already become 20.
    Vst3Host::MemoryStream shorter(chunkOf({20.0, -6.0, 0.5}, 1));
    shorter.setMaxSize(3 * 8);
    EXPECT_EQ(controller()->setComponentState(&shorter), kResultFalse);
    EXPECT_EQ(value(RecordingPlug::kTime), 20.0);
    EXPECT_EQ(component()->setState(nullptr), kInvalidArgument);
    EXPECT_EQ(controller()->setComponentState(nullptr), kInvalidArgument);
    EXPECT_EQ(component()->getState(nullptr), kInvalidArgument);
}

} // namespace
} // namespace Orvo::Testing
