#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Orvo::Render
{

// Progress lines on stderr, one per file being rendered, redrawn in place
// when a file moves on by a percent. Drawn only when enabled (stderr is a
// terminal and the summary is wanted) and for files long enough to be worth
// watching. Messages printed through it appear above the lines. Safe to use
// from several threads.
class ProgressBoard
{
public:
    static constexpr double kMinimumSeconds = 5.0;

    explicit ProgressBoard(bool enabled);
    ProgressBoard(const ProgressBoard&) = delete;
    ProgressBoard& operator=(const ProgressBoard&) = delete;

    // A line for `name`, shown when durationSeconds is long enough; returns
    // its handle (or -1 when it is not shown).
    int add(const std::string& name, std::int64_t total, double durationSeconds);
    void update(int line, std::int64_t done);
    // One line of text on stderr, above the progress lines.
    void message(const std::string& text);

private:
    struct Line
    {
        std::string name;
        std::int64_t total;
        int percent;
    };
    void redraw(); // with mutex_ held

    bool enabled_;
    std::mutex mutex_;
    std::vector<Line> lines_;
    int drawn_ = 0; // lines on the terminal below the messages
};

} // namespace Orvo::Render
