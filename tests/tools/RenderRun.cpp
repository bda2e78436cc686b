/*
 * Starts the orvo-render program for the tests in two ways. RenderRun::run goes through the shell,
 * blocks until the end and hands back exit code and captured output. RenderProcess spawns without
 * a shell, so its process ID is that of the started executable and signals reach it directly. Its
 * methods share one flag that says whether the child has been reaped, after which the stored
 * status answers and no signal is sent.
 */
#include "RenderRun.h"

#include "ScratchFolder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Orvo::RenderTest
{

namespace
{

std::string quoted(const std::string& arg)
{
    std::string q = "'";
    // A single quote cannot stand inside single quotes, so each one closes the string, adds an
    // escaped quote and reopens it: it's becomes 'it'\''s'.
    for (char c : arg)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

} // namespace

std::string programCommand()
{
#if defined(ORVO_RENDER_EMULATOR)
    return quoted(ORVO_RENDER_EMULATOR) + " " + quoted(ORVO_RENDER_EXE);
#else
    return quoted(ORVO_RENDER_EXE);
#endif
}

RenderRun RenderRun::run(const std::vector<std::string>& args, int fileSizeLimit)
{
    ScratchFolder capture;
    std::string command;
    // The limit is set in the shell that system() starts, so the program inherits it and this
    // process keeps its own.
    if (fileSizeLimit > 0)
        command = "ulimit -f " + std::to_string(fileSizeLimit) + "; ";
    command += programCommand();
    command += " --bundle " + quoted(ORVO_BUNDLE_PATH);
    for (const auto& a : args)
        command += " " + quoted(a);
    command +=
        " >" + quoted(capture.file("out")) + " 2>" + quoted(capture.file("err")) + " </dev/null";
    const int status = std::system(command.c_str());
    RenderRun result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readText(capture.file("out"));
    result.err = readText(capture.file("err"));
    return result;
}

RenderProcess::RenderProcess(const std::vector<std::string>& args)
{
    std::vector<std::string> words{ORVO_RENDER_EXE, "--bundle", ORVO_BUNDLE_PATH};
#if defined(ORVO_RENDER_EMULATOR)
    // The emulator passes the signals on and ends by the program's signal.
    words.insert(words.begin(), ORVO_RENDER_EMULATOR);
#endif
    words.insert(words.end(), args.begin(), args.end());
    // Points into the strings of `words`, so it is filled only after the last insertion, which
    // could move them.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Ignored signals and the signal mask pass through exec, so a test run under nohup would
    // otherwise start a program deaf to SIGHUP.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signo : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&defaults, signo);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &files, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (error != 0)
        throw std::runtime_error("cannot start " + words[0]);
    pid_ = pid;
}

RenderProcess::~RenderProcess()
{
    if (!reaped_)
    {
        kill(pid_, SIGKILL);
        wait();
    }
}

bool RenderProcess::running()
{
    if (reaped_)
        return false;
    int status = 0;
    // With WNOHANG, waitpid gives 0 while the child runs. A child can be reaped only once, so the
    // status is kept for a later wait().
    if (waitpid(pid_, &status, WNOHANG) == pid_)
    {
        reaped_ = true;
        status_ = status;
    }
    return !reaped_;
}

void RenderProcess::signal(int signo)
{
    if (!reaped_)
        kill(pid_, signo);
}

int RenderProcess::wait()
{
    while (!reaped_)
    {
        int status = 0;
        const pid_t got = waitpid(pid_, &status, 0);
        // An interrupted wait is repeated; any other error ends the loop, which would otherwise
        // spin forever.
        if (got == pid_ || (got < 0 && errno != EINTR))
        {
            reaped_ = true;
            status_ = status;
        }
    }
    return status_;
}

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

} // namespace Orvo::RenderTest
