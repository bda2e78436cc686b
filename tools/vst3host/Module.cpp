/*
 * Loads a plug-in library and takes it through its start and end calls. The constructor resolves
 * the path, opens the library, looks up the exports, runs the entry function and fetches the
 * factory, in that order. unload undoes whatever part of this was reached, and serves both the
 * destructor and a failed constructor.
 */
#include "tools/vst3host/Module.h"

#include "tools/vst3host/SharedLibrary.h"
#include "tools/vst3host/Vst3HostError.h"

#include <filesystem>

namespace Orvo::Vst3Host
{

std::string Module::architectureFolder()
{
    return SharedLibrary::architectureFolder();
}

std::string Module::libraryPathOf(const std::string& path)
{
    std::filesystem::path p(path);
    // "Name.vst3/" names the same bundle as "Name.vst3".
    if (!p.has_filename() && p.has_parent_path())
        p = p.parent_path();
    // A file named .vst3 is the library itself (the Windows DLL), not a bundle.
    std::error_code ec;
    // With the error_code overload a path that cannot be examined counts as no file instead of
    // throwing. Other paths come back exactly as given, including a trailing slash.
    if (p.extension() != ".vst3" || std::filesystem::is_regular_file(p, ec))
        return path;
    const std::string name = p.stem().string();
    return (p / "Contents" / architectureFolder() / SharedLibrary::libraryFileName(name)).string();
}

Module::Module(const std::string& path) : libraryPath_(libraryPathOf(path))
{
    std::error_code ec;
    if (!std::filesystem::exists(libraryPath_, ec))
        throw Vst3HostError("cannot load '" + path + "': no file " + libraryPath_);

    std::string reason;
    handle_ = SharedLibrary::open(libraryPath_, reason);
    if (handle_ == nullptr)
        throw Vst3HostError("cannot load '" + path + "': " + reason);
    // A constructor that throws gets no destructor call, so the catch block must close the library
    // itself.
    try
    {
        auto getFactory = reinterpret_cast<GetFactoryFunction>(symbol("GetPluginFactory"));
#if defined(_WIN32)
        // Windows: InitDll and ExitDll take no handle and are optional.
        auto entry = reinterpret_cast<InitFunction>(symbol("InitDll"));
        // The exit function is stored before entry runs, but unload calls it only once entered_ is
        // set.
        exit_ = reinterpret_cast<ExitFunction>(symbol("ExitDll"));
        if (getFactory == nullptr)
            throw Vst3HostError("cannot load '" + path + "': it exports no GetPluginFactory");
        if (entry != nullptr && !entry())
            throw Vst3HostError("cannot load '" + path + "': InitDll failed");
#else
        auto entry = reinterpret_cast<EntryFunction>(symbol("ModuleEntry"));
        exit_ = reinterpret_cast<ExitFunction>(symbol("ModuleExit"));
        // Missing exports are reported before entry is called, so nothing has to be exited then.
        if (entry == nullptr || exit_ == nullptr)
            throw Vst3HostError("cannot load '" + path + "': it exports no ModuleEntry/ModuleExit");
        if (getFactory == nullptr)
            throw Vst3HostError("cannot load '" + path + "': it exports no GetPluginFactory");
        if (!entry(handle_))
            throw Vst3HostError("cannot load '" + path + "': ModuleEntry failed");
#endif
        // Set before the factory is requested: if that returns null, the module has been entered
        // and unload must still call its exit function.
        entered_ = true;
        factory_ = getFactory();
        if (factory_ == nullptr)
            throw Vst3HostError("cannot load '" + path + "': GetPluginFactory returned no factory");
    }
    catch (...)
    {
        unload();
        throw;
    }
}

Module::~Module()
{
    unload();
}

void Module::unload()
{
    // The order matters: release and the exit function are code inside the library, so both must
    // run before it is closed, and the factory goes before the module shuts down.
    if (factory_ != nullptr)
    {
        factory_->release();
        factory_ = nullptr;
    }
    if (entered_ && exit_ != nullptr)
        exit_();
    entered_ = false;
    SharedLibrary::close(handle_);
    handle_ = nullptr;
}

void* Module::symbol(const char* name) const
{
    return SharedLibrary::symbol(handle_, name);
}

} // namespace Orvo::Vst3Host
