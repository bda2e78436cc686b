/*
 * Turns two streamed waveforms and a list of gain reduction values into one PNG. WaveformEnvelope
 * is fed block by block through add, which folds each sample into the pixel columns it falls in,
 * so memory grows with the columns and not with the length. WaveformPlot::write then draws both
 * envelopes over a shared time axis and the reduction curve in a second chart below. The helpers
 * at the top choose tick steps and label decimals for the axes.
 */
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
    // The span must be above zero, since log10 of zero gives no usable power. Span 7.2 with 5
    // ticks: raw is 1.44 and power 1, so 1 is too small and 2 is returned.
    const double raw = span / std::max(ticks, 1);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw)
            return m * power;
    // Reached only if rounding leaves 10 * power just below raw.
    return 10.0 * power;
}

int decimalsFor(double step)
{
    // The 1e-9 absorbs rounding in log10, so 0.01 gives 2 decimals and not 3; 0.5 gives 1.
    return step >= 1.0 ? 0 : int(std::ceil(-std::log10(step) - 1e-9));
}

} // namespace

WaveformEnvelope::WaveformEnvelope(int columns, long long expectedFrames)
    : columns_(std::max(columns, 1)), frames_(std::max(expectedFrames, 0LL)),
      low_(std::size_t(columns_), 0.0), high_(std::size_t(columns_), 0.0),
      seen_(std::size_t(columns_), false)
{
}

long long WaveformEnvelope::begin(long long c) const
{
    return (long long)(double(c) * double(frames_) / double(columns_));
}

long long WaveformEnvelope::end(long long c) const
{
    // At least one sample per column, even when columns outnumber samples: with 4 columns over 2
    // frames, columns 0 and 1 both take sample 0, columns 2 and 3 sample 1.
    const long long b =
        std::max(begin(c) + 1, (long long)(double(c + 1) * double(frames_) / double(columns_)));
    return std::min(b, frames_);
}

void WaveformEnvelope::add(const double* x, std::size_t n)
{
    // The peak counts every sample, also those beyond the announced length, which no column takes.
    for (std::size_t i = 0; i < n; ++i)
        peak_ = std::max(peak_, std::fabs(x[i]));
    // Stream position of x[0]; subtracting it turns a stream index into an index in this block.
    const long long from = position_;
    const long long to = std::min(frames_, position_ + (long long)n);
    position_ += (long long)n;
    // Each column takes the part of [from, to) it covers; with fewer samples
    // than columns, neighbouring columns share samples.
    for (long long c = first_; c < columns_ && begin(c) < to; ++c)
    {
        const long long a = std::max(begin(c), from);
        const long long b = std::min(end(c), to);
        if (a >= b)
            continue;
        // A column may span several blocks, so it continues from its stored extremes. The first
        // sample starts a new column, as starting from the stored 0.0 would pull zero into the
        // range.
        double mn = seen_[std::size_t(c)] ? low_[std::size_t(c)] : x[a - from];
        double mx = seen_[std::size_t(c)] ? high_[std::size_t(c)] : x[a - from];
        for (long long i = a; i < b; ++i)
        {
            mn = std::min(mn, x[i - from]);
            mx = std::max(mx, x[i - from]);
        }
        low_[std::size_t(c)] = mn;
        high_[std::size_t(c)] = mx;
        seen_[std::size_t(c)] = true;
    }
    // Finished columns are skipped by the next call; one that ends beyond this block stays first
    // and is picked up again.
    while (first_ < columns_ && end(first_) <= to)
        ++first_;
}

int WaveformPlot::envelopeColumns()
{
    // Nothing is drawn or saved here; the chart exists only to tell its plot width, and gets the
    // same outer width as the panels in write.
    Canvas canvas(kWidth, 64, IColor{255, 0, 0, 0});
    Chart waves(canvas, {0, 0, kWidth, 440}, "", {}, {});
    return waves.plotArea().width();
}

void WaveformPlot::write(const std::string& path, const WaveformEnvelope& input,
                         const WaveformEnvelope& output, double durationSeconds,
                         const SignalAnalysis::GainReduction& reduction, const std::string& title,
                         const std::string& caption)
{
    Canvas canvas(kWidth, kHeight, IColor{255, 252, 252, 250});
    // Keeps the time span above zero, which niceStep needs.
    const double duration = std::max(durationSeconds, 1e-3);
    const double timeStep = niceStep(duration, 10);

    // Full scale is always in view, and louder peaks round up to the next half: 1.2 gives a range
    // of 1.5.
    const double peak = std::max({1.0, input.peak(), output.peak()});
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
    const double dx = duration / double(input.low().size());
    waves.plotEnvelope(input.low(), input.high(), 0.0, dx, kInputColor);
    waves.plotEnvelope(output.low(), output.high(), 0.0, dx, kOutputColor);
    waves.horizontalMarker(0.0, IColor{255, 120, 120, 120}, false);
    waves.drawLegend({{"input", kInputColor}, {"output", kOutputColor}});

    // Starting at 0 and 3 dB keeps the axis from collapsing when there is little or no reduction.
    double top = 3.0;
    double bottom = 0.0;
    for (double r : reduction.reductionDb)
    {
        top = std::max(top, r);
        bottom = std::min(bottom, r);
    }
    // Both ends move outward to whole steps: a largest value of 7.2 dB gives step 2 and an axis
    // from 0 to 8.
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
        // A lone window has no second point to draw a line to, so it becomes a dash half a window
        // long.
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
        // An explicit segment flag decides where there is one; otherwise a pause longer than one
        // and a half windows does.
        const bool broken = i < reduction.newSegment.size()
                                ? bool(reduction.newSegment[i])
                                : reduction.timeSeconds[i] - (xs.empty() ? 0.0 : xs.back()) > gap;
        if (!xs.empty() && broken)
            flush();
        xs.push_back(reduction.timeSeconds[i]);
        ys.push_back(reduction.reductionDb[i]);
    }
    // No break follows the last run, so it is drawn here.
    flush();
    gr.drawLegend({{"gain reduction", kReductionColor}});

    canvas.savePng(path);
}

} // namespace Orvo::Render
