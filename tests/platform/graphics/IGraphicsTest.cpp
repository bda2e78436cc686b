/*
 * Drives an IGraphics editor as a window and a host would, with mouse, keys and parameter changes,
 * and checks its pixels, its dirty state and what reaches the plugin. Images come from
 * findTestResource, which serves a PNG built in memory. The Editor fixture attaches one
 * PromptingControl on parameter 0 and hands the editor to a TestPlug, whose events list records
 * what the host would be told. Entry tests run in a fixed order: openEntry, then type, then a key
 * or a press that closes the entry. Dirty-state tests call drawAll first, because attached
 * controls have yet to be drawn.
 */
#include "platform/graphics/IGraphics.h"

#include "platform/graphics/IBitmapControl.h"
#include "platform/graphics/IKnobMultiControl.h"
#include "tests/platform/graphics/TestPlug.h"

#include <png.h>

#include <gtest/gtest.h>

#include <ostream>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace Orvo
{
namespace
{

// Resource 7 is a 4 x 6 PNG whose rows are numbered in red; 8 is not a PNG.
std::vector<uint8_t>& pngResource()
{
    // Built once and kept for the whole run, because findTestResource hands out spans that point
    // into it.
    static std::vector<uint8_t> bytes = []
    {
        std::vector<uint8_t> pixels(4 * 6 * 4);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 4; ++x)
            {
                uint8_t* p = &pixels[(y * 4 + x) * 4];
                // Red runs from 0 in the top row to 200 in row 5, so one pixel tells which row was
                // decoded.
                p[0] = static_cast<uint8_t>(40 * y);
                p[1] = 0;
                p[2] = 0;
                p[3] = 255;
            }
        png_image header;
        std::memset(&header, 0, sizeof header);
        header.version = PNG_IMAGE_VERSION;
        header.width = 4;
        header.height = 6;
        header.format = PNG_FORMAT_RGBA;
        png_alloc_size_t size = 0;
        // With no buffer this call just reports the size needed; the second one, into memory of
        // that size, writes the PNG.
        png_image_write_to_memory(&header, nullptr, &size, 0, pixels.data(), 0, nullptr);
        std::vector<uint8_t> out(size);
        png_image_write_to_memory(&header, out.data(), &size, 0, pixels.data(), 0, nullptr);
        return out;
    }();
    return bytes;
}

std::span<const uint8_t> findTestResource(int id)
{
    static const uint8_t notPng[] = {1, 2, 3, 4, 5, 6, 7, 8};
    if (id == 7)
        return pngResource();
    if (id == 8)
        return notPng;
    // An empty span is how an unknown id is reported.
    return {};
}

// Opens the value entry over its rectangle when pressed, as a text knob does.
class PromptingControl : public IControl
{
public:
    PromptingControl(IPlugBase& plug, const IRect& rect, int paramIdx)
        : IControl(plug, rect, paramIdx)
    {
        IText style(10, kColorWhite, "Verdana", true);
        setText(style);
    }
    bool draw(Canvas& canvas) override
    {
        // An opaque blue that appears nowhere else in these tests, so a pixel shows whether the
        // control or something above it was drawn.
        canvas.fillRect(rect_, IColor(255, 0, 0, 90));
        return true;
    }
    void onMouseDown(int, int, const IMouseMod&) override
    {
        // The entry takes this control's rectangle, and confirming it later changes this control's
        // parameter.
        graphics()->promptUserInput(*this, rect_);
    }
};

class Editor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The raw pointer is kept for the checks; the editor owns the control from the next line
        // on.
        prompting = new PromptingControl(plug, {10, 10, 88, 30}, 0);
        graphics.attachControl(std::unique_ptr<IControl>(prompting));
        // Passes the heap-allocated editor to plug, which deletes it. It must happen exactly once,
        // and the tests must not delete graphics themselves.
        plug.attachGraphics(std::unique_ptr<IPlugEditor>(&graphics));
        // Drops whatever attaching may have recorded, so a test starts with an empty list.
        plug.events.clear();
    }
    void type(const std::string& s)
    {
        for (char c : s)
            graphics.onKeyDown(IKeyPress::typed(c));
    }
    void press(IKeyPress::Key k) { graphics.onKeyDown(IKeyPress::special(k)); }
    void openEntry()
    {
        // The point (20, 20) lies inside the prompting control.
        graphics.onMouseDown(20, 20, {});
        graphics.onMouseUp(20, 20, {});
        // Discards what the press and release recorded, so a test sees just the events that the
        // entry itself causes.
        plug.events.clear();
    }
    double level() { return plug.getParam(0)->value(); }

    // Must stay declared before graphics, whose initialiser uses it.
    TestPlug plug;
    // Owned by plug once attached.
    IGraphics& graphics = *new IGraphics(plug, 200, 100, &findTestResource);
    PromptingControl* prompting = nullptr;
};

