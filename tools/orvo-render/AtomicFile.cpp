#include "AtomicFile.h"

#include "RenderError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include <fcntl.h>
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
    const std::filesystem::path dest(destination_);
    const std::filesystem::path folder =
        dest.has_parent_path() ? dest.parent_path() : std::filesystem::path(".");
    const std::string stem = (folder / ("." + dest.filename().string() + ".partial-")).string();
    // Created with mode 0666, which the kernel reduces by the process umask, so the file gets
    // the mode any plainly created file gets. The umask itself is never read: reading it means
    // setting it, process-wide, which races with the other files being written at the time.
    // O_EXCL refuses a name that exists already (a symbolic link included), so the file is
    // always a new one of ours; a taken name is tried again with another suffix.
    for (int attempt = 0; attempt < kNameAttempts; ++attempt)
    {
        temporaryPath_ = stem + randomSuffix();
        fd_ = ::open(temporaryPath_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0 || errno != EEXIST)
            break;
    }
    if (fd_ < 0)
        throw RenderError("cannot write '" + destination_ + "': " + std::strerror(errno));
}

AtomicFile::~AtomicFile()
{
    if (fd_ >= 0)
        close(fd_);
    if (!committed_)
        unlink(temporaryPath_.c_str());
}

int AtomicFile::releaseDescriptor()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void AtomicFile::commit()
{
    if (fd_ >= 0)
    {
        close(fd_);
        fd_ = -1;
    }
    if (std::rename(temporaryPath_.c_str(), destination_.c_str()) != 0)
        throw RenderError("cannot write '" + destination_ + "': " + std::strerror(errno));
    committed_ = true;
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

} // namespace Orvo::Render
