#pragma once

#include <string>

namespace Orvo::Vst3Host
{

// The operating system's side of loading a module: the one platform file per system
// (SharedLibraryPosix.cpp: dlopen; SharedLibraryWin32.cpp: LoadLibraryW). main thread
namespace SharedLibrary
{

// Opens the library at `path` (UTF-8). Null on failure, with the system's reason in `error`.
void* open(const std::string& path, std::string& error);
// The exported function `name`, or null.
void* symbol(void* handle, const char* name);
void close(void* handle);
// The bundle folder of this machine's binaries: "x86_64-linux" or "x86_64-win".
std::string architectureFolder();
// The library's file name inside that folder: NAME.so on Linux, NAME.vst3 on Windows.
std::string libraryFileName(const std::string& bundleStem);

} // namespace SharedLibrary

} // namespace Orvo::Vst3Host
