#pragma once

#include "AllocationCounter.h"
#include "platform/vst3/Vst3.h"
#include "tools/vst3host/ParameterChanges.h"
#include "tools/vst3host/PluginInstance.h"
#include "tools/vst3host/ProcessBuffers.h"

#include <vector>

namespace Orvo::HostTest
{

// Drives one instance block by block the way a host's audio thread does:
// parameter changes queued for the next block, buffers prepared without
// allocation, and every process call counted for heap use.
class BlockRunner
{
public:
    // capacity: the buffers' size, which may exceed the set-up's maximum so
    // that oversized blocks can be sent. channels: of the one input and the one output bus.
    BlockRunner(Vst3Host::PluginInstance& plugin, Vst::int32 sampleSize, Vst::int32 capacity,
                Vst::int32 processMode = Vst::kRealtime, Vst::int32 channels = 1);

    // setupProcessing (maximum block size, rate) and activation.
    void start(Vst::int32 maxSamplesPerBlock, double sampleRate = 44100.0);
    void stop() { plugin_.deactivate(); }

    // Queues a change for the next block.
    void change(Vst::ParamID id, double value, Vst::int32 offset = 0)
    {
        changes.add(id, offset, value);
    }

    // One block of n samples of the current input, with the queued changes,
    // which are cleared afterwards. Returns what process answered.
    Vst::tresult run(Vst::int32 n);
    // The prepared ProcessData, for tests that alter it before processing.
    Vst::ProcessData& prepare(Vst::int32 n);
    Vst::tresult runPrepared();

    // Feeds `input` through in blocks of the given sizes (cycled), returning
    // the output as doubles.
    std::vector<double> render(const std::vector<double>& input,
                               const std::vector<int>& blockSizes);
    // The same for every channel of the buses, input[c] into channel c (all equally long).
    std::vector<std::vector<double>> renderChannels(const std::vector<std::vector<double>>& input,
                                                    const std::vector<int>& blockSizes);

    Vst3Host::ProcessBuffers buffers;
    Vst3Host::ParameterChanges changes;
    AllocationCounter::Counts counts; // summed over every process call
    Vst::int32 processMode;

private:
    Vst3Host::PluginInstance& plugin_;
};

} // namespace Orvo::HostTest
