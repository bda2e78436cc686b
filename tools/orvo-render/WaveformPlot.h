#pragma once

#include "SignalAnalysis.h"

#include <string>
#include <vector>

namespace Orvo::Render
{

// The --plot picture: input and output waveforms of one channel over each
// other, and below them the gain reduction over time.
class WaveformPlot
{
public:
    static constexpr int kWidth = 1200;
    static constexpr int kHeight = 720;

    // Throws std::runtime_error when the file cannot be written.
    static void write(const std::string& path, const std::vector<double>& input,
                      const std::vector<double>& output, int sampleRate,
                      const SignalAnalysis::GainReduction& reduction, const std::string& title,
                      const std::string& caption);
};

} // namespace Orvo::Render
