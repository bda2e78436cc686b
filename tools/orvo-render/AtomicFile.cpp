#include "AtomicFile.h"

#include "RenderError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Orvo::Render
{

AtomicFile::AtomicFile(std::string destination) : destination_(std::move(destination))
{
    std::error_code ec;
    if (std::filesystem::is_directory(destination_, ec))
        throw RenderError("cannot write '" + destination_ + "': it is a folder");
    const std::filesystem::path dest(destination_);
    const std::filesystem::path folder =
        dest.has_parent_path() ? dest.parent_path() : std::filesystem::path(".");
    temporaryPath_ = (folder / ("." + dest.filename().string() + ".partial-XXXXXX")).string();
    fd_ = mkstemp(temporaryPath_.data());
    if (fd_ < 0)
        throw RenderError("cannot write '" + destination_ + "': " + std::strerror(errno));
    // mkstemp makes the file private to its owner; give it the mode a plainly
    // created file would get.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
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
