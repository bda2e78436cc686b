#pragma once

// The block's templates of PluginSession (included at the end of PluginSession.h): the
// compiler inlines the session's part of a block into each adapter's process, which then costs
// no call more than an adapter that did it all itself.

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "filters/core/BlockMath.h"
#include "platform/session/PluginSession.h"

namespace Orvo
{

template <typename Sample>
void PluginSession::processChannels(const Sample* const* inputs, Sample* const* outputs,
                                    int frameCount)
{
    if (frameCount <= 0)
    {
        // A flush: the plugin still sees a block, of no samples, on our own buffers,
        // whatever the host passed.
        for (int c = 0; c < numInputChannels_; ++c)
            inputChannels_[static_cast<std::size_t>(c)] =
                inputScratch_[static_cast<std::size_t>(c)].data();
        for (int k = 0; k < numOutputChannels_; ++k)
            outputChannels_[static_cast<std::size_t>(k)] =
                outputScratch_[static_cast<std::size_t>(k)].data();
        if (!isBypassed())
            processBlock(inputChannels_.data(), outputChannels_.data(), 0);
        else
            gainReduction_.clear();
        return;
    }
    if (isBypassed())
    {
        // A bypassed block reduces nothing: meters fall back from what came before.
        gainReduction_.clear();
        passThrough(inputs, outputs, frameCount);
        return;
    }
    // Every active channel in host memory: the plugin may take the floats as they are.
    bool floats = false;
    if constexpr (std::is_same_v<Sample, float>)
    {
        floats = true;
        for (int c = 0; c < activeInputs_ && floats; ++c)
            floats = inputs[c] != nullptr;
        for (int k = 0; k < activeOutputs_ && floats; ++k)
            floats = outputs[k] != nullptr;
    }
    if (frameCount <= scratchFrames_)
    {
        // Most blocks: one piece, on the host's own channel lists, which hold only active
        // channels when the layout is the largest pair; else on lists of our own.
        const bool wholeLayout =
            activeInputs_ == numInputChannels_ && activeOutputs_ == numOutputChannels_;
        if constexpr (std::is_same_v<Sample, float>)
            if (floats && wholeLayout && processFloatBlock(inputs, outputs, frameCount))
                return;
        processPiece(inputs, outputs, 0, frameCount, floats && !wholeLayout);
        return;
    }
    // A block longer than the set-up promised goes through in pieces that fit the scratch
    // buffers; the graph carries its history across them.
    for (int offset = 0; offset < frameCount; offset += scratchFrames_)
        processPiece(inputs, outputs, offset, std::min(scratchFrames_, frameCount - offset),
                     floats);
}

template <typename Sample>
void PluginSession::passThrough(const Sample* const* inputs, Sample* const* outputs,
                                int frameCount)
{
    // Host samples straight to host samples: bit for bit, denormals included, which a round
    // trip through doubles under denormals-are-zero would not keep. In place when the host
    // gave one buffer for both; with no latency there is nothing to delay.
    for (int k = 0; k < activeOutputs_; ++k)
    {
        Sample* out = outputs[k];
        if (out == nullptr)
            continue;
        const Sample* in = k < activeInputs_ ? inputs[k] : nullptr;
        if (in != nullptr)
            std::memmove(out, in, static_cast<std::size_t>(frameCount) * sizeof(Sample));
        else
            std::fill_n(out, frameCount, Sample(0));
    }
}

template <typename Sample>
void PluginSession::processPiece(const Sample* const* inputs, Sample* const* outputs,
                                 int offset, int frameCount, bool floats)
{
    constexpr bool hostFloats = std::is_same_v<Sample, float>;
    if constexpr (hostFloats)
    {
        if (floats)
        {
            for (int c = 0; c < numInputChannels_; ++c)
                floatInputs_[static_cast<std::size_t>(c)] =
                    c < activeInputs_ ? inputs[c] + offset : nullptr;
            for (int k = 0; k < numOutputChannels_; ++k)
                floatOutputs_[static_cast<std::size_t>(k)] =
                    k < activeOutputs_ ? outputs[k] + offset : nullptr;
            if (processFloatBlock(floatInputs_.data(), floatOutputs_.data(), frameCount))
                return;
        }
    }
    // Channels beyond the host's layout are no channels: null for the plugin.
    for (int c = activeInputs_; c < numInputChannels_; ++c)
        inputChannels_[static_cast<std::size_t>(c)] = nullptr;
    for (int k = activeOutputs_; k < numOutputChannels_; ++k)
        outputChannels_[static_cast<std::size_t>(k)] = nullptr;
    for (int c = 0; c < activeInputs_; ++c)
    {
        double* scratch = inputScratch_[static_cast<std::size_t>(c)].data();
        const Sample* host = inputs[c];
        double*& channel = inputChannels_[static_cast<std::size_t>(c)];
        if (host == nullptr)
        {
            std::fill_n(scratch, frameCount, 0.0);
            channel = scratch;
        }
        else if constexpr (hostFloats)
        {
            BlockMath::widen(host + offset, scratch, frameCount);
            channel = scratch;
        }
        else
        {
            channel = const_cast<double*>(host) + offset;
        }
    }
    for (int k = 0; k < activeOutputs_; ++k)
    {
        Sample* host = outputs[k];
        if constexpr (hostFloats)
            outputChannels_[static_cast<std::size_t>(k)] =
                outputScratch_[static_cast<std::size_t>(k)].data();
        else
            outputChannels_[static_cast<std::size_t>(k)] =
                host != nullptr ? host + offset : outputScratch_[static_cast<std::size_t>(k)].data();
    }
    processBlock(inputChannels_.data(), outputChannels_.data(), frameCount);
    if constexpr (hostFloats)
    {
        for (int k = 0; k < activeOutputs_; ++k)
            if (float* host = outputs[k])
                BlockMath::narrow(outputScratch_[static_cast<std::size_t>(k)].data(),
                                  host + offset, frameCount);
    }
}

} // namespace Orvo
