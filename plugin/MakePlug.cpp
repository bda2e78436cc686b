#include "plugin/MakePlug.h"

#include "plugin/OrvoVedidizOredevodur.h"

#include <mutex>
#include <new>

namespace Orvo
{

OrvoVedidizOredevodur* makePlug(const IPlugInstanceInfo& info)
{
    // A function-local static is constructed once, thread-safely, on first use,
    // and lives until the module unloads.
    static std::mutex creationLock;
    std::lock_guard<std::mutex> lock(creationLock);
    try
    {
        return new OrvoVedidizOredevodur(info);
    }
    catch (...)
    {
        // The host gets no object rather than an exception across its boundary.
        return nullptr;
    }
}

} // namespace Orvo
