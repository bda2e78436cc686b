/*
 * Alternates between emptying the calling thread's message queue and testing the condition,
 * sleeping in between until input arrives or the deadline nears.
 */
#include "tools/vst3host/HostMessageLoop.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace Orvo::Vst3Host::HostMessageLoop
{

bool runUntil(const std::function<bool()>& done, int timeoutMs)
{
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
    for (;;)
    {
        MSG message;
        // The queue is drained before the test, so done sees the effects of messages already
        // waiting.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (done())
            return true;
        const ULONGLONG now = GetTickCount64();
        // Returning here also keeps end - now below from wrapping around, as both are unsigned.
        if (now >= end)
            return false;
        // Until a message arrives, or 10 ms.
        const DWORD waitMs = static_cast<DWORD>(end - now < 10 ? end - now : 10);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, waitMs, QS_ALLINPUT);
    }
}

} // namespace Orvo::Vst3Host::HostMessageLoop
