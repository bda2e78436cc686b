#pragma once

#include <atomic>
#include <cmath>

namespace Orvo
{

// The gain reduction the audio thread hands to whoever shows it (the editor's meter, a
// format's meter output): the largest reduction of the blocks processed since the reader last
// took it. The audio thread publishes each block's smallest gain (a factor, so that it takes
// no logarithm); readers get the reduction in dB (0 for none, 6 for a gain of -6 dB).
// Lock-free and allocation-free on both sides. A plugin that is bypassed or not processing
// publishes nothing, and the plugin session clears what stood before (a bypassed block, a
// set-up, a host that stops processing), so the next take answers 0 and a meter falls back.
class GainReductionReadout
{
public:
    // Reductions beyond any meter's scale (a gain of 0 or below, which no curve gives) read
    // as this.
    static constexpr float kLargestReductionDb = 200.0f;

    // The smallest gain of one block. A relaxed load and a relaxed store: a take between the
    // two only makes the reader see the blocks before it once more, never lose one.
    // audio thread
    void publishBlock(double smallestGain) noexcept
    {
        const double pending = smallest_.load(std::memory_order_relaxed);
        smallest_.store(smallestGain < pending ? smallestGain : pending,
                        std::memory_order_relaxed);
    }

    // The largest reduction since the last take, in dB, and 0 from then on.
    // any one reading thread
    float take() noexcept { return toDb(smallest_.exchange(1.0, std::memory_order_relaxed)); }
    // The same without taking it. any thread
    float peek() const noexcept { return toDb(smallest_.load(std::memory_order_relaxed)); }
    // Forgets what was published. any thread
    void clear() noexcept { smallest_.store(1.0, std::memory_order_relaxed); }

    // The reduction of a gain factor in dB: 0 for a gain of 1 or more.
    static float toDb(double gain) noexcept
    {
        if (!(gain < 1.0))
            return 0.0f;
        if (!(gain > 0.0))
            return kLargestReductionDb;
        const double db = -20.0 * std::log10(gain);
        return db < kLargestReductionDb ? static_cast<float>(db) : kLargestReductionDb;
    }

private:
    std::atomic<double> smallest_{1.0};
    static_assert(std::atomic<double>::is_always_lock_free);
};

} // namespace Orvo