TEST_F(Editor, ImagesLoadOnlyFromPngNamesAndKnownDecodableResources)
{
    const IBitmap image = graphics.loadImage(7, "img/rows.png", 3);
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(image.height, 6);
    EXPECT_EQ(image.frameHeight(), 2);
    // Row 5 is the last of the strip, with red 40 * 5 = 200; frameCount divides the height but
    // does not change the pixels.
    EXPECT_EQ(image.image->pixel(0, 5).R, 200);
    // The extension is compared without regard to case, and it must end the name: the .png.txt
    // below is refused although the resource would decode.
    EXPECT_FALSE(graphics.loadImage(7, "ROWS.PNG", 1).empty());

    EXPECT_TRUE(graphics.loadImage(7, "img/rows.bmp", 1).empty());
    EXPECT_TRUE(graphics.loadImage(7, "img/rows.png.txt", 1).empty());
    EXPECT_TRUE(graphics.loadImage(7, "", 1).empty());
    EXPECT_TRUE(graphics.loadImage(7, nullptr, 1).empty());
    EXPECT_TRUE(graphics.loadImage(8, "broken.png", 1).empty());
    EXPECT_TRUE(graphics.loadImage(9, "missing.png", 1).empty());
    // An editor made without a resource finder has nowhere to load from and returns an empty
    // bitmap.
    EXPECT_TRUE(IGraphics(plug, 10, 10).loadImage(7, "rows.png", 1).empty());
}

TEST_F(Editor, OneImageIsSharedByEveryRecordOfIt)
{
    const IBitmap a = graphics.loadImage(7, "rows.png", 1);
    const IBitmap b = graphics.loadImage(7, "rows.png", 2);
    // The pointers are compared, not the contents: decoding happens once, and the frame count
    // belongs to the record, so one image can serve as 1, 2 or 3 frames.
    EXPECT_EQ(a.image.get(), b.image.get());
    EXPECT_EQ(b.frameCount, 2);
    // Another editor of the module shares the same decoded pixels.
    IGraphics other(plug, 50, 50, &findTestResource);
    const IBitmap c = other.loadImage(7, "rows.png", 3);
    EXPECT_EQ(c.width, 4);
    EXPECT_EQ(c.height, 6);
    EXPECT_EQ(c.image.get(), a.image.get());
}

