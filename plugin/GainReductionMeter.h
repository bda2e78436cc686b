#pragma once

#include "platform/graphics/IControl.h"
#include "platform/iplug/GainReductionReadout.h"

namespace Orvo
{

// How a gain-reduction meter moves: it rises at once to a larger reduction and falls back
// linearly in dB at kFallDbPerSecond (its full scale of 24 dB in 300 ms), and a peak mark
// holds the largest reduction for kPeakHoldSeconds, then falls at the same rate, never below
// the bar. Times are seconds of a monotonic clock; a clock that goes back counts as no time.
class MeterBallistics
{
public:
    static constexpr double kFullScaleDb = 24.0;
    static constexpr double kFallDbPerSecond = kFullScaleDb / 0.3;
    static constexpr double kPeakHoldSeconds = 1.0;

    // The largest reduction since the last update (dB, 0 or more), at time nowSeconds.
    void update(double nowSeconds, double reductionDb);

    double levelDb() const { return level_; }
    double peakDb() const { return peak_; }

private:
    bool started_ = false;
    double lastTime_ = 0.0;
    double level_ = 0.0;
    double peak_ = 0.0;
    double peakTime_ = 0.0;
};

// The gain-reduction meter of the title row: a horizontal bar from 0 dB at the left to -24 dB
// at the right, in the orange of the knobs, with marks every 3 dB (numbered every 6) and the
// held peak as a thin bright mark. On each timer tick it takes what the audio thread published
// since the last one; it takes no mouse events.
//
// A reading may hold blocks long gone when nothing took it for a while: the first tick of the
// meter, or one after more than kStaleAfterSeconds without ticks (the editor's window was
// closed or hidden, the host stopped driving it). Such a reading is dropped and the meter
// starts from 0; the next tick, one timer interval later, shows the blocks since.
class IGainReductionMeter : public IControl
{
public:
    static constexpr double kStaleAfterSeconds = 0.5;

    // readout may be null: the meter then stays at 0.
    IGainReductionMeter(IPlugBase& plug, const IRect& rect, GainReductionReadout* readout);

    bool draw(Canvas& canvas) override;
    void onTimer(double nowSeconds) override;
    bool isHit(int, int) const override { return false; }

    const MeterBallistics& ballistics() const { return ballistics_; }
    // Where the scale lies within the control: 0 dB at its left edge, -24 dB at its right.
    IRect track() const;

private:
    // The x of a reduction on the track, in layout pixels.
    int trackX(double reductionDb) const;

    GainReductionReadout* readout_;
    MeterBallistics ballistics_;
    bool ticked_ = false;
    double lastTick_ = 0.0;
    int shownLevelX_ = -1;
    int shownPeakX_ = -1;
};

} // namespace Orvo
