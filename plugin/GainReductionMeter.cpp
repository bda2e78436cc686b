#include "plugin/GainReductionMeter.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Orvo
{

namespace
{

// The knobs' orange and its hot centre (tools/artwork/KnobArtwork.cpp).
constexpr IColor kOrange{255, 255, 132, 24};
constexpr IColor kOrangeHot{255, 255, 206, 130};
constexpr IColor kTrack{150, 0, 0, 0};
constexpr IColor kTrackEdge{70, 255, 255, 255};
constexpr IColor kMarks{140, 255, 255, 255};

// Within the control: the caption at the left, the track and its numbered marks beneath.
constexpr int kCaptionWidth = 40;
constexpr int kTrackTop = 3;
constexpr int kTrackHeight = 8;
constexpr int kMarkLength = 3; // numbered marks; the others 2

// The numbers: the knobs' value texts' size and weight (digits 7 px tall at 1x), an off-white
// of more than 7:1 contrast with the panel beneath. Their cell starts a row below the
// longest marks; the ascender above the digits leaves two bare rows between mark and digit.
constexpr int kNumberSize = 10;
constexpr IColor kNumberColor{255, 236, 228, 214};
constexpr int kNumberGap = 1;

} // namespace

void MeterBallistics::update(double nowSeconds, double reductionDb)
{
    // An infinite reading would never fall back and a NaN would stick in the level, so both count
    // as 0.
    const double reduction = std::isfinite(reductionDb) ? std::max(reductionDb, 0.0) : 0.0;
    // The first update has no earlier time to measure from, so nothing falls.
    const double elapsed = started_ ? std::max(nowSeconds - lastTime_, 0.0) : 0.0;
    started_ = true;
    lastTime_ = std::max(nowSeconds, lastTime_);
    const double fall = kFallDbPerSecond * elapsed;
    // At 80 dB per second, 50 ms takes a level of 12 dB down to 8, unless the new reduction is
    // larger.
    level_ = std::max(reduction, level_ - fall);
    // An equal reduction also counts, so a steady one keeps renewing the hold.
    if (reduction >= peak_)
    {
        peak_ = reduction;
        peakTime_ = lastTime_;
    }
    else if (lastTime_ - peakTime_ > kPeakHoldSeconds)
        peak_ = std::max(level_, peak_ - fall);
}

IGainReductionMeter::IGainReductionMeter(IPlugBase& plug, const IRect& rect,
                                         GainReductionReadout* readout)
    : IControl(plug, rect, -1), readout_(readout)
{
}

IRect IGainReductionMeter::track() const
{
    return {rect_.L + kCaptionWidth, rect_.T + kTrackTop, rect_.R - 10,
            rect_.T + kTrackTop + kTrackHeight};
}

int IGainReductionMeter::trackX(double reductionDb) const
{
    const IRect t = track();
    // The clamp pins anything beyond 24 dB to the right edge. On a track from x 600 to 1030, 12 dB
    // is a share of 0.5 and lands on 815.
    const double share = std::clamp(reductionDb / MeterBallistics::kFullScaleDb, 0.0, 1.0);
    return t.L + static_cast<int>(std::lround(share * t.width()));
}

void IGainReductionMeter::onTimer(double nowSeconds)
{
    // Taken before the staleness test, so a stale tick uses up the old reading too.
    double reductionDb = readout_ ? readout_->take() : 0.0;
    // A clock that goes back counts as no time, as in the ballistics.
    const bool stale = !ticked_ || nowSeconds - lastTick_ > kStaleAfterSeconds;
    ticked_ = true;
    lastTick_ = std::max(nowSeconds, lastTick_);
    if (stale)
    {
        reductionDb = 0.0;
        ballistics_ = MeterBallistics();
    }
    ballistics_.update(nowSeconds, reductionDb);
    // Redrawn only when the bar or the mark moves by a pixel.
    const int levelX = trackX(ballistics_.levelDb());
    // -1 stands for no mark; trackX(0) would put one at the left edge.
    const int peakX = ballistics_.peakDb() > 0.0 ? trackX(ballistics_.peakDb()) : -1;
    // The shown positions change only in draw, so each tick asks again until the redraw has
    // happened.
    if (levelX != shownLevelX_ || peakX != shownPeakX_)
        setDirty();
}

bool IGainReductionMeter::draw(Canvas& canvas)
{
    const IRect t = track();
    bool drawn = true;
    IText caption(9, IColor(210, 255, 255, 255), "Verdana", true, IText::Align::Far);
    drawn &= canvas.drawText(caption, {rect_.L, t.T - 1, t.L - 6, t.B + 2}, "GR");

    canvas.fillRect(t, kTrack);
    shownLevelX_ = trackX(ballistics_.levelDb());
    if (shownLevelX_ > t.L)
    {
        canvas.fillRect({t.L, t.T + 1, shownLevelX_, t.B - 1}, kOrange);
        canvas.fillRect({t.L, t.T + 1, shownLevelX_, t.T + 2}, IColor(110, 255, 206, 130));
    }
    canvas.drawRect(t, kTrackEdge);
    shownPeakX_ = ballistics_.peakDb() > 0.0 ? trackX(ballistics_.peakDb()) : -1;
    if (shownPeakX_ >= 0)
        canvas.fillRect({std::max(t.L, shownPeakX_ - 1), t.T, std::min(t.R, shownPeakX_ + 1), t.B},
                        kOrangeHot);

    // Marks every 3 dB below the track, longer and numbered every 6.
    IText numbers(kNumberSize, kNumberColor, "Verdana", true, IText::Align::Center);
    for (int db = 0; db <= 24; db += 3)
    {
        const int x = trackX(db);
        const bool major = db % 6 == 0;
        canvas.fillRect({x, t.B, x + 1, t.B + (major ? kMarkLength : kMarkLength - 1)}, kMarks);
        if (major)
        {
            const std::string label = db == 0 ? "0" : "-" + std::to_string(db);
            const int top = t.B + kMarkLength + kNumberGap;
            drawn &= canvas.drawText(numbers, IRect{x - 12, top, x + 13, rect_.B}.intersect(rect_),
                                     label);
        }
    }
    return drawn;
}

} // namespace Orvo
