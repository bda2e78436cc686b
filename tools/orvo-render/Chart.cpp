/*
 * Draws one plot panel onto a borrowed canvas, turning data values into pixels through two linear
 * maps fixed by the axes and the inner plotting rectangle. The frame goes first, because it paints
 * over the whole panel; series and markers follow, and the legend comes last so that its box
 * covers them. Series and markers narrow the canvas clip to the plotting rectangle and reset it on
 * the way out, so a clip set by the caller does not survive a call.
 */
#include "Chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Orvo::Render
{

namespace
{

// The first component is the opacity, 255 being opaque; the legend box uses 215 to let the curves
// show through.
constexpr IColor kBackground{255, 252, 252, 250};
constexpr IColor kPlotBackground{255, 255, 255, 255};
constexpr IColor kGrid{255, 225, 225, 228};
constexpr IColor kAxis{255, 60, 60, 60};
constexpr IColor kText{255, 30, 30, 30};

constexpr int kMarginLeft = 64;
constexpr int kMarginRight = 28; // room for half the last tick number
constexpr int kMarginTop = 30;
constexpr int kMarginBottom = 44;
constexpr int kTickLength = 5;
constexpr int kSmallText = 12;

// With 2 decimals the zero threshold is 0.005, so -0.003 prints as "0.00" and not "-0.00".
std::string formatNumber(double value, int decimals)
{
    char text[32];
    // Avoid printing "-0" for a tick that is zero up to rounding.
    if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals))
        value = 0.0;
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

} // namespace

// The margins come off the panel once, here: a 400 x 300 panel at the origin gets a plotting area
// from 64 to 372 across and from 30 to 256 down. The canvas is held by reference and must outlive
// the chart.
Chart::Chart(Canvas& canvas, const IRect& panel, std::string title, Axis x, Axis y)
    : canvas_(canvas), panel_(panel), plot_{panel.L + kMarginLeft, panel.T + kMarginTop,
                                            panel.R - kMarginRight, panel.B - kMarginBottom},
      title_(std::move(title)), x_(std::move(x)), y_(std::move(y))
{
}

IText Chart::textStyle(int size, IColor color, IText::Align align, bool bold)
{
    IText style(size, color, "DejaVu Sans", bold, align);
    style.quality = IText::Quality::AntiAliased;
    return style;
}

// The right edge is exclusive, hence the width - 1: with the area from 64 to 372 and an axis of 0
// to 1, 0 lands on 64 and 1 on 371, the last column inside. Values beyond the axis are not clamped
// but map outside the area, where the clip cuts them off. The axis ends must differ, as their
// distance is the divisor.
float Chart::toPixelX(double x) const
{
    const double t = (x - x_.min) / (x_.max - x_.min);
    return float(plot_.L + t * (plot_.width() - 1));
}

// Pixel rows grow downwards, so the minimum sits on the bottom row (B - 1) and the maximum on the
// top row (T).
float Chart::toPixelY(double y) const
{
    const double t = (y - y_.min) / (y_.max - y_.min);
    return float(plot_.B - 1 - t * (plot_.height() - 1));
}

void Chart::drawFrame()
{
    canvas_.resetClip();
    canvas_.fillRect(panel_, kBackground);
    canvas_.fillRect(plot_, kPlotBackground);

    const IText tickText = textStyle(kSmallText, kText, IText::Align::Center);
    const IText tickTextRight = textStyle(kSmallText, kText, IText::Align::Far);

    // Ticks at whole multiples of the step; the index form keeps the
    // positions free of accumulated rounding.
    const long firstX = long(std::ceil(x_.min / x_.tickStep - 1e-9));
    // The slack of a billionth of a step keeps a tick that rounding pushes just past the maximum.
    // An axis of 0 to 1 with step 0.25 gives k = 0 to 4. The step must be above zero.
    for (long k = firstX; k * x_.tickStep <= x_.max + 1e-9 * x_.tickStep; ++k)
    {
        const double v = k * x_.tickStep;
        const float px = toPixelX(v);
        canvas_.drawLine(px, float(plot_.T), px, float(plot_.B - 1), kGrid);
        canvas_.drawLine(px, float(plot_.B), px, float(plot_.B + kTickLength), kAxis);
        const int cx = int(std::lround(px));
        canvas_.drawText(tickText,
                         {cx - 40, plot_.B + kTickLength + 2, cx + 40, plot_.B + kTickLength + 18},
                         formatNumber(v, x_.decimals));
    }
    const long firstY = long(std::ceil(y_.min / y_.tickStep - 1e-9));
    for (long k = firstY; k * y_.tickStep <= y_.max + 1e-9 * y_.tickStep; ++k)
    {
        const double v = k * y_.tickStep;
        const float py = toPixelY(v);
        canvas_.drawLine(float(plot_.L), py, float(plot_.R - 1), py, kGrid);
        canvas_.drawLine(float(plot_.L - kTickLength), py, float(plot_.L - 1), py, kAxis);
        const int cy = int(std::lround(py));
        canvas_.drawText(tickTextRight, {panel_.L + 2, cy - 7, plot_.L - kTickLength - 3, cy + 9},
                         formatNumber(v, y_.decimals));
    }

    // One pixel larger on each side, so the border surrounds the data pixels instead of covering
    // them.
    canvas_.drawRect({plot_.L - 1, plot_.T - 1, plot_.R + 1, plot_.B + 1}, kAxis);

    const IText title = textStyle(14, kText, IText::Align::Near, true);
    canvas_.drawText(title, {plot_.L, panel_.T + 6, plot_.R, panel_.T + 24}, title_);
    // The y label goes above the axis numbers: the text layer draws upright
    // text only.
    const IText axisLabel = textStyle(kSmallText, kText, IText::Align::Far);
    canvas_.drawText(axisLabel, {plot_.R - 300, panel_.T + 8, plot_.R, panel_.T + 24}, y_.label);
    const IText xLabel = textStyle(kSmallText, kText, IText::Align::Center);
    canvas_.drawText(xLabel, {plot_.L, panel_.B - 18, plot_.R, panel_.B - 2}, x_.label);
}

