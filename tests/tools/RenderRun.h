#pragma once

#include <string>
#include <vector>

namespace Orvo::RenderTest
{

// One run of the orvo-render executable, as a user runs it.
struct RenderRun
{
    int exitCode = -1;
    std::string out; // stdout
    std::string err; // stderr

    // Runs the built program with the bundle of this build and the given
    // arguments (each quoted: the shell gives them no meaning). A later
    // --bundle in `args` overrides the build's.
    // With fileSizeLimit > 0, the program runs under `ulimit -f` of that
    // many 512-byte blocks: writing a larger file fails.
    static RenderRun run(const std::vector<std::string>& args, int fileSizeLimit = 0);
};

// The orvo-render executable started with the bundle of this build and left running, as a
// shell starts it in a terminal: SIGINT, SIGTERM and SIGHUP at their default actions whatever
// this process has, its output thrown away. Killed and reaped at the end if still running.
class RenderProcess
{
public:
    explicit RenderProcess(const std::vector<std::string>& args);
    ~RenderProcess();
    RenderProcess(const RenderProcess&) = delete;
    RenderProcess& operator=(const RenderProcess&) = delete;

    int pid() const { return pid_; }
    bool running();
    void signal(int signo);
    // Waits for the end; the status as waitpid gives it.
    int wait();

private:
    int pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
};

// The start of a shell command that runs the built program: its quoted path, after the quoted
// emulator of a cross build (ORVO_RENDER_EMULATOR).
std::string programCommand();

std::string readText(const std::string& path);
void writeText(const std::string& path, const std::string& text);

} // namespace Orvo::RenderTest
