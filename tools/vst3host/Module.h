#pragma once

#include "platform/vst3/IPluginFactory.h"

#include <string>

namespace Orvo::Vst3Host
{

// A loaded VST3 module, as a host loads one: on Linux dlopen, ModuleEntry with
// the handle, GetPluginFactory; on Windows LoadLibraryW, InitDll (when
// exported), GetPluginFactory. On destruction the factory reference is
// released, ModuleExit (ExitDll) is called and the library closed. Throws Vst3HostError
// when any of that fails (the library is closed again first). main thread
class Module
{
public:
    using GetFactoryFunction = Vst::IPluginFactory*(ORVO_VST_CALL*)();
    using EntryFunction = bool (*)(void*);
    using InitFunction = bool (*)();
    using ExitFunction = bool (*)();

    // `path` is a bundle folder (NAME.vst3, whose library is
    // Contents/<arch>-linux/NAME.so, on Windows Contents/x86_64-win/NAME.vst3)
    // or the shared library itself.
    explicit Module(const std::string& path);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // The factory reference this module holds (not addRef'd for the caller).
    Vst::IPluginFactory* factory() const { return factory_; }
    void* handle() const { return handle_; }
    const std::string& libraryPath() const { return libraryPath_; }

    // A symbol of the library, or null.
    void* symbol(const char* name) const;

    // NAME.vst3 -> NAME.vst3/Contents/<machine>-linux/NAME.so (Windows:
    // NAME.vst3/Contents/x86_64-win/NAME.vst3) when NAME.vst3 is a folder; any
    // other path is returned as it is.
    static std::string libraryPathOf(const std::string& path);
    // "x86_64-linux" on this machine (uname's machine name + "-linux"), or
    // "x86_64-win".
    static std::string architectureFolder();

private:
    void unload();

    std::string libraryPath_;
    void* handle_ = nullptr;
    ExitFunction exit_ = nullptr;
    bool entered_ = false;
    Vst::IPluginFactory* factory_ = nullptr;
};

} // namespace Orvo::Vst3Host
