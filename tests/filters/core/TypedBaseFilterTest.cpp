/*
 * Checks how a TypedBaseFilter manages its sample buffers, using ProbeFilters joined into small
 * graphs and pulled from the last one. Callbacks run in the middle of a pass and record what a
 * filter finds at its input and in the samples before index 0; the tests compare this with what
 * was written earlier. The cases cover the history kept between blocks, reading a source's array
 * in place or through a copy, and the pointers and order reused while equal blocks follow each
 * other. The rest covers port count changes, failed allocations and conversion between sample
 * types.
 */
#include "filters/core/TypedBaseFilter.h"

#include "tests/filters/support/ProbeFilter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace Orvo::FilterTest {
namespace {

using Probe = ProbeFilter<double>;

// The samples at indices -history up to -1, oldest first.
std::vector<double> outputHistory(const Probe& probe, std::int64_t history)
{
    // The history lies directly in front of the block, so index -1 is the last sample of the
    // previous block. The requested length must not exceed what the probe was set up to keep.
    return std::vector<double>(probe.output(0) - history, probe.output(0));
}

std::vector<double> inputHistory(const Probe& probe, std::int64_t history)
{
    return std::vector<double>(probe.input(0) - history, probe.input(0));
}

// The last `history` samples of `written`, oldest first, zeros where nothing was written yet.
std::vector<double> lastSamples(const std::vector<double>& written, std::int64_t history)
{
    // With {1, 2} written and a history of 3, k = 1 puts 2 at index 2 and k = 2 puts 1 at index 1;
    // index 0 keeps its zero, giving {0, 1, 2}.
    std::vector<double> expected(static_cast<std::size_t>(history), 0.0);
    for (std::int64_t k = 1; k <= history && k <= static_cast<std::int64_t>(written.size()); ++k)
    {
        expected[static_cast<std::size_t>(history - k)] = written[written.size() - k];
    }
    return expected;
}

// One run of the history tests: the text that labels a failure, the number of samples to keep, and
// the block sizes processed in turn.
struct HistoryCase
{
    const char* what;
    std::int64_t history;
    std::vector<std::int64_t> blocks;
};

// The sizes cover growing, shrinking and equal blocks, each also with a history longer than the
// block, where the kept samples come from more than one earlier block.
const HistoryCase kHistoryCases[] = {
    {"shorter blocks reuse the array: 512, 256, 256", 1, {512, 256, 256}},
    {"a longer block replaces the array: 256, 512", 1, {256, 512}},
    {"history 3 with blocks of 1", 3, {1, 1, 1, 1, 1}},
    {"blocks shorter than the history reach into the old history", 3, {2, 1, 5, 1, 2, 7}},
    {"shrink then grow past the first size", 2, {64, 3, 128, 1, 200}},
    {"equal blocks move only the history: one sample", 1, {32, 32, 32, 32}},
    {"equal blocks move only the history: two samples", 2, {4, 4, 4}},
    {"equal blocks shorter than the history", 5, {2, 2, 2, 2}},
};

TEST(TypedBaseFilterHistory, OutputHistoryIsTheEndOfThePreviousBlock)
{
    for (const HistoryCase& c : kHistoryCases)
    {
        SCOPED_TRACE(c.what);
        Probe probe(0, 1);
        probe.setHistoryLengths(0, c.history);
        probe.setInputSamplingRate(44100);
        std::vector<double> written;
        std::vector<std::vector<double>> seen;
        probe.onCompute = [&](Probe& self, std::int64_t size) {
            // The history is read before the block is written, as a real filter would find it on
            // entry.
            seen.push_back(outputHistory(self, c.history));
            for (std::int64_t n = 0; n < size; ++n)
            {
                // The value is a running count over all blocks: after a block of 2 the next one
                // starts with 3, so a sample kept at the wrong place shows at once.
                self.output(0)[n] = static_cast<double>(written.size() + 1);
                written.push_back(self.output(0)[n]);
            }
        };

        for (std::size_t b = 0; b < c.blocks.size(); ++b)
        {
            // Worked out before the pass, because the callback appends the new block to written.
            // For history 3 and blocks 2, 1, 5 the expectations are {0, 0, 0}, {0, 1, 2} and {1,
            // 2, 3}.
            const std::vector<double> expected = lastSamples(written, c.history);
            probe.process(c.blocks[b]);
            EXPECT_EQ(seen[b], expected) << "before block " << b;
        }
    }
}

TEST(TypedBaseFilterHistory, OwnInputArrayCarriesTheSourceHistory)
{
    // A source without output history cannot be shared with a consumer that needs 2 samples of
    // input history: the consumer copies into its own array.
    for (const HistoryCase& c : kHistoryCases)
    {
        SCOPED_TRACE(c.what);
        Probe source(0, 1);
        Probe consumer(1, 0);
        consumer.setHistoryLengths(c.history, 0);
        consumer.connectInput(0, &source, 0);
        source.setInputSamplingRate(44100);
        consumer.setInputSamplingRate(44100);

        std::vector<double> delivered;
        for (const std::int64_t block : c.blocks)
        {
            std::vector<double> seenHistory;
            std::vector<double> seenBlock;
            // Set again for each block because it refers to variables that live for one iteration
            // only.
            consumer.onCompute = [&](Probe& self, std::int64_t size) {
                seenHistory = inputHistory(self, c.history);
                seenBlock.assign(self.input(0), self.input(0) + size);
            };
            const std::vector<double> expected = lastSamples(delivered, c.history);
            consumer.process(block);
            // Different addresses show that the consumer reads a copy; the comparisons below show
            // that the copy holds the right samples.
            EXPECT_NE(consumer.input(0), source.output(0));
            EXPECT_EQ(seenHistory, expected);
            const std::vector<double> sourceBlock(source.output(0), source.output(0) + block);
            EXPECT_EQ(seenBlock, sourceBlock);
            // Extended only after the pass, so that expected covers the earlier blocks and not the
            // current one.
            delivered.insert(delivered.end(), sourceBlock.begin(), sourceBlock.end());
        }
    }
}

TEST(TypedBaseFilterHistory, RateSettersDiscardTheHistoryEvenWithAnUnchangedValue)
{
    // Runs the same sequence for each setter on a fresh probe, so one setter's effect cannot hide
    // another's.
    const auto check = [](auto&& setRate) {
        Probe probe(0, 1);
        probe.setHistoryLengths(0, 2);
        probe.setInputSamplingRate(44100);
        std::vector<double> seen;
        probe.onCompute = [&](Probe& self, std::int64_t size) {
            seen = outputHistory(self, 2);
            for (std::int64_t n = 0; n < size; ++n)
            {
                self.output(0)[n] = 5.0 + static_cast<double>(n);
            }
        };
        probe.process(8);
        probe.process(8);
        // A block of 8 holds 5 to 12, so the two samples kept from it are 11 and 12.
        EXPECT_EQ(seen, (std::vector<double>{11.0, 12.0}));
        setRate(probe);
        probe.process(4); // no longer than before: the array is reused, but not its history
        EXPECT_EQ(seen, (std::vector<double>{0.0, 0.0}));
        probe.process(4);
        // After the discard the history builds up again as usual: the block of 4 held 5 to 8 and
        // leaves 7 and 8.
        EXPECT_EQ(seen, (std::vector<double>{7.0, 8.0}));
    };
    check([](Probe& p) { p.setInputSamplingRate(44100); });
    check([](Probe& p) { p.setOutputSamplingRate(44100); });
    // Reinitialising takes no rate at all but is held to the same result as the two setters.
    check([](Probe& p) { p.reinitialize(); });
}

TEST(TypedBaseFilterSharing, EnoughSourceHistoryMeansTheSourceArrayIsReadInPlace)
{
    Probe source(0, 1);
    source.setHistoryLengths(0, 1);
    Probe consumer(1, 0);
    consumer.connectInput(0, &source, 0);
    source.setInputSamplingRate(44100);
    consumer.setInputSamplingRate(44100);

    consumer.process(16);
    // Equal addresses mean that no copy was made: the consumer needs no more history than the one
    // sample the source keeps.
    EXPECT_EQ(consumer.input(0), source.output(0));

    // Same source, a consumer that needs more history than the source keeps: copied.
    Probe needy(1, 0);
    // Two samples are needed and the source keeps one, so reading in place would reach in front of
    // the source's history.
    needy.setHistoryLengths(2, 0);
    needy.setInputSamplingRate(44100);
    needy.connectInput(0, &source, 0);
    needy.process(16);
    EXPECT_NE(needy.input(0), source.output(0));
}

TEST(TypedBaseFilterSharing, PortTurningFromSharedToOwnStartsFromZerosAndNeverWritesTheSource)
{
    Probe source(0, 1);
    source.setHistoryLengths(0, 1);
    Probe consumer(1, 0);
    consumer.connectInput(0, &source, 0);
    source.setInputSamplingRate(44100);
    consumer.setInputSamplingRate(44100);

    consumer.process(8); // shared
    // The rest of the test is about leaving the shared state, so it stops here if the port was not
    // shared to begin with.
    ASSERT_EQ(consumer.input(0), source.output(0));

    // Now the consumer needs 2 samples where the source keeps 1, so the next pass has to give the
    // port an array of its own.
    consumer.setHistoryLengths(2, 0);
    std::vector<double> seenHistory;
    std::vector<double> sourceHistory;
    consumer.onCompute = [&](Probe& self, std::int64_t) {
        seenHistory = inputHistory(self, 2);
        // Read in the consumer's callback, after the source has run and the port has been
        // prepared. A port still preparing its history in the shared array would have overwritten
        // this sample, the 8 that ended the first block.
        sourceHistory = std::vector<double>(source.output(0) - 1, source.output(0));
    };
    consumer.process(8);
    EXPECT_NE(consumer.input(0), source.output(0));
    EXPECT_EQ(seenHistory, (std::vector<double>{0.0, 0.0}));
    EXPECT_EQ(sourceHistory, std::vector<double>{8.0}); // the source's own history is intact
}

// Equal blocks on an unchanged graph reuse the input pointers of the last full gather. Every
// change between two such blocks must show in the very next one: each filter reads what its
// source wrote in this pass, and the output history is the end of the previous block.
struct SteadyChain
{
    Probe source{0, 1};
    Probe middle{1, 1};
    Probe sink{1, 0};
    // Filled by the callbacks in the middle of a pass, so they hold what each filter really saw,
    // not what the buffers contain later.
    std::vector<double> middleSaw, middleHistory, sinkSaw, sourceWrote, middleWrote;
    // False once the middle needs more input history than the source keeps: it copies.
    bool middleReadsInPlace = true;

