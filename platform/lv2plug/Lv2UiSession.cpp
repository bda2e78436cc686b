/*
 * Carries parameter values between an LV2 host's control ports and the editor's records. Host
 * values enter through portEvent, which updates the record and the knob. Edits arrive through the
 * EditSink callbacks, wait in one slot per parameter and leave when flushPortWrites runs; those
 * made before setPortWriter supplies a writer are dropped.
 */
#include "platform/lv2plug/Lv2UiSession.h"

#include <cmath>
#include <mutex>

namespace Orvo
{

Lv2UiSession::Lv2UiSession(const IPlugInstanceInfo& info, const IPlugConfig& config)
    : PluginSession(info, config),
      ports_(numInputChannels(), numOutputChannels(), numParams()),
      pendingWrites_(static_cast<std::size_t>(numParams()), 0.0f),
      hasPendingWrite_(static_cast<std::size_t>(numParams()), 0)
{
    setEditSink(this);
}

Lv2UiSession::~Lv2UiSession() = default;

void Lv2UiSession::processBlock(double**, double**, int) {}

void Lv2UiSession::setPortWriter(PortWriter writer, void* controller)
{
    writer_ = writer;
    controller_ = controller;
}

void Lv2UiSession::portEvent(std::uint32_t port, float value)
{
    if (ports_.outputAt(port) == Lv2PortLayout::kGainReduction)
    {
        // Only a reduction of 0 dB or more: anything else (a NaN) is none.
        gainReductionDb_ = value > 0.0f ? value : 0.0f;
        return;
    }
    const int index = ports_.controlAt(port);
    if (index < 0 || std::isnan(value))
        return;
    IParam* param = getParam(index);
    // Compared as floats because the port carries one: a record at 0.1 differs from 0.1f widened
    // to double, yet narrows to the same float.
    if (static_cast<float>(param->value()) == value)
        return; // our own edit coming back
    std::lock_guard<std::recursive_mutex> lock(mutex());
    const double normalized = param->toNormalized(Lv2PortLayout::plainFromPort(*param, value));
    param->setNormalized(normalized);
    if (IPlugEditor* editor = getGUI())
        editor->setParameterFromPlug(index, normalized);
}

void Lv2UiSession::refreshMeter()
{
    // 6 dB gives 10 to the power -0.3, a gain of about 0.501; at 0 dB nothing is published.
    if (gainReductionDb_ > 0.0f)
        gainReduction().publishBlock(std::pow(10.0, -gainReductionDb_ / 20.0));
}

void Lv2UiSession::editBegan(int) {}

void Lv2UiSession::editPerformed(int index, double, double plain)
{
    if (writer_ == nullptr)
        return;
    pendingWrites_[static_cast<std::size_t>(index)] = static_cast<float>(plain);
    hasPendingWrite_[static_cast<std::size_t>(index)] = 1;
}

void Lv2UiSession::editEnded(int) {}

void Lv2UiSession::flushPortWrites()
{
    if (writer_ == nullptr)
        return;
    for (std::size_t i = 0; i < pendingWrites_.size(); ++i)
    {
        if (!hasPendingWrite_[i])
            continue;
        // Cleared before the call, so an edit of this parameter made while the writer runs stays
        // pending for the next flush.
        hasPendingWrite_[i] = 0;
        writer_(controller_, ports_.control(static_cast<int>(i)), pendingWrites_[i]);
    }
}

} // namespace Orvo
