#pragma once

#include "SignalAnalysis.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Orvo::Render
{

// The smallest and largest sample of each pixel column of a plot, gathered
// while the samples pass: column c covers the samples from c * N / columns
// to (c + 1) * N / columns of the N announced.
class WaveformEnvelope
{
public:
    WaveformEnvelope(int columns, long long expectedFrames);
    // The next n samples.
    void add(const double* x, std::size_t n);

    const std::vector<double>& low() const { return low_; }
    const std::vector<double>& high() const { return high_; }
    // The largest magnitude seen.
    double peak() const { return peak_; }

private:
    long long begin(long long column) const;
    long long end(long long column) const;

    long long columns_;
    long long frames_;
    long long position_ = 0;
    long long first_ = 0; // first column not yet complete
    std::vector<double> low_, high_;
    std::vector<bool> seen_;
    double peak_ = 0.0;
};

// The --plot picture: input and output waveforms of one channel over each
// other, and below them the gain reduction over time.
class WaveformPlot
{
public:
    static constexpr int kWidth = 1200;
    static constexpr int kHeight = 720;

    // Pixel columns of the waveform panel: the envelopes' column count.
    static int envelopeColumns();

    // Throws std::runtime_error when the file cannot be written.
    static void write(const std::string& path, const WaveformEnvelope& input,
                      const WaveformEnvelope& output, double durationSeconds,
                      const SignalAnalysis::GainReduction& reduction, const std::string& title,
                      const std::string& caption);
};

} // namespace Orvo::Render
