// The controller role: the host's parameter list, values and their texts,
// the component handler, the editor view and the editor's edits.
#include "platform/vst3plug/IPlugVST3.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "platform/iplug/ValueText.h"
#include "platform/vst3/IComponentHandler.h"
#include "platform/vst3plug/IPlugVST3Internal.h"
#include "platform/vst3plug/IPlugVST3RefreshTimer.h"
#include "platform/vst3plug/IPlugVST3View.h"
#include "platform/vst3plug/Utf16Text.h"

namespace Orvo
{

using namespace Vst;
using namespace vst3detail;

namespace
{

// Texts of values are short: "%.*f" of a parameter value with up to 6 decimals.
constexpr int kValueTextSize = 32;

} // namespace

// ===== semantic layer ==========================================================

void IPlugVST3::createHostParameters()
{
    hostParams_.reserve(static_cast<size_t>(kFirstPluginParamIndex + numParams()));
    auto add = [this](ParamID id, const char* title, const char* units, int32 stepCount,
                      double defaultNormalized, int32 flags) {
        ParameterInfo& info = hostParams_.emplace_back();
        std::memset(&info, 0, sizeof info);
        info.id = id;
        copyToUtf16(title, info.title, kString128Size);
        copyToUtf16(units, info.units, kString128Size);
        info.stepCount = stepCount;
        info.defaultNormalizedValue = defaultNormalized;
        info.unitId = kRootUnitId;
        info.flags = flags;
    };
    // One step more than presets: 1.0 selects none, so that every preset owns
    // an equal share of the range below it.
    add(kPresetParamId, "Preset", "", numPresets(), 0.0, ParameterInfo::kIsProgramChange);
    add(kBypassParamId, "Bypass", "", 1, 0.0,
        ParameterInfo::kCanAutomate | ParameterInfo::kIsList | ParameterInfo::kIsBypass);
    for (int i = 0; i < numParams(); ++i)
    {
        const IParam* param = getParam(i);
        add(static_cast<ParamID>(i), param->name(), param->label(), 0,
            param->toNormalized(param->defaultValue()), ParameterInfo::kCanAutomate);
    }
}

IPlugVST3::HostParam IPlugVST3::kindOf(ParamID id) const
{
    if (!initialized_.load(std::memory_order_acquire))
        return HostParam::None;
    if (id == kPresetParamId)
        return HostParam::Preset;
    if (id == kBypassParamId)
        return HostParam::Bypass;
    if (id < static_cast<ParamID>(numParams()))
        return HostParam::Plugin;
    return HostParam::None;
}

IParam* IPlugVST3::pluginParam(ParamID id)
{
    return getParam(static_cast<int>(id));
}

int IPlugVST3::presetFromNormalized(double normalized) const
{
    // Preset k owns [k / n, (k + 1) / n), and the last one also owns 1.0. So
    // both ways hosts number programs select the same preset: k / n, and
    // k / (n - 1) as hosts send it for a list of n programs (1.0 for the last).
    if (numPresets() <= 0 || !(normalized >= 0.0 && normalized <= 1.0))
        return -1;
    return std::min(static_cast<int>(normalized * numPresets()), numPresets() - 1);
}

double IPlugVST3::presetToNormalized(int preset) const
{
    return numPresets() > 0 ? static_cast<double>(preset) / numPresets() : 0.0;
}

namespace
{

// The host's value goes unless it says what runs; compared and exchanged, so that a value
// the host sets meanwhile stays.
template <typename SaysWhatRuns>
void keepOnlyIfItRuns(std::atomic<double>& shown, SaysWhatRuns saysWhatRuns)
{
    double value = shown.load(std::memory_order_relaxed);
    if (!std::isnan(value) && !saysWhatRuns(value))
        shown.compare_exchange_strong(value, std::numeric_limits<double>::quiet_NaN(),
                                      std::memory_order_relaxed);
}

} // namespace

void IPlugVST3::bypassRuns(bool bypassed)
{
    keepOnlyIfItRuns(controllerBypass_,
                     [&](double value) { return bypassFromNormalized(value) == bypassed; });
}

void IPlugVST3::presetRuns(int preset)
{
    keepOnlyIfItRuns(controllerPreset_,
                     [&](double value) { return presetFromNormalized(value) == preset; });
}

void IPlugVST3::controllerShowsWhatRuns()
{
    controllerBypass_.store(std::numeric_limits<double>::quiet_NaN(), std::memory_order_relaxed);
    controllerPreset_.store(std::numeric_limits<double>::quiet_NaN(), std::memory_order_relaxed);
}

void IPlugVST3::deliverPendingValuesChanged()
{
    // Cleared before the host hears of it: news arriving meanwhile waits for
    // the next tick.
    if (valuesChangedPending_.load(std::memory_order_acquire) &&
        valuesChangedPending_.exchange(false, std::memory_order_acq_rel) &&
        componentHandler_ != nullptr)
        componentHandler_->restartComponent(kParamValuesChanged);
}

void IPlugVST3::startRefreshTimer(Linux::IRunLoop* runLoop)
{
    if (runLoop == nullptr || refreshTimer_ != nullptr)
        return;
    auto* timer = new (std::nothrow) IPlugVST3RefreshTimer(*this);
    if (timer == nullptr)
        return;
    if (runLoop->registerTimer(timer, IPlugVST3RefreshTimer::kIntervalMs) != kResultOk)
    {
        timer->detach();
        timer->release();
        return;
    }
    runLoop->addRef();
    refreshRunLoop_ = runLoop;
    refreshTimer_ = timer;
}

void IPlugVST3::stopRefreshTimer(Linux::IRunLoop* runLoop)
{
    if (refreshTimer_ == nullptr || runLoop != refreshRunLoop_)
        return;
    refreshRunLoop_->unregisterTimer(refreshTimer_);
    refreshTimer_->detach();
    refreshTimer_->release();
    refreshTimer_ = nullptr;
    refreshRunLoop_->release();
    refreshRunLoop_ = nullptr;
}

void IPlugVST3::viewDestroyed(IPlugVST3View* view)
{
    views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
}

void IPlugVST3::viewCreated(IPlugVST3View* view)
{
    views_.push_back(view);
}

void IPlugVST3::editBegan(int index)
{
    if (componentHandler_ != nullptr)
        componentHandler_->beginEdit(static_cast<ParamID>(index));
}

void IPlugVST3::editPerformed(int index, double normalized, double)
{
    if (componentHandler_ != nullptr)
        componentHandler_->performEdit(static_cast<ParamID>(index), normalized);
}

void IPlugVST3::editEnded(int index)
{
    if (componentHandler_ != nullptr)
        componentHandler_->endEdit(static_cast<ParamID>(index));
}

// ===== host entry points: validate, forward, answer a result code ==============

int32 IPlugVST3::getParameterCount()
{
    return static_cast<int32>(hostParams_.size());
}

tresult IPlugVST3::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
    if (paramIndex < 0 || static_cast<size_t>(paramIndex) >= hostParams_.size())
        return kResultFalse;
    info = hostParams_[static_cast<size_t>(paramIndex)];
    return kResultOk;
}

