// State: the session's chunk written to and read from the host's streams.
#include "platform/clapplug/IPlugCLAP.h"

#include "platform/clapplug/IPlugCLAPInternal.h"
#include "platform/iplug/StateChunk.h"

namespace Orvo
{

using namespace clapdetail;

// ===== semantic layer =========================================================

bool IPlugCLAP::saveStateTo(const clap_ostream_t& stream) const
{
    if (stream.write == nullptr)
        return false;
    ByteChunk chunk;
    saveState(chunk); // under the lock; the host's stream outside it
    const std::uint8_t* bytes = chunk.data();
    std::int64_t left = chunk.size();
    int zeroWrites = 0;
    // The host may take fewer bytes than offered: if it takes 64 of 100, the next call offers the
    // other 36. A count above what was offered would move the pointer past the chunk, so it ends
    // the save like a negative one.
    while (left > 0)
    {
        const std::int64_t written = stream.write(&stream, bytes, static_cast<std::uint64_t>(left));
        if (written < 0 || written > left)
            return false;
        // Counts zero writes over the whole save, not just in a row. Eight are put up with and the
        // ninth gives up, so a stalled stream cannot hold the loop forever.
        if (written == 0 && ++zeroWrites > 8)
            return false;
        bytes += written;
        left -= written;
    }
    return true;
}

bool IPlugCLAP::loadStateFrom(const clap_istream_t& stream)
{
    if (stream.read == nullptr)
        return false;
    ByteChunk chunk;
    // The chunk has the size this session's state needs, and no more than that is read from the
    // stream.
    chunk.resize(StateChunk::size(*this));
    std::int64_t got = 0;
    const std::int64_t wanted = chunk.size();
    bool failed = false;
    while (got < wanted)
    {
        const std::int64_t n =
            stream.read(&stream, chunk.data() + got, static_cast<std::uint64_t>(wanted - got));
        if (n < 0 || n > wanted - got)
        {
            failed = true;
            break;
        }
        // Zero is the end of the stream. That is no read error, so failed stays false and
        // loadState judges the shorter data.
        if (n == 0)
            break;
        got += n;
    }
    // Whatever arrived is handed on, even after a read error; the result then still reports
    // failure.
    const bool whole = loadState(chunk.data(), static_cast<std::size_t>(got));
    // The host is told to read all values again whatever loadState answered, since part of a state
    // may already have changed them.
    if (hostParams_ != nullptr && hostParams_->rescan != nullptr)
        hostParams_->rescan(host_, CLAP_PARAM_RESCAN_VALUES);
    return whole && !failed;
}

// ===== host entry points =====================================================

bool IPlugCLAP::stateSave(const clap_plugin_t* plugin, const clap_ostream_t* stream)
{
    IPlugCLAP* p = self(plugin);
    return p != nullptr && stream != nullptr &&
           guarded(false, [&] { return p->saveStateTo(*stream); });
}

bool IPlugCLAP::stateLoad(const clap_plugin_t* plugin, const clap_istream_t* stream)
{
    IPlugCLAP* p = self(plugin);
    return p != nullptr && stream != nullptr &&
           guarded(false, [&] { return p->loadStateFrom(*stream); });
}

const clap_plugin_state_t IPlugCLAP::kState{&stateSave, &stateLoad};

} // namespace Orvo
