#pragma once

#include <array>

#include "platform/iplug/DenormalGuard.h"
#include "platform/vst3plug/IPlugVST3.h"

namespace Orvo::Testing
{

// An editor that only remembers what the framework told it.
class RecordingEditor : public IPlugEditor
{
public:
    int width() const override { return 1055; }
    int height() const override { return 155; }
    void setParameterFromPlug(int paramIdx, double normalized) override
    {
        lastParam = paramIdx;
        lastNormalized = normalized;
        ++moves;
    }

    int lastParam = -1;
    double lastNormalized = -1.0;
    int moves = 0;
};

// A plugin with three parameters and two presets that records every callback
// in fixed storage (the audio path must not allocate, even in tests) and
// processes with memory, so that splitting a block shows if it goes wrong:
// out[i] = in[i] * 10^(Level / 20) + 0.5 * out[i - 1].
class RecordingPlug : public IPlugVST3
{
public:
    enum Param
    {
        kTime,  // ms, 0..100, shape 2
        kLevel, // dB, -40..0
        kMix,   // 0..1
        kNumParams
    };
    static const IPlugConfig kConfig;

    explicit RecordingPlug(bool withEditor = true);

    void reset() override
    {
        ++resets;
        resetRate = sampleRate();
        resetBlockSize = blockSize();
    }
    void parameterChanged(int index) override;
    void processBlock(double** inputs, double** outputs, int frameCount) override;
    // Takes host floats only while takesFloats is set; the same recursion in floats' place.
    bool processFloatBlock(const float* const* inputs, float* const* outputs,
                           int frameCount) override;
    void waitForSettledState() override { ++settleWaits; }
    void onActivate(bool active) override { activeHook = active; }
    void onEditorOpened() override { ++editorOpened; }
    void onEditorClosed() override { ++editorClosed; }

    RecordingEditor* editor() { return static_cast<RecordingEditor*>(getGUI()); }
    void clearRecords();

    // Callbacks seen.
    int resets = 0;
    double resetRate = 0.0;   // what the last reset saw
    int resetBlockSize = 0;
    int settleWaits = 0;
    int editorOpened = 0;
    int editorClosed = 0;
    bool activeHook = false;
    std::array<int, 64> changed{};
    int changedCount = 0;
    std::array<int, 64> blockFrames{};
    int blockCount = 0;
    const double* lastInput = nullptr;
    double* lastOutput = nullptr;
    unsigned long long csrInBlock = 0; // the floating-point control word during the block
    double inputPeak = 0.0; // of the last block
    double memory = 0.0; // the last output sample
    bool takesFloats = false;
    int floatBlockCount = 0;
    const float* lastFloatInput = nullptr;
    float* lastFloatOutput = nullptr;
};

} // namespace Orvo::Testing
