/*
 * Implements a test plugin that logs the callbacks it gets and filters the first channel with a
 * one-sample feedback. The double and float block methods share the same feedback sample, so the
 * signal continues across blocks of either kind. Of the parameters, only Level changes the output.
 */
#include "tests/platform/vst3plug/RecordingPlug.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Orvo::Testing
{

const IPlugConfig RecordingPlug::kConfig{
    .effectName = "RecordingPlug",
    .productName = "",
    .manufacturerName = "Test Vendor",
    .vendorUrl = "https://vendor.example",
    .vendorEmail = "mail@vendor.example",
    .manufacturerCode = fourCharCode('T', 'e', 's', 't'),
    .pluginCode = fourCharCode('R', 'e', 'c', 'p'),
    .vendorVersion = 0x00020103,
    .channelIOs = "1-1",
    .latency = 0,
    .tail = 0,
    .isInstrument = false,
    .doesMidi = false,
    .sidechainChannels = 0,
    .numParams = kNumParams,
    .numPresets = 2,
};

RecordingPlug::RecordingPlug(bool withEditor) : IPlugVST3(IPlugInstanceInfo{}, kConfig)
{
    getParam(kTime)->initDouble("Time", 10.0, 0.0, 100.0, 0.1, "ms");
    getParam(kTime)->setShape(2.0);
    getParam(kLevel)->initDouble("Level", 0.0, -40.0, 0.0, 0.1, "dB");
    getParam(kMix)->initDouble("Mix", 1.0, 0.0, 1.0, 0.01, "-");
    // Values follow the order of Param, so Second means 20 ms, -6 dB and a mix of 0.5.
    makePreset("First", {10.0, 0.0, 1.0});
    makePreset("Second", {20.0, -6.0, 0.5});
    if (withEditor)
        attachGraphics(std::make_unique<RecordingEditor>());
}

void RecordingPlug::parameterChanged(int index)
{
    // Past 64 entries the index is dropped but the count still rises, so the count can exceed the
    // array's size.
    if (changedCount < static_cast<int>(changed.size()))
        changed[static_cast<size_t>(changedCount)] = index;
    ++changedCount;
}

void RecordingPlug::processBlock(double** inputs, double** outputs, int frameCount)
{
    if (blockCount < static_cast<int>(blockFrames.size()))
        blockFrames[static_cast<size_t>(blockCount)] = frameCount;
    ++blockCount;
    lastInput = inputs[0];
    lastOutput = outputs[0];
#if ORVO_HAS_FLUSH_MODE
    csrInBlock = DenormalGuard::controlWord();
#endif
    // Read once, so the gain is constant within a block; -20 dB gives 0.1.
    const double gain = std::pow(10.0, getParam(kLevel)->value() / 20.0);
    inputPeak = 0.0;
    for (int i = 0; i < frameCount; ++i)
    {
        inputPeak = std::max(inputPeak, std::fabs(inputs[0][i]));
        // At 0 dB from a zero memory, inputs 1, 0, 0 give 1, 0.5, 0.25.
        memory = inputs[0][i] * gain + 0.5 * memory;
        outputs[0][i] = memory;
    }
}

bool RecordingPlug::processFloatBlock(const float* const* inputs, float* const* outputs,
                                      int frameCount)
{
    // Refusing comes first, so a refused block changes neither the records nor the memory.
    if (!takesFloats)
        return false;
    ++floatBlockCount;
    lastFloatInput = inputs[0];
    lastFloatOutput = outputs[0];
    const double gain = std::pow(10.0, getParam(kLevel)->value() / 20.0);
    for (int i = 0; i < frameCount; ++i)
    {
        memory = static_cast<double>(inputs[0][i]) * gain + 0.5 * memory;
        outputs[0][i] = static_cast<float>(memory);
    }
    return true;
}

void RecordingPlug::clearRecords()
{
    // The feedback memory, takesFloats and the array contents stay; array entries count only below
    // their counters.
    floatBlockCount = 0;
    lastFloatInput = nullptr;
    lastFloatOutput = nullptr;
    resets = settleWaits = editorOpened = editorClosed = 0;
    changedCount = blockCount = 0;
    lastInput = nullptr;
    lastOutput = nullptr;
}

} // namespace Orvo::Testing
