#pragma once

#include "SignalCleanup.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Orvo::Render
{

// A file written under a temporary name in its destination's folder and
// renamed over the destination only by commit(): an existing file is either
// replaced whole or left untouched, never half-written. The temporary file is
// removed when the object goes away uncommitted, or when SIGINT, SIGTERM or SIGHUP
// end the program (SignalCleanup); it is named and locked as PartialFiles says, and
// the first file made in a folder removes the stale ones there.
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
    // An open descriptor of the temporary file, owned (and closed) by the caller.
    // The object keeps one of its own, which holds the file's lock until it goes away.
    // Throws RenderError.
    int releaseDescriptor();

    // Renames the temporary file over the destination; throws RenderError.
    void commit();

    // The whole of `bytes` into `path`, atomically.
    static void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
    // `path` written by `write`, given the temporary file's path, atomically. A failure
    // that names the temporary file is reported naming `path`.
    static void writeThrough(const std::string& path,
                             const std::function<void(const std::string&)>& write);

private:
    std::string destination_;
    std::string temporaryPath_;
    int fd_ = -1;
    SignalCleanup::Slot* cleanup_ = nullptr;
    bool committed_ = false;
};

} // namespace Orvo::Render
