#pragma once

#include <atomic>

namespace Orvo
{

// The gain reduction the audio thread hands to whoever shows it (the editor's meter, a
// format's meter output): the largest reduction, in dB (0 for none, 6 for a gain of -6 dB),
// of the blocks processed since the reader last took it. Lock-free and allocation-free on
// both sides. A plugin that is bypassed or not processing publishes nothing, so the next take
// answers 0 and a meter falls back by itself.
class GainReductionReadout
{
public:
    // The largest reduction of one block. A relaxed load and a relaxed store: a take between
    // the two only makes the reader see that block's predecessors once more, never lose one.
    // audio thread
    void publishBlock(float reductionDb) noexcept
    {
        const float pending = largest_.load(std::memory_order_relaxed);
        largest_.store(reductionDb > pending ? reductionDb : pending, std::memory_order_relaxed);
    }

    // The largest reduction since the last take, and 0 from then on. any one reading thread
    float take() noexcept { return largest_.exchange(0.0f, std::memory_order_relaxed); }
    // The same without taking it. any thread
    float peek() const noexcept { return largest_.load(std::memory_order_relaxed); }
    // Forgets what was published. any thread
    void clear() noexcept { largest_.store(0.0f, std::memory_order_relaxed); }

private:
    std::atomic<float> largest_{0.0f};
    static_assert(std::atomic<float>::is_always_lock_free);
};

} // namespace Orvo
