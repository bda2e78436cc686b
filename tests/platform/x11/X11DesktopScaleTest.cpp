// What the editor reads of the desktop's scale on X11: Xft.dpi from the resource database the
// server holds (RESOURCE_MANAGER, as xrdb leaves it), the toolkits' variables from the
// environment, and the scale they make.
#include "platform/x11/X11DesktopScale.h"
#include "tests/platform/x11/X11TestServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

// Last: the X headers' macros clash with names above.
#include <X11/Xlib.h>

namespace Orvo::Testing
{
namespace
{

class X11DesktopScaleTest : public ::testing::Test
{
protected:
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        if (!X11TestServer::available())
            GTEST_SKIP() << "Xvfb is not installed";
        if (!server)
            server = std::make_unique<X11TestServer>(640, 480, 24);
        setenv("DISPLAY", server->displayName().c_str(), 1);
        unsetenv("GDK_SCALE");
        unsetenv("QT_SCALE_FACTOR");
        host = XOpenDisplay(server->displayName().c_str());
        ASSERT_NE(host, nullptr);
    }
    void TearDown() override
    {
        if (host != nullptr)
            XCloseDisplay(host);
        unsetenv("GDK_SCALE");
    }

    static std::unique_ptr<X11TestServer> server;
    Display* host = nullptr;
};

std::unique_ptr<X11TestServer> X11DesktopScaleTest::server;

TEST_F(X11DesktopScaleTest, XftDpiComesFromTheServersResourceDatabase)
{
    {
        const X11DesktopResources resources(host, "Xcursor.size:\t48\nXft.dpi:\t192\n");
        const DesktopScaleSignals signals = readDesktopScaleSignals();
        EXPECT_EQ(signals.xftDpi, std::optional<std::string>("192"));
        EXPECT_FALSE(signals.qtHost) << "no Qt in this program";
        EXPECT_EQ(desktopEditorScale(), 2.0);
        // The host's toolkit scaling its own windows: the editor keeps 1.
        setenv("GDK_SCALE", "2", 1);
        EXPECT_EQ(readDesktopScaleSignals().gdkScale, std::optional<std::string>("2"));
        EXPECT_EQ(desktopEditorScale(), 1.0);
        unsetenv("GDK_SCALE");
    }
    {
        // By its class too, as xrdb users write it.
        const X11DesktopResources resources(host, "*Dpi: 144\n");
        EXPECT_EQ(readDesktopScaleSignals().xftDpi, std::optional<std::string>("144"));
        EXPECT_EQ(desktopEditorScale(), 1.5);
    }
    {
        const X11DesktopResources resources(host, "Xcursor.size: 48\n");
        EXPECT_EQ(readDesktopScaleSignals().xftDpi, std::nullopt);
        EXPECT_EQ(desktopEditorScale(), 1.0);
    }
    EXPECT_EQ(readDesktopScaleSignals().xftDpi, std::nullopt) << "no database at all";
    EXPECT_EQ(desktopEditorScale(), 1.0);
}

TEST_F(X11DesktopScaleTest, WithoutADisplayThereIsNoXftDpi)
{
    setenv("DISPLAY", ":99999", 1);
    EXPECT_EQ(readDesktopScaleSignals().xftDpi, std::nullopt);
    EXPECT_EQ(desktopEditorScale(), 1.0);
}

} // namespace
} // namespace Orvo::Testing
