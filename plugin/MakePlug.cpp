#include "plugin/MakePlug.h"

#include "plugin/OrvoVedidizOredevodur.h"
#include "plugin/OrvoVedidizOredevodurStereo.h"

#include <mutex>
#include <new>

namespace Orvo
{

namespace
{

// A function-local static is constructed once, thread-safely, on first use,
// and lives until the module unloads; both plugins of a module share it.
std::mutex& creationLock()
{
    static std::mutex lock;
    return lock;
}

template <typename Plug>
Plug* makeUnderCreationLock(const IPlugInstanceInfo& info)
{
    std::lock_guard<std::mutex> lock(creationLock());
    try
    {
        return new Plug(info);
    }
    catch (...)
    {
        // The host gets no object rather than an exception across its boundary.
        return nullptr;
    }
}

} // namespace

OrvoVedidizOredevodur* makePlug(const IPlugInstanceInfo& info)
{
    return makeUnderCreationLock<OrvoVedidizOredevodur>(info);
}

OrvoVedidizOredevodurStereo* makeStereoPlug(const IPlugInstanceInfo& info)
{
    return makeUnderCreationLock<OrvoVedidizOredevodurStereo>(info);
}

} // namespace Orvo
