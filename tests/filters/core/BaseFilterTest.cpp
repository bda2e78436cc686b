/*
 * Builds small graphs of probe filters and checks what a pass started by process() on the last
 * filter does to everything upstream. A request travels from consumer to source, turned at each
 * filter into an input size by its two sampling rates, and the sources are then computed before
 * the filters that read them. The probes record call counts, sizes, names and marks, and the tests
 * read these afterwards to prove order, single computation and the state left by a failure. Order
 * of setup matters: connectInput() compares rates at the moment of the call, so graphs are wired
 * either while the rates are all 0 or after matching rates are set. The last tests repeat passes
 * on one graph, where changes made in between must still take effect.
 */
#include "filters/core/BaseFilter.h"

#include "tests/filters/support/ErrorMatchers.h"
#include "tests/filters/support/ProbeFilter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Orvo::FilterTest {
namespace {

using Probe = ProbeFilter<double>;
using Log = std::vector<std::string>;

const std::string kRateZero =
    "Output sampling rate is 0, must be non 0 to compute the needed size for filters processing";
const std::string kRateMismatch = "Input sample rate from this filter must be equal to the "
                                  "output sample rate of the connected filter";
const std::string kNoOutputPort = "Output port does not exist for this filter";
const std::string kNoInputPort = "Input port doesn't exist for this filter";

// Only the input rate is set here, but a filter whose output rate is still 0 takes the same value
// for its output. On fresh filters this therefore gives both rates, and requests pass through
// unscaled.
void setRates(std::initializer_list<BaseFilter*> filters, std::int32_t rate)
{
    for (BaseFilter* filter : filters)
    {
        filter->setInputSamplingRate(rate);
    }
}

TEST(BaseFilterPass, ZeroSizedPassDoesNothingEvenOnAnUnusableGraph)
{
    Probe source(0, 1);
    Probe consumer(2, 1); // port 1 stays unconnected, every rate stays 0
    consumer.connectInput(0, &source, 0);

    // Size 0 has to return before the checks for rates and connections, since this graph would
    // fail both of them.
    EXPECT_NO_THROW(consumer.process(0));
    EXPECT_EQ(source.computeCount, 0);
    EXPECT_EQ(consumer.computeCount, 0);
    // A filter is marked from construction until it is computed, so a pass that does nothing must
    // leave both marks set.
    EXPECT_TRUE(source.isMarked());
    EXPECT_TRUE(consumer.isMarked());
}

TEST(BaseFilterPass, ComputesSourcesFirstInPortOrderAndEachFilterOnce)
{
    // a0 -> a -> consumer port 0; b -> consumer port 1; b also feeds a's second port, so b is
    // reached on two paths and must still be computed once, as part of port 0's upstream.
    Log log;
    // Probes given a name and a log append the name when computed, so the shared log shows the
    // order across the whole graph.
    Probe a0(0, 1, "a0", &log);
    Probe b(0, 1, "b", &log);
    Probe a(2, 1, "a", &log);
    Probe consumer(2, 1, "consumer", &log);
    a.connectInput(0, &a0, 0);
    a.connectInput(1, &b, 0);
    consumer.connectInput(0, &a, 0);
    consumer.connectInput(1, &b, 0);
    setRates({&a0, &b, &a, &consumer}, 48000);

    // The second pass shows that filters unmarked by the first are marked again and computed in
    // the same order.
    consumer.process(16);
    consumer.process(16);

    // Port 0 of the consumer leads to a, which pulls a0 and then b. When port 1 asks for b it is
    // already computed, so b stands before a and does not appear again within that pass.
    EXPECT_EQ(log, (Log{"a0", "b", "a", "consumer", "a0", "b", "a", "consumer"}));
    EXPECT_FALSE(consumer.isMarked());
    EXPECT_FALSE(b.isMarked());
}

TEST(BaseFilterPass, SharedSourceIsComputedOncePerPassAndReadByEveryConsumer)
{
    Probe source(0, 1);
    Probe twoPorts(2, 1);
    Probe onePort(1, 1);
    Probe sink(2, 0);
    twoPorts.connectInput(0, &source, 0);
    twoPorts.connectInput(1, &source, 0);
    onePort.connectInput(0, &source, 0);
    sink.connectInput(0, &twoPorts, 0);
    sink.connectInput(1, &onePort, 0);
    setRates({&source, &twoPorts, &onePort, &sink}, 44100);

    // The hooks copy their inputs while the consumers are being computed, because that is when the
    // input pointers must hold this pass's samples. Slots 0 and 1 are the two ports of twoPorts,
    // slot 2 is onePort.
    std::vector<double> seen[3];
    twoPorts.onCompute = [&](Probe& self, std::int64_t size) {
        seen[0].assign(self.input(0), self.input(0) + size);
        seen[1].assign(self.input(1), self.input(1) + size);
    };
    onePort.onCompute = [&](Probe& self, std::int64_t size) {
        seen[2].assign(self.input(0), self.input(0) + size);
    };

    for (int pass = 1; pass <= 3; ++pass)
    {
        sink.process(8);
        // Three connections lead to the source, yet its count rises by one per pass: 1, 2, 3.
        EXPECT_EQ(source.computeCount, pass);
        // Taken after the pass, so it also proves that nothing overwrote the source's output
        // between the first and the last consumer.
        const std::vector<double> expected(source.output(0), source.output(0) + 8);
        for (const auto& consumerView : seen)
        {
            EXPECT_EQ(consumerView, expected);
        }
        // Same sample type, enough history: all three read the source's own array.
        EXPECT_EQ(twoPorts.input(0), source.output(0));
        EXPECT_EQ(twoPorts.input(1), source.output(0));
        EXPECT_EQ(onePort.input(0), source.output(0));
    }
}

// One conversion from a requested output size to an input size: request * inputRate / outputRate
// in whole numbers. For example 512 * 24000 / 48000 gives 256.
struct RateCase
{
    std::int32_t inputRate;
    std::int32_t outputRate;
    std::int64_t request;
    std::int64_t expectedInputBlock;
};

class BaseFilterInputBlock : public ::testing::TestWithParam<RateCase>
{
};

TEST_P(BaseFilterInputBlock, ScalesTheRequestByTheRatesTruncatingTheQuotient)
{
    const RateCase c = GetParam();
    Probe source(0, 1);
    Probe filter(1, 1);
    // The source gets the filter's input rate, and its output rate follows, so connectInput() sees
    // equal rates. The filter's output rate is set explicitly afterwards and replaces the value it
    // took from the input rate.
    source.setInputSamplingRate(c.inputRate);
    filter.setInputSamplingRate(c.inputRate);
    filter.setOutputSamplingRate(c.outputRate);
    filter.connectInput(0, &source, 0);

    filter.process(c.request);

    if (c.expectedInputBlock == 0)
    {
        // With rates 1 and 3, a request for 2 gives 2 / 3 = 0 input samples. In the case with
        // input rate 0 the source's output rate is 0 too, so this also shows that a request for 0
        // samples is not stopped by the zero rate check.
        EXPECT_EQ(source.computeCount, 0); // a request for 0 samples computes nothing
    }
    else
    {
        EXPECT_EQ(source.requestedSizes, std::vector<std::int64_t>{c.expectedInputBlock});
    }
    // The filter itself is still computed for the full request, even when its input block is
    // empty.
    EXPECT_EQ(filter.requestedSizes, std::vector<std::int64_t>{c.request});
    EXPECT_EQ(filter.inputSizes, std::vector<std::int64_t>{c.expectedInputBlock});
}

INSTANTIATE_TEST_SUITE_P(Rates, BaseFilterInputBlock,
                         ::testing::Values(RateCase{44100, 44100, 512, 512},
                                           RateCase{24000, 48000, 512, 256},
                                           RateCase{96000, 48000, 512, 1024},
                                           RateCase{3, 2, 5, 7},  // 15 / 2 truncated
                                           RateCase{1, 3, 5, 1},  // 5 / 3 truncated
                                           RateCase{1, 3, 2, 0},  // 2 / 3 truncated
                                           RateCase{0, 48000, 512, 0}));

TEST(BaseFilterPass, OutputRateZeroIsReportedByTheFilterThatHasIt)
{
    Probe alone(0, 1);
    EXPECT_TRUE(throwsWith<std::runtime_error>([&] { alone.process(4); }, kRateZero));

    // Connected while every rate was 0; then only the consumer gets rates, so the message can
    // only come from the upstream filter, before the consumer computes anything.
    Probe upstream(0, 1);
    Probe consumer(1, 1);
    // Connecting has to come before setting the consumer's rate: 0 against 0 passes the rate
    // comparison, while 0 against 44100 would throw here already.
    consumer.connectInput(0, &upstream, 0);
    consumer.setInputSamplingRate(44100);
    EXPECT_TRUE(throwsWith<std::runtime_error>([&] { consumer.process(4); }, kRateZero));
    EXPECT_EQ(consumer.computeCount, 0);
    // The mark survives because the consumer never got as far as being computed.
    EXPECT_TRUE(consumer.isMarked());
}

TEST(BaseFilterPass, RateZeroIsTestedBeforeTheMarkOnEveryVisit)
{
    // The second consumer's request reaches `shared` after it has been computed and unmarked;
    // its rate is then set to 0 by that consumer's hook, which the next visit must still see.
    Probe shared(0, 1);
    Probe first(1, 1);
    Probe second(1, 1);
    Probe sink(2, 0);
    first.connectInput(0, &shared, 0);
    second.connectInput(0, &shared, 0);
    sink.connectInput(0, &first, 0);
    sink.connectInput(1, &second, 0);
    setRates({&shared, &first, &second, &sink}, 44100);
    // The hook runs while first is computed, which is after shared was computed for it and before
    // the sink turns to its port 1. The visit to shared through second is then the first one to
    // meet the zero rate.
    first.onCompute = [&](Probe&, std::int64_t) { shared.setOutputSamplingRate(0); };

    EXPECT_TRUE(throwsWith<std::runtime_error>([&] { sink.process(4); }, kRateZero));
    // The count of 1 shows that shared had already been computed when its rate was rejected.
    // Testing the mark first would skip it as done and let second be computed.
    EXPECT_EQ(shared.computeCount, 1);
    EXPECT_EQ(second.computeCount, 0);
}

TEST(BaseFilterPass, UnconnectedPortFailsAfterTheLowerPortsAndARetryComputesEverythingAgain)
{
    Probe a0(0, 1);
    Probe a(1, 1);
    Probe late(0, 1);
    Probe consumer(2, 1);
    a.connectInput(0, &a0, 0);
    consumer.connectInput(0, &a, 0);
    setRates({&a0, &a, &late, &consumer}, 44100);

    // Ports are handled from 0 upwards, so the whole branch behind port 0 is computed before the
    // missing connection at port 1 is noticed.
    EXPECT_TRUE(throwsWith<std::runtime_error>([&] { consumer.process(8); },
                                               "Input port 1 is not connected"));
    EXPECT_EQ(a0.computeCount, 1);
    EXPECT_EQ(a.computeCount, 1);
    EXPECT_EQ(consumer.computeCount, 0);
    EXPECT_FALSE(a.isMarked()); // computed before the error
    EXPECT_TRUE(consumer.isMarked());

    // The retry must not trust what the failed pass left behind. a0 and a are unmarked at this
    // point, and if the new pass did not mark them again they would be skipped and the consumer
    // would read old samples.
    consumer.connectInput(1, &late, 0);
    consumer.process(8);
    EXPECT_EQ(a0.computeCount, 2);
    EXPECT_EQ(a.computeCount, 2);
    EXPECT_EQ(late.computeCount, 1);
    EXPECT_EQ(consumer.computeCount, 1);
}

TEST(BaseFilterPass, PortNumberInTheMessageCountsFromZeroInDecimal)
{
    Probe consumer(12, 1);
    consumer.setInputSamplingRate(44100);
    Probe source(0, 1);
    source.setInputSamplingRate(44100);
    // Ports 0 to 9 are connected, leaving 10 and 11 open. The lowest open port is the one
    // reported, and having two digits it also checks how the number is written.
    for (std::int32_t p = 0; p < 10; ++p)
    {
        consumer.connectInput(p, &source, 0);
    }
    EXPECT_TRUE(throwsWith<std::runtime_error>([&] { consumer.process(1); },
                                               "Input port 10 is not connected"));
}

TEST(BaseFilterPass, TwoPathsAskingOneSourceForDifferentSizesNeverReadPastItsBlock)
{
    // `source` runs at 24000 Hz. `upsampler` (24000 -> 48000) asks it for half the block,
    // `direct` (48000 -> 48000, connected despite the rate mismatch) for the whole block.
    auto build = [](Probe& source, Probe& upsampler, Probe& direct, Probe& sink,
                    bool upsamplerFirst) {
        source.setInputSamplingRate(24000);
        upsampler.setInputSamplingRate(24000);
        upsampler.setOutputSamplingRate(48000);
        direct.setInputSamplingRate(48000);
        sink.setInputSamplingRate(48000);
        upsampler.connectInput(0, &source, 0);
        // connectInput() throws because 24000 differs from 48000, but the connection is kept. The
        // test relies on that to get two different request sizes for one source.
        EXPECT_THROW(direct.connectInput(0, &source, 0), std::runtime_error);
        // The sink's port order decides which path reaches the source first, and so which size the
        // source is computed with.
        sink.connectInput(upsamplerFirst ? 0 : 1, &upsampler, 0);
        sink.connectInput(upsamplerFirst ? 1 : 0, &direct, 0);
    };
    {
        Probe source(0, 1), upsampler(1, 1), direct(1, 1), sink(2, 0);
        build(source, upsampler, direct, sink, true);
        // The upsampler asks for 512 * 24000 / 48000 = 256 samples, and the source is computed
        // with that size. The direct path then needs 512 from a source that is already done, so
        // the pass must fail rather than read 256 samples beyond the block.
        EXPECT_TRUE(throwsWith<std::runtime_error>(
            [&] { sink.process(512); },
            "Input port 0 needs more samples than its source computed in this pass"));
        EXPECT_EQ(source.requestedSizes, std::vector<std::int64_t>{256});
        EXPECT_EQ(direct.computeCount, 0);
    }
    {
        // The larger request first: the smaller one reads inside the block.
        Probe source(0, 1), upsampler(1, 1), direct(1, 1), sink(2, 0);
        // Now the direct path comes first and the source computes 512 samples. The upsampler needs
        // 256 of them, so one computation serves both paths.
        build(source, upsampler, direct, sink, false);
        EXPECT_NO_THROW(sink.process(512));
        EXPECT_EQ(source.requestedSizes, std::vector<std::int64_t>{512});
        EXPECT_EQ(upsampler.inputSizes, std::vector<std::int64_t>{256});
    }
}

TEST(BaseFilterPass, CycleIsReportedAndLeavesTheGraphUsableOnceBroken)
{
    Probe head(0, 1);
    Probe a(1, 1);
    Probe b(1, 1);
    setRates({&head, &a, &b}, 44100);
    a.connectInput(0, &b, 0);
    b.connectInput(0, &a, 0);

    // Each of the two filters is the other's source, so following the connections without a check
    // would never end.
    EXPECT_TRUE(throwsWith<std::runtime_error>([&] { b.process(4); },
                                               "Filter connections form a cycle"));

    // Replacing one connection removes the loop. Exact counts of 1 show that the refused pass
    // computed neither a nor b and left nothing that blocks the next pass.
    a.connectInput(0, &head, 0);
    EXPECT_NO_THROW(b.process(4));
    EXPECT_EQ(head.computeCount, 1);
    EXPECT_EQ(a.computeCount, 1);
    EXPECT_EQ(b.computeCount, 1);
}

TEST(BaseFilterPass, NegativeBlockSizeIsRefused)
{
    Probe source(0, 1);
    source.setInputSamplingRate(44100);
    // The rate is valid and no input is needed, so the negative size is the only thing that can be
    // refused.
    EXPECT_TRUE(throwsWith<std::runtime_error>([&] { source.process(-1); },
                                               "Block size must not be negative"));
    EXPECT_EQ(source.computeCount, 0);
}

// One refused call to connectInput(), with the consumer's port, the source's port and the expected
// message. The consumer has inputs 0 and 1 and the source has output 0, so 2 and 1 are the first
// values past the end.
struct ConnectCase
{
    const char* what;
    std::int32_t inputPort;
    std::int32_t sourceOutputPort;
    const char* message;
};

TEST(BaseFilterConnect, OutOfRangePortsAreRefusedAndTheOldConnectionStays)
{
    // The first case breaks both limits and expects the output port message, which fixes the order
    // of the checks: source port first, then input port.
    const ConnectCase cases[] = {
        {"both ports out of range", 2, 1, "Output port does not exist for this filter"},
        {"negative source port", 0, -1, "Output port does not exist for this filter"},
        {"source port too high", 0, 1, "Output port does not exist for this filter"},
        {"input port too high", 2, 0, "Input port doesn't exist for this filter"},
        {"negative input port", -1, 0, "Input port doesn't exist for this filter"},
    };
    for (const ConnectCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Probe before(0, 1);
        Probe other(0, 1);
        Probe consumer(2, 1);
        consumer.connectInput(0, &before, 0);

        EXPECT_TRUE(throwsWith<std::runtime_error>(
            [&] { consumer.connectInput(c.inputPort, &other, c.sourceOutputPort); }, c.message));
        // A refused call must change nothing. Port 0 keeps its old source, and port 1 keeps the
        // state of an unconnected port, a null source with port -1.
        EXPECT_EQ(consumer.connection(0).source, &before);
        EXPECT_EQ(consumer.connection(0).sourceOutputPort, 0);
        EXPECT_EQ(consumer.connection(1).source, nullptr);
        EXPECT_EQ(consumer.connection(1).sourceOutputPort, -1);
    }
}

TEST(BaseFilterConnect, NullSourceIsRefused)
{
    Probe consumer(1, 1);
    EXPECT_TRUE(throwsWith<std::runtime_error>(
        [&] { consumer.connectInput(0, nullptr, 0); },
        "Input port cannot be connected to a null filter"));
    EXPECT_EQ(consumer.connection(0).source, nullptr);
}

TEST(BaseFilterConnect, RateMismatchIsReportedButTheConnectionIsMadeAndUsed)
{
    Probe source(0, 2);
    Probe consumer(1, 1);
    source.setInputSamplingRate(48000);
    consumer.setInputSamplingRate(44100);

    // Unlike the other refusals, this exception comes after the connection is stored. A caller who
    // catches it has a connected filter and can run it.
    EXPECT_TRUE(
        throwsWith<std::runtime_error>([&] { consumer.connectInput(0, &source, 1); },
                                       kRateMismatch));
    EXPECT_EQ(consumer.connection(0).source, &source);
    EXPECT_EQ(consumer.connection(0).sourceOutputPort, 1);

    std::vector<double> seen;
    consumer.onCompute = [&](Probe& self, std::int64_t size) {
        seen.assign(self.input(0), self.input(0) + size);
    };
    // The consumer's own rates are both 44100, so 3 samples are requested as 3. The source's
    // different rate plays no part in the size.
    consumer.process(3);
    EXPECT_EQ(seen, (std::vector<double>{1001, 1002, 1003})); // port 1 of the source
}

TEST(BaseFilterConnect, RateSettersDoNotLookAtConnections)
{
    Probe source(0, 1);
    Probe consumer(1, 1);
    consumer.connectInput(0, &source, 0); // all rates 0: passes the test
    source.setInputSamplingRate(48000);
    consumer.setInputSamplingRate(44100);
    // The rates now differ across the connection, but they are compared only in connectInput().
    // Neither the setters nor the pass repeat that comparison.
    EXPECT_NO_THROW(consumer.process(2));
}

TEST(BaseFilterRates, InputRateAlsoSetsAnUnsetOutputRate)
{
    Probe filter(1, 1);
    filter.setInputSamplingRate(48000);
    EXPECT_EQ(filter.inputRate(), 48000);
    EXPECT_EQ(filter.getOutputSamplingRate(), 48000);

    // The output rate is no longer 0, so a second input rate leaves it alone: input 44100, output
    // 48000.
    filter.setInputSamplingRate(44100);
    EXPECT_EQ(filter.inputRate(), 44100);
    EXPECT_EQ(filter.getOutputSamplingRate(), 48000);

    Probe outputOnly(1, 1);
    // The rule works in one direction only, so setting the output rate leaves the input rate at 0.
    outputOnly.setOutputSamplingRate(96000);
    EXPECT_EQ(outputOnly.inputRate(), 0);
    EXPECT_EQ(outputOnly.getOutputSamplingRate(), 96000);
}

TEST(BaseFilterPorts, InputPortCountKeepsTheRemainingConnections)
{
    Probe s0(0, 1), s1(0, 1);
    Probe filter(2, 1);
    filter.connectInput(0, &s0, 0);
    filter.connectInput(1, &s1, 0);
    setRates({&s0, &s1, &filter}, 44100);

    // Growing keeps the existing connections and adds port 2 unconnected, so a pass fails there,
    // after s0 and s1 have been computed.
    filter.setInputPortCount(3);
    EXPECT_EQ(filter.inputPorts(), 3);
    EXPECT_EQ(filter.connection(0).source, &s0);
    EXPECT_EQ(filter.connection(1).source, &s1);
    EXPECT_EQ(filter.connection(2).source, nullptr);
    EXPECT_EQ(filter.connection(2).sourceOutputPort, -1);
    EXPECT_TRUE(throwsWith<std::runtime_error>([&] { filter.process(1); },
                                               "Input port 2 is not connected"));

    // Shrinking drops the connections above the new count. The next pass no longer reaches s1, and
    // asking for connection 1 is now out of range.
    filter.setInputPortCount(1);
    EXPECT_EQ(filter.inputPorts(), 1);
    EXPECT_EQ(filter.connection(0).source, &s0);
    EXPECT_THROW(filter.connection(1), std::out_of_range);
    EXPECT_NO_THROW(filter.process(1));
    EXPECT_EQ(s1.computeCount, 1); // only in the failed pass above
}

TEST(BaseFilterPorts, NegativePortCountsAreRefused)
{
    EXPECT_TRUE(throwsWith<std::runtime_error>([] { Probe filter(-1, 1); },
                                               "Port count must not be negative"));
    Probe filter(1, 1);
    EXPECT_TRUE(throwsWith<std::runtime_error>([&] { filter.setInputPortCount(-2); },
                                               "Port count must not be negative"));
    EXPECT_TRUE(throwsWith<std::runtime_error>([&] { filter.setOutputPortCount(-2); },
                                               "Port count must not be negative"));
    // Both counts are still 1, so a refused value is rejected before anything is stored.
    EXPECT_EQ(filter.inputPorts(), 1);
    EXPECT_EQ(filter.outputPorts(), 1);
}

// After passes on an unchanged graph the pass reuses the order it computed before; every change
// made between passes must still show exactly as in a first pass.
struct Diamond
{
    // Declared first so that it is built before the probes that hold its address and destroyed
    // after them. The probes also point at each other, so a Diamond has to stay where it was
    // constructed.
    Log log;
    Probe a0{0, 1, "a0", &log};
    Probe b{0, 1, "b", &log};
    Probe c{0, 1, "c", &log};
    Probe a{2, 1, "a", &log};
    Probe consumer{2, 1, "consumer", &log};

