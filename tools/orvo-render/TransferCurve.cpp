/*
 * Measures how steady input levels come out of the plug-in and draws the result as a PNG. measure
 * steps one processor through rising levels and keeps the last output sample of each as a point.
 * write takes such a curve, with an optional reference curve, and draws two charts side by side on
 * one canvas: output level on the left, gain on the right. Both share the input axis and the
 * threshold marker, and their vertical ranges are worked out from the finite points of both curves
 * before anything is plotted.
 */
#include "TransferCurve.h"

#include "ChannelProcessor.h"
#include "Chart.h"
#include "SignalAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Orvo::Render
{

namespace
{

constexpr int kWidth = 1200;
constexpr int kHeight = 560;
constexpr IColor kCurveColor{255, 20, 90, 200};
constexpr IColor kReferenceColor{255, 150, 150, 150};
constexpr IColor kThresholdColor{255, 205, 60, 30};
constexpr IColor kUnityColor{255, 120, 170, 120};

std::vector<double> inputs(const std::vector<TransferCurve::Point>& c)
{
    std::vector<double> v;
    for (const auto& p : c)
        v.push_back(p.inputDb);
    return v;
}

std::vector<double> outputs(const std::vector<TransferCurve::Point>& c)
{
    std::vector<double> v;
    for (const auto& p : c)
        v.push_back(p.outputDb);
    return v;
}

std::vector<double> gains(const std::vector<TransferCurve::Point>& c)
{
    std::vector<double> v;
    for (const auto& p : c)
        v.push_back(p.outputDb - p.inputDb);
    return v;
}

// Each dash joins three points and the next begins four further on: 0 to 2, then 4 to 6, with 2 to
// 4 left blank. The loop condition leaves at least two points for the last dash. Both vectors must
// have the same length.
void dashedSeries(Chart& chart, const std::vector<double>& xs, const std::vector<double>& ys,
                  IColor color)
{
    // Every other stretch of two points: reads as a dashed curve.
    for (std::size_t i = 0; i + 1 < xs.size(); i += 4)
    {
        const std::size_t e = std::min(xs.size(), i + 3);
        chart.plotLine({xs.begin() + long(i), xs.begin() + long(e)},
                       {ys.begin() + long(i), ys.begin() + long(e)}, color);
    }
}

} // namespace

std::vector<TransferCurve::Point>
TransferCurve::measure(PluginHost& host, const PluginSettings& settings, double sampleRate,
                       const std::vector<PluginSettings::Change>& extraChanges)
{
    constexpr int kBlock = 1024;
    // One processor serves the whole sweep, so its state carries over from level to level; the
    // settling time has to outlast that.
    ChannelProcessor processor(host, settings, sampleRate, kBlock, 64, extraChanges);
    const int settleSamples = int(kSettleSeconds * sampleRate);
    std::vector<double> in(kBlock), out(kBlock);
    std::vector<Point> curve;
    // Rounding keeps a slightly low quotient from losing the last step. The loop includes both
    // ends, giving steps + 1 points, and works out each level from k so that errors do not add up.
    const int steps = int(std::lround((kHighestDb - kLowestDb) / kStepDb));
    for (int k = 0; k <= steps; ++k)
    {
        const double levelDb = kLowestDb + k * kStepDb;
        // Every sample holds the same value, 0.1 for -20 dB, so peak and RMS of the input agree.
        std::fill(in.begin(), in.end(), std::pow(10.0, levelDb / 20.0));
        // Runs whole blocks until the settling time is covered: 48000 samples take 47 blocks, or
        // 48128 samples.
        for (int done = 0; done < settleSamples; done += kBlock)
            processor.process(in.data(), out.data(), kBlock);
        // The last sample has had the longest time to settle. Its magnitude is used because the
        // output may be negative, and an output of exactly 0 is stored as -inf.
        curve.push_back({levelDb, SignalAnalysis::toDb(std::fabs(out[kBlock - 1]))});
    }
    return curve;
}

void TransferCurve::write(const std::string& path, const std::vector<Point>& curve,
                          const std::vector<Point>& reference, const Marks& marks)
{
    Canvas canvas(kWidth, kHeight, IColor{255, 252, 252, 250});

    // The ranges start at the sweep's own limits and at 0 dB gain, so the data can only widen them
    // and the 1:1 and zero lines stay inside.
    double lowOut = kLowestDb, highOut = kHighestDb;
    double lowGain = 0.0, highGain = 0.0;
    for (const auto* c : {&curve, &reference})
        for (const auto& p : *c)
        {
            // A single -inf would otherwise make the lower axis limits infinite.
            if (!std::isfinite(p.outputDb))
                continue;
            lowOut = std::min(lowOut, p.outputDb);
            highOut = std::max(highOut, p.outputDb);
            lowGain = std::min(lowGain, p.outputDb - p.inputDb);
            highGain = std::max(highGain, p.outputDb - p.inputDb);
        }
    lowOut = std::floor(lowOut / 10.0) * 10.0;
    highOut = std::ceil(highOut / 10.0) * 10.0;
    // Gains from -9.5 to 0.5 dB span 10, so the step is 2. The limits round outwards to -10 and 2,
    // and one more step on each side makes them -12 and 4.
    const double gainStep = highGain - lowGain > 24.0 ? 6.0 : highGain - lowGain > 8.0 ? 2.0 : 1.0;
    lowGain = std::floor(lowGain / gainStep) * gainStep - gainStep;
    highGain = std::ceil(highGain / gainStep) * gainStep + gainStep;

    const Chart::Axis inputAxis{kLowestDb, kHighestDb, 6.0, 0, "input level (dBFS, steady)"};
    char threshold[64];
    std::snprintf(threshold, sizeof threshold, "threshold %.1f dB", marks.thresholdDb);

    Chart levels(canvas, {0, 24, kWidth / 2, kHeight}, "Output level", inputAxis,
                 {lowOut, highOut, 10.0, 0, "output level (dBFS)"});
    levels.drawFrame();
    levels.plotLine({kLowestDb, kHighestDb}, {kLowestDb, kHighestDb}, kUnityColor);
    // Drawn before the measured curve, so that the curve stays on top where they coincide.
    if (!reference.empty())
        dashedSeries(levels, inputs(reference), outputs(reference), kReferenceColor);
    levels.plotLine(inputs(curve), outputs(curve), kCurveColor, 2);
    levels.verticalMarker(marks.thresholdDb, kThresholdColor, threshold);
    std::vector<Chart::LegendEntry> legend{{"measured curve", kCurveColor},
                                           {"1:1 (no change)", kUnityColor}};
    if (!reference.empty())
        legend.push_back({"same with Color 0", kReferenceColor});
    levels.drawLegend(legend);

    Chart gain(canvas, {kWidth / 2, 24, kWidth, kHeight}, "Gain (output - input)", inputAxis,
               {lowGain, highGain, gainStep, 0, "gain (dB)"});
    gain.drawFrame();
    gain.horizontalMarker(0.0, kUnityColor, false);
    if (!reference.empty())
        dashedSeries(gain, inputs(reference), gains(reference), kReferenceColor);
    gain.plotLine(inputs(curve), gains(curve), kCurveColor, 2);
    gain.verticalMarker(marks.thresholdDb, kThresholdColor, threshold);
    if (marks.color != 0.0)
    {
        // A positive colour lifts the gain around the threshold, a negative
        // one lowers it: label the bump above it or the dip below it.
        const bool bump = marks.color > 0.0;
        char label[64];
        std::snprintf(label, sizeof label, "color %s (Color %.2f)", bump ? "bump" : "dip",
                      marks.color);
        const IText style = Chart::textStyle(12, kCurveColor, IText::Align::Center, true);
        const int x = int(std::lround(gain.toPixelX(marks.thresholdDb)));
        // Takes the gain of the curve point less than half a step from the threshold. If there is
        // none, the label is placed at 0 dB.
        double atThreshold = 0.0;
        for (const auto& p : curve)
            if (std::fabs(p.inputDb - marks.thresholdDb) < kStepDb / 2)
                atThreshold = p.outputDb - p.inputDb;
        // Pixel rows count downwards and y is the top of a box 16 high, so -26 leaves 10 pixels
        // between a bump's label and the curve.
        const int y = int(std::lround(gain.toPixelY(atThreshold))) + (bump ? -26 : 24);
        canvas.drawText(style, {x - 110, y, x + 110, y + 16}, label);
    }
    std::vector<Chart::LegendEntry> gainLegend{{"measured gain", kCurveColor}};
    if (!reference.empty())
        gainLegend.push_back({"same with Color 0", kReferenceColor});
    gain.drawLegend(gainLegend);

    const IText heading = Chart::textStyle(13, IColor{255, 60, 60, 60}, IText::Align::Center);
    // Fits in the top 24 pixels, which both charts leave free.
    canvas.drawText(heading, {0, 4, kWidth, 22}, "Static transfer curve: " + marks.settingsText);
    canvas.savePng(path);
}

} // namespace Orvo::Render