    SteadyChain()
    {
        // The middle keeps one output sample, which passAndCheck compares with the end of the
        // block before.
        middle.setHistoryLengths(0, 1);
        middle.connectInput(0, &source, 0);
        sink.connectInput(0, &middle, 0);
        for (Probe* p : {&source, &middle, &sink})
        {
            p->setInputSamplingRate(48000);
        }
        // Both callbacks hold this, so a chain must not be copied or moved once built; the tests
        // create it as a local and pass it by reference.
        middle.onCompute = [this](Probe& self, std::int64_t size) {
            sourceWrote.assign(source.output(0), source.output(0) + size);
            middleSaw.assign(self.input(0), self.input(0) + size);
            middleHistory = outputHistory(self, 1);
            for (std::int64_t n = 0; n < size; ++n)
            {
                // Doubling makes the middle's output differ from its input, so a sink that reads
                // the source's array by mistake is noticed.
                self.output(0)[n] = 2.0 * self.input(0)[n];
            }
            middleWrote.assign(self.output(0), self.output(0) + size);
        };
        sink.onCompute = [this](Probe& self, std::int64_t size) {
            sinkSaw.assign(self.input(0), self.input(0) + size);
        };
    }

    // One pass, and what every filter saw in it. The first block after the middle's history
    // grew is not checked for its history: the new length starts from what the array held.
    void passAndCheck(std::int64_t size, bool checkHistory = true)
    {
        // Copied before the pass, because the middle's callback overwrites middleWrote with the
        // new block.
        const std::vector<double> lastOut = middleWrote;
        sink.process(size);
        // Compares addresses: equal while the middle reads the source's array, different once it
        // copies.
        EXPECT_EQ(middle.input(0) == source.output(0), middleReadsInPlace);
        EXPECT_EQ(middleSaw, sourceWrote);
        EXPECT_EQ(sinkSaw, middleWrote);
        if (checkHistory)
        {
            EXPECT_EQ(middleHistory, lastSamples(lastOut, 1));
        }
    }
};

TEST(TypedBaseFilterSteadyPass, EveryChangeBetweenEqualBlocksShowsInTheNextOne)
{
    struct Case
    {
        const char* what;
        std::function<void(SteadyChain&)> change;
        // Set for changes after which the first history check must be left out; entries that omit
        // it keep false.
        bool historyGrew = false;
    };
    const Case cases[] = {
        {"nothing", [](SteadyChain&) {}},
        {"the source reinitialised", [](SteadyChain& g) { g.source.reinitialize(); }},
        {"the middle reinitialised (its history starts from zero)",
         [](SteadyChain& g) {
             g.middle.reinitialize();
             // Forgetting the recorded block makes the next expected history zero, which is what
             // reinitialising has to leave.
             g.middleWrote.clear();
         }},
        {"the source keeps three samples of history",
         [](SteadyChain& g) { g.source.setHistoryLengths(0, 3); }},
        {"the middle keeps two samples of history",
         [](SteadyChain& g) { g.middle.setHistoryLengths(0, 2); },
         true},
        {"the middle keeps two samples of history in an array that has room for them",
         [](SteadyChain& g) {
             // The block of 64 makes the array large, and after the one of 16 a longer history
             // fits without a new array. That leads through another path than the case above.
             g.passAndCheck(64);
             g.passAndCheck(16);
             g.middle.setHistoryLengths(0, 2);
         },
         true},
        {"the middle needs input history",
         [](SteadyChain& g) {
             // The output history stays at 1, so the history check goes on applying; only the
             // input side starts to copy, which the flag below tells passAndCheck.
             g.middle.setHistoryLengths(2, 1);
             g.middleReadsInPlace = false;
         }},
        {"a longer block in between", [](SteadyChain& g) { g.passAndCheck(64); }},
        {"a shorter block in between", [](SteadyChain& g) { g.passAndCheck(3); }},
        {"the source's rate set again",
         [](SteadyChain& g) { g.source.setInputSamplingRate(48000); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SteadyChain g;
        // Several equal passes first, so that the chain is reusing its pointers when the change
        // arrives.
        for (int k = 0; k < 3; ++k)
        {
            g.passAndCheck(16);
        }
        c.change(g);
        for (int k = 0; k < 3; ++k)
        {
            // Only the first pass after the change may skip the history check; by the second, the
            // kept sample comes from a block written under the new length.
            g.passAndCheck(16, k > 0 || !c.historyGrew);
        }
    }
}

// Two graphs of the same shape, as two plugin instances hold them: whatever changes in one, the
// other keeps its recorded order and its input pointers, and neither reads anything stale.
TEST(TypedBaseFilterSteadyPass, AChangeInOneGraphCostsAnIndependentGraphNothing)
{
    struct Case
    {
        const char* what;
        std::function<void(SteadyChain&)> change;
        bool historyGrew = false;
    };
    const Case cases[] = {
        {"nothing", [](SteadyChain&) {}},
        {"a longer block", [](SteadyChain& g) { g.passAndCheck(64); }},
        {"a shorter block", [](SteadyChain& g) { g.passAndCheck(3); }},
        {"the middle reinitialised",
         [](SteadyChain& g) {
             g.middle.reinitialize();
             g.middleWrote.clear();
         }},
        {"the source's rate set again",
         [](SteadyChain& g) { g.source.setInputSamplingRate(48000); }},
        {"the middle keeps two samples of history",
         [](SteadyChain& g) { g.middle.setHistoryLengths(0, 2); },
         true},
        {"the sink connected again", [](SteadyChain& g) { g.sink.connectInput(0, &g.middle, 0); }},
        {"a filter joined to it, run and destroyed",
         [](SteadyChain& g) {
             Probe extra(1, 0);
             extra.setInputSamplingRate(48000);
             // Joins the changed chain's graph and leaves it again when this function returns, so
             // the chain has to work on after the filter is gone.
             extra.connectInput(0, &g.source, 0);
             extra.process(16);
         }},
        {"a filter of no graph built and destroyed", [](SteadyChain&) { Probe lone(0, 1); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SteadyChain changed;
        SteadyChain other;
        for (int k = 0; k < 3; ++k)
        {
            changed.passAndCheck(16);
            other.passAndCheck(16);
        }
        // Taken once both chains have settled. The other chain must show exactly these counts at
        // the end, although its own passes alternate with those of the changed one.
        const std::uint64_t gathers[] = {other.source.fullGathers(), other.middle.fullGathers(),
                                         other.sink.fullGathers()};
        const std::uint64_t walks = other.sink.walkedPasses();
        c.change(changed);
        for (int k = 0; k < 3; ++k)
        {
            changed.passAndCheck(16, k > 0 || !c.historyGrew);
            // Correct samples alone would not show a needless gather or walk; the counters
            // compared below do.
            other.passAndCheck(16);
        }
        EXPECT_EQ(other.source.fullGathers(), gathers[0]);
        EXPECT_EQ(other.middle.fullGathers(), gathers[1]);
        EXPECT_EQ(other.sink.fullGathers(), gathers[2]);
        EXPECT_EQ(other.sink.walkedPasses(), walks);
    }
}

// A connection between two graphs makes them one: a change in either part shows in a pass of
// the other, whichever of the two graphs was the larger.
TEST(TypedBaseFilterSteadyPass, GraphsJoinedByAConnectionSeeEachOthersChanges)
{
    // The graph of source and consumer has two filters, so a chain of 1 is the smaller side of the
    // join and a chain of 4 the larger.
    for (const int upstreamLength : {1, 4})
    {
        SCOPED_TRACE(upstreamLength);
        // upstream[0] -> ... -> upstream.back(), and apart from it source -> consumer; the
        // consumer is then connected to the end of the upstream chain instead.
        std::vector<std::unique_ptr<Probe>> upstream;
        for (int k = 0; k < upstreamLength; ++k)
        {
            // The first filter has no input and generates samples; each later one takes its single
            // input from the filter before it.
            upstream.push_back(std::make_unique<Probe>(k == 0 ? 0 : 1, 1));
            upstream.back()->setInputSamplingRate(48000);
            if (k > 0)
            {
                upstream.back()->connectInput(0, upstream[std::size_t(k - 1)].get(), 0);
            }
        }
        Probe& last = *upstream.back();
        Probe& first = *upstream.front();
        Probe source(0, 1);
        Probe consumer(1, 0);
        source.setInputSamplingRate(48000);
        consumer.setInputSamplingRate(48000);
        consumer.connectInput(0, &source, 0);
        for (int k = 0; k < 3; ++k)
        {
            // Both graphs run separately until they are settled, so the join meets recorded state
            // on either side.
            consumer.process(16);
            last.process(16);
        }

        // Replaces the source at port 0, so from here on the consumer's samples come from the
        // upstream chain.
        consumer.connectInput(0, &last, 0);
        std::vector<double> seen;
        std::vector<double> written;
        consumer.onCompute = [&](Probe& self, std::int64_t size) {
            seen.assign(self.input(0), self.input(0) + size);
            written.assign(last.output(0), last.output(0) + size);
        };
        const auto passAndCheck = [&] {
            consumer.process(16);
            // The address must be the current one: after last moves its block, a pointer kept from
            // an earlier pass would fail here.
            EXPECT_EQ(consumer.input(0), last.output(0));
            EXPECT_EQ(seen, written);
        };
        for (int k = 0; k < 3; ++k)
        {
            passAndCheck();
        }
        // The end of the upstream chain moves its block: the consumer gathers again.
        last.setHistoryLengths(0, 3);
        passAndCheck();
        passAndCheck();
        // A rate in the upstream part: the consumer's pass walks the graph again.
        const std::uint64_t walks = consumer.walkedPasses();
        first.setOutputSamplingRate(96000);
        consumer.process(16);
        // Exactly one more walk: the rate change is noticed, and noticed once for this pass.
        EXPECT_EQ(consumer.walkedPasses(), walks + 1);
        // The first upstream filter's own changes reach a graph it joined through others.
        const std::uint64_t gathers = consumer.fullGathers();
        source.reinitialize();
        // With a chain of 4 this filter reaches the consumer only through three others, so the
        // change has to be seen across the whole joined graph.
        first.setOutputSamplingRate(48000);
        passAndCheck();
        EXPECT_GT(consumer.fullGathers(), gathers);
    }
}

// A source of another type is converted in every pass, equal blocks or not.
TEST(TypedBaseFilterSteadyPass, AConvertedInputIsConvertedAgainInEveryPass)
{
    // Float samples are converted without scaling, so the counting values arrive in the double
    // consumer unchanged.
    ProbeFilter<float> source(0, 1);
    Probe consumer(1, 0);
    consumer.connectInput(0, &source, 0);
    source.setInputSamplingRate(48000);
    consumer.setInputSamplingRate(48000);
    std::vector<double> seen;
    consumer.onCompute = [&](Probe& self, std::int64_t size) {
        seen.assign(self.input(0), self.input(0) + size);
    };
    for (int pass = 0; pass < 5; ++pass)
    {
        consumer.process(4);
        // The source counts on over passes of 4, so pass 2 expects 9, 10, 11, 12. A conversion
        // skipped on an equal block would repeat the numbers of an earlier pass.
        const double first = 4.0 * pass + 1.0;
        EXPECT_EQ(seen, (std::vector<double>{first, first + 1, first + 2, first + 3})) << pass;
    }
}

TEST(TypedBaseFilterPorts, OutputPortCountKeepsBuffersOnlyWhenUnchanged)
{
    Probe probe(0, 1);
    probe.setHistoryLengths(0, 1);
    probe.setInputSamplingRate(44100);
    std::vector<double> seen;
    probe.onCompute = [&](Probe& self, std::int64_t size) {
        seen.clear();
        for (std::int32_t p = 0; p < self.outputPorts(); ++p)
        {
            // Reads the one history sample of each port before this block is written.
            seen.push_back(self.output(p)[-1]);
            for (std::int64_t n = 0; n < size; ++n)
            {
                // Each port has its own range: with blocks of 4, port 0 ends on 13 and port 1 on
                // 23.
                self.output(p)[n] = 10.0 * (p + 1) + static_cast<double>(n);
            }
        }
    };
    probe.process(4);

    // Setting the count it already has must keep the buffers, so the 13 from the first block is
    // still there.
    probe.setOutputPortCount(1);
    probe.process(4);
    EXPECT_EQ(seen, std::vector<double>{13.0});

    probe.setOutputPortCount(2);
    probe.process(4);
    // Port 0 existed before, yet its history is gone as well: a new count drops the buffers of all
    // ports, not just of the added one.
    EXPECT_EQ(seen, (std::vector<double>{0.0, 0.0}));
    probe.process(4);
    EXPECT_EQ(seen, (std::vector<double>{13.0, 23.0}));

    probe.setOutputPortCount(1);
    probe.process(4);
    // Shrinking drops them too; a kept port 0 would show 13 here.
    EXPECT_EQ(seen, std::vector<double>{0.0});
}

TEST(TypedBaseFilterPorts, InputPortCountChangeDropsTheOwnInputArrays)
{
    Probe source(0, 1);
    Probe consumer(1, 0);
    // The source is given no output history, so needing one sample makes the consumer keep its own
    // input array, whose fate this test follows.
    consumer.setHistoryLengths(1, 0);
    consumer.connectInput(0, &source, 0);
    source.setInputSamplingRate(44100);
    consumer.setInputSamplingRate(44100);
    std::vector<double> seen;
    consumer.onCompute = [&](Probe& self, std::int64_t) { seen = inputHistory(self, 1); };

    consumer.process(4);
    consumer.process(4);
    EXPECT_EQ(seen, std::vector<double>{4.0});

    consumer.setInputPortCount(1); // unchanged: history kept
    consumer.process(4);
    EXPECT_EQ(seen, std::vector<double>{8.0});

    consumer.setInputPortCount(2);
    consumer.connectInput(1, &source, 0);
    consumer.process(4);
    // Port 0 is still fed by the source, but its own array was dropped with the count change; had
    // it survived, the history would be 12, the end of the third block.
    EXPECT_EQ(seen, std::vector<double>{0.0});
}

TEST(TypedBaseFilterBuffers, ImpossibleBlockRaisesBadAllocAndChangesNothing)
{
    // Rates of 1 keep the input block size arithmetic away from overflow, so the request
    // reaches the buffer preparation.
    Probe source(0, 1);
    source.setHistoryLengths(0, 1);
    source.setInputSamplingRate(1);
    std::vector<double> seen;
    source.onCompute = [&](Probe& self, std::int64_t size) {
        seen = outputHistory(self, 1);
        for (std::int64_t n = 0; n < size; ++n)
        {
            self.output(0)[n] = 100.0 + static_cast<double>(n);
        }
    };
    // One good block first, ending on 103, so there is a history that the failing requests could
    // damage.
    source.process(4);

    // For the second size the block is 2^60 - 1 samples; with one of history that makes 2^60, and
    // at 8 bytes each 2^63, one more than a signed 64-bit number holds.
    const std::int64_t impossible[] = {
        std::int64_t{1} << 60,                        // more bytes than the address space
        std::numeric_limits<std::int64_t>::max() / 8, // history + block * 8 overflows 64 bits
        std::numeric_limits<std::int64_t>::max(),     // history + block overflows
    };
    for (const std::int64_t size : impossible)
    {
        SCOPED_TRACE(size);
        EXPECT_THROW(source.process(size), std::bad_alloc);
    }
    // The count is still that of the first block, so none of the failed requests got as far as
    // computing.
    EXPECT_EQ(source.computeCount, 1);

    source.process(4);
    EXPECT_EQ(seen, std::vector<double>{103.0}); // the history of the last good block
}

// Sources of the other sample types, converted on the way into a double consumer.
template <typename SampleType>
std::vector<double> converted(const std::vector<SampleType>& samples)
{
    // Gives back what a double consumer receives when a source of SampleType delivers the given
    // samples in a single block.
    ProbeFilter<SampleType> source(0, 1);
    source.onCompute = [&](ProbeFilter<SampleType>& self, std::int64_t size) {
        for (std::int64_t n = 0; n < size; ++n)
        {
            self.output(0)[n] = samples[static_cast<std::size_t>(n)];
        }
    };
    Probe consumer(1, 0);
    consumer.connectInput(0, &source, 0);
    source.setInputSamplingRate(44100);
    consumer.setInputSamplingRate(44100);
    std::vector<double> seen;
    consumer.onCompute = [&](Probe& self, std::int64_t size) {
        seen.assign(self.input(0), self.input(0) + size);
    };
    // The block is exactly as long as the list, which keeps the source's callback from reading
    // past the end of samples.
    consumer.process(static_cast<std::int64_t>(samples.size()));
    EXPECT_EQ(source.sampleTypeIndex(), sampleTypeIndexOf<SampleType>());
    return seen;
}

TEST(TypedBaseFilterConversion, EverySourceTypeMapsOntoDoubles)
{
    // 16-bit samples are divided by 2^15: 16384 gives 0.5 and -32768 gives -1, while the largest,
    // 32767, stays just below 1.
    EXPECT_EQ(converted<std::int16_t>({-32768, 16384, 32767, 0, -1}),
              (std::vector<double>{-1.0, 0.5, 0.999969482421875, 0.0, -0x1p-15}));
    // Here the divisor is 2^31, so 2^30 gives 0.5 and the smallest step is 2^-31.
    EXPECT_EQ(converted<std::int32_t>({std::int32_t{1} << 30, std::numeric_limits<std::int32_t>::min(),
                                       1, 0}),
              (std::vector<double>{0.5, -1.0, 0x1p-31, 0.0}));
    // The divisor is 2^63. These samples are zero bits but for a single power of two, so a double
    // holds each result exactly.
    EXPECT_EQ(converted<std::int64_t>({std::int64_t{1} << 62,
                                       std::numeric_limits<std::int64_t>::min(), 1}),
              (std::vector<double>{0.5, -1.0, 0x1p-63}));
    // Floating-point samples are widened but neither scaled nor limited, so -2.5 stays outside the
    // range of the integer types.
    EXPECT_EQ(converted<float>({0.1f, -2.5f}),
              (std::vector<double>{0.100000001490116119384765625, -2.5}));
    EXPECT_EQ(converted<double>({0.1, -0.0, 1e300}), (std::vector<double>{0.1, -0.0, 1e300}));
}

TEST(TypedBaseFilterConversion, SampleTypeIndexOfEachType)
{
    EXPECT_EQ(ProbeFilter<std::int16_t>(0, 0).sampleTypeIndex(), 0);
    EXPECT_EQ(ProbeFilter<std::int32_t>(0, 0).sampleTypeIndex(), 1);
    EXPECT_EQ(ProbeFilter<std::int64_t>(0, 0).sampleTypeIndex(), 2);
    EXPECT_EQ(ProbeFilter<float>(0, 0).sampleTypeIndex(), 3);
    EXPECT_EQ(ProbeFilter<double>(0, 0).sampleTypeIndex(), 4);
    // A type without an index of its own reports -1, so callers have to check for it before using
    // the value as an index.
    EXPECT_EQ(ProbeFilter<std::uint8_t>(0, 0).sampleTypeIndex(), -1);
}

TEST(TypedBaseFilterConversion, ConvertedPortKeepsItsHistoryInDoubles)
{
    ProbeFilter<std::int16_t> source(0, 1);
    source.setHistoryLengths(0, 5); // history on the source side is of no use to a double port
    Probe consumer(1, 0);
    // The port needs one sample of history in doubles and cannot take it from 16-bit data, so it
    // must come from its own converted array.
    consumer.setHistoryLengths(1, 0);
    consumer.connectInput(0, &source, 0);
    source.setInputSamplingRate(44100);
    consumer.setInputSamplingRate(44100);
    std::vector<double> seen;
    consumer.onCompute = [&](Probe& self, std::int64_t) { seen = inputHistory(self, 1); };

    consumer.process(3); // the source writes 1, 2, 3
    EXPECT_EQ(seen, std::vector<double>{0.0});
    consumer.process(3);
    // The third sample is kept in its converted form, 3 / 32768, and not as the raw 3.
    EXPECT_EQ(seen, std::vector<double>{3.0 / 32768.0});
}

TEST(TypedBaseFilterConversion, UnknownSourceTypeIsNotConverted)
{
    ProbeFilter<std::uint8_t> source(0, 1);
    Probe consumer(1, 0);
    consumer.connectInput(0, &source, 0);
    source.setInputSamplingRate(44100);
    consumer.setInputSamplingRate(44100);
    std::vector<double> seen;
    consumer.onCompute = [&](Probe& self, std::int64_t size) {
        seen.assign(self.input(0), self.input(0) + size);
    };
    // The pass still completes and the consumer's callback still runs, even though nothing can be
    // converted.
    consumer.process(3);
    EXPECT_EQ(seen, (std::vector<double>{0.0, 0.0, 0.0})); // the fresh array, untouched
}

} // namespace
} // namespace Orvo::FilterTest