TEST_F(Editor, TheBackgroundGoesToTheFrontAndIsDrawnBeneathEverything)
{
    // The background is inserted at index 0, so the controls already attached move up by one.
    // Indices taken earlier no longer fit.
    const int index = graphics.attachBackground(7, "rows.png");
    EXPECT_EQ(index, 0);
    EXPECT_EQ(graphics.control(0)->paramIdx(), -1);
    EXPECT_EQ(graphics.control(1), prompting);
    // At a point covered by several controls the one drawn last wins; the background is found
    // where nothing lies above it.
    EXPECT_EQ(graphics.controlAt(20, 20), prompting);
    EXPECT_EQ(graphics.controlAt(2, 2), graphics.control(0));
    EXPECT_EQ(graphics.controlAt(150, 90), nullptr); // the 4 x 6 image covers little

    graphics.drawAll();
    // The bottom right pixel of the 4 x 6 image, red 40 * 5.
    EXPECT_EQ(graphics.surface().pixel(3, 5), (IColor{255, 200, 0, 0}));  // background, opaque copy
    EXPECT_EQ(graphics.surface().pixel(20, 20), (IColor{255, 0, 0, 90})); // control on top
    EXPECT_EQ(graphics.surface().pixel(150, 90), kColorBlack);            // nothing there
}

TEST_F(Editor, TheHostMovesOnlyTheControlsOfItsParameter)
{
    auto* other = new PromptingControl(plug, {100, 10, 178, 30}, 1);
    graphics.attachControl(std::unique_ptr<IControl>(other));
    graphics.drawAll();
    ASSERT_FALSE(graphics.isDirty());

    // The value is a normalized position. It goes to the control bound to parameter 1 and is not
    // echoed to the plugin, which would otherwise hear its own change again.
    graphics.setParameterFromPlug(1, 0.75);
    EXPECT_DOUBLE_EQ(other->value(), 0.75);
    EXPECT_TRUE(other->isDirty());
    EXPECT_FALSE(prompting->isDirty());
    EXPECT_TRUE(plug.events.empty()); // nothing goes back to the plugin

    graphics.setParameterFromPlug(5, 0.1); // no control: nothing happens
    // Positions beyond the range are clamped, so 3.0 arrives as 1.
    graphics.setParameterFromPlug(1, 3.0);
    EXPECT_DOUBLE_EQ(other->value(), 1.0);
}

TEST_F(Editor, DrawRedrawsTheDirtyRegionAndReportsIt)
{
    graphics.drawAll();
    EXPECT_FALSE(graphics.isDirty());
    // With nothing dirty, draw does no work and returns an empty rectangle.
    EXPECT_TRUE(graphics.draw().empty());

    prompting->setDirty();
    EXPECT_EQ(graphics.draw(), (IRect{10, 10, 88, 30}));
    EXPECT_FALSE(graphics.isDirty());
}

TEST_F(Editor, ControlsOffTheSurfaceOrWithoutAreaDoNotKeepItDirty)
{
    // One control lies wholly beyond the 200 x 100 surface, the other has zero width. Both share
    // parameter 1, so one change marks the two of them.
    graphics.attachControl(std::make_unique<PromptingControl>(plug, IRect{300, 300, 320, 320}, 1));
    graphics.attachControl(std::make_unique<PromptingControl>(plug, IRect{40, 40, 40, 60}, 1));
    graphics.drawAll();
    graphics.setParameterFromPlug(1, 0.5);
    EXPECT_TRUE(graphics.isDirty());
    // There is nothing to paint, yet the call must still clear the flags, or the editor would ask
    // for a redraw forever.
    EXPECT_TRUE(graphics.draw().empty());
    EXPECT_FALSE(graphics.isDirty());
}

// Frames with alpha drawn over what is there: a redraw must start again from
// the background, never stack a frame on its previous copy.
TEST_F(Editor, RepeatedRedrawsOfTranslucentFramesDoNotAccumulate)
{
    // Two frames of 20 x 20 in white at alpha 100. Over black one copy gives about 100; a second
    // copy on top would give about 161, so stacking would show at once.
    auto strip = std::make_shared<RgbaImage>(20, 40, IColor(100, 255, 255, 255));
    auto* knob = new IKnobMultiControl(plug, 120, 40, 1, IBitmap{strip, 20, 40, 2});
    graphics.attachControl(std::unique_ptr<IControl>(knob));
    graphics.drawAll();
    const IColor first = graphics.surface().pixel(125, 45);
    for (int i = 0; i < 5; ++i)
    {
        knob->setDirty();
        graphics.draw();
    }
    EXPECT_EQ(graphics.surface().pixel(125, 45), first);
}

