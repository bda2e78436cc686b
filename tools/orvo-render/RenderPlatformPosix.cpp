/*
 * Answers questions about the process and its machine through POSIX calls and Linux's /proc, with
 * a fallback value when a query fails. The functions keep no state of their own.
 */
#include "RenderPlatform.h"

#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>

namespace Orvo::Render::Platform
{

int usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // Fails when the kernel's mask is larger than cpu_set_t; the library's count, which may be 0,
    // then decides.
    if (sched_getaffinity(0, sizeof set, &set) == 0)
    {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return n;
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? int(n) : 1;
}

bool stderrIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

void reportFileSizeLimitAsError()
{
    // With the signal ignored, write() fails with EFBIG.
    signal(SIGXFSZ, SIG_IGN);
}

std::string executableFolder()
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.parent_path().string();
}

long processId()
{
    return long(getpid());
}

std::optional<unsigned long long> processStartTime(long pid)
{
    if (pid <= 0)
        return std::nullopt;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // "PID (COMMAND) STATE ..." where COMMAND may hold spaces and parentheses: the fields
    // are counted from the last ')', which is followed by field 3.
    const auto close = stat.rfind(')');
    // Also the way out when the file could not be opened: stat is then empty.
    if (close == std::string::npos)
        return std::nullopt;
    std::size_t at = close + 1;
    // In "7 (a) b) S 1 ..." the scan starts at the space before S, field 3.
    for (int field = 3; field <= 22; ++field)
    {
        while (at < stat.size() && stat[at] == ' ')
            ++at;
        const std::size_t end = stat.find(' ', at);
        if (field == 22)
        {
            const std::string text = stat.substr(at, end - at);
            char* stop = nullptr;
            // strtoull sets errno on overflow but never clears it.
            errno = 0;
            const unsigned long long ticks = std::strtoull(text.c_str(), &stop, 10);
            if (text.empty() || *stop != '\0' || errno != 0)
                return std::nullopt;
            return ticks;
        }
        if (end == std::string::npos)
            return std::nullopt;
        at = end;
    }
    return std::nullopt;
}

bool processExists(long pid)
{
    // Signal 0 only checks and delivers nothing; a pid of 0 or below would address process groups.
    return pid > 0 && (kill(pid_t(pid), 0) == 0 || errno != ESRCH);
}

} // namespace Orvo::Render::Platform
