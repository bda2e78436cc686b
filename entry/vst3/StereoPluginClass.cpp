#include "entry/vst3/PluginClass.h"

#include "plugin/MakePlug.h"
#include "plugin/OrvoVedidizOredevodurStereo.h"
#include "plugin/PluginConfig.h"

namespace Orvo
{
namespace
{

// The stereo plugin's class ID, drawn once from a random source and fixed for ever: hosts file
// projects under it. It is not made from the configuration's codes, so no other plugin of the
// vendor's can come to share it.
constexpr Vst::Tuid kStereoClassId = Vst::makeTuid(0x9518E8CF, 0x2434673E, 0x6160CD16, 0x55D715C7);

IPlugVST3* createPlug()
{
    return makeStereoPlug(IPlugInstanceInfo{});
}

} // namespace

const IPlugVST3ClassDescription& pluginClass()
{
    static const IPlugVST3ClassDescription description{
        .config = &kStereoPluginConfig,
        .subCategories = "Fx|Dynamics|Stereo",
        .classFlags = Vst::PClassInfo2::kSimpleModeSupported,
        .create = &createPlug,
        .classId = &kStereoClassId,
    };
    return description;
}

} // namespace Orvo
