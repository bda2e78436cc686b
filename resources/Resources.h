#pragma once

#include <cstdint>
#include <span>

namespace Orvo
{

// Identifiers of the images built into the module.
inline constexpr int kMetalImageId = 101;   // background, 1055 x 155
inline constexpr int kUniKnobImageId = 102; // one-sided knob strip, 20 frames
inline constexpr int kBiKnobImageId = 103;  // centred knob strip, 19 frames
inline constexpr int kStereoTitleImageId = 104; // "Stereo" beside the title, with transparency

// The same images drawn at factor times the resolution, for scaled displays: 2x as 201 to 204,
// 3x as 301 to 304, each factor times the 1x image's width and height.
inline constexpr int kLargestImageFactor = 3;
constexpr int scaledImageId(int id, int factor)
{
    return id + 100 * (factor - 1);
}

// The bytes of a built-in resource (a PNG file as it is on disk), or an empty
// span for an identifier the module does not have.
// any thread
std::span<const uint8_t> findResource(int id);

} // namespace Orvo
