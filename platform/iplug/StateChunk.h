#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/iplug/ByteChunk.h"

namespace Orvo
{

class IPlugBase;

// The saved state every format stores: the parameter block (one 8-byte
// little-endian plain value per parameter, in index order) followed by the
// bypass flag as a 4-byte little-endian integer, 84 bytes for ten parameters.
// No header and no version: the bytes are what VST3 projects already hold.
struct StateChunk
{
    static constexpr int kFlagSize = 4;

    // Bytes of the whole chunk for this plugin.
    static int size(const IPlugBase& plug);

    // Replaces chunk's content with the state. Allocates: main thread. Takes
    // the plugin lock.
    static void write(const IPlugBase& plug, ByteChunk& chunk);

    // Applies size bytes of a saved chunk: they overwrite the current
    // parameter block from its start (bytes that are missing keep the current
    // values), all values are clamped and applied; the bypass flag only when
    // it is there in full (not 0 is bypassed), then the editor follows. True
    // when the whole chunk was there; bytes past it are ignored. Takes the
    // plugin lock; allocates: main thread.
    static bool read(IPlugBase& plug, const std::uint8_t* bytes, std::size_t size);
    // The same for a chunk that arrived in two pieces: the parameter block's first delivered
    // bytes (the others take the values current when it is applied, under the lock) and the
    // bypass flag, null when it did not arrive whole. True with the flag.
    static bool apply(IPlugBase& plug, const std::uint8_t* block, std::size_t delivered,
                      const std::uint8_t* flag);

    // The bypass flag's kFlagSize bytes: bypassed when not 0.
    static bool bypassFlag(const std::uint8_t* flag);
};

} // namespace Orvo
