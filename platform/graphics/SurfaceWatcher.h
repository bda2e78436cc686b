#pragma once

namespace Orvo
{

// A window showing an editor (IGraphics), told whenever the editor's display scale changes,
// whoever changed it (a host's factor through the plugin session, a test), so that the window
// takes the surface's new size at once. The window adds itself to the editor while it lives.
// main thread
class SurfaceWatcher
{
public:
    virtual void surfaceRescaled() = 0;

protected:
    ~SurfaceWatcher() = default;
};

} // namespace Orvo
