#pragma once

#include <optional>
#include <string>

namespace Orvo::Render::Platform
{

// The operating system's side of orvo-render, in one place.

// The number of cores this process may run on (its affinity mask where the
// system has one), at least 1.
int usableCores();

// True when the standard error stream is a terminal.
bool stderrIsTerminal();

// A write beyond the file-size limit (ulimit -f) fails with an error instead
// of ending the process, so that it is reported and cleaned up like a full
// disk.
void reportFileSizeLimitAsError();

// The folder holding this program's executable file, empty when the system
// does not say.
std::string executableFolder();

// This process's ID.
long processId();

// When the process `pid` started, in clock ticks after the system's boot (the 22nd field of
// /proc/PID/stat); nothing when the system shows no such process. With the ID, it tells a
// process from a later one given the same ID.
std::optional<unsigned long long> processStartTime(long pid);

// False only when the system says there is no process `pid` (pid > 0): one of another user,
// or one the system hides, counts as there.
bool processExists(long pid);

} // namespace Orvo::Render::Platform