TEST_F(Editor, PressOnAControlWithoutParameterTellsTheHostNothing)
{
    graphics.attachBackground(7, "rows.png");
    // The point hits the background, whose parameter index is -1, so the press, drag, release and
    // wheel find a control but have no parameter to report.
    graphics.onMouseDown(2, 2, {});
    graphics.onMouseDrag(3, 3, 1, 1, {});
    graphics.onMouseUp(3, 3, {});
    graphics.onMouseWheel(2, 2, {}, 1.0f);
    EXPECT_TRUE(plug.events.empty());
    EXPECT_FALSE(graphics.onMouseDown(190, 95, {})); // nothing under the point
}

TEST_F(Editor, TheEntryOpensWithTheDisplayTextOfTheParameter)
{
    plug.getParam(0)->set(-20.0);
    openEntry();
    ASSERT_TRUE(graphics.textEntry().isOpen());
    // The text is the parameter's own display form with one decimal, not the normalized position.
    EXPECT_EQ(graphics.textEntry().text(), "-20.0");
    EXPECT_EQ(graphics.textEntry().rect(), (IRect{10, 10, 88, 30}));
}

struct EntryCase
{
    const char* typed;
    double expectedLevel;
};

std::ostream& operator<<(std::ostream& os, const EntryCase& c)
{
    return os << '"' << c.typed << '"';
}

// Joins the Editor fixture with a parameter. WithParamInterface is used because TestWithParam
// would bring in a second Test base class.
class EntryConfirm : public Editor, public ::testing::WithParamInterface<EntryCase>
{
};

TEST_P(EntryConfirm, EnterAppliesTheNumberClampedIntoTheRange)
{
    openEntry();
    // The entry opens with its text selected, so the first character typed replaces the old value.
    type(GetParam().typed);
    press(IKeyPress::Key::Enter);
    EXPECT_FALSE(graphics.textEntry().isOpen());
    EXPECT_DOUBLE_EQ(level(), GetParam().expectedLevel);
    // The control must follow the clamped value, not the number typed.
    EXPECT_DOUBLE_EQ(prompting->value(), plug.getParam(0)->getNormalized());
    EXPECT_EQ(plug.events,
              (std::vector<std::string>{"begin 0", "changed 0", "perform 0", "end 0"}));
}

// Parameter 0 runs from -40 to 0, so 99 becomes 0 and -99 becomes -40. The leading number counts
// and the rest is ignored, as in "-7 dB"; text without a number reads as 0 and is still applied as
// an edit.
INSTANTIATE_TEST_SUITE_P(Cases, EntryConfirm,
                         ::testing::Values(EntryCase{"-12.5", -12.5}, EntryCase{"99", 0.0},
                                           EntryCase{"-99", -40.0}, EntryCase{"-40", -40.0},
                                           EntryCase{"abc", 0.0}, EntryCase{"-7 dB", -7.0}));

TEST_F(Editor, EscapeAndNonFiniteNumbersLeaveTheParameterAlone)
{
    plug.getParam(0)->set(-3.0);
    // Escape drops a valid number, while Enter is used for the three that are not finite; 1e999 is
    // too large for a double and becomes infinity.
    for (const char* typed : {"-12", "inf", "nan", "1e999"})
    {
        openEntry();
        type(typed);
        press(std::string(typed) == "-12" ? IKeyPress::Key::Escape : IKeyPress::Key::Enter);
        EXPECT_FALSE(graphics.textEntry().isOpen()) << typed;
        EXPECT_DOUBLE_EQ(level(), -3.0) << typed;
        EXPECT_TRUE(plug.events.empty()) << typed;
    }
}

