// The CLAP module's one export, clap_entry, and its plugin factory with the
// one plugin of this module.
#include <cstring>

#include "entry/clap/ClapIdentity.h"
#include "platform/clap/Clap.h"
#include "platform/clap/Features.h"
#include "plugin/MakePlug.h"
#include "plugin/OrvoVedidizOredevodur.h"
#include "plugin/PluginConfig.h"

namespace
{

const char* const kFeatures[] = {CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_COMPRESSOR,
                                 CLAP_PLUGIN_FEATURE_MONO, nullptr};

const clap_plugin_descriptor_t kDescriptor{
    .clap_version = CLAP_VERSION,
    .id = Orvo::kClapPluginId,
    .name = Orvo::kPluginConfig.effectName,
    .vendor = Orvo::kPluginConfig.manufacturerName,
    .url = Orvo::kPluginConfig.vendorUrl,
    .manual_url = "",
    .support_url = "",
    .version = Orvo::kVersionText,
    .description = "Colored dynamic-range compressor",
    .features = kFeatures,
};

// The module keeps nothing of its own between init and deinit.
bool ORVO_CLAP_ABI entryInit(const char* pluginPath)
{
    (void)pluginPath;
    return true;
}

void ORVO_CLAP_ABI entryDeinit() {}

std::uint32_t ORVO_CLAP_ABI factoryCount(const clap_plugin_factory_t* factory)
{
    return factory != nullptr ? 1u : 0u;
}

const clap_plugin_descriptor_t* ORVO_CLAP_ABI
factoryDescriptor(const clap_plugin_factory_t* factory, std::uint32_t index)
{
    return factory != nullptr && index == 0 ? &kDescriptor : nullptr;
}

const clap_plugin_t* ORVO_CLAP_ABI factoryCreate(const clap_plugin_factory_t* factory,
                                                 const clap_host_t* host, const char* pluginId)
{
    if (factory == nullptr || host == nullptr || pluginId == nullptr ||
        std::strcmp(pluginId, kDescriptor.id) != 0 ||
        !clap_version_is_compatible(host->clap_version))
        return nullptr;
    Orvo::OrvoVedidizOredevodur* plug = Orvo::makePlug(Orvo::IPlugInstanceInfo{});
    if (plug == nullptr)
        return nullptr;
    // No host call here: the host pointer is only kept until init.
    plug->bindHost(host, &kDescriptor);
    return plug->clapPlugin();
}

const clap_plugin_factory_t kFactory{&factoryCount, &factoryDescriptor, &factoryCreate};

const void* ORVO_CLAP_ABI entryGetFactory(const char* factoryId)
{
    return factoryId != nullptr && std::strcmp(factoryId, CLAP_PLUGIN_FACTORY_ID) == 0 ? &kFactory
                                                                                       : nullptr;
}

} // namespace

extern "C" ORVO_CLAP_EXPORT const clap_plugin_entry_t clap_entry{
    .clap_version = CLAP_VERSION,
    .init = &entryInit,
    .deinit = &entryDeinit,
    .get_factory = &entryGetFactory,
};
