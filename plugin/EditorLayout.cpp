#include "plugin/EditorLayout.h"

namespace Orvo
{

// Until the editor is built this plugin runs without one.
std::unique_ptr<IPlugEditor> makeEditor(IPlugBase& plug)
{
    (void)plug;
    return nullptr;
}

} // namespace Orvo
