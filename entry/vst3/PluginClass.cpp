/*
 * Builds one class description on first use and hands every caller the same object.
 */
#include "entry/vst3/PluginClass.h"

#include "plugin/MakePlug.h"
#include "plugin/OrvoVedidizOredevodur.h"
#include "plugin/PluginConfig.h"

namespace Orvo
{
namespace
{

IPlugVST3* createPlug()
{
    return makePlug(IPlugInstanceInfo{});
}

} // namespace

const IPlugVST3ClassDescription& pluginClass()
{
    // The classId member is left out, so it keeps its default value.
    static const IPlugVST3ClassDescription description{
        .config = &kPluginConfig,
        .subCategories = "Fx|Dynamics",
        .classFlags = Vst::PClassInfo2::kSimpleModeSupported,
        .create = &createPlug,
    };
    return description;
}

} // namespace Orvo
