/*
 * Keeps a block of bars at the bottom of the terminal by moving the cursor up drawn_ lines and
 * writing them all again. The public calls take mutex_ before touching lines_ or drawn_, and
 * redraw relies on that.
 */
#include "ProgressBoard.h"

#include <algorithm>
#include <cstdio>

namespace Orvo::Render
{

namespace
{
constexpr int kWidth = 40;
}

ProgressBoard::ProgressBoard(bool enabled) : enabled_(enabled) {}

int ProgressBoard::add(const std::string& name, std::int64_t total, double durationSeconds)
{
    if (!enabled_ || total <= 0 || !(durationSeconds > kMinimumSeconds))
        return -1;
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back({name, total, 0});
    redraw();
    // The handle is the line's index; lines are not removed, so it stays valid.
    return int(lines_.size()) - 1;
}

void ProgressBoard::update(int line, std::int64_t done)
{
    if (line < 0)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    Line& l = lines_[std::size_t(line)];
    // Capping done at the total keeps the bar at 100% or less; add has refused totals of zero.
    const int percent = int(std::min<std::int64_t>(done, l.total) * 100 / l.total);
    if (percent == l.percent)
        return;
    l.percent = percent;
    redraw();
}

void ProgressBoard::message(const std::string& text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!enabled_)
    {
        std::fprintf(stderr, "%s\n", text.c_str());
        return;
    }
    if (drawn_ > 0)
        std::fprintf(stderr, "\033[%dA", drawn_);
    std::fprintf(stderr, "\r\033[K%s\n", text.c_str());
    // The message took the place of the first bar, so redraw must start below it instead of moving
    // up again.
    drawn_ = 0;
    redraw();
    std::fflush(stderr);
}

void ProgressBoard::redraw()
{
    if (lines_.empty())
        return;
    if (drawn_ > 0)
        std::fprintf(stderr, "\033[%dA", drawn_);
    for (const Line& l : lines_)
    {
        const int filled = l.percent * kWidth / 100;
        char bar[kWidth + 1];
        for (int i = 0; i < kWidth; ++i)
            bar[i] = i < filled ? '#' : '.';
        bar[kWidth] = '\0';
        std::fprintf(stderr, "\r\033[Krendering [%s] %3d%% %s\n", bar, l.percent, l.name.c_str());
    }
    drawn_ = int(lines_.size());
    std::fflush(stderr);
}

} // namespace Orvo::Render
