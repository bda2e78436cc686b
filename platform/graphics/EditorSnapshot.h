#pragma once

#include <string>

namespace Orvo
{

class IPlugBase;
class RgbaImage;

// Draws the plugin's editor offscreen, every control at its parameter's
// current position, and returns the picture (editor width x height).
// Throws std::runtime_error("the plugin has no editor of this graphics layer")
// when the plugin's editor is not an IGraphics.
// main thread
RgbaImage renderEditor(IPlugBase& plug);

// renderEditor written as a PNG file; throws as renderEditor or writePng.
// main thread
void renderEditorPng(IPlugBase& plug, const std::string& path);

} // namespace Orvo
