/*
 * Redraws one stderr line in place by returning the cursor to its start. When the constructor
 * leaves enabled_ false, update and finish do nothing; total_ is then possibly zero, but is not
 * divided by.
 */
#include "ProgressBar.h"

#include <cstdio>
#include <unistd.h>

namespace Orvo::Render
{

namespace
{
constexpr int kWidth = 40;
}

ProgressBar::ProgressBar(std::int64_t total, double durationSeconds)
    : total_(total),
      enabled_(total > 0 && durationSeconds > kMinimumSeconds && isatty(STDERR_FILENO) == 1)
{
}

ProgressBar::~ProgressBar()
{
    finish();
}

void ProgressBar::update(std::int64_t done)
{
    if (!enabled_ || finished_)
        return;
    const int percent = static_cast<int>(done * 100 / total_);
    if (percent == lastPercent_)
        return;
    lastPercent_ = percent;
    const int filled = percent * kWidth / 100;
    char bar[kWidth + 1];
    for (int i = 0; i < kWidth; ++i)
        bar[i] = i < filled ? '#' : '.';
    bar[kWidth] = '\0';
    std::fprintf(stderr, "\rrendering [%s] %3d%%", bar, percent);
    std::fflush(stderr);
}

void ProgressBar::finish()
{
    if (!enabled_ || finished_)
        return;
    // Fills the bar to 100% while finished_ is still false, since update ignores calls after that.
    update(total_);
    finished_ = true;
    std::fprintf(stderr, "\n");
}

} // namespace Orvo::Render
