#pragma once

#include "platform/graphics/Canvas.h"

#include <string>
#include <vector>

namespace Orvo::Render
{

// One panel of a plot on a Canvas: a data rectangle with a title, axis labels,
// grid, ticks with numbers, data series and a legend. Data coordinates map
// linearly to the panel's inner plotting area; everything is clipped to it.
class Chart
{
public:
    struct Axis
    {
        double min = 0.0;
        double max = 1.0;
        double tickStep = 0.25; // a tick and grid line at every multiple
        int decimals = 2;       // digits of the tick numbers
        std::string label;      // with the unit, e.g. "time (s)"
    };

    // `panel` is the whole area the chart may use, margins included.
    Chart(Canvas& canvas, const IRect& panel, std::string title, Axis x, Axis y);

    // Background, grid, ticks, numbers, axis labels and title.
    void drawFrame();

    void plotLine(const std::vector<double>& xs, const std::vector<double>& ys, IColor color,
                  int thickness = 1);
    // A vertical bar per pixel column from lo[i] to hi[i] at x = x0 + i * dx:
    // the usual way to draw a waveform with more samples than pixels.
    void plotEnvelope(const std::vector<double>& lo, const std::vector<double>& hi, double x0,
                      double dx, IColor color);
    void verticalMarker(double x, IColor color, const std::string& text, bool dashed = true);
    void horizontalMarker(double y, IColor color, bool dashed = true);

    struct LegendEntry
    {
        std::string text;
        IColor color;
    };
    // Top-left corner of the plotting area, on a translucent box.
    void drawLegend(const std::vector<LegendEntry>& entries);

    const IRect& plotArea() const { return plot_; }
    float toPixelX(double x) const;
    float toPixelY(double y) const;

    static IText textStyle(int size, IColor color, IText::Align align = IText::Align::Center,
                           bool bold = false);

private:
    void drawDashedLine(float x0, float y0, float x1, float y1, IColor color);

    Canvas& canvas_;
    IRect panel_;
    IRect plot_;
    std::string title_;
    Axis x_;
    Axis y_;
};

} // namespace Orvo::Render
