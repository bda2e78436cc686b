/*
 * Asks Linux about the process's cores, terminal and executable, with a fallback where a query
 * fails, and sets how one signal is handled.
 */
#include "RenderPlatform.h"

#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

namespace Orvo::Render::Platform
{

int usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
    {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return n;
    }
    // The standard allows 0 here for an unknown count, hence the floor of 1.
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? int(n) : 1;
}

bool stderrIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

void reportFileSizeLimitAsError()
{
    // Once SIGXFSZ is ignored, write fails with EFBIG.
    signal(SIGXFSZ, SIG_IGN);
}

std::string executableFolder()
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.parent_path().string();
}

} // namespace Orvo::Render::Platform
