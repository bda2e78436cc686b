#pragma once

#include <functional>

namespace Orvo::Vst3Host
{

// A host's UI loop, as a test runs it: the one platform file per system
// (HostMessageLoopWin32.cpp dispatches every message of the calling thread, as a Windows
// host's message loop does; HostMessageLoopPosix.cpp has no such loop and only waits).
// main thread
namespace HostMessageLoop
{

// Runs the loop until `done` answers true or timeoutMs have passed; true when done.
bool runUntil(const std::function<bool()>& done, int timeoutMs);

} // namespace HostMessageLoop

} // namespace Orvo::Vst3Host
