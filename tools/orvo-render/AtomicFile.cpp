#include "AtomicFile.h"

#include "PartialFiles.h"
#include "RenderError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Orvo::Render
{

namespace
{

constexpr int kNameAttempts = 100;

// Six characters of [A-Za-z0-9], as mkstemp's, from a generator of this thread started from
// the system's random source: names of files written side by side never follow each other.
std::string randomSuffix()
{
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(kAlphabet) - 2);
    std::string suffix(6, 'X');
    for (char& c : suffix)
        c = kAlphabet[pick(generator)];
    return suffix;
}

} // namespace

AtomicFile::AtomicFile(std::string destination) : destination_(std::move(destination))
{
    std::error_code ec;
    if (std::filesystem::is_directory(destination_, ec))
        throw RenderError("cannot write '" + destination_ + "': it is a folder");
    PartialFiles::removeStaleBeside(destination_);
    const std::string stem = PartialFiles::stem(destination_);
    // Created with mode 0666, which the kernel reduces by the process umask, so the file gets
    // the mode any plainly created file gets. The umask itself is never read: reading it means
    // setting it, process-wide, which races with the other files being written at the time.
    // O_EXCL refuses a name that exists already (a symbolic link included), so the file is
    // always a new one of ours; a taken name is tried again with another suffix. Each name is
    // registered for a signal's cleanup before the file exists, so there is no moment when the
    // file is there and a signal would leave it; names carry this process's ID and start time,
    // so a name a signal removes before its file is made can be no other process's file.
    for (int attempt = 0; attempt < kNameAttempts; ++attempt)
    {
        temporaryPath_ = stem + randomSuffix();
        cleanup_ = SignalCleanup::add(temporaryPath_);
        fd_ = ::open(temporaryPath_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0)
            break;
        const int error = errno;
        SignalCleanup::release(cleanup_);
        cleanup_ = nullptr;
        errno = error;
        if (errno != EEXIST)
            break;
    }
    if (fd_ < 0)
        throw RenderError("cannot write '" + destination_ + "': " + std::strerror(errno));
    // Held while the file is written, so that another run sees it is not stale. A file system
    // without locks still has the name's process ID and start time.
    flock(fd_, LOCK_EX | LOCK_NB);
}

AtomicFile::~AtomicFile()
{
    if (!committed_)
        unlink(temporaryPath_.c_str());
    if (fd_ >= 0)
        close(fd_);
    SignalCleanup::release(cleanup_);
}

int AtomicFile::releaseDescriptor()
{
    // The same open file, so the lock holds until both are closed.
    const int fd = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        throw RenderError("cannot write '" + destination_ + "': " + std::strerror(errno));
    return fd;
}

void AtomicFile::commit()
{
    if (std::rename(temporaryPath_.c_str(), destination_.c_str()) != 0)
        throw RenderError("cannot write '" + destination_ + "': " + std::strerror(errno));
    committed_ = true;
    SignalCleanup::release(cleanup_);
    cleanup_ = nullptr;
    close(fd_);
    fd_ = -1;
}

void AtomicFile::writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    AtomicFile file(path);
    const int fd = file.releaseDescriptor();
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            const int error = errno;
            close(fd);
            throw RenderError("cannot write '" + path + "': " + std::strerror(error));
        }
        done += std::size_t(n);
    }
    if (close(fd) != 0)
        throw RenderError("cannot write '" + path + "': " + std::strerror(errno));
    file.commit();
}

void AtomicFile::writeThrough(const std::string& path,
                              const std::function<void(const std::string&)>& write)
{
    AtomicFile file(path);
    try
    {
        write(file.temporaryPath());
    }
    catch (const std::exception& e)
    {
        // "cannot write PNG file TEMPORARY: REASON" and the like: the reason, for the file
        // asked for.
        std::string message = e.what();
        const std::string named = file.temporaryPath() + ": ";
        const auto at = message.find(named);
        if (at != std::string::npos)
            message.erase(0, at + named.size());
        throw RenderError("cannot write '" + path + "': " + message);
    }
    file.commit();
}

} // namespace Orvo::Render
