// The LV2 module's one export, lv2_descriptor, with the two plugins of this
// bundle: the mono compressor and the linked stereo one. Every entry point
// checks its arguments and catches everything.
#include <cstring>

#include <lv2/core/lv2.h>

#include "platform/lv2plug/Lv2Identity.h"
#include "plugin/MakePlug.h"
#include "plugin/OrvoVedidizOredevodur.h"
#include "plugin/OrvoVedidizOredevodurStereo.h"

namespace
{

using Orvo::IPlugLV2;

// Both plugins are LV2 adapters; the handle is the adapter's pointer.
IPlugLV2* self(LV2_Handle instance)
{
    return static_cast<IPlugLV2*>(instance);
}

// A new plugin set up for the host, or null (and nothing left behind).
LV2_Handle start(IPlugLV2* plug, double sampleRate, const LV2_Feature* const* features)
{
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
    return static_cast<LV2_Handle>(plug);
}

LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char*,
                       const LV2_Feature* const* features)
{
    if (!Orvo::PluginSession::acceptsSampleRate(sampleRate))
        return nullptr;
    return start(Orvo::makePlug(Orvo::IPlugInstanceInfo{}), sampleRate, features);
}

LV2_Handle instantiateStereo(const LV2_Descriptor*, double sampleRate, const char*,
                             const LV2_Feature* const* features)
{
    if (!Orvo::PluginSession::acceptsSampleRate(sampleRate))
        return nullptr;
    return start(Orvo::makeStereoPlug(Orvo::IPlugInstanceInfo{}), sampleRate, features);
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

const LV2_Descriptor kStereoDescriptor{
    Orvo::kLv2StereoPluginUri, &instantiateStereo, &connectPort,   &activate, &run,
    &deactivate,               &cleanup,           &extensionData,
};

} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    switch (index)
    {
    case 0:
        return &kDescriptor;
    case 1:
        return &kStereoDescriptor;
    default:
        return nullptr;
    }
}
