#include "tools/vst3host/SharedLibrary.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <filesystem>

namespace Orvo::Vst3Host::SharedLibrary
{

void* open(const std::string& path, std::string& error)
{
    // The wide form, so that any folder name works; the module's own dependencies are looked
    // up beside it first, which needs an absolute path.
    std::error_code ignored;
    const std::wstring widePath =
        std::filesystem::absolute(std::filesystem::u8path(path), ignored).make_preferred().wstring();
    HMODULE module = LoadLibraryExW(widePath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr)
        error = "LoadLibraryExW failed with error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(module);
}

void* symbol(void* handle, const char* name)
{
    if (handle == nullptr)
        return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

void close(void* handle)
{
    if (handle != nullptr)
        FreeLibrary(static_cast<HMODULE>(handle));
}

std::string architectureFolder()
{
    return "x86_64-win";
}

std::string libraryFileName(const std::string& bundleStem)
{
    return bundleStem + ".vst3";
}

} // namespace Orvo::Vst3Host::SharedLibrary
