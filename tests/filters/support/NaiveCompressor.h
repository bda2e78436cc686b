/*
 * Computes the compressor's output sample by sample without any filter objects, for one channel or
 * for linked channels. The constructor tabulates the gain curve once, and both run methods then
 * only read that table and the settings. Their follower state is local, so every call starts from
 * rest and the whole signal must be passed in one call.
 */
#pragma once

#include "tests/filters/support/CompressorSettings.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace Orvo::FilterTest {

// The factor for one sample, chosen so that a follower keeps 1/e of its distance after the given
// time: 10 ms at 44100 Hz spans 441 samples, giving exp(-1/441), about 0.99773. Zero milliseconds
// at a positive rate gives 0, so there is no smoothing.
inline double timeFactor(double milliseconds, double rate)
{
    return std::exp(-1000.0 / (rate * milliseconds));
}

// The whole compressor written as one plain loop from its formulas, with its own gain table.
class NaiveCompressor
{
public:
    explicit NaiveCompressor(const CompressorSettings& s) : s(s), table(262144)
    {
        for (std::size_t i = 0; i < table.size(); ++i)
        {
            // Entry i holds the gain for a power of i / 64 times the threshold, so the table
            // reaches just below 4096 times.
            table[i] = curve(static_cast<double>(i) / 64.0);
        }
    }

    std::vector<double> run(const std::vector<double>& input) const
    {
        std::vector<double> output(input.size());
        const double inverseThreshold = 1.0 / s.threshold;
        const double volume = std::pow(10.0, s.volumeDb / 20.0);
        double power = 0.0;
        double smoothed = 0.0;
        for (std::size_t n = 0; n < input.size(); ++n)
        {
            const double x = input[n];
            // The grouping matters: multiplying x by itself first can round differently in the
            // last bits.
            power = s.memory * power + ((1.0 - s.memory) * x) * x;
            const double f = power < smoothed ? s.release : s.attack;
            smoothed = (1.0 - f) * power + f * smoothed;
            // With smoothed 0.5 and threshold 0.25 the position is 128, which reads curve(2.0).
            // Positions past the table, and NaN, fail the comparison and take the last entry.
            const double position = (inverseThreshold * smoothed) * 64.0;
            const std::size_t entry = position > -1.0 && position < 262144.0
                                          ? static_cast<std::size_t>(std::trunc(position))
                                          : 262143;
            const double processed = (table[entry] * x) * volume;
            output[n] = s.dryWet * processed + (1.0 - s.dryWet) * x;
        }
        return output;
    }

    // The linked compressor: each channel's power followed on its own, the larger power (the
    // first channel's of equal ones) smoothed and turned into one gain, that gain applied to
    // every channel, make-up and mix per channel with the channel's own input as dry signal.
    // The inputs are finite and the channels equally long.
    std::vector<std::vector<double>> runLinked(const std::vector<std::vector<double>>& input) const
    {
        const std::size_t channels = input.size();
        const std::size_t length = channels > 0 ? input[0].size() : 0;
        std::vector<std::vector<double>> output(channels, std::vector<double>(length));
        const double inverseThreshold = 1.0 / s.threshold;
        const double volume = std::pow(10.0, s.volumeDb / 20.0);
        std::vector<double> power(channels, 0.0);
        double smoothed = 0.0;
        for (std::size_t n = 0; n < length; ++n)
        {
            double level = 0.0;
            for (std::size_t c = 0; c < channels; ++c)
            {
                const double x = input[c][n];
                power[c] = s.memory * power[c] + ((1.0 - s.memory) * x) * x;
                if (c == 0 || power[c] > level)
                {
                    level = power[c];
                }
            }
            const double f = level < smoothed ? s.release : s.attack;
            smoothed = (1.0 - f) * level + f * smoothed;
            const double position = (inverseThreshold * smoothed) * 64.0;
            const std::size_t entry = position > -1.0 && position < 262144.0
                                          ? static_cast<std::size_t>(std::trunc(position))
                                          : 262143;
            // A second loop, because the gain depends on the largest power over all channels.
            for (std::size_t c = 0; c < channels; ++c)
            {
                const double x = input[c][n];
                const double processed = (table[entry] * x) * volume;
                output[c][n] = s.dryWet * processed + (1.0 - s.dryWet) * x;
            }
        }
        return output;
    }

private:
    double curve(double x) const
    {
        // Zero would make level minus infinity and knee plus infinity, whose sum is NaN.
        if (x == 0.0)
        {
            return 1.0;
        }
        const double level = std::log10(x) * 10.0;
        const double squared = level * level;
        const double knee = std::sqrt(squared + s.softness);
        // Half of knee + level is a rounded max(level, 0). With softness 0, ratio 4 and level 20
        // the exponent is -0.75, a gain of -15 dB, which leaves 5 of the 20 dB above the
        // threshold.
        const double exponent = ((knee + level) / -40.0) * (s.ratio - 1.0) / s.ratio;
        // The second term adds the full color at the threshold, where level is 0, and with a
        // positive quality fades on both sides.
        return std::pow(10.0, exponent) + std::exp(-(squared * s.quality)) * s.color;
    }

    CompressorSettings s;
    std::vector<double> table;
};

} // namespace Orvo::FilterTest
