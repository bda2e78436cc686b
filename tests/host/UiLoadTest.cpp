// The plugin lock against a busy UI thread: state transfers over slow host
// streams, value writes and texts while the audio thread processes. The lock
// is held only to copy values, so a block never waits for the host's stream.

#include "BlockRunner.h"
#include "PluginFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <thread>
#include <vector>

namespace Orvo::HostTest
{
namespace
{

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A stream that runs something on another thread at each read and write and
// waits (up to a generous timeout) for it to finish before transferring: a
// block run that way finishes only if the plugin lock is free meanwhile.
class ProbingStream : public Vst3Host::MemoryStream
{
public:
    ProbingStream(std::vector<std::uint8_t> bytes, std::function<void()> probe)
        : MemoryStream(std::move(bytes)), probe_(std::move(probe))
    {
    }
    ~ProbingStream()
    {
        for (std::future<void>& f : started_)
            f.wait();
    }

    Vst::tresult ORVO_VST_CALL read(void* buffer, Vst::int32 numBytes,
                                    Vst::int32* numBytesRead) override
    {
        runProbe();
        return MemoryStream::read(buffer, numBytes, numBytesRead);
    }
    Vst::tresult ORVO_VST_CALL write(void* buffer, Vst::int32 numBytes,
                                     Vst::int32* numBytesWritten) override
    {
        runProbe();
        return MemoryStream::write(buffer, numBytes, numBytesWritten);
    }

    int probes = 0;
    int finishedDuringTransfer = 0;

private:
    void runProbe()
    {
        ++probes;
        started_.push_back(std::async(std::launch::async, probe_));
        // Only a probe that cannot get the lock runs into the timeout; it then
        // finishes after the call, when the destructor waits for it.
        if (started_.back().wait_for(10s) == std::future_status::ready)
            ++finishedDuringTransfer;
    }

