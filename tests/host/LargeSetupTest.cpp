// Announced block sizes of any size: setupProcessing prepares every buffer for the announced
// maximum, so not even the first block of that size allocates; a size whose memory cannot be had
// is refused with a result code and the plugin goes on, exactly, at its previous set-up.

#include "AllocationCounter.h"
#include "BlockRunner.h"
#include "PluginFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace Orvo::HostTest
{
namespace
{

std::vector<double> testSignal(std::size_t length)
{
    std::vector<double> x(length);
    for (std::size_t n = 0; n < length; ++n)
        x[n] = ((n / 3000) % 2 ? 0.9 : 0.1) * std::sin(0.013 * double(n));
    return x;
}

const char* sizeName(const ::testing::TestParamInfo<Vst::int32>& info)
{
    return info.param == Vst::kSample64 ? "Sample64" : "Sample32";
}

class LargeSetupTest : public PluginFixture, public ::testing::WithParamInterface<Vst::int32>
{
protected:
    // The signal through a fresh instance in offline blocks of 512: the reference, since
    // offline renders do not depend on the table worker's timing.
    std::vector<double> referenceRender(const std::vector<double>& input)
    {
        auto instance = makeInstance();
        BlockRunner runner(*instance, GetParam(), 512, Vst::kOffline);
        runner.start(512);
        std::vector<double> out = runner.render(input, {512});
        runner.stop();
        return out;
    }
};

TEST_P(LargeSetupTest, TheAnnouncedMaximumIsPreparedWhateverItsSize)
{
    for (const Vst::int32 maxBlock : {65537, 1 << 19})
    {
        SCOPED_TRACE(maxBlock);
        const std::vector<double> input = testSignal(std::size_t(maxBlock) + 1000);
        auto instance = makeInstance();
        BlockRunner runner(*instance, GetParam(), maxBlock, Vst::kOffline);
        runner.start(maxBlock);
        // The first block already has the largest size, then smaller ones.
        const std::vector<double> out = runner.render(input, {maxBlock, 17, 983});
        runner.stop();
        if (AllocationCounter::isActive())
        {
            EXPECT_EQ(runner.counts.allocations, 0u) << "heap allocations in process";
            EXPECT_EQ(runner.counts.frees, 0u) << "heap frees in process";
        }
        EXPECT_EQ(out, referenceRender(input)) << "a long block gives other samples";
    }
}

struct Refusal
{
    const char* what;
    Vst::int32 maxBlock;
    std::size_t refuseAbove; // bytes
};

TEST_P(LargeSetupTest, ASizeWhoseMemoryCannotBeHadIsRefusedAndThePreviousSetUpStays)
{
    if (!AllocationCounter::isActive())
        GTEST_SKIP() << "allocation counting is off in sanitizer and Windows builds";
    const Refusal refusals[] = {
        // Not even the adapter's channel buffers can be had.
        {"channel buffers", 1 << 24, std::size_t(64) << 20},
        // The channel buffers can (exactly the block), the filters' arrays (the block and
        // their history) cannot: some arrays grow, others keep their size.
        {"filter arrays", 1 << 20, (std::size_t(1) << 20) * sizeof(double)},
    };
    const std::vector<double> input = testSignal(20000);
    const std::vector<double> reference = referenceRender(input);
    for (const Refusal& refusal : refusals)
    {
        SCOPED_TRACE(refusal.what);
        auto instance = makeInstance();
        BlockRunner runner(*instance, GetParam(), 512, Vst::kOffline);
        runner.start(512);
        runner.render(testSignal(7000), {512, 100});
        runner.stop();

        Vst::ProcessSetup setup = runner.buffers.setup(kSampleRate, Vst::kOffline);
        setup.maxSamplesPerBlock = refusal.maxBlock;
        AllocationCounter::refuseAbove(refusal.refuseAbove);
        const Vst::tresult result = instance->processor()->setupProcessing(setup);
        AllocationCounter::refuseAbove(SIZE_MAX);
        EXPECT_TRUE(result == Vst::kOutOfMemory || result == Vst::kResultFalse) << result;

        // Still set up for 512: a set-up resets the plugin, refused or not, and
        // from there the output is that of a fresh instance, with no allocation.
        runner.counts = {};
        instance->activate();
        EXPECT_EQ(runner.render(input, {512, 333}), reference);
        runner.stop();
        EXPECT_EQ(runner.counts.allocations, 0u);

        // And the size is taken once the memory is there (the smaller one only: the larger
        // would take some 2 GB).
        if (refusal.maxBlock <= 1 << 20)
        {
            EXPECT_EQ(instance->processor()->setupProcessing(setup), Vst::kResultOk);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothSampleSizes, LargeSetupTest,
                         ::testing::Values(Vst::kSample32, Vst::kSample64), sizeName);

} // namespace
} // namespace Orvo::HostTest
