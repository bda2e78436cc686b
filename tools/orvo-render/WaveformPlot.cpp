#include "WaveformPlot.h"

#include "Chart.h"

#include <algorithm>
#include <cmath>

namespace Orvo::Render
{

namespace
{

constexpr IColor kInputColor{255, 170, 170, 178};
constexpr IColor kOutputColor{200, 20, 90, 200};
constexpr IColor kReductionColor{255, 205, 60, 30};

// A tick step of 1, 2 or 5 times a power of ten giving about `ticks` ticks.
double niceStep(double span, int ticks)
{
    const double raw = span / std::max(ticks, 1);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw)
            return m * power;
    return 10.0 * power;
}

int decimalsFor(double step)
{
    return step >= 1.0 ? 0 : int(std::ceil(-std::log10(step) - 1e-9));
}

// Smallest and largest sample of each pixel column.
void envelope(const std::vector<double>& x, int columns, std::vector<double>& lo,
              std::vector<double>& hi)
{
    lo.assign(std::size_t(columns), 0.0);
    hi.assign(std::size_t(columns), 0.0);
    if (x.empty())
        return;
    for (int c = 0; c < columns; ++c)
    {
        const std::size_t a = std::size_t(double(c) * double(x.size()) / columns);
        const std::size_t b =
            std::max(a + 1, std::size_t(double(c + 1) * double(x.size()) / columns));
        double mn = x[a], mx = x[a];
        for (std::size_t i = a; i < std::min(b, x.size()); ++i)
        {
            mn = std::min(mn, x[i]);
            mx = std::max(mx, x[i]);
        }
        lo[std::size_t(c)] = mn;
        hi[std::size_t(c)] = mx;
    }
}

} // namespace

void WaveformPlot::write(const std::string& path, const std::vector<double>& input,
                         const std::vector<double>& output, int sampleRate,
                         const SignalAnalysis::GainReduction& reduction, const std::string& title,
                         const std::string& caption)
{
    Canvas canvas(kWidth, kHeight, IColor{255, 252, 252, 250});
    const double seconds = sampleRate > 0 ? double(input.size()) / sampleRate : 0.0;
    const double duration = std::max(seconds, 1e-3);
    const double timeStep = niceStep(duration, 10);

    double peak = 1.0;
    for (const auto* x : {&input, &output})
        for (double v : *x)
            peak = std::max(peak, std::fabs(v));
    const double range = std::ceil(peak * 2.0) / 2.0;

    Chart::Axis time{0.0, duration, timeStep, decimalsFor(timeStep), "time (s)"};
    Chart::Axis amplitude{-range, range, niceStep(2 * range, 8),
                          decimalsFor(niceStep(2 * range, 8)), "amplitude (full scale = 1)"};
    // The settings on a line of their own above both panels.
    constexpr int kCaption = 24;
    canvas.drawText(Chart::textStyle(13, IColor{255, 60, 60, 60}), {0, 4, kWidth, kCaption - 2},
                    caption);
    Chart waves(canvas, {0, kCaption, kWidth, 440}, title, time, amplitude);
    waves.drawFrame();
    const int columns = waves.plotArea().width();
    std::vector<double> lo, hi;
    const double dx = duration / columns;
    envelope(input, columns, lo, hi);
    waves.plotEnvelope(lo, hi, 0.0, dx, kInputColor);
    envelope(output, columns, lo, hi);
    waves.plotEnvelope(lo, hi, 0.0, dx, kOutputColor);
    waves.horizontalMarker(0.0, IColor{255, 120, 120, 120}, false);
    waves.drawLegend({{"input", kInputColor}, {"output", kOutputColor}});

    double top = 3.0;
    double bottom = 0.0;
    for (double r : reduction.reductionDb)
    {
        top = std::max(top, r);
        bottom = std::min(bottom, r);
    }
    const double grStep = niceStep(top - bottom, 5);
    top = std::ceil(top / grStep) * grStep;
    bottom = std::floor(bottom / grStep) * grStep;
    Chart::Axis grAxis{bottom, top, grStep, decimalsFor(grStep), "gain reduction (dB)"};
    Chart gr(canvas, {0, 440, kWidth, kHeight},
             "Gain reduction (10 ms windows, make-up gain taken out)", time, grAxis);
    gr.drawFrame();
    // Gaps where the input is too quiet to measure are left open.
    const double gap = 1.5 * SignalAnalysis::kWindowSeconds;
    std::vector<double> xs, ys;
    auto flush = [&]()
    {
        if (xs.size() == 1)
        {
            xs.push_back(xs[0] + SignalAnalysis::kWindowSeconds / 2);
            ys.push_back(ys[0]);
        }
        gr.plotLine(xs, ys, kReductionColor, 2);
        xs.clear();
        ys.clear();
    };
    for (std::size_t i = 0; i < reduction.timeSeconds.size(); ++i)
    {
        if (!xs.empty() && reduction.timeSeconds[i] - xs.back() > gap)
            flush();
        xs.push_back(reduction.timeSeconds[i]);
        ys.push_back(reduction.reductionDb[i]);
    }
    flush();
    gr.drawLegend({{"gain reduction", kReductionColor}});

    canvas.savePng(path);
}

} // namespace Orvo::Render
