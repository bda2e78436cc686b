/*
 * Serves resources as views straight into the loaded module, copying nothing. The handle moves in
 * two steps: DllMain stores it, and publishModuleHandle copies it to the variable lookups read. A
 * lookup that finds null there asks the system which module holds this code.
 */
#include "platform/win32/Win32ModuleResources.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <atomic>
#include <string>

namespace
{

std::atomic<HMODULE> rememberedModule{nullptr};
std::atomic<HMODULE> publishedModule{nullptr};

HMODULE moduleOfThisCode()
{
    HMODULE module = nullptr;
    // The function's own address stands in for a module name; with the refcount unchanged, no
    // FreeLibrary is owed.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&moduleOfThisCode), &module);
    return module;
}

} // namespace

// The system calls this with the DLL's handle before any other code of the DLL
// runs. Linked into a program, it is never called.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        rememberedModule.store(instance);
    return TRUE;
}

namespace Orvo
{

void* publishModuleHandle()
{
    HMODULE module = rememberedModule.load();
    publishedModule.store(module);
    return module;
}

std::span<const uint8_t> findModuleResource(int id, const char* type)
{
    // MAKEINTRESOURCEW keeps only 16 bits, so 65537 would otherwise look up resource 1.
    if (id <= 0 || id > 0xFFFF || type == nullptr)
        return {};
    HMODULE module = publishedModule.load();
    if (module == nullptr)
        module = moduleOfThisCode();
    // Widens char by char without a code page, which suits ASCII type names.
    const std::wstring wideType(type, type + std::char_traits<char>::length(type));
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), wideType.c_str());
    if (found == nullptr)
        return {};
    const DWORD size = SizeofResource(module, found);
    HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr || size == 0)
        return {};
    return {static_cast<const uint8_t*>(bytes), size};
}

} // namespace Orvo
