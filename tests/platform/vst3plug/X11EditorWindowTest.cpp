// What the editor's X11 window refuses, and why, under a private Xvfb.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/graphics/IGraphics.h"
#include "platform/x11/X11EditorWindow.h"
// Last: it brings the X headers, whose macros clash with names above.
#include "tests/platform/vst3plug/X11EditorFixture.h"

namespace Orvo::Testing
{
namespace
{

using namespace Vst;

// Prints an X id in lower-case hex without padding, 255 as 0xff, to match the text the window's
// messages carry.
std::string hex(unsigned long id)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", id);
    return text;
}

// The message X11EditorWindow's constructor throws, or "" when it does not.
std::string constructionError(IGraphics& graphics, Window parent)
{
    try
    {
        // The window lives only to the end of the try block, so a successful construction leaves
        // no child behind in the parent.
        X11EditorWindow window(graphics, parent);
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
    return "";
}

class X11EditorWindowTest : public X11EditorFixture
{
protected:
    IGraphics& graphics() { return *dynamic_cast<IGraphics*>(plug->getGUI()); }
};

TEST_F(X11EditorWindowTest, ConstructionFailuresSayWhatWasWrong)
{
    // XAllocID only reserves an id; no window is created for it, so the server knows none by that
    // name.
    const Window unknown = XAllocID(host);
    EXPECT_EQ(constructionError(graphics(), unknown),
              "cannot use the parent X window " + hex(unknown));

    // A window that cannot hold drawing children.
    const Window inputOnly =
        XCreateWindow(host, parent, 0, 0, 100, 100, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
    // Requests wait in the host connection's buffer; without this the window's own connection
    // could name the input-only window before the server has created it.
    XSync(host, False);
    EXPECT_EQ(constructionError(graphics(), inputOnly),
              "cannot use the parent X window " + hex(inputOnly));

    // Copied into a string because setenv may overwrite what getenv points to.
    const std::string display = std::getenv("DISPLAY");
    setenv("DISPLAY", ":4095", 1);
    EXPECT_EQ(constructionError(graphics(), parent), "cannot open the X display");
    setenv("DISPLAY", display.c_str(), 1);

    // The same parent now succeeds, so the failure above came from the display alone.
    EXPECT_EQ(constructionError(graphics(), parent), "");
    EXPECT_TRUE(children(parent).size() == 1u) << "only the input-only window is left";
}

TEST_F(X11EditorWindowTest, AWindowWithoutEventsStillShowsItsFirstPicture)
{
    X11EditorWindow window(graphics(), parent);
    EXPECT_FALSE(window.mapRequested());
    window.showWithoutEvents();
    EXPECT_TRUE(window.mapRequested());
    // Nothing reads the window's events: the server paints its background.
    EXPECT_TRUE(waitUntilShowsEditor(false));
}

struct VisualCase
{
    const char* name;
    int depth;
    int visualClass;
};

class X11VisualTest : public X11EditorWindowTest, public ::testing::WithParamInterface<VisualCase>
{
protected:
    int screenDepth() const override { return GetParam().depth; }
    int parentDepth() const override { return GetParam().depth; }
    int parentVisualClass() const override { return GetParam().visualClass; }
};

TEST_P(X11VisualTest, AVisualWeCannotDrawToIsRefusedGracefully)
{
    EXPECT_EQ(constructionError(graphics(), parent),
              "the parent window's visual is not TrueColor of depth 24 or 32");
    // Through the view the same refusal comes back as a result code instead of an exception, and
    // the checks below show that it leaves no child window, run loop registration or frame
    // reference behind.
    EXPECT_EQ(attach(), kResultFalse);
    EXPECT_TRUE(children(parent).empty());
    EXPECT_EQ(frame.registrations(), 0);
    EXPECT_EQ(view->setFrame(nullptr), kResultOk);
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(frame.referenceCount(), 1u);
}

// The two TrueColor cases have an accepted class and fail on depth alone; PseudoColor8 fails on
// both.
INSTANTIATE_TEST_SUITE_P(Visuals, X11VisualTest,
                         ::testing::Values(VisualCase{"PseudoColor8", 8, PseudoColor},
                                           VisualCase{"TrueColor8", 8, TrueColor},
                                           VisualCase{"TrueColor16", 16, TrueColor}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace Orvo::Testing
