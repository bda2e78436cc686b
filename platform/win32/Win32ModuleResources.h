#pragma once

#include <cstdint>
#include <span>

namespace Orvo
{

// The module's own resources on Windows. The DLL's entry point remembers the
// handle the system loads it with; InitDll publishes it as the handle resources
// are read from. A program, which has no such entry, and a DLL whose host never
// called InitDll read from the module this code is linked into.

// Publishes the handle remembered at load and answers it (null in a program).
// main thread
void* publishModuleHandle();

// The bytes of resource id of the given type ("PNG") in the module, as the
// file was that the resource script named; empty when the module has none.
// The bytes stay valid as long as the module is loaded. any thread
std::span<const uint8_t> findModuleResource(int id, const char* type);

} // namespace Orvo
