#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Orvo::Render
{

// A file written under a temporary name in its destination's folder and
// renamed over the destination only by commit(): an existing file is either
// replaced whole or left untouched, never half-written. The temporary file is
// removed when the object goes away uncommitted.
class AtomicFile
{
public:
    // Throws RenderError when the folder cannot take a new file.
    explicit AtomicFile(std::string destination);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    const std::string& temporaryPath() const { return temporaryPath_; }
    const std::string& destination() const { return destination_; }
    // The open descriptor of the temporary file; after this call the caller
    // owns (and closes) it.
    int releaseDescriptor();

    // Renames the temporary file over the destination; throws RenderError.
    void commit();

    // The whole of `bytes` into `path`, atomically.
    static void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

private:
    std::string destination_;
    std::string temporaryPath_;
    int fd_ = -1;
    bool committed_ = false;
};

} // namespace Orvo::Render
