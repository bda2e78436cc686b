// On Windows the images are the module's PNG resources (EmbeddedResources.rc,
// written from the list in CMakeLists.txt), read through the module's handle.
#include "resources/Resources.h"

#include "platform/win32/Win32ModuleResources.h"

namespace Orvo
{

std::span<const uint8_t> findResource(int id)
{
    return findModuleResource(id, "PNG");
}

} // namespace Orvo