    Diamond()
    {
        // Wired while all rates are 0, then given one common rate. The probe c stays out of the
        // graph until a case connects it.
        a.connectInput(0, &a0, 0);
        a.connectInput(1, &b, 0);
        consumer.connectInput(0, &a, 0);
        consumer.connectInput(1, &b, 0);
        setRates({&a0, &b, &c, &a, &consumer}, 48000);
    }
};

// One change to a Diamond that has already run, and the result of the next pass: what is computed,
// how much a is asked for, which error appears and which marks remain.
struct ChangeCase
{
    const char* what;
    std::function<void(Diamond&)> change;
    std::int64_t size;
    Log expectedLog;
    std::int64_t expectedSizeOfA; // 0: a is not computed
    const char* message;          // null: the pass succeeds
    // A failed pass leaves marked what it marked and did not compute; the marking itself stops
    // at a cycle before it marks anything.
    bool consumerMarked;
    bool bMarked;
};

TEST(BaseFilterRepeatedPass, ChangesBetweenPassesShowAsInAFirstPass)
{
    // Some results follow from the order of the checks. With b's output port gone, a0 and b are
    // still computed before a finds the port missing. With a's output rate at 0, nothing upstream
    // of a is computed, so b stays marked. With the consumer's output rate doubled, a is asked for
    // 16 * 48000 / 96000 = 8 samples.
    const std::vector<ChangeCase> cases{
        {"nothing changed", [](Diamond&) {}, 16, {"a0", "b", "a", "consumer"}, 16, nullptr, false, false},
        {"another block size", [](Diamond&) {}, 5, {"a0", "b", "a", "consumer"}, 5, nullptr, false, false},
        {"port 1 rewired",
         [](Diamond& g) { g.consumer.connectInput(1, &g.c, 0); },
         16,
         {"a0", "b", "a", "c", "consumer"},
         16,
         nullptr,
         false,
         false},
        {"a source lost its port",
         [](Diamond& g) { g.b.setOutputPortCount(0); },
         16,
         {"a0", "b"},
         0,
         "Output port does not exist for this filter",
         true,
         false},
        {"an output rate set to 0",
         [](Diamond& g) { g.a.setOutputSamplingRate(0); },
         16,
         {},
         0,
         "Output sampling rate is 0, must be non 0 to compute the needed size for filters "
         "processing",
         true,
         true},
        {"the consumer's output rate doubled",
         [](Diamond& g) { g.consumer.setOutputSamplingRate(96000); },
         16,
         {"a0", "b", "a", "consumer"},
         8,
         nullptr,
         false,
         false},
        {"a cycle",
         [](Diamond& g) { g.a.connectInput(0, &g.consumer, 0); },
         16,
         {},
         0,
         "Filter connections form a cycle",
         false,
         false},
        {"a filter fails",
         [](Diamond& g) {
             // The expected log and size include a although its hook throws, so both are recorded
             // before the hook runs. The consumer stays marked because the exception ends the pass
             // before its turn.
             g.a.onCompute = [](Probe&, std::int64_t) { throw std::runtime_error("probe"); };
         },
         16,
         {"a0", "b", "a"},
         16,
         "probe",
         true,
         false},
    };
    for (const ChangeCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        Diamond g;
        // Two identical passes first, so that the change meets a graph whose order is already
        // recorded. The log and a's sizes are then cleared to leave only the pass under test.
        g.consumer.process(16);
        g.consumer.process(16);
        g.log.clear();
        g.a.requestedSizes.clear();
        test.change(g);
        if (test.message == nullptr)
        {
            EXPECT_NO_THROW(g.consumer.process(test.size));
        }
        else
        {
            EXPECT_TRUE(throwsWith<std::runtime_error>([&] { g.consumer.process(test.size); },
                                                       test.message));
        }
        EXPECT_EQ(g.log, test.expectedLog);
        // The empty check comes first because back() on an empty vector is undefined. An empty
        // list becomes 0, the value the table uses when a is not computed.
        EXPECT_EQ(g.a.requestedSizes.empty() ? 0 : g.a.requestedSizes.back(),
                  test.expectedSizeOfA);
        EXPECT_EQ(g.consumer.isMarked(), test.consumerMarked);
        EXPECT_EQ(g.b.isMarked(), test.bMarked);
    }
}

TEST(BaseFilterRepeatedPass, AChainLongerThanAnyRecordIsComputedInOrderEveryPass)
{
    constexpr int kLength = 40;
    Log log;
    // Held by pointer so that the addresses given to connectInput() stay valid while the vector
    // grows.
    std::vector<std::unique_ptr<Probe>> chain;
    for (int k = 0; k < kLength; ++k)
    {
        chain.push_back(std::make_unique<Probe>(k == 0 ? 0 : 1, 1, std::to_string(k), &log));
        // Set before connecting, so each filter meets a predecessor that already has the same
        // rate.
        chain.back()->setInputSamplingRate(44100);
        if (k > 0)
        {
            chain.back()->connectInput(0, chain[static_cast<std::size_t>(k - 1)].get(), 0);
        }
    }
    Log once;
    for (int k = 0; k < kLength; ++k)
    {
        once.push_back(std::to_string(k));
    }
    // Covers a repeated size, a larger one and a smaller one on the same chain. With equal rates
    // throughout, the size given to the last filter must arrive unchanged at the first.
    for (const std::int64_t size : {7, 7, 64, 1})
    {
        log.clear();
        chain.back()->process(size);
        EXPECT_EQ(log, once);
        EXPECT_EQ(chain.front()->requestedSizes.back(), size);
    }
}

} // namespace
} // namespace Orvo::FilterTest
