#pragma once

#include <cstdint>

namespace Orvo::Render
{

// A one-line progress bar on stderr, drawn only when stderr is a terminal and
// the job is long enough to be worth watching. Redraws at most every percent.
class ProgressBar
{
public:
    static constexpr double kMinimumSeconds = 5.0;

    ProgressBar(std::int64_t total, double durationSeconds);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void update(std::int64_t done);
    void finish();

private:
    std::int64_t total_;
    bool enabled_;
    int lastPercent_ = -1;
    bool finished_ = false;
};

} // namespace Orvo::Render
