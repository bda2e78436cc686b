#include "host/ModuleExports.h"

#include "host/ModuleEntryCount.h"
#include "host/PluginClass.h"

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

namespace
{
// The module's instance handle, as the loader passed it on process attach.
void* g_moduleInstance = nullptr;
} // namespace

// The loader's entry point, spelled with plain types so that no Windows header is needed here:
// HINSTANCE, DWORD reason (1 = DLL_PROCESS_ATTACH), LPVOID; the answer is a BOOL.
extern "C" int __stdcall DllMain(void* instance, unsigned long reason, void* /*reserved*/)
{
    if (reason == 1)
        g_moduleInstance = instance;
    return 1;
}

bool InitDll()
{
    return entries().enter(g_moduleInstance);
}

// Always true: a host's unbalanced ExitDll is not an error it could act on.
bool ExitDll()
{
    entries().exit();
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
