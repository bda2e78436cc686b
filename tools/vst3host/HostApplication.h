#pragma once

#include "platform/vst3/IHostApplication.h"
#include "tools/vst3host/HostObject.h"

#include <string>

namespace Orvo::Vst3Host
{

// The host context handed to initialize: it names the host and makes no
// objects (a single-component plug-in needs no host messages). main thread
class HostApplication : public HostObject<Vst::IHostApplication>
{
public:
    explicit HostApplication(std::string name) : name_(std::move(name)) {}

    Vst::tresult ORVO_VST_CALL getName(Vst::TChar* name) override;
    // Always kResultFalse with a null object.
    Vst::tresult ORVO_VST_CALL createInstance(const char* cid, const char* iid,
                                              void** obj) override;

private:
    std::string name_;
};

} // namespace Orvo::Vst3Host
