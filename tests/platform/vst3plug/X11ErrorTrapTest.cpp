// The error trap keeps our connection's X errors from the process-wide
// handler and passes everyone else's on.
#include "platform/x11/X11ErrorTrap.h"
// Last: it brings the X headers, whose macros clash with names above.
#include "tests/platform/vst3plug/X11EditorFixture.h"

namespace Orvo::Testing
{
namespace
{

int hostErrors = 0;
int hostConnectionErrors = 0;

int countHostError(Display*, XErrorEvent*)
{
    ++hostErrors;
    return 0;
}

int countHostConnectionError(Display*)
{
    ++hostConnectionErrors;
    return 0;
}

void ignoreLostConnection(Display*, void*) {}

// A request that fails with BadWindow on the given connection.
void mapNothing(Display* display)
{
    XMapWindow(display, XAllocID(display));
}

class X11ErrorTrapTest : public X11EditorFixture
{
protected:
    void SetUp() override
    {
        X11EditorFixture::SetUp();
        if (host == nullptr)
            return;
        ours = XOpenDisplay(nullptr);
        ASSERT_NE(ours, nullptr);
        hostErrors = 0;
        hostConnectionErrors = 0;
        hostHandler = XSetErrorHandler(countHostError);
        hostIoHandler = XSetIOErrorHandler(countHostConnectionError);
    }
    void TearDown() override
    {
        if (ours != nullptr)
        {
            XSetErrorHandler(hostHandler);
            XSetIOErrorHandler(hostIoHandler);
            XCloseDisplay(ours);
        }
        X11EditorFixture::TearDown();
    }

    Display* ours = nullptr;
    XErrorHandler hostHandler = nullptr;
    XIOErrorHandler hostIoHandler = nullptr;
};

TEST_F(X11ErrorTrapTest, CountsItsOwnConnectionsErrorsAndPassesOthersOn)
{
    {
        X11ErrorTrap trap(ours);
        EXPECT_TRUE(trap.sync());
        mapNothing(ours);
        EXPECT_FALSE(trap.sync());
        EXPECT_EQ(trap.errorCount(), 1);
        EXPECT_EQ(trap.firstErrorCode(), BadWindow);

        mapNothing(host);
        XSync(host, False);
        EXPECT_EQ(hostErrors, 1) << "the host's error was swallowed";
        EXPECT_EQ(trap.errorCount(), 1);

        {
            // A trap of another connection inside: each counts its own.
            X11ErrorTrap inner(host);
            mapNothing(host);
            mapNothing(ours);
            EXPECT_FALSE(inner.sync());
            XSync(ours, False);
            EXPECT_EQ(inner.errorCount(), 1);
            EXPECT_EQ(trap.errorCount(), 2);
        }
        EXPECT_EQ(hostErrors, 1);
    }
    // Gone: the host's handler is back for every connection.
    mapNothing(ours);
    XSync(ours, False);
    EXPECT_EQ(hostErrors, 2);
}

TEST_F(X11ErrorTrapTest, ALostConnectionIsNotedNotPassedOn)
{
    // The connection's owner decides what a lost connection means.
    XSetIOErrorExitHandler(ours, ignoreLostConnection, nullptr);
    const Window window = XCreateSimpleWindow(ours, DefaultRootWindow(ours), 0, 0, 8, 8, 0, 0, 0);
    XSync(ours, False);
    XKillClient(host, window);
    XSync(host, False);
    {
        X11ErrorTrap trap(ours);
        XSync(ours, False);
        EXPECT_TRUE(trap.connectionLost());
    }
    EXPECT_EQ(hostConnectionErrors, 0) << "the host's handler heard of our connection";
    EXPECT_EQ(hostErrors, 0);
}

} // namespace
} // namespace Orvo::Testing