tresult IPlugVST3::getParamStringByValue(ParamID id, ParamValue valueNormalized, TChar* string)
{
    if (string == nullptr)
        return kInvalidArgument;
    const HostParam kind = kindOf(id);
    if (kind == HostParam::None || std::isnan(valueNormalized))
        return kResultFalse;
    const double n = clampUnit(valueNormalized);
    char text[kValueTextSize] = {};
    const char* shown = text;
    switch (kind)
    {
    case HostParam::Plugin:
        pluginParam(id)->getDisplayTextForNormalized(n, text, kValueTextSize);
        break;
    case HostParam::Bypass:
        // The text says what a block does with the value: bypass above 0.5.
        shown = bypassText(bypassFromNormalized(n));
        break;
    case HostParam::Preset: {
        const int preset = presetFromNormalized(n);
        if (preset < 0)
            return kResultFalse; // no presets
        shown = presetName(preset);
        break;
    }
    case HostParam::None:
        break;
    }
    copyToUtf16(shown, string, kString128Size);
    // The host's whole buffer ends in a NUL, whatever it held past the text.
    string[kString128Size - 1] = 0;
    return kResultOk;
}

tresult IPlugVST3::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized)
{
    if (string == nullptr)
        return kInvalidArgument;
    char text[kString128Size];
    if (!copyToAscii(string, kString128Size, text, kString128Size))
        return kResultFalse;
    double number = 0.0;
    switch (kindOf(id))
    {
    case HostParam::Plugin:
        if (!parseDecimalText(text, number))
            return kResultFalse;
        valueNormalized = pluginParam(id)->toNormalized(number);
        return kResultOk;
    case HostParam::Bypass: {
        bool bypassed = false;
        if (!bypassFromText(text, bypassed))
            return kResultFalse;
        valueNormalized = bypassed ? 1.0 : 0.0;
        return kResultOk;
    }
    case HostParam::Preset:
        // A preset's name selects it; a number is the normalized value.
        for (int preset = 0; preset < numPresets(); ++preset)
            if (std::strcmp(text, presetName(preset)) == 0)
            {
                valueNormalized = presetToNormalized(preset);
                return kResultOk;
            }
        if (!parseDecimalText(text, number))
            return kResultFalse;
        valueNormalized = clampUnit(number);
        return kResultOk;
    case HostParam::None:
        break;
    }
    return kResultFalse;
}

