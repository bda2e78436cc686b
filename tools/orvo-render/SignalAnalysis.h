#pragma once

#include <vector>

namespace Orvo::Render
{

// Level figures of the summary and the plots.
class SignalAnalysis
{
public:
    // Levels below this count as silence: no gain reduction is measured there.
    static constexpr double kGateDb = -60.0;
    static constexpr double kWindowSeconds = 0.010;

    struct Levels
    {
        double peakDb = 0.0; // dBFS of the largest magnitude; -inf for silence
        double rmsDb = 0.0;  // dBFS of the root mean square over all samples
    };

    // Over every sample of every channel.
    static Levels levels(const std::vector<std::vector<double>>& channels);

    // Gain reduction, window by window: the RMS of the output over the RMS of
    // the input in 10 ms windows (all channels together), in dB, with the
    // make-up gain taken out and the sign turned so that compression is
    // positive. Windows whose input is below kGateDb are left out.
    struct GainReduction
    {
        std::vector<double> timeSeconds; // window centres
        std::vector<double> reductionDb; // one per measured window
        double maxDb = 0.0;
        double meanDb = 0.0;
    };
    static GainReduction gainReduction(const std::vector<std::vector<double>>& input,
                                       const std::vector<std::vector<double>>& output,
                                       int sampleRate, double makeupDb);

    static double toDb(double amplitude);
};

} // namespace Orvo::Render
