/*
 * Queues the editor's gestures for the consumer and decides what happens when the ring is nearly
 * full. A value without room waits in heldValues_, one per parameter, and later calls to begin,
 * perform or end try again to queue it.
 */
#include "platform/clapplug/ClapEditRing.h"

#include <algorithm>

namespace Orvo
{

// numParams_ is declared before the arrays and so is set before their sizes read it. A negative
// count becomes 0, which makes each index out of range.
ClapEditRing::ClapEditRing(int numParams)
    : numParams_(std::max(0, numParams)),
      open_(std::make_unique<bool[]>(static_cast<std::size_t>(numParams_))),
      held_(std::make_unique<bool[]>(static_cast<std::size_t>(numParams_))),
      heldValues_(std::make_unique<double[]>(static_cast<std::size_t>(numParams_)))
{
}

// The counters run on and wrap at 2^32, and unsigned subtraction still counts right: head 3 and
// tail 4294967294 give 5 used, 251 free. The acquire pairs with the release in drain, so a slot is
// reused only after its event was delivered.
std::uint32_t ClapEditRing::freeSlots() const
{
    const std::uint32_t used =
        head_.load(std::memory_order_relaxed) - tail_.load(std::memory_order_acquire);
    return static_cast<std::uint32_t>(kCapacity) - used;
}

// With one gesture open, 3 free slots are needed: one for this value and two that stay in reserve.
bool ClapEditRing::valueFits() const
{
    return freeSlots() >= 1u + 2u * static_cast<std::uint32_t>(openGestures_);
}

// Does not check for room; callers must have made sure of a slot.
void ClapEditRing::push(Kind kind, int index, double value)
{
    const std::uint32_t head = head_.load(std::memory_order_relaxed);
    events_[head % kCapacity] = Event{kind, static_cast<std::uint32_t>(index), value};
    // Published only after the event is written, or drain could read a half-written slot.
    head_.store(head + 1, std::memory_order_release);
}

void ClapEditRing::queueHeldValues()
{
    // Goes by parameter index, not by age, and stops at the first value that does not fit.
    for (int i = 0; i < numParams_ && numHeld_ > 0 && valueFits(); ++i)
    {
        if (!held_[i])
            continue;
        push(Kind::Value, i, heldValues_[i]);
        held_[i] = false;
        --numHeld_;
    }
}

void ClapEditRing::begin(int index)
{
    if (index < 0 || index >= numParams_)
        return;
    queueHeldValues();
    if (open_[index])
        return;
    // Room for the begin and for what the gesture keeps free: its last value and its end.
    if (freeSlots() < 1u + 2u * static_cast<std::uint32_t>(openGestures_ + 1))
        return;
    push(Kind::Begin, index, 0.0);
    open_[index] = true;
    ++openGestures_;
}

void ClapEditRing::perform(int index, double plainValue)
{
    if (index < 0 || index >= numParams_)
        return;
    if (held_[index])
    {
        // The newest value replaces the one held back: the host only misses steps between.
        heldValues_[index] = plainValue;
        queueHeldValues();
        return;
    }
    queueHeldValues();
    if (valueFits())
    {
        push(Kind::Value, index, plainValue);
        return;
    }
    held_[index] = true;
    heldValues_[index] = plainValue;
    ++numHeld_;
}

void ClapEditRing::end(int index)
{
    if (index < 0 || index >= numParams_)
        return;
    if (open_[index])
    {
        // The two slots the gesture kept free.
        if (held_[index])
        {
            push(Kind::Value, index, heldValues_[index]);
            held_[index] = false;
            --numHeld_;
        }
        push(Kind::End, index, 0.0);
        open_[index] = false;
        --openGestures_;
    }
    // A gesture that ended without a held value used just one of its two slots, so another
    // parameter's value may fit now.
    queueHeldValues();
}

} // namespace Orvo
