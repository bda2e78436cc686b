#pragma once

#include "platform/vst3/FUnknown.h"

#include <atomic>

namespace Orvo::Vst3Host
{

// FUnknown for an object the host owns by value (a stream, a parameter list,
// a handler): the count starts at 1 for the owner and is only tracked, never
// used to delete, so a test can check that the plug-in releases what it takes.
// queryInterface answers FUnknown and Interface (and what `extraQuery` adds).
template <class Interface> class HostObject : public Interface
{
public:
    HostObject() = default;
    HostObject(const HostObject&) = delete;
    HostObject& operator=(const HostObject&) = delete;

    Vst::tresult ORVO_VST_CALL queryInterface(const char* iid, void** obj) override
    {
        if (obj == nullptr)
            return Vst::kInvalidArgument;
        if (Vst::sameTuid(iid, Vst::FUnknown::iid) || Vst::sameTuid(iid, Interface::iid))
        {
            addRef();
            *obj = static_cast<Interface*>(this);
            return Vst::kResultOk;
        }
        *obj = nullptr;
        return Vst::kNoInterface;
    }
    Vst::uint32 ORVO_VST_CALL addRef() override { return ++references_; }
    Vst::uint32 ORVO_VST_CALL release() override { return --references_; }

    // 1 when nobody but the owner holds a reference.
    Vst::uint32 referenceCount() const { return references_.load(); }

private:
    std::atomic<Vst::uint32> references_{1};
};

} // namespace Orvo::Vst3Host
