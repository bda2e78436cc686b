#include "tools/vst3host/Module.h"

#include "tools/vst3host/Vst3HostError.h"

#include <dlfcn.h>
#include <sys/utsname.h>

#include <filesystem>

namespace Orvo::Vst3Host
{

std::string Module::architectureFolder()
{
    utsname names{};
    if (uname(&names) != 0)
        return "x86_64-linux";
    return std::string(names.machine) + "-linux";
}

std::string Module::libraryPathOf(const std::string& path)
{
    std::filesystem::path p(path);
    // "Name.vst3/" names the same bundle as "Name.vst3".
    if (!p.has_filename() && p.has_parent_path())
        p = p.parent_path();
    if (p.extension() != ".vst3")
        return path;
    const std::string name = p.stem().string();
    return (p / "Contents" / architectureFolder() / (name + ".so")).string();
}

Module::Module(const std::string& path) : libraryPath_(libraryPathOf(path))
{
    std::error_code ec;
    if (!std::filesystem::exists(libraryPath_, ec))
        throw Vst3HostError("cannot load '" + path + "': no file " + libraryPath_);

    // RTLD_LOCAL keeps two modules' symbols apart; RTLD_LAZY as the usual hosts.
    handle_ = dlopen(libraryPath_.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (handle_ == nullptr)
    {
        const char* reason = dlerror();
        throw Vst3HostError("cannot load '" + path + "': " + (reason ? reason : "dlopen failed"));
    }
    try
    {
        auto entry = reinterpret_cast<EntryFunction>(symbol("ModuleEntry"));
        exit_ = reinterpret_cast<ExitFunction>(symbol("ModuleExit"));
        auto getFactory = reinterpret_cast<GetFactoryFunction>(symbol("GetPluginFactory"));
        if (entry == nullptr || exit_ == nullptr)
            throw Vst3HostError("cannot load '" + path + "': it exports no ModuleEntry/ModuleExit");
        if (getFactory == nullptr)
            throw Vst3HostError("cannot load '" + path + "': it exports no GetPluginFactory");
        if (!entry(handle_))
            throw Vst3HostError("cannot load '" + path + "': ModuleEntry failed");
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
    if (factory_ != nullptr)
    {
        factory_->release();
        factory_ = nullptr;
    }
    if (entered_ && exit_ != nullptr)
        exit_();
    entered_ = false;
    if (handle_ != nullptr)
    {
        dlclose(handle_);
        handle_ = nullptr;
    }
}

void* Module::symbol(const char* name) const
{
    return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

} // namespace Orvo::Vst3Host
