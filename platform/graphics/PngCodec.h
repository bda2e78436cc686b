#pragma once

#include "platform/graphics/RgbaImage.h"

#include <cstdint>
#include <span>
#include <string>

namespace Orvo
{

// Decodes a PNG held in memory (any colour type and bit depth) into 8-bit RGBA.
// Throws std::runtime_error("cannot decode PNG: <reason>").
RgbaImage decodePng(std::span<const uint8_t> bytes);

// Reads and decodes a PNG file. Throws std::runtime_error("cannot read PNG
// file <path>") when the file cannot be read, or as decodePng.
RgbaImage readPngFile(const std::string& path);

// Writes 8-bit RGBA pixels (rows from the top, stride width * 4) as a PNG file.
// The output depends only on the pixels: no time stamp or other metadata.
// Throws std::runtime_error("cannot write PNG file <path>: <reason>").
void writePng(const std::string& path, const uint8_t* rgba, int width, int height);
void writePng(const std::string& path, const RgbaImage& image);

} // namespace Orvo
