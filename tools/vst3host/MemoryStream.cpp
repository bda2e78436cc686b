/*
 * Serves reads and writes from one byte vector at a shared position, which seek may place anywhere
 * from 0 upward, even past the end. The visible end is the smaller of the vector's size and the
 * limit, and read, seek and getStreamSize all go by it. The call counters rise before the
 * arguments are checked, so rejected calls count too.
 */
#include "tools/vst3host/MemoryStream.h"

#include <algorithm>
#include <cstring>

namespace Orvo::Vst3Host
{

MemoryStream::MemoryStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

void MemoryStream::setBytes(std::vector<std::uint8_t> bytes)
{
    bytes_ = std::move(bytes);
    position_ = 0;
}

std::int64_t MemoryStream::end() const
{
    return std::min<std::int64_t>(static_cast<std::int64_t>(bytes_.size()), maxSize_);
}

Vst::tresult MemoryStream::read(void* buffer, Vst::int32 numBytes, Vst::int32* numBytesRead)
{
    ++readCalls_;
    // Set first so that a rejected call also reports 0 bytes.
    if (numBytesRead != nullptr)
        *numBytesRead = 0;
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
        return Vst::kInvalidArgument;
    // The position can lie past the end after a seek, a lowered limit or a shrunk stream; that
    // counts as nothing left, not as a negative amount.
    const std::int64_t available = std::max<std::int64_t>(0, end() - position_);
    const std::int64_t n = std::min<std::int64_t>(numBytes, available);
    if (n > 0)
        std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));
    position_ += n;
    if (numBytesRead != nullptr)
        *numBytesRead = static_cast<Vst::int32>(n);
    // Like the usual host streams: a read that cannot deliver anything fails,
    // a short one succeeds with the count it managed.
    return n > 0 || numBytes == 0 ? Vst::kResultOk : Vst::kResultFalse;
}

Vst::tresult MemoryStream::write(void* buffer, Vst::int32 numBytes, Vst::int32* numBytesWritten)
{
    ++writeCalls_;
    if (numBytesWritten != nullptr)
        *numBytesWritten = 0;
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
        return Vst::kInvalidArgument;
    if (failWrites_)
        return Vst::kResultFalse;
    // Room is measured against the limit, not the current size, since a write may grow the vector.
    const std::int64_t room = std::max<std::int64_t>(0, maxSize_ - position_);
    const std::int64_t n = std::min<std::int64_t>(numBytes, room);
    if (n > 0)
    {
        // Writing past the current end grows the vector, and resize fills the gap with zeros.
        const auto needed = static_cast<std::size_t>(position_ + n);
        if (bytes_.size() < needed)
            bytes_.resize(needed);
        std::memcpy(bytes_.data() + position_, buffer, static_cast<std::size_t>(n));
        position_ += n;
    }
    if (numBytesWritten != nullptr)
        *numBytesWritten = static_cast<Vst::int32>(n);
    // A cut write still stores what fits and moves on: with limit 10 and position 8, writing 4
    // bytes stores 2, reports 2 and answers kResultFalse.
    return n == numBytes ? Vst::kResultOk : Vst::kResultFalse;
}

Vst::tresult MemoryStream::seek(Vst::int64 pos, Vst::int32 mode, Vst::int64* result)
{
    ++seekCalls_;
    std::int64_t base = 0;
    switch (mode)
    {
    case Vst::kIBSeekSet:
        base = 0;
        break;
    case Vst::kIBSeekCur:
        base = position_;
        break;
    case Vst::kIBSeekEnd:
        base = end();
        break;
    default:
        return Vst::kInvalidArgument;
    }
    // Only a target before the start is refused, and then the position stays as it was.
    const std::int64_t target = base + pos;
    if (target < 0)
        return Vst::kInvalidArgument;
    position_ = target;
    if (result != nullptr)
        *result = position_;
    return Vst::kResultOk;
}

Vst::tresult MemoryStream::tell(Vst::int64* pos)
{
    if (pos == nullptr)
        return Vst::kInvalidArgument;
    *pos = position_;
    return Vst::kResultOk;
}

Vst::tresult MemoryStream::queryInterface(const char* iid, void** obj)
{
    // The second interface is a separate base class with its own address, so it needs its own
    // cast; the other ids are left to HostObject.
    if (obj != nullptr && Vst::sameTuid(iid, Vst::ISizeableStream::iid))
    {
        addRef();
        *obj = static_cast<Vst::ISizeableStream*>(this);
        return Vst::kResultOk;
    }
    return HostObject<Vst::IBStream>::queryInterface(iid, obj);
}

Vst::tresult MemoryStream::getStreamSize(Vst::int64& size)
{
    size = end();
    return Vst::kResultOk;
}

Vst::tresult MemoryStream::setStreamSize(Vst::int64 size)
{
    if (size < 0)
        return Vst::kInvalidArgument;
    // The position stays put even if the stream shrinks below it. The limit is not applied here,
    // but getStreamSize still reports no more than it.
    bytes_.resize(static_cast<std::size_t>(size));
    return Vst::kResultOk;
}

} // namespace Orvo::Vst3Host
