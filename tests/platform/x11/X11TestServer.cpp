/*
 * Runs a private Xvfb as a child process and puts resource text on its root window for tests to
 * read. The constructor finds the program, forks, and learns the display number through a pipe
 * whose write end the server inherits. It then opens trial connections until one succeeds, so a
 * finished object has a display that accepted a client. The destructor ends and reaps the child.
 */
#include "tests/platform/x11/X11TestServer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace Orvo::Testing
{

namespace
{

std::string findOnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::string rest = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    // With "/usr/bin:/bin" the first entry ends at 8 and the next starts at 9; there find returns
    // npos, min gives 13, and start becomes 14, which ends the loop.
    while (start <= rest.size())
    {
        const size_t end = std::min(rest.find(':', start), rest.size());
        const std::string candidate = rest.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

} // namespace

bool X11TestServer::available()
{
    return !findOnPath("Xvfb").empty();
}

X11TestServer::X11TestServer(int width, int height, int depth)
{
    const std::string program = findOnPath("Xvfb");
    if (program.empty())
        throw std::runtime_error("Xvfb is not installed");
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        throw std::runtime_error("cannot make a pipe for Xvfb");

    const std::string screen =
        std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
    const std::string displayFd = std::to_string(pipeFds[1]);
    // The parent-death signal set in the child fires when the thread that forked ends, so that
    // thread must outlive the server.
    pid_ = fork();
    if (pid_ == 0)
    {
        // The server must not outlive a test that crashes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(pipeFds[0]);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        execl(program.c_str(), "Xvfb", "-displayfd", displayFd.c_str(), "-screen", "0",
              screen.c_str(), "-nolisten", "tcp",
              // No reset when the last client leaves: tests connect one after another.
              "-noreset", static_cast<char*>(nullptr));
        // Reached only when execl fails; _exit skips the exit handlers and stdio buffers copied
        // from the test program.
        _exit(127);
    }
    // With this copy open, a child that dies early would never give end of file, and the read loop
    // would wait out its deadline.
    close(pipeFds[1]);
    if (pid_ < 0)
    {
        close(pipeFds[0]);
        throw std::runtime_error("cannot start Xvfb");
    }

    // The server writes its display number once it accepts connections.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;)
    {
        // Recomputed for each byte, so the whole number shares one limit of ten seconds.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{pipeFds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0)
            break;
        char c = 0;
        const ssize_t n = read(pipeFds[0], &c, 1);
        if (n <= 0 || c == '\n')
            break;
        number += c;
    }
    close(pipeFds[0]);
    if (number.empty())
    {
        // A throwing constructor runs no destructor, so the child is stopped and reaped here.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error("Xvfb did not start");
    }
    displayName_ = ":" + number;

    for (int attempt = 0; attempt < 200; ++attempt)
    {
        if (Display* display = XOpenDisplay(displayName_.c_str()))
        {
            XCloseDisplay(display);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    throw std::runtime_error("cannot connect to Xvfb on " + displayName_);
}

X11TestServer::~X11TestServer()
{
    // The guard matters because kill with -1 would signal every process the user may signal.
    if (pid_ > 0)
    {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

X11DesktopResources::X11DesktopResources(Display* display, const std::string& resources)
    : display_(display)
{
    XChangeProperty(display_, RootWindow(display_, 0), XA_RESOURCE_MANAGER, XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(resources.data()),
                    static_cast<int>(resources.size()));
    // Waits until the server has handled the change, so a connection opened next, even by another
    // client, sees it.
    XSync(display_, False);
}

X11DesktopResources::~X11DesktopResources()
{
    XDeleteProperty(display_, RootWindow(display_, 0), XA_RESOURCE_MANAGER);
    XSync(display_, False);
}

} // namespace Orvo::Testing
