/*
 * Implements the module-loading functions on top of dlopen and its companions.
 */
#include "tools/vst3host/SharedLibrary.h"

#include <dlfcn.h>
#include <sys/utsname.h>

namespace Orvo::Vst3Host::SharedLibrary
{

void* open(const std::string& path, std::string& error)
{
    // RTLD_LOCAL keeps two modules' symbols apart; RTLD_LAZY as the usual hosts.
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr)
    {
        // dlerror() also clears the stored message, so it is called once and its result kept.
        const char* reason = dlerror();
        error = reason ? reason : "dlopen failed";
    }
    return handle;
}

void* symbol(void* handle, const char* name)
{
    // A null handle must not reach dlsym(), where glibc takes it as a search of the global scope.
    return handle != nullptr ? dlsym(handle, name) : nullptr;
}

void close(void* handle)
{
    if (handle != nullptr)
        dlclose(handle);
}

std::string architectureFolder()
{
    utsname names{};
    if (uname(&names) != 0)
        return "x86_64-linux";
    // For example, machine "x86_64" gives "x86_64-linux".
    return std::string(names.machine) + "-linux";
}

std::string libraryFileName(const std::string& bundleStem)
{
    return bundleStem + ".so";
}

} // namespace Orvo::Vst3Host::SharedLibrary
