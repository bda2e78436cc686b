#include "DemoSignal.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace Orvo::Render
{

namespace
{

constexpr unsigned kRandomState = 20261221u;
constexpr double kTempoBpm = 120.0;

} // namespace

std::vector<double> DemoSignal::generate()
{
    const int frames = static_cast<int>(kDurationSeconds * kSampleRate);
    std::vector<double> out(static_cast<size_t>(frames), 0.0);
    const double twoPi = 2.0 * std::numbers::pi;
    const double beat = 60.0 / kTempoBpm;

    // Sustained tone: a soft saw-like chord (A2 then C3), about -20 dBFS,
    // with a slow fade-in so the compressor's quiet passage is audible.
    for (int n = 0; n < frames; ++n)
    {
        const double t = double(n) / kSampleRate;
        const double f0 = t < kDurationSeconds / 2 ? 110.0 : 130.81;
        double tone = 0.0;
        for (int h = 1; h <= 6; ++h)
            tone += std::sin(twoPi * f0 * h * t) / h;
        const double fade = std::min(1.0, t / 0.5);
        out[size_t(n)] = 0.06 * fade * tone;
    }

    // Kick on every beat: a sine sweeping 150 Hz -> 45 Hz with a fast decay.
    for (double start = 0.25; start < kDurationSeconds - 0.3; start += beat)
    {
        const int first = static_cast<int>(start * kSampleRate);
        double phase = 0.0;
        for (int n = first; n < std::min(frames, first + kSampleRate / 2); ++n)
        {
            const double t = double(n - first) / kSampleRate;
            const double freq = 45.0 + 105.0 * std::exp(-t / 0.03);
            phase += twoPi * freq / kSampleRate;
            out[size_t(n)] += 0.85 * std::exp(-t / 0.12) * std::sin(phase);
        }
    }

    // Snare on the off-beats: band-limited noise with a short body tone.
    std::minstd_rand random(kRandomState);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    for (double start = 0.25 + beat / 2; start < kDurationSeconds - 0.3; start += beat)
    {
        const int first = static_cast<int>(start * kSampleRate);
        double lowPassed = 0.0;
        for (int n = first; n < std::min(frames, first + kSampleRate / 4); ++n)
        {
            const double t = double(n - first) / kSampleRate;
            const double white = noise(random);
            lowPassed += 0.5 * (white - lowPassed);
            const double body = std::sin(twoPi * 190.0 * t) * std::exp(-t / 0.04);
            out[size_t(n)] += std::exp(-t / 0.06) * (0.45 * lowPassed + 0.3 * body);
        }
    }
    return out;
}

} // namespace Orvo::Render
