// orvo-render ended before it is done: by SIGINT, SIGTERM or SIGHUP, which remove its temporary
// files and end it by the same signal; by SIGKILL, whose leftovers a later run removes when it
// can show they are stale, and only then.
#include "RenderRun.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace Orvo::RenderTest
{
namespace
{

constexpr const char* kPrecious = "an earlier render that must survive";

bool hasTemporaryFile(const ScratchFolder& folder)
{
    for (const std::string& name : folder.entries())
        if (name.find(".partial-") != std::string::npos)
            return true;
    return false;
}

// The header of a 16-bit mono WAV file at 48 kHz that announces `frames` frames.
std::string wavHeader(std::uint32_t frames)
{
    auto le = [](std::uint32_t v, int bytes)
    {
        std::string s;
        for (int k = 0; k < bytes; ++k)
            s += char((v >> (8 * k)) & 0xFF);
        return s;
    };
    const std::uint32_t data = frames * 2;
    return "RIFF" + le(36 + data, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(48000, 4) +
           le(96000, 4) + le(2, 2) + le(16, 2) + "data" + le(data, 4);
}

// The write end of a FIFO, opened once the program has opened it to read; -1 if the program
// ended first or did not open it within ten seconds.
int openWhenRead(const std::string& fifo, RenderProcess& render)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until && render.running())
    {
        const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
        {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return -1;
}

class RenderSignalTest : public ::testing::TestWithParam<int>
{
};

// The input is a FIFO that delivers the header of a minute of sound and a fraction of a second
// of it, then nothing: the program has made its temporary output file and waits in a read for
// the rest when the signal comes, as a long render does between its reads. The signal ends it
// at once, by that signal (a shell reports 128 + its number), the temporary file gone and the
// earlier output untouched.
TEST_P(RenderSignalTest, TheTemporaryFileIsRemovedAndTheProgramEndsByTheSignal)
{
    const int signo = GetParam();
    ScratchFolder folder;
    ASSERT_EQ(mkfifo(folder.file("in.wav").c_str(), 0600), 0);
    writeText(folder.file("out.wav"), kPrecious);
    RenderProcess render({folder.file("in.wav"), folder.file("out.wav"), "--quiet"});
    const int fifo = openWhenRead(folder.file("in.wav"), render);
    ASSERT_GE(fifo, 0) << "orvo-render did not open its input";
    const std::string start = wavHeader(60 * 48000) + std::string(16000, '\x10');
    ASSERT_EQ(write(fifo, start.data(), start.size()), ssize_t(start.size()));

    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!hasTemporaryFile(folder) && render.running() &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(hasTemporaryFile(folder)) << "no temporary output file appeared";
    render.signal(signo);
    const int status = render.wait();
    close(fifo);

    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), signo);
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"in.wav", "out.wav"}));
    EXPECT_EQ(readText(folder.file("out.wav")), kPrecious);
}

INSTANTIATE_TEST_SUITE_P(Signals, RenderSignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info)
                         { return std::string(sigabbrev_np(info.param)); });

// The start time of process `pid` as /proc gives it (the 22nd field of its stat).
unsigned long long startTimeOf(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::size_t at = stat.rfind(')') + 2; // field 3
    for (int field = 3; field < 22; ++field)
        at = stat.find(' ', at) + 1;
    return std::stoull(stat.substr(at));
}

// A process of this user that sleeps until it is ended.
class Sleeper
{
public:
    Sleeper()
    {
        char sleep[] = "sleep";
        char seconds[] = "600";
        char* argv[] = {sleep, seconds, nullptr};
        if (posix_spawnp(&pid_, "sleep", nullptr, nullptr, argv, environ) != 0)
            pid_ = -1;
        // Set when the process is made, kept through exec.
        startTime_ = pid_ > 0 ? startTimeOf(pid_) : 0;
    }
    ~Sleeper() { end(); }
    Sleeper(const Sleeper&) = delete;
    Sleeper& operator=(const Sleeper&) = delete;

    int pid() const { return pid_; }
    unsigned long long startTime() const { return startTime_; }
    void end()
    {
        if (ended_ || pid_ <= 0)
            return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        ended_ = true;
    }

private:
    pid_t pid_ = -1;
    unsigned long long startTime_ = 0;
    bool ended_ = false;
};

std::string partialName(const std::string& output, int pid, unsigned long long startTime)
{
    return "." + output + ".partial-orvo-render-" + std::to_string(pid) + "-" +
           std::to_string(startTime) + "-AbC123";
}

// What a render killed with SIGKILL leaves, and files that look like it, in the folder a later
// run writes into. Removed are the files of renders that have ended: none with that process
// ID and start time runs (the ID may since belong to another process), and nobody holds the file
// locked. Kept is every other: a running render's, one held locked by a render this run cannot
// see (on another machine, in another PID namespace), older names without an owner, a link.
TEST(RenderPartialFiles, ALaterRunRemovesTheStaleFilesOfEndedRendersAndNothingElse)
{
    ScratchFolder folder;
    Sleeper running;
    Sleeper gone;
    ASSERT_GT(running.pid(), 0);
    ASSERT_GT(gone.pid(), 0);
    gone.end();
    ASSERT_NE(kill(gone.pid(), 0), 0) << "the ended process still runs";
    writeText(folder.file("precious.wav"), kPrecious);

    const struct
    {
        const char* what;
        std::string name;
        bool removed;
    } table[] = {
        {"an ended render's", partialName("out.wav", gone.pid(), gone.startTime()), true},
        {"an ended render's, of another output",
         partialName("b.flac", gone.pid(), gone.startTime()), true},
        {"one whose process ID now belongs to another process",
         partialName("c.wav", running.pid(), running.startTime() + 1), true},
        {"a running render's", partialName("d.wav", running.pid(), running.startTime()), false},
        {"one held locked", partialName("e.wav", gone.pid(), gone.startTime()), false},
        {"an older run's", ".out.wav.partial-AbC123", false},
        {"one of another form", partialName("f.wav", gone.pid(), gone.startTime()) + "x", false},
        {"a link of an ended render's name", partialName("g.wav", gone.pid(), gone.startTime()),
         false},
    };
    int lock = -1;
    for (const auto& row : table)
    {
        const std::string path = folder.file(row.name);
        if (std::string(row.what) == "a link of an ended render's name")
            std::filesystem::create_symlink(folder.file("precious.wav"), path);
        else
            writeText(path, "half a render");
        if (std::string(row.what) == "one held locked")
        {
            lock = open(path.c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_EQ(flock(lock, LOCK_EX), 0);
        }
    }

    const RenderRun run = RenderRun::run({"--save-state", folder.file("settings.state")});
    close(lock);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> expected{"precious.wav", "settings.state"};
    for (const auto& row : table)
    {
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(folder.file(row.name))),
                  !row.removed)
            << row.what;
        if (!row.removed)
            expected.push_back(row.name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder.entries(), expected);
    EXPECT_EQ(readText(folder.file("precious.wav")), kPrecious);
}

} // namespace
} // namespace Orvo::RenderTest
