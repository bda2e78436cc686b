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
    // The current block is the background for whatever the bytes do not
    // cover; its memory is had before the lock, which is never held over an
    // allocation.
    ByteChunk block;
    block.reserve(plug.numParams() * 8);
    std::lock_guard<std::recursive_mutex> lock(plug.mutex());
    plug.SerializeParams(block);
    const std::size_t blockBytes = static_cast<std::size_t>(block.size());
    if (bytes != nullptr && size > 0)
        std::memcpy(block.data(), bytes, std::min(size, blockBytes));
    plug.UnserializeParams(block, 0);
    if (bytes == nullptr || size < blockBytes + kFlagSize)
        return false;
    plug.setBypassed(bypassFlag(bytes + blockBytes));
    plug.redrawParamControls();
    return true;
}

bool StateChunk::bypassFlag(const std::uint8_t* flag)
{
    const std::uint32_t bypass =
        static_cast<std::uint32_t>(flag[0]) | static_cast<std::uint32_t>(flag[1]) << 8 |
        static_cast<std::uint32_t>(flag[2]) << 16 | static_cast<std::uint32_t>(flag[3]) << 24;
    return bypass != 0;
}

} // namespace Orvo
