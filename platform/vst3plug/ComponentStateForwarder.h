#pragma once

#include "platform/vst3/IComponent.h"

namespace Orvo
{

// IComponent's setState/getState have the same names and signatures as
// IEditController's. A single override in the final class would fill both
// vtables; this layer gives the component's pair names of their own.
class ComponentStateForwarder : public Vst::IComponent
{
public:
    Vst::tresult ORVO_VST_CALL setState(Vst::IBStream* state) final
    {
        return setComponentSideState(state);
    }
    Vst::tresult ORVO_VST_CALL getState(Vst::IBStream* state) final
    {
        return getComponentSideState(state);
    }

protected:
    // main thread (audio thread in some offline renders)
    virtual Vst::tresult setComponentSideState(Vst::IBStream* state) = 0;
    virtual Vst::tresult getComponentSideState(Vst::IBStream* state) = 0;
};

} // namespace Orvo
