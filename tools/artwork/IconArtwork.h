#pragma once

#include "platform/graphics/RgbaImage.h"

#include <string>
#include <vector>

namespace Orvo
{

// The sizes of the plug-in's icon, in pixels (square), as Windows asks for them.
inline constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// The plug-in's icon at one size: a brushed bronze tile with the editor's knob,
// its pointer and lit dots, on a transparent background.
RgbaImage drawPluginIcon(int size);

// Writes a Windows icon file holding the pictures (square, 1 to 256 pixels):
// 32-bit bitmaps up to 64 pixels, PNG-compressed above, the form Explorer reads.
// Throws std::runtime_error("cannot write icon file <path>: <reason>").
void writeIcon(const std::string& path, const std::vector<RgbaImage>& pictures);

// The icon at every size of kIconSizes, written as PlugIn.ico is (the Windows
// bundle's folder icon and the installer's). Throws as writeIcon.
void writePluginIconFile(const std::string& path);

} // namespace Orvo
