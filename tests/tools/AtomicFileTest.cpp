// orvo-render's atomic output files: the mode a new file gets, with many files written at once.

#include "AtomicFile.h"
#include "RenderError.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace Orvo::RenderTest
{
namespace
{

using Render::AtomicFile;

// The process umask as the kernel reports it, without setting it (which reading it through
// umask() would do, for every thread at once).
int currentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.rfind("Umask:", 0) == 0)
            return std::stoi(line.substr(6), nullptr, 8);
    }
    return -1;
}

// Sets the process umask for one test and puts the old one back.
class ScopedUmask
{
public:
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t old_;
};

int modeOf(const std::string& path)
{
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0)
        return -1;
    return int(info.st_mode & 0777);
}

class AtomicFileMode : public ::testing::TestWithParam<int>
{
};

// Eight threads writing files side by side, as --out-dir --jobs 8 does, while another watches
// the umask: it never changes, not even for a moment, and every file gets 0666 less the umask.
TEST_P(AtomicFileMode, FilesWrittenSideBySideGetTheUmaskModeAndTheUmaskNeverChanges)
{
    constexpr int kThreads = 8;
    constexpr int kFilesPerThread = 250;
    const int mask = GetParam();
    ScratchFolder folder;
    const ScopedUmask scoped(mode_t(mask & 0777));
    ASSERT_EQ(currentUmask(), mask);

    std::atomic<bool> writing{true};
    std::atomic<int> otherUmasks{0};
    std::thread watcher([&] {
        while (writing.load(std::memory_order_acquire))
        {
            if (currentUmask() != mask)
                otherUmasks.fetch_add(1, std::memory_order_relaxed);
        }
    });
    std::vector<std::thread> writers;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t)
    {
        writers.emplace_back([&, t] {
            for (int k = 0; k < kFilesPerThread; ++k)
            {
                try
                {
                    AtomicFile::writeBytes(
                        folder.file(std::to_string(t) + "-" + std::to_string(k) + ".bin"),
                        {std::uint8_t(t), std::uint8_t(k)});
                }
                catch (const Render::RenderError&)
                {
                    failures.fetch_add(1, std::memory_order_relaxed);
                }
            }
        });
    }
    for (std::thread& w : writers)
        w.join();
    writing.store(false, std::memory_order_release);
    watcher.join();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(otherUmasks.load(), 0);
    EXPECT_EQ(currentUmask(), mask);
    const std::vector<std::string> names = folder.entries();
    ASSERT_EQ(names.size(), std::size_t(kThreads * kFilesPerThread)); // no temporary file left
    int wrongModes = 0;
    for (const std::string& name : names)
        wrongModes += modeOf(folder.file(name)) != (0666 & ~mask);
    EXPECT_EQ(wrongModes, 0) << "expected mode " << std::oct << (0666 & ~mask);
}

INSTANTIATE_TEST_SUITE_P(Umasks, AtomicFileMode, ::testing::Values(022, 027, 077, 002, 0),
                         [](const ::testing::TestParamInfo<int>& info) {
                             char name[16];
                             std::snprintf(name, sizeof name, "Umask%03o", info.param);
                             return std::string(name);
                         });

} // namespace
} // namespace Orvo::RenderTest
