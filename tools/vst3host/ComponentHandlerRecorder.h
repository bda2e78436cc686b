#pragma once

#include "platform/vst3/IComponentHandler.h"
#include "tools/vst3host/HostObject.h"

#include <mutex>
#include <thread>
#include <vector>

namespace Orvo::Vst3Host
{

// An IComponentHandler that writes down every call, for checking what the
// plug-in tells its host about edits. Calls are accepted from any thread (a
// faulty plug-in might call from the audio thread; the recorder then still
// records instead of racing). main thread
class ComponentHandlerRecorder : public HostObject<Vst::IComponentHandler>
{
public:
    enum class Kind
    {
        BeginEdit,
        PerformEdit,
        EndEdit,
        RestartComponent
    };
    struct Call
    {
        Kind kind;
        Vst::ParamID id = 0;         // edits
        Vst::ParamValue value = 0.0; // PerformEdit
        Vst::int32 flags = 0;        // RestartComponent
        std::thread::id thread{};    // the thread the plug-in called from
    };

    std::vector<Call> calls() const;
    void clear();

    Vst::tresult ORVO_VST_CALL beginEdit(Vst::ParamID id) override;
    Vst::tresult ORVO_VST_CALL performEdit(Vst::ParamID id,
                                           Vst::ParamValue valueNormalized) override;
    Vst::tresult ORVO_VST_CALL endEdit(Vst::ParamID id) override;
    Vst::tresult ORVO_VST_CALL restartComponent(Vst::int32 flags) override;

private:
    void record(const Call& call);

    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

} // namespace Orvo::Vst3Host