    std::function<void()> probe_;
    std::vector<std::future<void>> started_;
};

// When something started and ended.
struct Span
{
    Clock::time_point start;
    Clock::time_point end;
};

// Every read takes 20 ms, as from a slow disk or a host that unpacks its
// project on the fly; each read's span is written down.
class SlowStream : public Vst3Host::MemoryStream
{
public:
    SlowStream(std::vector<std::uint8_t> bytes, std::vector<Span>& reads)
        : MemoryStream(std::move(bytes)), reads_(reads)
    {
    }
    Vst::tresult ORVO_VST_CALL read(void* buffer, Vst::int32 numBytes,
                                    Vst::int32* numBytesRead) override
    {
        const Clock::time_point start = Clock::now();
        std::this_thread::sleep_for(20ms);
        reads_.push_back({start, Clock::now()});
        return MemoryStream::read(buffer, numBytes, numBytesRead);
    }

private:
    std::vector<Span>& reads_;
};

StateChunk someState(double threshold)
{
    StateChunk s;
    s.values = {33.0, 2.5, 70.0, threshold, 4.0, -1.5, 0.25, 0.05, 6.0, 0.75};
    return s;
}

class UiLoadTest : public PluginFixture
{
};

// setState and getState on a stream that runs a block inside each transfer:
// the block finishes while the stream is busy, so it never waits for it.
TEST_F(UiLoadTest, ABlockRunsWhileTheHostsStreamIsReadOrWritten)
{
    BlockRunner runner(*plugin, Vst::kSample32, 64);
    runner.start(64);
    auto runBlock = [&] { EXPECT_EQ(runner.run(64), Vst::kResultOk); };

    ProbingStream in(someState(-12.0).encode(), runBlock);
    EXPECT_EQ(controller()->setState(&in), Vst::kResultOk);
    ProbingStream componentIn(someState(-18.0).encode(), runBlock);
    EXPECT_EQ(component()->setState(&componentIn), Vst::kResultOk);
    ProbingStream out({}, runBlock);
    EXPECT_EQ(controller()->getState(&out), Vst::kResultOk);
    runner.stop();

    for (const ProbingStream* s : {&in, &componentIn, &out})
    {
        EXPECT_GE(s->probes, 2);
        EXPECT_EQ(s->finishedDuringTransfer, s->probes) << "a block waited for the host's stream";
    }
    EXPECT_EQ(StateChunk::decode(out.bytes()).values, someState(-18.0).values);
}

// 10^5 blocks of 64 samples on an audio thread while the UI thread keeps
// restoring state from a stream whose reads take 20 ms each, saving state,
// writing values and asking for texts. Reported: the worst process() call
// against one block's duration at 48 kHz (1.33 ms) and how many blocks took
// longer. Checked: the stream's reads are not spanned by blocks, as each one
// would be if blocks waited for restores. A block of this length is otherwise
// only a thread the machine's scheduler kept waiting, which may happen to
// span a read now and then on a busy machine, but not most of them.
TEST_F(UiLoadTest, BlocksDoNotWaitForSlowStateStreams)
{
    constexpr int kBlocks = 100000;
    constexpr auto kBlockDuration = std::chrono::microseconds(1333);
    constexpr auto kStreamRead = 20ms;

    BlockRunner runner(*plugin, Vst::kSample32, 64);
    runner.start(64, 48000.0);
    for (int i = 0; i < 64; ++i)
        runner.buffers.setInput(0, i, 0.5 * ((i % 16) / 8.0 - 1.0));

    std::atomic<bool> audioDone{false};
    Clock::duration worst{};
    int overBlock = 0;
    int overStreamRead = 0;
    std::vector<Span> longBlocks;
    longBlocks.reserve(kBlocks);
    std::thread audio([&] {
        for (int b = 0; b < kBlocks; ++b)
        {
            if (b % 500 == 0)
                runner.change(3, (b / 500 % 10) / 10.0); // Threshold automation
            const Clock::time_point start = Clock::now();
            runner.run(64);
            const Clock::duration took = Clock::now() - start;
            worst = std::max(worst, took);
            overBlock += took > kBlockDuration;
            overStreamRead += took >= kStreamRead;
            if (took >= kStreamRead)
                longBlocks.push_back({start, start + took});
        }
        audioDone.store(true);
    });

    int restores = 0;
    int rounds = 0;
    std::vector<Span> reads;
    Vst::String128 text{};
    while (!audioDone.load())
    {
        SlowStream slow(someState(-(rounds % 40)).encode(), reads);
        EXPECT_NE(controller()->setState(&slow), Vst::kInternalError);
        ++restores;
        Vst3Host::MemoryStream saved;
        EXPECT_EQ(controller()->getState(&saved), Vst::kResultOk);
        for (Vst::ParamID id = 0; id < 10; ++id)
        {
            controller()->setParamNormalized(id, (rounds % 7) / 7.0);
            controller()->getParamStringByValue(id, 0.5, text);
            controller()->getParamNormalized(id);
        }
        ++rounds;
    }
    audio.join();
    runner.stop();

    int spannedReads = 0;
    for (const Span& read : reads)
        spannedReads += std::any_of(longBlocks.begin(), longBlocks.end(), [&](const Span& block) {
            return block.start <= read.start && block.end >= read.end;
        });
    const double worstMs = std::chrono::duration<double, std::milli>(worst).count();
    std::printf("%d blocks of 64 samples beside %d slow restores: worst process() %.3f ms "
                "(one block lasts 1.333 ms at 48 kHz), %d blocks over 1.333 ms, %d over 20 ms, "
                "%d of %d stream reads spanned by a block\n",
                kBlocks, restores, worstMs, overBlock, overStreamRead, spannedReads,
                static_cast<int>(reads.size()));
    RecordProperty("worst_process_ms", std::to_string(worstMs));
    RecordProperty("blocks_over_block_duration", overBlock);
    EXPECT_GE(restores, 1);
    EXPECT_LT(2 * spannedReads, static_cast<int>(reads.size()))
        << "blocks waited while the host's stream was read";
}

} // namespace
} // namespace Orvo::HostTest
