#pragma once

namespace Orvo
{

// Per-instance record handed from the module's creation function through the
// plugin to its base unchanged. Empty for now; the place for what the module
// knows about itself (its resource handle, for example) once an editor needs it.
struct IPlugInstanceInfo
{
};

} // namespace Orvo
