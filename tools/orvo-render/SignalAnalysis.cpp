/*
 * Measures peak and RMS levels, and the gain reduction between an input and an output, over whole
 * channels or over a stream fed in pieces. GainReductionMeter gathers one window at a time through
 * add or addSums. closeWindow turns the window's sums into a point, and keep stores that point or
 * folds it into a plot column. finish closes a last partial window and hands over the series; it
 * comes last and once, since the running sums and window counters are not reset. The whole-buffer
 * gainReduction feeds the same meter, so both routes share one calculation.
 */
#include "SignalAnalysis.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Orvo::Render
{

double SignalAnalysis::toDb(double amplitude)
{
    // Written as a negated test so that NaN also ends up as -inf; amplitude <= 0.0 would let it
    // through to log10.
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
    if (input.empty() || input.size() != output.size() || sampleRate <= 0)
        return {};
    // The length comes from channel 0 alone, so every other channel must hold at least this many
    // frames.
    const size_t frames = std::min(input[0].size(), output[0].size());
    GainReductionMeter meter(int(input.size()), sampleRate, makeupDb, (long long)frames, 0);
    std::vector<const double*> in, out;
    for (size_t c = 0; c < input.size(); ++c)
    {
        in.push_back(input[c].data());
        out.push_back(output[c].data());
    }
    meter.add(in, out, frames);
    return meter.finish();
}

std::size_t SignalAnalysis::windowFrames(int sampleRate)
{
    // 44100 Hz gives 441 frames. The floor of 1 keeps the window loops advancing and the divisions
    // valid: 50 Hz gives 0.5, which is cut to 0 and raised to 1.
    return std::max<size_t>(1, static_cast<size_t>(kWindowSeconds * std::max(sampleRate, 1)));
}

void LevelMeter::add(const double* x, std::size_t n)
{
    // Four running sums and peaks, so that the steps do not wait for each other.
    double p[4] = {peak_, 0.0, 0.0, 0.0};
    double s[4] = {0.0, 0.0, 0.0, 0.0};
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4)
        for (int k = 0; k < 4; ++k)
        {
            p[k] = std::max(p[k], std::fabs(x[i + std::size_t(k)]));
            s[k] += x[i + std::size_t(k)] * x[i + std::size_t(k)];
        }
    // The last one to three samples go into the first sum: n = 10 takes two rounds of four, then
    // x[8] and x[9].
    for (; i < n; ++i)
    {
        p[0] = std::max(p[0], std::fabs(x[i]));
        s[0] += x[i] * x[i];
    }
    peak_ = std::max(std::max(p[0], p[1]), std::max(p[2], p[3]));
    sumSquares_ += (s[0] + s[1]) + (s[2] + s[3]);
    count_ += n;
}

// Pools the squares and counts before taking the root, so each meter weighs by the samples it saw.
// Averaging the meters' dB values would give a different figure.
SignalAnalysis::Levels LevelMeter::combined(const std::vector<LevelMeter>& meters)
{
    double peak = 0.0;
    double sumSquares = 0.0;
    std::size_t count = 0;
    for (const LevelMeter& m : meters)
    {
        peak = std::max(peak, m.peak_);
        sumSquares += m.sumSquares_;
        count += m.count_;
    }
    SignalAnalysis::Levels result;
    result.peakDb = SignalAnalysis::toDb(peak);
    result.rmsDb = count == 0 ? SignalAnalysis::toDb(0.0)
                              : SignalAnalysis::toDb(std::sqrt(sumSquares / double(count)));
    return result;
}

// The gate is divided by 10, not 20, because it is compared with a mean square: -60 dB becomes
// 1e-6, an amplitude of 0.001.
GainReductionMeter::GainReductionMeter(int channels, int sampleRate, double makeupDb,
                                       long long expectedFrames, int plotColumns)
    : channels_(channels), sampleRate_(sampleRate), makeupDb_(makeupDb),
      window_(SignalAnalysis::windowFrames(sampleRate)),
      // Power of the gate level, per sample.
      gatePower_(std::pow(10.0, SignalAnalysis::kGateDb / 10.0))
{
    // Rounds up so that a partial last window counts: 1000 frames in windows of 441 make 3.
    totalWindows_ = (std::max(expectedFrames, 0LL) + (long long)window_ - 1) / (long long)window_;
    // Decimated only where there are more windows than two per column.
    if (plotColumns > 0 && totalWindows_ > 2LL * plotColumns)
        columns_ = plotColumns;
}