TEST_F(Editor, APressOutsideTheEntryClosesItWithoutChange)
{
    plug.getParam(0)->set(-3.0);
    openEntry();
    type("-30");
    // This press falls on the control that opened the entry, yet the entry is not reopened, so the
    // typed text survives.
    graphics.onMouseDown(20, 20, {}); // inside: stays open
    graphics.onMouseUp(20, 20, {});
    EXPECT_TRUE(graphics.textEntry().isOpen());
    EXPECT_EQ(graphics.textEntry().text(), "-30");

    // A press elsewhere discards the text; confirming takes Enter.
    graphics.onMouseDown(150, 80, {});
    graphics.onMouseUp(150, 80, {});
    EXPECT_FALSE(graphics.textEntry().isOpen());
    EXPECT_DOUBLE_EQ(level(), -3.0);
}

TEST_F(Editor, KeysWithoutAnEntryAreNotTaken)
{
    EXPECT_FALSE(graphics.onKeyDown(IKeyPress::typed('5')));
    EXPECT_FALSE(graphics.onKeyDown(IKeyPress::special(IKeyPress::Key::Enter)));
    openEntry();
    EXPECT_TRUE(graphics.onKeyDown(IKeyPress::typed('5')));
    // Even an open entry declines keys it has no use for, and the return value says so.
    EXPECT_FALSE(graphics.onKeyDown(IKeyPress::special(IKeyPress::Key::Other)));
}

TEST_F(Editor, TheEntryIsDrawnOnWhiteWithBlackTextOverItsControl)
{
    plug.getParam(0)->set(-20.0);
    openEntry();
    press(IKeyPress::Key::End); // drop the selection so only entry colours show
    EXPECT_TRUE(graphics.isDirty());
    graphics.draw();
    int white = 0;
    int dark = 0;
    // Leaves out the outermost ring of the rectangle, which gives 76 x 18 = 1368 pixels.
    for (int y = 11; y < 29; ++y)
        for (int x = 11; x < 87; ++x)
        {
            const IColor c = graphics.surface().pixel(x, y);
            white += c == kColorWhite;
            dark += c.R < 80 && c.G < 80 && c.B < 80;
            // Black text smoothed on white gives greys with equal red and blue; the control's
            // colour has 0 and 90, so even a faint trace would break the equality.
            EXPECT_EQ(c.R, c.B) << "no trace of the control's blue at " << x << "," << y;
        }
    EXPECT_GT(white, 1000);
    EXPECT_GT(dark, 15);

    press(IKeyPress::Key::Escape);
    graphics.draw();
    EXPECT_EQ(graphics.surface().pixel(40, 20), (IColor{255, 0, 0, 90})); // control visible again
}

// The plugin moves controls from its own threads (a block's parameter
// changes, a preset) while the editor draws on the main thread.
TEST_F(Editor, ControlsMovedFromAnotherThreadWhileDrawingEndWhereTheyWereSent)
{
    // Ten translucent frames of 20 x 20, so the moves keep changing which frame the drawing thread
    // needs.
    auto* knob = new IKnobMultiControl(
        plug, 120, 40, 1,
        IBitmap{std::make_shared<RgbaImage>(20, 200, IColor(128, 255, 0, 0)), 20, 200, 10});
    graphics.attachControl(std::unique_ptr<IControl>(knob));
    std::atomic<bool> done{false};
    std::thread mover(
        [&]
        {
            // The last step is i = 2020, and 2020 % 100 = 20, hence the position 20 / 99 expected
            // at the end.
            for (int i = 0; i <= 2020; ++i)
                graphics.setParameterFromPlug(1, (i % 100) / 99.0);
            done = true;
        });
    while (!done)
        graphics.draw();
    mover.join();
    // The last move can arrive after the loop's final draw and before done is seen, so one more
    // draw is needed before the editor can be expected not to be dirty.
    graphics.draw();
    EXPECT_DOUBLE_EQ(knob->value(), 20 / 99.0);
    EXPECT_FALSE(graphics.isDirty());
}

} // namespace
} // namespace Orvo
