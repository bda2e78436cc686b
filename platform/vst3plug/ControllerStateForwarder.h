#pragma once

#include "platform/vst3/IEditController.h"

namespace Orvo
{

// The controller's counterpart of ComponentStateForwarder: IEditController's
// setState/getState forwarded to names of their own.
class ControllerStateForwarder : public Vst::IEditController
{
public:
    Vst::tresult ORVO_VST_CALL setState(Vst::IBStream* state) final
    {
        return setControllerState(state);
    }
    Vst::tresult ORVO_VST_CALL getState(Vst::IBStream* state) final
    {
        return getControllerState(state);
    }

protected:
    // main thread
    virtual Vst::tresult setControllerState(Vst::IBStream* state) = 0;
    virtual Vst::tresult getControllerState(Vst::IBStream* state) = 0;
};

} // namespace Orvo
