#include "SignalAnalysis.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Orvo::Render
{

double SignalAnalysis::toDb(double amplitude)
{
    if (!(amplitude > 0.0))
        return -std::numeric_limits<double>::infinity();
    return 20.0 * std::log10(amplitude);
}

SignalAnalysis::Levels SignalAnalysis::levels(const std::vector<std::vector<double>>& channels)
{
    double peak = 0.0;
    double sumSquares = 0.0;
    size_t count = 0;
    for (const auto& channel : channels)
    {
        for (double x : channel)
        {
            peak = std::max(peak, std::fabs(x));
            sumSquares += x * x;
        }
        count += channel.size();
    }
    Levels result;
    result.peakDb = toDb(peak);
    result.rmsDb = count == 0 ? toDb(0.0) : toDb(std::sqrt(sumSquares / double(count)));
    return result;
}

SignalAnalysis::GainReduction
SignalAnalysis::gainReduction(const std::vector<std::vector<double>>& input,
                              const std::vector<std::vector<double>>& output, int sampleRate,
                              double makeupDb)
{
    GainReduction result;
    if (input.empty() || input.size() != output.size() || sampleRate <= 0)
        return result;
    const size_t frames = std::min(input[0].size(), output[0].size());
    const size_t window = std::max<size_t>(1, static_cast<size_t>(kWindowSeconds * sampleRate));
    // Power of the gate level, per sample.
    const double gatePower = std::pow(10.0, kGateDb / 10.0);

    double sum = 0.0;
    for (size_t start = 0; start < frames; start += window)
    {
        const size_t n = std::min(window, frames - start);
        double inPower = 0.0;
        double outPower = 0.0;
        for (size_t c = 0; c < input.size(); ++c)
        {
            for (size_t i = start; i < start + n; ++i)
            {
                inPower += input[c][i] * input[c][i];
                outPower += output[c][i] * output[c][i];
            }
        }
        const double samples = double(n * input.size());
        if (inPower / samples < gatePower)
            continue;
        const double gainDb = 10.0 * std::log10(std::max(outPower, 1e-300) / inPower);
        const double reduction = makeupDb - gainDb;
        result.timeSeconds.push_back((double(start) + double(n) / 2.0) / sampleRate);
        result.reductionDb.push_back(reduction);
        sum += reduction;
    }
    if (!result.reductionDb.empty())
    {
        result.maxDb = *std::max_element(result.reductionDb.begin(), result.reductionDb.end());
        result.meanDb = sum / double(result.reductionDb.size());
    }
    return result;
}

} // namespace Orvo::Render
