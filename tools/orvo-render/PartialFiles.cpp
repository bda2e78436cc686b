#include "PartialFiles.h"

#include "RenderPlatform.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Orvo::Render
{

namespace
{

constexpr const char* kMark = ".partial-orvo-render-";
constexpr std::size_t kRandomLength = 6;
constexpr std::size_t kNameMax = 255;

std::filesystem::path folderOf(const std::string& destination)
{
    const std::filesystem::path dest(destination);
    return dest.has_parent_path() ? dest.parent_path() : std::filesystem::path(".");
}

// This process's start time, read once.
const std::optional<unsigned long long>& ownStartTime()
{
    static const std::optional<unsigned long long> start =
        Platform::processStartTime(Platform::processId());
    return start;
}

struct Owner
{
    long pid = 0;
    unsigned long long startTime = 0;
};

std::optional<unsigned long long> decimal(const std::string& text)
{
    if (text.empty() || text.size() > 20 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (errno != 0)
        return std::nullopt;
    return value;
}

// PID and START of a name of the temporary files' form.
std::optional<Owner> ownerOf(const std::string& name)
{
    const auto mark = name.rfind(kMark);
    if (name.empty() || name[0] != '.' || mark == std::string::npos || mark < 1)
        return std::nullopt;
    const std::string rest = name.substr(mark + std::string(kMark).size()); // PID-START-XXXXXX
    const auto first = rest.find('-');
    const auto second = first == std::string::npos ? first : rest.find('-', first + 1);
    if (second == std::string::npos || rest.size() - second - 1 != kRandomLength)
        return std::nullopt;
    const std::string random = rest.substr(second + 1);
    if (!std::all_of(random.begin(), random.end(), [](unsigned char c) { return std::isalnum(c); }))
        return std::nullopt;
    const auto pid = decimal(rest.substr(0, first));
    const auto start = decimal(rest.substr(first + 1, second - first - 1));
    if (!pid || !start || *pid < 1 || *pid > 0x7fffffffULL)
        return std::nullopt;
    return Owner{long(*pid), *start};
}

// Whether the process that made a file of this owner has ended.
bool ended(const Owner& owner)
{
    if (owner.pid == Platform::processId() && ownStartTime() == owner.startTime)
        return false;
    if (const auto start = Platform::processStartTime(owner.pid))
        return *start != owner.startTime; // an ID given to a later process
    return !Platform::processExists(owner.pid);
}

// Removes `path` if it is a regular file of this user that nobody holds locked, and is still
// the same file when it is removed.
bool removeIfUnlocked(const std::string& path)
{
    struct stat before
    {
    };
    if (lstat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode) || before.st_uid != geteuid())
        return false;
    // Read and write: a network file system may lock exclusively only what is open for writing.
    const int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat opened
    {
    };
    struct stat now
    {
    };
    if (fstat(fd, &opened) == 0 && opened.st_dev == before.st_dev &&
        opened.st_ino == before.st_ino && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        lstat(path.c_str(), &now) == 0 && now.st_dev == opened.st_dev &&
        now.st_ino == opened.st_ino)
        removed = unlink(path.c_str()) == 0;
    close(fd); // and the lock with it
    return removed;
}

} // namespace

std::string PartialFiles::stem(const std::string& destination)
{
    const std::filesystem::path dest(destination);
    const std::string tail = kMark + std::to_string(Platform::processId()) + "-" +
                             std::to_string(ownStartTime().value_or(0)) + "-";
    std::string name = dest.filename().string();
    const std::size_t room = kNameMax - 1 - tail.size() - kRandomLength;
    if (name.size() > room)
        name.resize(room);
    return (folderOf(destination) / ("." + name + tail)).string();
}

void PartialFiles::removeStaleBeside(const std::string& destination)
{
    static std::mutex mutex;
    static std::set<std::string> swept;
    std::error_code ec;
    const std::string folder =
        std::filesystem::absolute(folderOf(destination), ec).lexically_normal().string();
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (ec || !swept.insert(folder).second)
            return;
    }
    removeStale(folder);
}

int PartialFiles::removeStale(const std::string& folder)
{
    if (!ownStartTime())
        return 0; // no /proc: nothing can be shown to have ended
    int removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec))
    {
        const std::string name = it->path().filename().string();
        const auto owner = ownerOf(name);
        if (owner && ended(*owner) && removeIfUnlocked(it->path().string()))
            ++removed;
    }
    return removed;
}

} // namespace Orvo::Render
