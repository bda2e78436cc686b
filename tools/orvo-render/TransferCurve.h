#pragma once

#include "PluginHost.h"
#include "PluginSettings.h"

#include <string>
#include <vector>

namespace Orvo::Render
{

// The static transfer curve of the current settings, measured by running the
// plug-in: a steady (constant) input at each level until the output has
// settled, then the output level. With a constant input the power level the
// threshold refers to equals the input level in dB, so the threshold is a
// point on the input axis.
class TransferCurve
{
public:
    static constexpr double kLowestDb = -60.0;
    static constexpr double kHighestDb = 6.0;
    static constexpr double kStepDb = 0.5;
    // Many times the longest time constant (100 ms) of the level detection.
    static constexpr double kSettleSeconds = 1.0;

    struct Point
    {
        double inputDb;
        double outputDb;
    };

    static std::vector<Point> measure(PluginHost& host, const PluginSettings& settings,
                                      double sampleRate,
                                      const std::vector<PluginSettings::Change>& extraChanges = {});

    struct Marks
    {
        double thresholdDb = 0.0;
        double color = 0.0;
        std::string settingsText; // one line of the settings for the title
    };

    // Output level against input level beside the gain (output - input), with
    // the threshold marked; `reference` (Color 0, may be empty) is drawn
    // dashed so the color bump stands out.
    static void write(const std::string& path, const std::vector<Point>& curve,
                      const std::vector<Point>& reference, const Marks& marks);
};

} // namespace Orvo::Render
