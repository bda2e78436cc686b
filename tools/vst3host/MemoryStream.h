#pragma once

#include "platform/vst3/IBStream.h"
#include "platform/vst3/ISizeableStream.h"
#include "tools/vst3host/HostObject.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace Orvo::Vst3Host
{

// An IBStream over a byte vector, with one shared read/write position, as a
// host hands it to getState/setState. Two switches imitate failing hosts:
// writes can be made to fail, and the stream can end early (a size limit that
// cuts reads short and refuses writes beyond it). Also answers ISizeableStream.
// main thread
class MemoryStream : public HostObject<Vst::IBStream>, public Vst::ISizeableStream
{
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<std::uint8_t> bytes);

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    // Replaces the content and rewinds.
    void setBytes(std::vector<std::uint8_t> bytes);
    void rewind() { position_ = 0; }
    std::int64_t position() const { return position_; }

    // Every write answers kResultFalse and reports 0 bytes written.
    void setFailWrites(bool fail) { failWrites_ = fail; }
    // The stream behaves as if it ended at `size` bytes: reads stop there and
    // writes beyond it are cut (reporting fewer bytes written).
    void setMaxSize(std::int64_t size) { maxSize_ = size; }

    // How often the plug-in called each operation.
    int readCalls() const { return readCalls_; }
    int writeCalls() const { return writeCalls_; }
    int seekCalls() const { return seekCalls_; }

    // IBStream
    Vst::tresult ORVO_VST_CALL read(void* buffer, Vst::int32 numBytes,
                                    Vst::int32* numBytesRead) override;
    Vst::tresult ORVO_VST_CALL write(void* buffer, Vst::int32 numBytes,
                                     Vst::int32* numBytesWritten) override;
    Vst::tresult ORVO_VST_CALL seek(Vst::int64 pos, Vst::int32 mode, Vst::int64* result) override;
    Vst::tresult ORVO_VST_CALL tell(Vst::int64* pos) override;

    // FUnknown, shared by both interfaces
    Vst::tresult ORVO_VST_CALL queryInterface(const char* iid, void** obj) override;
    Vst::uint32 ORVO_VST_CALL addRef() override { return HostObject<Vst::IBStream>::addRef(); }
    Vst::uint32 ORVO_VST_CALL release() override { return HostObject<Vst::IBStream>::release(); }

    // ISizeableStream
    Vst::tresult ORVO_VST_CALL getStreamSize(Vst::int64& size) override;
    Vst::tresult ORVO_VST_CALL setStreamSize(Vst::int64 size) override;

private:
    std::int64_t end() const;

    std::vector<std::uint8_t> bytes_;
    std::int64_t position_ = 0;
    std::int64_t maxSize_ = std::numeric_limits<std::int64_t>::max();
    bool failWrites_ = false;
    int readCalls_ = 0;
    int writeCalls_ = 0;
    int seekCalls_ = 0;
};

} // namespace Orvo::Vst3Host
