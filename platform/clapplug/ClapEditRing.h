#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace Orvo
{

// The editor's edits on their way to a CLAP host: gesture begins, values and gesture ends,
// queued by the main thread and taken by the host's next process or flush. One producer (the
// main thread), one consumer (process or flush, never both at once); no lock, no allocation
// after construction.
//
// A queued begin always gets its end, and a gesture's last value reaches the host before that
// end: every open gesture keeps two slots free (its last value and its end), so a long drag
// that fills the ring holds its newest value back instead of dropping the end, which would
// leave the host's gesture, and its undo step, open. A begin that finds no room for itself and
// its two slots is not queued, and then neither is its end.
class ClapEditRing
{
public:
    static constexpr int kCapacity = 256;

    enum class Kind : std::uint8_t
    {
        Begin,
        Value,
        End,
    };
    struct Event
    {
        Kind kind;
        std::uint32_t index; // parameter index
        double value;        // plain value, for Kind::Value
    };

    // numParams: indices 0 to numParams - 1. main thread
    explicit ClapEditRing(int numParams);

    // main thread
    void begin(int index);
    void perform(int index, double plainValue);
    void end(int index);

    // Hands every queued event to deliver(const Event&), in order. process or flush
    template <typename Deliver>
    void drain(Deliver&& deliver)
    {
        std::uint32_t tail = tail_.load(std::memory_order_relaxed);
        const std::uint32_t head = head_.load(std::memory_order_acquire);
        for (; tail != head; ++tail)
            deliver(static_cast<const Event&>(events_[tail % kCapacity]));
        tail_.store(tail, std::memory_order_release);
    }

private:
    // Slots the producer may still fill; the consumer only ever frees more.
    std::uint32_t freeSlots() const;
    void push(Kind kind, int index, double value);
    // A value may take a slot when the open gestures' reserve stays free after it.
    bool valueFits() const;
    // Queues the values held back for want of room, as far as they fit.
    void queueHeldValues();

    std::array<Event, kCapacity> events_{};
    std::atomic<std::uint32_t> head_{0};
    std::atomic<std::uint32_t> tail_{0};

    // Producer's bookkeeping, main thread only.
    int numParams_;
    int openGestures_ = 0;
    int numHeld_ = 0;
    std::unique_ptr<bool[]> open_;
    std::unique_ptr<bool[]> held_;
    std::unique_ptr<double[]> heldValues_;
};

} // namespace Orvo
