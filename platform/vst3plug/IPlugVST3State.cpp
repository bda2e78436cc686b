// The state role: the chunk of parameter values and the bypass flag, read
// from and written to the host's streams.
#include "platform/vst3plug/IPlugVST3.h"

#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/iplug/StateChunk.h"
#include "platform/vst3/IComponentHandler.h"
#include "platform/vst3plug/IPlugVST3Internal.h"

namespace Orvo
{

using namespace Vst;
using namespace vst3detail;

namespace
{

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

// The plugin lock is held only to copy values: the host's stream is read
// before it is taken and written after it is released, and every buffer is
// sized before, so a slow or blocking stream never holds up a block.

// A write the stream refuses is reported (kResultFalse from getState) rather
// than passed over: the host would otherwise keep a project without settings
// and never say so.
bool IPlugVST3::writeStateChunk(IBStream& stream)
{
    ByteChunk chunk;
    saveState(chunk);
    const int blockBytes = chunk.size() - StateChunk::kFlagSize;
    return writeExactly(stream, chunk.data(), blockBytes) &&
           writeExactly(stream, chunk.data() + blockBytes, StateChunk::kFlagSize);
}

bool IPlugVST3::readStateChunk(IBStream& stream)
{
    // The current block is the background: whatever the stream does not deliver keeps its
    // present value. Where the stream says how much it delivered, the rest takes the values
    // present when it is applied rather than now: a block processed while the stream was
    // read may have changed them.
    const int blockBytes = numParams() * 8;
    ByteChunk block;
    block.reserve(blockBytes);
    {
        std::lock_guard<std::recursive_mutex> lock(mutex());
        SerializeParams(block);
    }
    int32 arrived = -1;
    stream.read(block.data(), blockBytes, &arrived);
    uint8_t flag[StateChunk::kFlagSize] = {};
    const bool flagRead = readExactly(stream, flag, StateChunk::kFlagSize);
    const int delivered = arrived >= 0 && arrived < blockBytes ? arrived : blockBytes;
    return loadState(block.data(), static_cast<size_t>(delivered), flagRead ? flag : nullptr);
}

void IPlugVST3::restoredValues()
{
    const bool now = !processingActive_.load(std::memory_order_acquire) &&
                     std::this_thread::get_id() == initThread_.load(std::memory_order_relaxed);
    valuesChangedPending_.store(!now, std::memory_order_release);
    if (now && componentHandler_ != nullptr)
        componentHandler_->restartComponent(kParamValuesChanged);
}

// ===== host entry points: validate, forward, answer a result code ==============

// The component, the controller's getState/setState and setComponentState all
// carry the same chunk with the same reader and writer: one object holds both
// sides, so applying it twice gives what applying it once gives. A host that
// keeps the controller state only (as projects saved before the component
// state existed do) restores the same values.

tresult IPlugVST3::setComponentSideState(IBStream* state)
{
    return setControllerState(state);
}

tresult IPlugVST3::getComponentSideState(IBStream* state)
{
    return getControllerState(state);
}

tresult IPlugVST3::setComponentState(IBStream* state)
{
    return setControllerState(state);
}

tresult IPlugVST3::setControllerState(IBStream* state)
{
    if (state == nullptr)
        return kInvalidArgument;
    return guarded([&] {
        const bool complete = readStateChunk(*state);
        // Bypass and Preset as the controller shows them are the restored ones.
        controllerShowsWhatRuns();
        // The host shows values it did not send: it is told to re-read them.
        restoredValues();
        return complete ? kResultOk : kResultFalse;
    });
}

tresult IPlugVST3::getControllerState(IBStream* state)
{
    if (state == nullptr)
        return kInvalidArgument;
    return guarded([&] { return writeStateChunk(*state) ? kResultOk : kResultFalse; });
}

// ===== end of host entry points ================================================

} // namespace Orvo
