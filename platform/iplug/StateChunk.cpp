/*
 * Turns a plugin's parameters and bypass flag into bytes and back. write gathers both under the
 * plugin lock; read locates the flag behind the values and hands both to apply, which lays the
 * received bytes over the current values, so a short state still changes what it reaches.
 */
#include "platform/iplug/StateChunk.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/iplug/IPlugBase.h"

namespace Orvo
{

int StateChunk::size(const IPlugBase& plug)
{
    return plug.numParams() * 8 + kFlagSize;
}

void StateChunk::write(const IPlugBase& plug, ByteChunk& chunk)
{
    chunk.clear();
    chunk.reserve(size(plug));
    std::lock_guard<std::recursive_mutex> lock(plug.mutex());
    plug.SerializeParams(chunk);
    chunk.putInt32(plug.isBypassed() ? 1 : 0);
}

bool StateChunk::read(IPlugBase& plug, const std::uint8_t* bytes, std::size_t size)
{
    const std::size_t blockBytes = static_cast<std::size_t>(plug.numParams()) * 8;
    // For ten parameters the flag starts at byte 80 and needs 84 in all; with 83 the values are
    // still applied and the answer is false.
    const std::uint8_t* flag =
        bytes != nullptr && size >= blockBytes + kFlagSize ? bytes + blockBytes : nullptr;
    return apply(plug, bytes, bytes != nullptr ? size : 0, flag);
}

bool StateChunk::apply(IPlugBase& plug, const std::uint8_t* block, std::size_t delivered,
                       const std::uint8_t* flag)
{
    // The current block is the background for whatever did not arrive; its memory is had
    // before the lock, which is never held over an allocation.
    ByteChunk current;
    current.reserve(plug.numParams() * 8);
    std::lock_guard<std::recursive_mutex> lock(plug.mutex());
    plug.SerializeParams(current);
    const std::size_t blockBytes = static_cast<std::size_t>(current.size());
    if (block != nullptr && delivered > 0)
        std::memcpy(current.data(), block, std::min(delivered, blockBytes));
    // current is a full block here, so the short-block case, which would set a parameter to 0.0
    // clamped, cannot arise.
    plug.UnserializeParams(current, 0);
    if (flag == nullptr)
        return false;
    plug.setBypassed(bypassFlag(flag));
    plug.redrawParamControls();
    return true;
}

bool StateChunk::bypassFlag(const std::uint8_t* flag)
{
    // Built byte by byte, so the machine's byte order does not matter: 0, 1, 0, 0 gives 256, hence
    // bypassed.
    const std::uint32_t bypass =
        static_cast<std::uint32_t>(flag[0]) | static_cast<std::uint32_t>(flag[1]) << 8 |
        static_cast<std::uint32_t>(flag[2]) << 16 | static_cast<std::uint32_t>(flag[3]) << 24;
    return bypass != 0;
}

} // namespace Orvo
