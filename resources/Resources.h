#pragma once

#include <cstdint>
#include <span>

namespace Orvo
{

// Identifiers of the images built into the module.
inline constexpr int kMetalImageId = 101;   // background, 1055 x 155
inline constexpr int kUniKnobImageId = 102; // one-sided knob strip, 20 frames
inline constexpr int kBiKnobImageId = 103;  // centred knob strip, 19 frames

// The bytes of a built-in resource (a PNG file as it is on disk), or an empty
// span for an identifier the module does not have.
// any thread
std::span<const uint8_t> findResource(int id);

} // namespace Orvo
