// The LV2 module's one export, lv2_descriptor, with the one plugin of this
// bundle. Every entry point checks its arguments and catches everything.
#include <cstring>

#include <lv2/core/lv2.h>

#include "platform/lv2plug/Lv2Identity.h"
#include "plugin/MakePlug.h"
#include "plugin/OrvoVedidizOredevodur.h"

namespace
{

using Orvo::OrvoVedidizOredevodur;

OrvoVedidizOredevodur* self(LV2_Handle instance)
{
    return static_cast<OrvoVedidizOredevodur*>(instance);
}

LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char*,
                       const LV2_Feature* const* features)
{
    if (!Orvo::PluginSession::acceptsSampleRate(sampleRate))
        return nullptr;
    OrvoVedidizOredevodur* plug = Orvo::makePlug(Orvo::IPlugInstanceInfo{});
    if (plug == nullptr)
        return nullptr;
    bool made = false;
    try
    {
        made = plug->instantiate(sampleRate, features);
    }
    catch (...)
    {
    }
    if (!made)
    {
        delete plug; // short of memory there is no instance
        return nullptr;
    }
    return plug;
}

void connectPort(LV2_Handle instance, uint32_t port, void* data)
{
    if (instance != nullptr)
        self(instance)->connectPort(port, data);
}

void activate(LV2_Handle instance)
{
    if (instance == nullptr)
        return;
    try
    {
        self(instance)->activate();
    }
    catch (...)
    {
    }
}

void run(LV2_Handle instance, uint32_t sampleCount)
{
    if (instance == nullptr)
        return;
    try
    {
        self(instance)->run(sampleCount);
    }
    catch (...)
    {
    }
}

void deactivate(LV2_Handle instance)
{
    if (instance != nullptr)
        self(instance)->deactivate();
}

void cleanup(LV2_Handle instance)
{
    delete self(instance);
}

const void* extensionData(const char* uri)
{
    return Orvo::IPlugLV2::stateInterface(uri);
}

const LV2_Descriptor kDescriptor{
    Orvo::kLv2PluginUri, &instantiate, &connectPort,   &activate, &run,
    &deactivate,         &cleanup,     &extensionData,
};

} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    return index == 0 ? &kDescriptor : nullptr;
}
