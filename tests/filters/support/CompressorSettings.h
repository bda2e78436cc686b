#pragma once

namespace Orvo::FilterTest {

// Filter settings of the compressor, already converted to what the setters take.
struct CompressorSettings
{
    double memory;
    double attack;
    double release;
    double threshold;
    double ratio;
    double softness;
    double color;
    double quality;
    double volumeDb;
    double dryWet;
};

} // namespace Orvo::FilterTest
