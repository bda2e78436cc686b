#pragma once

#include "platform/vst3/IPluginFactory.h"

// The only symbols the module exports; everything else is hidden.
#if defined(_WIN32)
#define ORVO_MODULE_EXPORT extern "C" __declspec(dllexport)
#else
#define ORVO_MODULE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Each call hands the caller one reference to the module's one factory.
ORVO_MODULE_EXPORT Orvo::Vst::IPluginFactory* ORVO_VST_CALL GetPluginFactory();

#if defined(_WIN32)
// Optional on Windows: called after loading and before unloading.
ORVO_MODULE_EXPORT bool InitDll();
ORVO_MODULE_EXPORT bool ExitDll();
#else
// Mandatory on Linux: called right after dlopen and before dlclose. Counted:
// every entry needs its exit; one exit too many answers false.
ORVO_MODULE_EXPORT bool ModuleEntry(void* moduleHandle);
ORVO_MODULE_EXPORT bool ModuleExit();
#endif
