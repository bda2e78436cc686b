#include "entry/vst3/ModuleExports.h"

#include "entry/vst3/ModuleEntryCount.h"
#include "entry/vst3/PluginClass.h"
#if defined(_WIN32)
#include "platform/win32/Win32EditorWindow.h"
#endif

#if defined(_WIN32)
#include "platform/win32/Win32ModuleResources.h"
#endif

namespace
{

Orvo::ModuleEntryCount& entries()
{
    static Orvo::ModuleEntryCount count;
    return count;
}

} // namespace

Orvo::Vst::IPluginFactory* ORVO_VST_CALL GetPluginFactory()
{
    return Orvo::IPlugVST3Factory::obtain(Orvo::pluginClass());
}

#if defined(_WIN32)

// The editor's images are then read from the resources of the module the system loaded.
bool InitDll()
{
    return entries().enter(Orvo::publishModuleHandle());
}

// Always true: a host's unbalanced ExitDll is not an error it could act on. The last exit
// also unregisters the editor's window class, which its last view unregisters already, in
// case the host let a view outlive the module's use: here, not under the loader lock of the
// unload that follows.
bool ExitDll()
{
    entries().exit();
    if (entries().count() == 0)
        Orvo::Win32EditorWindow::unregisterUnusedClass();
    return true;
}

#else

bool ModuleEntry(void* moduleHandle)
{
    return entries().enter(moduleHandle);
}

bool ModuleExit()
{
    return entries().exit();
}

#endif
