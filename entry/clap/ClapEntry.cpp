// The CLAP module's one export, clap_entry, and its plugin factory with the
// two plugins of this module: the mono compressor and the linked stereo one.
#include <cstring>

#include "entry/clap/ClapIdentity.h"
#include "platform/clap/Clap.h"
#include "platform/clap/Features.h"
#include "plugin/MakePlug.h"
#include "plugin/OrvoVedidizOredevodur.h"
#include "plugin/OrvoVedidizOredevodurStereo.h"
#include "plugin/PluginConfig.h"

namespace
{

const char* const kFeatures[] = {CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_COMPRESSOR,
                                 CLAP_PLUGIN_FEATURE_MONO, nullptr};
const char* const kStereoFeatures[] = {CLAP_PLUGIN_FEATURE_AUDIO_EFFECT,
                                       CLAP_PLUGIN_FEATURE_COMPRESSOR,
                                       CLAP_PLUGIN_FEATURE_STEREO, nullptr};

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

const clap_plugin_descriptor_t kStereoDescriptor{
    .clap_version = CLAP_VERSION,
    .id = Orvo::kClapStereoPluginId,
    .name = Orvo::kStereoPluginConfig.effectName,
    .vendor = Orvo::kStereoPluginConfig.manufacturerName,
    .url = Orvo::kStereoPluginConfig.vendorUrl,
    .manual_url = "",
    .support_url = "",
    .version = Orvo::kVersionText,
    .description = "Colored dynamic-range compressor, both channels linked",
    .features = kStereoFeatures,
};

// In the factory's order: the mono plugin first, as it always was.
const clap_plugin_descriptor_t* const kDescriptors[] = {&kDescriptor, &kStereoDescriptor};
constexpr std::uint32_t kDescriptorCount = sizeof kDescriptors / sizeof kDescriptors[0];

// The module keeps nothing of its own between init and deinit.
bool ORVO_CLAP_ABI entryInit(const char* pluginPath)
{
    (void)pluginPath;
    return true;
}

void ORVO_CLAP_ABI entryDeinit() {}

std::uint32_t ORVO_CLAP_ABI factoryCount(const clap_plugin_factory_t* factory)
{
    return factory != nullptr ? kDescriptorCount : 0u;
}

const clap_plugin_descriptor_t* ORVO_CLAP_ABI
factoryDescriptor(const clap_plugin_factory_t* factory, std::uint32_t index)
{
    return factory != nullptr && index < kDescriptorCount ? kDescriptors[index] : nullptr;
}

// A new plugin of the descriptor's kind, bound to the host; null when it could not be made.
template <typename Plug>
const clap_plugin_t* create(Plug* plug, const clap_host_t* host,
                            const clap_plugin_descriptor_t* descriptor)
{
    if (plug == nullptr)
        return nullptr;
    // No host call here: the host pointer is only kept until init.
    plug->bindHost(host, descriptor);
    return plug->clapPlugin();
}

const clap_plugin_t* ORVO_CLAP_ABI factoryCreate(const clap_plugin_factory_t* factory,
                                                 const clap_host_t* host, const char* pluginId)
{
    if (factory == nullptr || host == nullptr || pluginId == nullptr ||
        !clap_version_is_compatible(host->clap_version))
        return nullptr;
    if (std::strcmp(pluginId, kDescriptor.id) == 0)
        return create(Orvo::makePlug(Orvo::IPlugInstanceInfo{}), host, &kDescriptor);
    if (std::strcmp(pluginId, kStereoDescriptor.id) == 0)
        return create(Orvo::makeStereoPlug(Orvo::IPlugInstanceInfo{}), host, &kStereoDescriptor);
    return nullptr;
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
