/*
 * Answers the plug-in's questions to its host: the name is converted to UTF-16 on request, and
 * object creation is refused.
 */
#include "tools/vst3host/HostApplication.h"

#include "tools/vst3host/Utf16.h"

namespace Orvo::Vst3Host
{

Vst::tresult HostApplication::getName(Vst::TChar* name)
{
    if (name == nullptr)
        return Vst::kInvalidArgument;
    Utf16::fromUtf8(name_, name, 128);
    return Vst::kResultOk;
}

Vst::tresult HostApplication::createInstance(const char*, const char*, void** obj)
{
    // Clearing the result leaves the plug-in no stale pointer to use after the refusal.
    if (obj != nullptr)
        *obj = nullptr;
    return Vst::kResultFalse;
}

} // namespace Orvo::Vst3Host
