#pragma once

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

} // namespace Orvo::Render::Platform
