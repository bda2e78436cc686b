// The state role: the chunk of parameter values and the bypass flag, read
// from and written to the host's streams.
#include "platform/vst3plug/IPlugVST3.h"

#include <mutex>

#include "platform/vst3plug/IPlugVST3Internal.h"

namespace Orvo
{

using namespace Vst;
using namespace vst3detail;

namespace
{

constexpr int kStateFlagSize = 4;

// One IBStream transfer of exactly n bytes. The count is asked back because
// common host streams answer kResultOk for a short read or write: judged by the
// result alone, half a bypass flag would pass as a whole one and a state cut
// short by a full disk as saved. A stream that leaves the count untouched is
// judged by its result alone.
bool readExactly(IBStream& stream, void* buffer, int32 n)
{
    int32 count = -1;
    const tresult result = stream.read(buffer, n, &count);
    return result == kResultOk && (count == n || count == -1);
}

bool writeExactly(IBStream& stream, const void* buffer, int32 n)
{
    int32 count = -1;
    const tresult result = stream.write(const_cast<void*>(buffer), n, &count);
    return result == kResultOk && (count == n || count == -1);
}

} // namespace

// ===== semantic layer ==========================================================

// A write the stream refuses is reported (kResultFalse from getState) rather
// than passed over: the host would otherwise keep a project without settings
// and never say so.
bool IPlugVST3::writeStateChunk(IBStream& stream)
{
    ByteChunk chunk;
    SerializeParams(chunk);
    const int blockBytes = chunk.size();
    chunk.putInt32(isBypassed() ? 1 : 0);
    return writeExactly(stream, chunk.data(), blockBytes) &&
           writeExactly(stream, chunk.data() + blockBytes, kStateFlagSize);
}

bool IPlugVST3::readStateChunk(IBStream& stream)
{
    // The current block is the background: whatever the stream does not
    // deliver keeps its present value.
    ByteChunk block;
    SerializeParams(block);
    int32 ignoredCount = 0;
    stream.read(block.data(), block.size(), &ignoredCount);
    UnserializeParams(block, 0);

    uint8_t flag[kStateFlagSize] = {};
    if (!readExactly(stream, flag, kStateFlagSize))
        return false;
    const uint32_t bypass = static_cast<uint32_t>(flag[0]) | static_cast<uint32_t>(flag[1]) << 8 |
                            static_cast<uint32_t>(flag[2]) << 16 |
                            static_cast<uint32_t>(flag[3]) << 24;
    setBypassed(bypass != 0);
    redrawParamControls();
    return true;
}

// ===== host entry points: validate, forward, answer a result code ==============

tresult IPlugVST3::setComponentSideState(IBStream* state)
{
    (void)state;
    return kNotImplemented; // the state travels through the controller
}

tresult IPlugVST3::getComponentSideState(IBStream* state)
{
    (void)state;
    return kNotImplemented;
}

tresult IPlugVST3::setComponentState(IBStream* state)
{
    (void)state;
    return kNotImplemented;
}

tresult IPlugVST3::setControllerState(IBStream* state)
{
    if (state == nullptr)
        return kInvalidArgument;
    return guarded([&] {
        std::lock_guard<std::recursive_mutex> lock(mutex());
        return readStateChunk(*state) ? kResultOk : kResultFalse;
    });
}

tresult IPlugVST3::getControllerState(IBStream* state)
{
    if (state == nullptr)
        return kInvalidArgument;
    return guarded([&] {
        std::lock_guard<std::recursive_mutex> lock(mutex());
        return writeStateChunk(*state) ? kResultOk : kResultFalse;
    });
}

// ===== end of host entry points ================================================

} // namespace Orvo
