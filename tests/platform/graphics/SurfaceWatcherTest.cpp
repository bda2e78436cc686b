// The windows that show an editor hear of every change of its display scale, whoever makes
// it; a picture drawn at another scale (snapshot) disturbs none of them.
#include "platform/graphics/IGraphics.h"

#include "platform/graphics/IBitmapControl.h"
#include "tests/platform/graphics/TestPlug.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Orvo
{
namespace
{

// A control that fills its rectangle with one colour.
class Patch : public IControl
{
public:
    Patch(IPlugBase& plug, const IRect& rect) : IControl(plug, rect) {}
    bool draw(Canvas& canvas) override
    {
        canvas.fillRect(rect_, IColor(255, 200, 40, 10));
        return true;
    }
};

// What a window layer does on the call: the surface's size at that moment.
class RecordingWindow : public SurfaceWatcher
{
public:
    explicit RecordingWindow(IGraphics& graphics) : graphics_(graphics) {}
    void surfaceRescaled() override { sizes.push_back({graphics_.width(), graphics_.height()}); }
    std::vector<std::pair<int, int>> sizes;

private:
    IGraphics& graphics_;
};

class SurfaceWatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        graphics.attachControl(std::make_unique<Patch>(plug, IRect{10, 10, 30, 20}));
        plug.attachGraphics(std::unique_ptr<IPlugEditor>(&graphics));
    }
    TestPlug plug;
    IGraphics& graphics = *new IGraphics(plug, 100, 50); // owned by plug once attached
};

TEST_F(SurfaceWatcherTest, EveryWatchingWindowHearsOfANewScaleAtItsNewSize)
{
    RecordingWindow a(graphics), b(graphics);
    graphics.addWatcher(&a);
    graphics.addWatcher(&b);
    graphics.addWatcher(&a); // once only
    EXPECT_EQ(graphics.numWatchers(), 2);

    EXPECT_TRUE(graphics.setScale(2.0));
    EXPECT_FALSE(graphics.setScale(2.0)) << "the same scale is no news";
    // Through the plugin base's editor slot, as the session's EditorScale sets it.
    EXPECT_TRUE(plug.getGUI()->setScale(1.5));
    using Sizes = std::vector<std::pair<int, int>>;
    EXPECT_EQ(a.sizes, (Sizes{{200, 100}, {150, 75}}));
    EXPECT_EQ(b.sizes, a.sizes);

    graphics.removeWatcher(&b);
    graphics.setScale(1.0);
    EXPECT_EQ(a.sizes.size(), 3u);
    EXPECT_EQ(b.sizes.size(), 2u) << "a window that went hears nothing";
    graphics.removeWatcher(&a);
    EXPECT_EQ(graphics.numWatchers(), 0);
}

TEST_F(SurfaceWatcherTest, APictureAtAnotherScaleLeavesTheWindowsAndTheSurfaceAsTheyWere)
{
    RecordingWindow window(graphics);
    graphics.addWatcher(&window);
    graphics.setScale(2.0);
    window.sizes.clear();
    graphics.drawAll();
    const RgbaImage shown = graphics.surface().image();

    const RgbaImage picture = graphics.snapshot(1.0);
    EXPECT_EQ(picture.width(), 100);
    EXPECT_EQ(picture.height(), 50);
    EXPECT_TRUE(window.sizes.empty()) << "the window was not resized for the picture";
    EXPECT_EQ(graphics.scale(), 2.0);
    EXPECT_TRUE(graphics.surface().image() == shown);
    // The window's next redraw takes everything again: the picture took the redraw marks.
    EXPECT_TRUE(graphics.isDirty());
    EXPECT_FALSE(graphics.draw().empty());

    // The same scale as shown: the same pixels.
    EXPECT_TRUE(graphics.snapshot(2.0) == shown);
    graphics.removeWatcher(&window);
}

} // namespace
} // namespace Orvo
