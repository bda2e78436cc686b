#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace Orvo::PluginTest
{

// A plain sample-by-sample model of the compressor chain with its own copy of
// the curve, to compare the plugin's output with. Settings are given in filter
// units (factors, linear threshold); `fromParams` maps the plugin's parameter
// values to them with the plugin's own parameter mapping.
struct ChainModel
{
    double memory = 0.0;
    double attack = 1.0;
    double release = 1.0;
    double inverseThreshold = 1.0;
    double ratio = 1.0;
    double softness = 0.0001;
    double color = 0.0;
    double quality = 0.0;
    double volume = 1.0;
    double dryWet = 1.0;
    bool tablePath = true; // the gain table is complete

    double power = 0.0;    // the follower's last output
    double smoothed = 0.0; // the smoother's last output

    static double timeFactor(double ms, double rate)
    {
        return ms == 0.0 ? 0.0 : std::exp(-1000.0 / (rate * ms));
    }

    // values: the ten plain parameter values in index order.
    static ChainModel fromParams(const std::vector<double>& values, double rate)
    {
        ChainModel m;
        m.setTimes(values, rate);
        m.inverseThreshold = 1.0 / std::pow(10.0, values[3] / 10.0);
        m.ratio = values[4];
        m.softness = std::pow(10.0, values[5]);
        m.color = values[6];
        m.quality = values[7];
        m.volume = std::pow(10.0, values[8] / 20.0);
        m.dryWet = values[9];
        return m;
    }

    void setTimes(const std::vector<double>& values, double rate)
    {
        memory = timeFactor(values[0], rate);
        attack = timeFactor(values[1], rate);
        release = timeFactor(values[2], rate);
    }

    void restartFollowers() { power = smoothed = 0.0; }

    double curve(double x) const
    {
        if (x == 0.0)
            return 1.0;
        const double level = std::log10(x) * 10.0;
        const double squared = level * level;
        const double knee = std::sqrt(squared + softness);
        const double exponent = ((knee + level) / -40.0) * (ratio - 1.0) / ratio;
        return std::pow(10.0, exponent) + std::exp(-(squared * quality)) * color;
    }

    double gain(double level) const
    {
        const double x = inverseThreshold * level;
        if (!tablePath)
            return curve(x);
        const double p = x * 64.0;
        const std::int64_t last = 262143;
        const std::int64_t position = (p >= 0.0 && p < 262144.0) ? static_cast<std::int64_t>(p) : last;
        return curve(static_cast<double>(position) / 64.0);
    }

    double step(double x)
    {
        power = memory * power + ((1.0 - memory) * x) * x;
        const double f = power < smoothed ? release : attack;
        smoothed = (1.0 - f) * power + f * smoothed;
        const double wet = gain(smoothed) * x * volume;
        return dryWet * wet + (1.0 - dryWet) * x;
    }

    std::vector<double> run(const std::vector<double>& input)
    {
        std::vector<double> out;
        out.reserve(input.size());
        for (double x : input)
            out.push_back(step(x));
        return out;
    }
};

// Noise with a fixed random state, in bursts of different loudness, so that the
// level rises and falls across the threshold many times.
inline std::vector<double> burstyNoise(std::size_t count, unsigned randomState = 12345)
{
    std::mt19937 engine(randomState);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::vector<double> out(count);
    double level = 0.5;
    for (std::size_t i = 0; i < count; ++i)
    {
        if (i % 700 == 0)
            level = std::uniform_real_distribution<double>(0.01, 1.5)(engine);
        out[i] = level * noise(engine);
    }
    return out;
}

} // namespace Orvo::PluginTest
