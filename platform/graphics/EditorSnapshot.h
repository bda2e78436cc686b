#pragma once

#include <string>

namespace Orvo
{

class IPlugBase;
class RgbaImage;

// Draws the plugin's editor offscreen at a display scale (1 to 3, see
// IGraphics::setScale), every control at its parameter's current position,
// and returns the picture (layout size times the scale, rounded). The editor
// keeps its own scale. Throws std::runtime_error("the plugin has no editor of
// this graphics layer") when the plugin's editor is not an IGraphics.
// main thread
RgbaImage renderEditor(IPlugBase& plug, double scale = 1.0);

// renderEditor written as a PNG file; throws as renderEditor or writePng.
// main thread
void renderEditorPng(IPlugBase& plug, const std::string& path, double scale = 1.0);

} // namespace Orvo
