#pragma once

#include <atomic>

#include "platform/vst3/IRunLoop.h"

namespace Orvo
{

class IPlugVST3;

// A timer on the host's run loop that tells the host of value changes it did
// not send (a restore, a preset a block applied), from the host's own loop on
// its UI thread: outside every call the host makes into the plugin, where it
// may hold locks its restartComponent needs. Reference-counted, as the run
// loop holds it; detach() before the plugin goes away. main thread
class IPlugVST3RefreshTimer final : public Vst::Linux::ITimerHandler
{
public:
    static constexpr Vst::Linux::TimerInterval kIntervalMs = 50;

    explicit IPlugVST3RefreshTimer(IPlugVST3& plug) : plug_(&plug) {}

    void detach() { plug_ = nullptr; }

    Vst::tresult ORVO_VST_CALL queryInterface(const char* iid, void** obj) override;
    Vst::uint32 ORVO_VST_CALL addRef() override;
    Vst::uint32 ORVO_VST_CALL release() override;
    void ORVO_VST_CALL onTimer() override;

private:
    ~IPlugVST3RefreshTimer() = default;

    std::atomic<Vst::uint32> refCount_{1};
    IPlugVST3* plug_;
};

} // namespace Orvo
