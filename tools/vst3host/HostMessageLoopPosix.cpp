/*
 * Polls the condition every 10 ms against a steady clock, which changes to the system time do not
 * disturb.
 */
#include "tools/vst3host/HostMessageLoop.h"

#include <chrono>
#include <thread>

namespace Orvo::Vst3Host::HostMessageLoop
{

bool runUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        // Tested before the deadline, so even a timeout of 0 checks once.
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace Orvo::Vst3Host::HostMessageLoop
