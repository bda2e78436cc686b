/*
 * Feeds a plug-in instance with audio one block at a time and adds up the heap use of its process
 * calls. start() sets up and activates the plug-in; then each block goes through prepare() and
 * runPrepared(), which run() joins. The render functions cut a longer signal into such blocks and
 * collect the output.
 */
#include "BlockRunner.h"

#include <algorithm>

namespace Orvo::HostTest
{

BlockRunner::BlockRunner(Vst3Host::PluginInstance& plugin, Vst::int32 sampleSize,
                         Vst::int32 capacity, Vst::int32 mode, Vst::int32 channels)
    : buffers(sampleSize, capacity, channels, channels), processMode(mode), plugin_(plugin)
{
}

void BlockRunner::start(Vst::int32 maxSamplesPerBlock, double sampleRate)
{
    Vst::ProcessSetup setup = buffers.setup(sampleRate, processMode);
    setup.maxSamplesPerBlock = maxSamplesPerBlock;
    plugin_.setup(setup);
    plugin_.activate();
}

Vst::ProcessData& BlockRunner::prepare(Vst::int32 n)
{
    return buffers.prepare(n, &changes, processMode);
}

Vst::tresult BlockRunner::runPrepared()
{
    Vst::tresult result;
    {
        // The inner braces end the count right after process: the scope's destructor adds to
        // counts before the queue is cleared, so the runner's own work is not charged to the
        // plug-in.
        AllocationCounter::Scope scope(counts);
        result = plugin_.process(buffers.data());
    }
    changes.clear();
    return result;
}

Vst::tresult BlockRunner::run(Vst::int32 n)
{
    prepare(n);
    return runPrepared();
}

std::vector<double> BlockRunner::render(const std::vector<double>& input,
                                        const std::vector<int>& blockSizes)
{
    return renderChannels({input}, blockSizes)[0];
}

std::vector<std::vector<double>>
BlockRunner::renderChannels(const std::vector<std::vector<double>>& input,
                            const std::vector<int>& blockSizes)
{
    const std::size_t length = input.empty() ? 0 : input[0].size();
    std::vector<std::vector<double>> output(input.size());
    for (std::vector<double>& channel : output)
        channel.reserve(length);
    std::size_t position = 0;
    std::size_t k = 0;
    while (position < length)
    {
        // Sizes repeat and the last block is cut to fit: 200 samples with sizes {64, 100} give
        // blocks of 64, 100 and 36. For a non-empty input, blockSizes needs an entry, since the
        // index is taken modulo its size, and at least one positive size, or position never
        // advances.
        const int size = blockSizes[k++ % blockSizes.size()];
        const int n = static_cast<int>(std::min<std::size_t>(std::size_t(size), length - position));
        for (std::size_t c = 0; c < input.size(); ++c)
            for (int i = 0; i < n; ++i)
                buffers.setInput(int(c), i, input[c][position + std::size_t(i)]);
        run(n);
        for (std::size_t c = 0; c < input.size(); ++c)
            for (int i = 0; i < n; ++i)
                output[c].push_back(buffers.output(int(c), i));
        position += std::size_t(n);
    }
    return output;
}

} // namespace Orvo::HostTest