void GainReductionMeter::add(const std::vector<const double*>& input,
                             const std::vector<const double*>& output, std::size_t frames)
{
    std::size_t done = 0;
    while (done < frames)
    {
        // A piece may end inside a window or span several. With a window of 441 and 300 frames
        // filled, 500 new frames are taken as 141, which closes the window, and then 359.
        const std::size_t n = std::min(window_ - filled_, frames - done);
        for (int c = 0; c < channels_; ++c)
        {
            const double* x = input[size_t(c)] + done;
            const double* y = output[size_t(c)] + done;
            for (std::size_t i = 0; i < n; ++i)
            {
                inPower_ += x[i] * x[i];
                outPower_ += y[i] * y[i];
            }
        }
        filled_ += n;
        done += n;
        if (filled_ == window_)
            closeWindow();
    }
}

// Closes at most one window per call and does not split its input, so frames past the boundary
// would be counted in the window being closed.
void GainReductionMeter::addSums(std::size_t frames, double inputPower, double outputPower)
{
    inPower_ += inputPower;
    outPower_ += outputPower;
    filled_ += frames;
    if (filled_ >= window_)
        closeWindow();
}

void GainReductionMeter::closeWindow()
{
    const std::size_t n = filled_;
    const double samples = double(n * size_t(channels_));
    // The gate also keeps zero out of the divisor below: a silent window has 0 < 1e-6 and is
    // skipped.
    if (n > 0 && !(inPower_ / samples < gatePower_))
    {
        // Both powers cover the same samples, so the count cancels and 10 log10 of the power ratio
        // equals 20 log10 of the RMS ratio. A quarter of the power is about -6 dB; with 3 dB of
        // make-up the reduction is 9 dB. The 1e-300 keeps a silent output finite.
        const double gainDb = 10.0 * std::log10(std::max(outPower_, 1e-300) / inPower_);
        const double reduction = makeupDb_ - gainDb;
        const Point p{(double(start_) + double(n) / 2.0) / sampleRate_, reduction,
                      windowIndex_ - lastMeasured_ > 1};
        // The first measured window sets the maximum whatever its sign, so a signal that only gets
        // louder reports a negative maximum, not 0.
        if (measured_ == 0 || reduction > result_.maxDb)
            result_.maxDb = reduction;
        sum_ += reduction;
        ++measured_;
        keep(p, windowIndex_);
        lastMeasured_ = windowIndex_;
    }
    start_ += n;
    filled_ = 0;
    inPower_ = 0.0;
    outPower_ = 0.0;
    // Skipped windows advance the index too, which is how the next measured one notices the gap.
    ++windowIndex_;
}

void GainReductionMeter::keep(const Point& p, long long window)
{
    if (columns_ == 0)
    {
        result_.timeSeconds.push_back(p.time);
        result_.reductionDb.push_back(p.reduction);
        result_.newSegment.push_back(p.gapBefore);
        return;
    }
    // With 1000 windows and 400 columns, window 999 lands in column 399. The min puts windows
    // beyond the expected length into the last column.
    const long long column = std::min(columns_ - 1, window * columns_ / totalWindows_);
    if (column != column_)
    {
        flushColumn();
        column_ = column;
        haveLow_ = false;
        columnFirstGap_ = p.gapBefore;
        columnInnerGap_ = false;
    }
    else if (p.gapBefore)
    {
        columnInnerGap_ = true;
    }
    // The first point of a column becomes both low and high, so haveLow_ may only be set after
    // both tests.
    if (!haveLow_ || p.reduction < low_.reduction)
    {
        low_ = p;
        lowWindow_ = window;
    }
    if (!haveLow_ || p.reduction > high_.reduction)
    {
        high_ = p;
        highWindow_ = window;
    }
    haveLow_ = true;
}

void GainReductionMeter::flushColumn()
{
    if (!haveLow_)
        return;
    auto emit = [&](const Point& p, bool gap)
    {
        result_.timeSeconds.push_back(p.time);
        result_.reductionDb.push_back(p.reduction);
        result_.newSegment.push_back(gap);
    };
    // The two extremes go out in time order. A column whose low and high are the same window gives
    // one point.
    const bool lowFirst = lowWindow_ <= highWindow_;
    const Point& first = lowFirst ? low_ : high_;
    const Point& second = lowFirst ? high_ : low_;
    emit(first, columnFirstGap_);
    if (lowWindow_ != highWindow_)
        emit(second, columnInnerGap_);
    haveLow_ = false;
}

SignalAnalysis::GainReduction GainReductionMeter::finish()
{
    // Must precede flushColumn: closing the partial window can still add a point to the open
    // column or start a new one.
    if (filled_ > 0)
        closeWindow();
    flushColumn();
    SignalAnalysis::GainReduction result = std::move(result_);
    if (measured_ == 0)
    {
        result.maxDb = 0.0;
        result.meanDb = 0.0;
    }
    else
    {
        result.meanDb = sum_ / double(measured_);
    }
    result_ = {};
    return result;
}

} // namespace Orvo::Render
