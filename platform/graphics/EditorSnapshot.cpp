/*
 * Produces a picture of a plugin's editor by refreshing its parameter controls and then asking the
 * GUI object for a snapshot; the PNG variant hands that picture straight to the encoder.
 */
#include "platform/graphics/EditorSnapshot.h"

#include "platform/graphics/IGraphics.h"
#include "platform/graphics/PngCodec.h"
#include "platform/iplug/IPlugBase.h"

#include <stdexcept>

namespace Orvo
{

RgbaImage renderEditor(IPlugBase& plug, double scale)
{
    auto* graphics = dynamic_cast<IGraphics*>(plug.getGUI());
    if (!graphics)
        throw std::runtime_error("the plugin has no editor of this graphics layer");
    // Comes before the snapshot so that the picture shows current parameter positions.
    plug.redrawParamControls();
    return graphics->snapshot(scale);
}

void renderEditorPng(IPlugBase& plug, const std::string& path, double scale)
{
    writePng(path, renderEditor(plug, scale));
}

} // namespace Orvo
