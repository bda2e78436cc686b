#pragma once

#include <cstddef>
#include <vector>

namespace Orvo::Render
{

// Level figures of the summary and the plots.
class SignalAnalysis
{
public:
    // Levels below this count as silence: no gain reduction is measured there.
    static constexpr double kGateDb = -60.0;
    static constexpr double kWindowSeconds = 0.010;

    struct Levels
    {
        double peakDb = 0.0; // dBFS of the largest magnitude; -inf for silence
        double rmsDb = 0.0;  // dBFS of the root mean square over all samples
    };

    // Over every sample of every channel.
    static Levels levels(const std::vector<std::vector<double>>& channels);

    // Gain reduction, window by window: the RMS of the output over the RMS of
    // the input in 10 ms windows (all channels together), in dB, with the
    // make-up gain taken out and the sign turned so that compression is
    // positive. Windows whose input is below kGateDb are left out.
    struct GainReduction
    {
        std::vector<double> timeSeconds; // window centres
        std::vector<double> reductionDb; // one per measured window
        // True where the line starts afresh: unmeasured windows lie between
        // this point and the one before.
        std::vector<bool> newSegment;
        double maxDb = 0.0;
        double meanDb = 0.0;
    };
    static GainReduction gainReduction(const std::vector<std::vector<double>>& input,
                                       const std::vector<std::vector<double>>& output,
                                       int sampleRate, double makeupDb);

    static double toDb(double amplitude);
    // Samples per gain-reduction window at this rate.
    static std::size_t windowFrames(int sampleRate);
};

// The levels of a stream of samples, fed piece by piece.
class LevelMeter
{
public:
    void add(const double* x, std::size_t n);
    // The levels of everything given to this meter and to the others.
    static SignalAnalysis::Levels combined(const std::vector<LevelMeter>& meters);

private:
    double peak_ = 0.0;
    double sumSquares_ = 0.0;
    std::size_t count_ = 0;
};

// SignalAnalysis::gainReduction over a stream fed piece by piece. With
// `plotColumns` > 0 the series keeps at most the smallest and the largest
// value of each of that many columns over `expectedFrames` (max and mean stay
// exact); with 0 it keeps every window.
class GainReductionMeter
{
public:
    GainReductionMeter(int channels, int sampleRate, double makeupDb, long long expectedFrames,
                       int plotColumns);

    // `frames` frames of every channel, input and output.
    void add(const std::vector<const double*>& input, const std::vector<const double*>& output,
             std::size_t frames);
    // The same for `frames` frames of which the caller summed the squares
    // (every channel together); they must not reach past the current window.
    void addSums(std::size_t frames, double inputPower, double outputPower);
    SignalAnalysis::GainReduction finish();

private:
    struct Point
    {
        double time;
        double reduction;
        bool gapBefore;
    };
    void closeWindow();
    void keep(const Point& p, long long window);
    void flushColumn();

    int channels_;
    int sampleRate_;
    double makeupDb_;
    std::size_t window_;
    double gatePower_;
    long long columns_ = 0;      // 0: every window is kept
    long long totalWindows_ = 0; // over expectedFrames
    long long windowIndex_ = 0;
    long long lastMeasured_ = -2;
    std::size_t start_ = 0; // first frame of the current window
    std::size_t filled_ = 0;
    double inPower_ = 0.0;
    double outPower_ = 0.0;
    double sum_ = 0.0;
    long long measured_ = 0;
    SignalAnalysis::GainReduction result_;
    // The column being gathered (decimated series only).
    long long column_ = -1;
    bool haveLow_ = false;
    Point low_{}, high_{};
    long long lowWindow_ = 0, highWindow_ = 0;
    bool columnFirstGap_ = false;
    bool columnInnerGap_ = false;
};

} // namespace Orvo::Render
