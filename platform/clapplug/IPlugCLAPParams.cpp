// Parameters: the ten plugin parameters and Bypass in plain values, their texts, the host's
// flush, and the editor's edits queued for the host.
#include "platform/clapplug/IPlugCLAP.h"

#include <cmath>

#include "platform/clapplug/IPlugCLAPInternal.h"
#include "platform/iplug/ValueText.h"

namespace Orvo
{

using namespace clapdetail;

namespace
{

constexpr const char* kBypassName = "Bypass";

} // namespace

// ===== semantic layer =========================================================

bool IPlugCLAP::paramInfo(std::uint32_t index, clap_param_info_t& info) const
{
    if (index >= paramCount())
        return false;
    info = clap_param_info_t{};
    // Bypass follows the plugin's own parameters: with ten of them, indices 0 to 9 are theirs and
    // index 10 is Bypass. From then on the host uses the id, which for Bypass is kBypassParamId
    // and not 10.
    if (index == static_cast<std::uint32_t>(numParams()))
    {
        info.id = kBypassParamId;
        // CLAP requires an enum parameter to be stepped as well. With the range 0 to 1 the host
        // can offer exactly two choices, whose names it gets from valueToText.
        info.flags = CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_BYPASS | CLAP_PARAM_IS_AUTOMATABLE |
                     CLAP_PARAM_IS_ENUM;
        copyText(kBypassName, info.name, sizeof info.name);
        info.min_value = 0.0;
        info.max_value = 1.0;
        info.default_value = 0.0;
        return true;
    }
    const IParam* param = getParam(static_cast<int>(index));
    // The id is the index. slotOf, paramValue and the text conversions depend on that, and so do
    // the editor's output events, which send the index as param_id.
    info.id = index;
    info.flags = CLAP_PARAM_IS_AUTOMATABLE;
    copyText(param->name(), info.name, sizeof info.name);
    copyText(param->group(), info.module, sizeof info.module);
    info.min_value = param->min();
    info.max_value = param->max();
    // What a new instance runs (which the host's "reset to default" then also gives).
    info.default_value = startValue(static_cast<int>(index));
    return true;
}

// Works in plain values, in the range paramInfo announced. For an unknown id, value stays
// untouched and the answer is false.
bool IPlugCLAP::paramValue(clap_id id, double& value) const
{
    if (id == kBypassParamId)
    {
        value = isBypassed() ? 1.0 : 0.0;
        return true;
    }
    // The id is compared while still unsigned, so getParam is never called with an index outside
    // the list.
    const IParam* param =
        id < static_cast<clap_id>(numParams()) ? getParam(static_cast<int>(id)) : nullptr;
    if (param == nullptr)
        return false;
    value = param->value();
    return true;
}

bool IPlugCLAP::valueToText(clap_id id, double value, char* buffer, std::uint32_t capacity) const
{
    // The capacity has to be at least 1, as copyText always needs room for the closing NUL. NaN
    // has no text and is refused before any conversion.
    if (buffer == nullptr || capacity == 0 || std::isnan(value))
        return false;
    if (id == kBypassParamId)
    {
        // Only a full 1 counts as bypassed: 0.99 still gives the text for off.
        copyText(bypassText(value >= 1.0), buffer, capacity);
        return true;
    }
    const IParam* param =
        id < static_cast<clap_id>(numParams()) ? getParam(static_cast<int>(id)) : nullptr;
    if (param == nullptr)
        return false;
    // The text of the value that would run for this plain value.
    char text[32] = {};
    param->getDisplayTextForNormalized(param->toNormalized(value), text, sizeof text);
    // The host's buffer may be shorter than the local one; the text is then cut to fit and still
    // ends in a NUL.
    copyText(text, buffer, capacity);
    return true;
}

// The reverse of valueToText. A text that cannot be read gives false and leaves value as it was.
bool IPlugCLAP::textToValue(clap_id id, const char* text, double& value) const
{
    if (text == nullptr)
        return false;
    if (id == kBypassParamId)
    {
        bool bypassed = false;
        if (!bypassFromText(text, bypassed))
            return false;
        value = bypassed ? 1.0 : 0.0;
        return true;
    }
    const IParam* param =
        id < static_cast<clap_id>(numParams()) ? getParam(static_cast<int>(id)) : nullptr;
    double number = 0.0;
    if (param == nullptr || !parseDecimalText(text, number))
        return false;
    // The trip through the normalized form and back returns the number as the parameter's own
    // conversions give it, on the same route valueToText takes. The host thus stores a value that
    // matches the text it will show.
    value = param->fromNormalized(param->toNormalized(number));
    return true;
}

// Asks the host to call flush or process soon, and either one drains the edit ring. This matters
// while no audio runs, when the edits would otherwise wait in the ring. A host without the params
// extension gets them with its next process call.
void IPlugCLAP::requestFlush()
{
    if (hostParams_ != nullptr && hostParams_->request_flush != nullptr)
        hostParams_->request_flush(host_);
}

// Opens a gesture. Begin, values and end go through the same ring, so the host receives them in
// the order in which the editor made them.
void IPlugCLAP::editBegan(int index)
{
    edits_.begin(index);
    requestFlush();
}

// After the plugin lock is released (IPlugBase::setParameterFromGUI): the host may be asked
// from here.
void IPlugCLAP::editPerformed(int index, double, double plain)
{
    // The normalized value is left unused: paramInfo announces plain ranges, so the host must get
    // the plain value.
    edits_.perform(index, plain);
    requestFlush();
}

void IPlugCLAP::editEnded(int index)
{
    edits_.end(index);
    requestFlush();
}

// ===== host entry points =====================================================

std::uint32_t IPlugCLAP::paramsCount(const clap_plugin_t* plugin)
{
    IPlugCLAP* p = self(plugin);
    // Counts Bypass too, since paramInfo accepts exactly the indices below this number.
    return p != nullptr ? p->paramCount() : 0u;
}

bool IPlugCLAP::paramsGetInfo(const clap_plugin_t* plugin, std::uint32_t index,
                              clap_param_info_t* info)
{
    IPlugCLAP* p = self(plugin);
    return p != nullptr && info != nullptr &&
           guarded(false, [&] { return p->paramInfo(index, *info); });
}

bool IPlugCLAP::paramsGetValue(const clap_plugin_t* plugin, clap_id id, double* value)
{
    IPlugCLAP* p = self(plugin);
    return p != nullptr && value != nullptr && p->paramValue(id, *value);
}

bool IPlugCLAP::paramsValueToText(const clap_plugin_t* plugin, clap_id id, double value,
                                  char* buffer, std::uint32_t capacity)
{
    IPlugCLAP* p = self(plugin);
    return p != nullptr &&
           guarded(false, [&] { return p->valueToText(id, value, buffer, capacity); });
}

bool IPlugCLAP::paramsTextToValue(const clap_plugin_t* plugin, clap_id id, const char* text,
                                  double* value)
{
    IPlugCLAP* p = self(plugin);
    return p != nullptr && value != nullptr &&
           guarded(false, [&] { return p->textToValue(id, text, *value); });
}

// Stands in for process while no audio runs: the host's changes come in and the editor's edits go
// out, without a block.
void IPlugCLAP::paramsFlush(const clap_plugin_t* plugin, const clap_input_events_t* in,
                            const clap_output_events_t* out)
{
    if (IPlugCLAP* p = self(plugin))
        guardedVoid([&] { p->flush(in, out); });
}

// Matched by position to clap_plugin_params_t, so the order has to follow that struct.
const clap_plugin_params_t IPlugCLAP::kParams{&paramsCount,       &paramsGetInfo,
                                              &paramsGetValue,    &paramsValueToText,
                                              &paramsTextToValue, &paramsFlush};

} // namespace Orvo
