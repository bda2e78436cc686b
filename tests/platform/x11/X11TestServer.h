#pragma once

#include <string>
#include <sys/types.h>

struct _XDisplay;

namespace Orvo::Testing
{

// A private Xvfb for one test program: started on a display number the server
// picks itself (so parallel tests never collide), stopped with the object.
// main thread
class X11TestServer
{
public:
    // True when an Xvfb program is on the PATH.
    static bool available();

    // Starts `Xvfb -screen 0 <width>x<height>x<depth> -nolisten tcp -noreset` and waits
    // until a client can connect. Throws std::runtime_error when it cannot.
    X11TestServer(int width, int height, int depth);
    ~X11TestServer();
    X11TestServer(const X11TestServer&) = delete;
    X11TestServer& operator=(const X11TestServer&) = delete;

    // ":<number>", for XOpenDisplay and $DISPLAY.
    const std::string& displayName() const { return displayName_; }

private:
    pid_t pid_ = -1;
    std::string displayName_;
};

// The desktop's X resources, as xrdb leaves them: the RESOURCE_MANAGER property of the root
// window of screen 0 holds `resources` while this lives, and is deleted after. A program
// reads it when it opens its connection.
class X11DesktopResources
{
public:
    X11DesktopResources(_XDisplay* display, const std::string& resources);
    ~X11DesktopResources();
    X11DesktopResources(const X11DesktopResources&) = delete;
    X11DesktopResources& operator=(const X11DesktopResources&) = delete;

private:
    _XDisplay* display_;
};

} // namespace Orvo::Testing