// Points beyond the shorter vector are ignored. A y that is not finite leaves a gap, since both
// segments touching it are skipped: 1, NaN, 3, 4 draws only 3 to 4.
void Chart::plotLine(const std::vector<double>& xs, const std::vector<double>& ys, IColor color,
                     int thickness)
{
    canvas_.setClip(plot_);
    const size_t n = std::min(xs.size(), ys.size());
    for (size_t i = 1; i < n; ++i)
    {
        if (!std::isfinite(ys[i - 1]) || !std::isfinite(ys[i]))
            continue;
        const float x0 = toPixelX(xs[i - 1]);
        const float y0 = toPixelY(ys[i - 1]);
        const float x1 = toPixelX(xs[i]);
        const float y1 = toPixelY(ys[i]);
        for (int t = 0; t < thickness; ++t)
        {
            // Copies are spread evenly about the true line: thickness 3 gives offsets -1, 0 and 1.
            // The shift is vertical only, so steep segments gain little width.
            const float offset = float(t) - float(thickness - 1) / 2.0f;
            canvas_.drawLine(x0, y0 + offset, x1, y1 + offset, color);
        }
    }
    canvas_.resetClip();
}

void Chart::plotEnvelope(const std::vector<double>& lo, const std::vector<double>& hi, double x0,
                         double dx, IColor color)
{
    canvas_.setClip(plot_);
    const size_t n = std::min(lo.size(), hi.size());
    for (size_t i = 0; i < n; ++i)
    {
        const float px = toPixelX(x0 + double(i) * dx);
        const int column = int(std::lround(px));
        const float top = toPixelY(hi[i]);
        const float bottom = toPixelY(lo[i]);
        const int yTop = int(std::floor(std::min(top, bottom)));
        const int yBottom = int(std::ceil(std::max(top, bottom)));
        // At least one pixel high, so a stretch where lo equals hi, such as silence, still shows
        // as a line.
        canvas_.fillRect({column, yTop, column + 1, std::max(yBottom, yTop + 1)}, color);
    }
    canvas_.resetClip();
}

void Chart::drawDashedLine(float x0, float y0, float x1, float y1, IColor color)
{
    const float length = std::hypot(x1 - x0, y1 - y0);
    constexpr float kDash = 6.0f;
    constexpr float kGap = 4.0f;
    // A length of 25 gives dashes 0-6, 10-16 and 20-25, the last cut at the end point. A zero
    // length never enters the loop, so nothing is divided by it.
    for (float s = 0.0f; s < length; s += kDash + kGap)
    {
        const float e = std::min(length, s + kDash);
        canvas_.drawLine(x0 + (x1 - x0) * s / length, y0 + (y1 - y0) * s / length,
                         x0 + (x1 - x0) * e / length, y0 + (y1 - y0) * e / length, color);
    }
}

void Chart::verticalMarker(double x, IColor color, const std::string& text, bool dashed)
{
    canvas_.setClip(plot_);
    const float px = toPixelX(x);
    if (dashed)
        drawDashedLine(px, float(plot_.T), px, float(plot_.B - 1), color);
    else
        canvas_.drawLine(px, float(plot_.T), px, float(plot_.B - 1), color);
    const int cx = int(std::lround(px));
    const IText style = textStyle(kSmallText, color, IText::Align::Near, true);
    // Measured in the style it is drawn with, as the side depends on it: with the right edge at
    // 372 and a width of 50, a line at 300 has its label start at 304, one at 330 at 276.
    const int width = Canvas::measureText(style, text);
    // Label to the right of the line, or to its left near the right edge.
    const int left = cx + width + 8 < plot_.R ? cx + 4 : cx - 4 - width;
    canvas_.drawText(style, {left, plot_.B - 20, left + width + 2, plot_.B - 4}, text);
    canvas_.resetClip();
}

void Chart::horizontalMarker(double y, IColor color, bool dashed)
{
    canvas_.setClip(plot_);
    const float py = toPixelY(y);
    if (dashed)
        drawDashedLine(float(plot_.L), py, float(plot_.R - 1), py, color);
    else
        canvas_.drawLine(float(plot_.L), py, float(plot_.R - 1), py, color);
    canvas_.resetClip();
}

void Chart::drawLegend(const std::vector<LegendEntry>& entries)
{
    if (entries.empty())
        return;
    const IText style = textStyle(kSmallText, kText, IText::Align::Near);
    int width = 0;
    for (const auto& e : entries)
        width = std::max(width, Canvas::measureText(style, e.text));
    constexpr int kRow = 17;
    // The 40 extra pixels hold the colour bar and padding: text starts 32 in and stops 4 before
    // the right edge.
    const IRect box{plot_.L + 8, plot_.T + 8, plot_.L + 8 + width + 40,
                    plot_.T + 8 + int(entries.size()) * kRow + 8};
    canvas_.fillRect(box, IColor{215, 255, 255, 255});
    canvas_.drawRect(box, IColor{255, 170, 170, 170});
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const int y = box.T + 5 + int(i) * kRow;
        canvas_.fillRect({box.L + 8, y + 6, box.L + 26, y + 9}, entries[i].color);
        canvas_.drawText(style, {box.L + 32, y, box.R - 4, y + kRow}, entries[i].text);
    }
}

} // namespace Orvo::Render