ParamValue IPlugVST3::normalizedParamToPlain(ParamID id, ParamValue valueNormalized)
{
    switch (kindOf(id))
    {
    case HostParam::Plugin:
        return pluginParam(id)->fromNormalized(clampUnitOrZero(valueNormalized));
    case HostParam::Bypass:
        return std::min(1.0, std::floor(2.0 * clampUnitOrZero(valueNormalized)));
    case HostParam::Preset:
        return clampUnitOrZero(valueNormalized);
    case HostParam::None:
        break;
    }
    return valueNormalized;
}

ParamValue IPlugVST3::plainParamToNormalized(ParamID id, ParamValue plainValue)
{
    switch (kindOf(id))
    {
    case HostParam::Plugin:
        return pluginParam(id)->toNormalized(plainValue);
    case HostParam::Bypass:
    case HostParam::Preset:
        return clampUnitOrZero(plainValue);
    case HostParam::None:
        break;
    }
    return plainValue;
}

ParamValue IPlugVST3::getParamNormalized(ParamID id)
{
    switch (kindOf(id))
    {
    case HostParam::Plugin:
        return pluginParam(id)->getNormalized();
    case HostParam::Bypass: {
        const double shown = controllerBypass_.load(std::memory_order_relaxed);
        return !std::isnan(shown) ? shown : (isBypassed() ? 1.0 : 0.0);
    }
    case HostParam::Preset: {
        // A host re-reading every value after restartComponent sees the preset selected.
        const double shown = controllerPreset_.load(std::memory_order_relaxed);
        return !std::isnan(shown) ? shown : presetToNormalized(currentPreset());
    }
    case HostParam::None:
        break;
    }
    return 0.0;
}

tresult IPlugVST3::setParamNormalized(ParamID id, ParamValue value)
{
    // Only what the controller shows changes: the filters, the bypass switch and the
    // presets follow when the same change arrives through processing.
    if (std::isnan(value))
        return kResultFalse;
    const double n = clampUnit(value);
    switch (kindOf(id))
    {
    case HostParam::Plugin:
        pluginParam(id)->setNormalized(n);
        return kResultOk;
    case HostParam::Bypass:
        controllerBypass_.store(n, std::memory_order_relaxed);
        return kResultOk;
    case HostParam::Preset:
        if (presetFromNormalized(n) < 0)
            return kResultFalse; // no presets to select
        controllerPreset_.store(n, std::memory_order_relaxed);
        return kResultOk;
    case HostParam::None:
        break;
    }
    return kResultFalse;
}

tresult IPlugVST3::setComponentHandler(IComponentHandler* handler)
{
    if (handler == componentHandler_)
        return kResultOk;
    if (handler != nullptr)
        handler->addRef();
    if (componentHandler_ != nullptr)
        componentHandler_->release();
    componentHandler_ = handler;
    return kResultOk;
}

IPlugView* IPlugVST3::createView(FIDString name)
{
    if (name == nullptr || std::strcmp(name, kEditorViewType) != 0)
        return nullptr;
    try
    {
        return new IPlugVST3View(*this);
    }
    catch (...)
    {
        return nullptr;
    }
}

tresult IPlugVST3::setKnobMode(KnobMode mode)
{
    // Every mode the interface defines is accepted (the knobs keep their
    // vertical drag); a number outside them is the host's error.
    return mode >= kCircularMode && mode <= kLinearMode ? kResultOk : kInvalidArgument;
}

tresult IPlugVST3::openHelp(TBool onlyCheck)
{
    (void)onlyCheck;
    return kResultFalse;
}

tresult IPlugVST3::openAboutBox(TBool onlyCheck)
{
    (void)onlyCheck;
    return kResultFalse;
}

// ===== end of host entry points ================================================

} // namespace Orvo
