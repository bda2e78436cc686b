// The LV2 editor (ui:X11UI) under a private Xvfb, entered through
// lv2ui_descriptor alone: it embeds into the host's window given by ui:parent,
// runs on the host's idle calls, follows port events and writes the ports
// its knobs move through the host's write function.
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Last: the X headers' macros clash with names above.
#include "../X11HostWindow.h"

namespace Orvo::Lv2Test
{
namespace
{

constexpr const char* kUri = "https://orvo-audio.example/plugins/OrvoVedidizOredevodur";
constexpr const char* kStereoUri = "https://orvo-audio.example/plugins/OrvoVedidizOredevodurStereo";

struct Write
{
    std::uint32_t port;
    float value;
};

class Lv2UiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        x.reset(HostTest::X11HostWindow::make());
        if (x == nullptr)
            GTEST_SKIP() << "no Xvfb";
        library = dlopen(ORVO_LV2_UI_BINARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        auto entry = reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)>(
            dlsym(library, "lv2ui_descriptor"));
        ASSERT_NE(entry, nullptr);
        descriptor = entry(0);
        ASSERT_NE(descriptor, nullptr);
        // The stereo plugin's editor is the second; there is no third.
        EXPECT_EQ(entry(2), nullptr);
        stereoDescriptor = entry(1);
        ASSERT_NE(stereoDescriptor, nullptr);
        EXPECT_STREQ(stereoDescriptor->URI,
                     "https://orvo-audio.example/plugins/OrvoVedidizOredevodurStereo#ui");
        EXPECT_STREQ(descriptor->URI,
                     "https://orvo-audio.example/plugins/OrvoVedidizOredevodur#ui");
        idle = static_cast<const LV2UI_Idle_Interface*>(
            descriptor->extension_data(LV2_UI__idleInterface));
        ASSERT_NE(idle, nullptr);
        resize.handle = this;
        resize.ui_resize = &onResize;
    }
    void TearDown() override
    {
        if (ui != nullptr)
            (uiIsStereo ? stereoDescriptor : descriptor)->cleanup(ui);
#if !defined(ORVO_KEEP_MODULES_LOADED)
        if (library != nullptr)
            dlclose(library);
#endif
        x.reset();
    }

    LV2UI_Handle open(bool withParent = true)
    {
        return openWith(descriptor, kUri, withParent);
    }
    // The stereo plugin's editor, for the stereo plugin.
    LV2UI_Handle openStereo()
    {
        uiIsStereo = true;
        return openWith(stereoDescriptor, kStereoUri, true);
    }
    LV2UI_Handle openWith(const LV2UI_Descriptor* which, const char* pluginUri, bool withParent)
    {
        LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(x->parent)};
        LV2_Feature resizeFeature{LV2_UI__resize, &resize};
        const LV2_Feature* withAll[] = {&parentFeature, &resizeFeature, nullptr};
        const LV2_Feature* without[] = {&resizeFeature, nullptr};
        return which->instantiate(which, pluginUri, ORVO_LV2_BUNDLE, &writeThunk, this, &widget,
                                  withParent ? withAll : without);
    }
    // With the host's options holding ui:scaleFactor (of atom:Float, or of another type),
    // and urid:map unless told not to.
    LV2UI_Handle openScaled(float factor, bool withMap = true, const char* type = LV2_ATOM__Float,
                            bool stereo = false)
    {
        scaleOption[0] = {LV2_OPTIONS_INSTANCE, 0, map(LV2_UI__scaleFactor), sizeof factor,
                          map(type), &optionValue};
        scaleOption[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
        optionValue = factor;
        LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(x->parent)};
        LV2_Feature resizeFeature{LV2_UI__resize, &resize};
        LV2_Feature optionsFeature{LV2_OPTIONS__options, scaleOption};
        LV2_Feature mapFeature{LV2_URID__map, &uridMap};
        const LV2_Feature* features[] = {&parentFeature, &resizeFeature, &optionsFeature,
                                         withMap ? &mapFeature : nullptr, nullptr};
        uiIsStereo = stereo;
        const LV2UI_Descriptor* which = stereo ? stereoDescriptor : descriptor;
        return which->instantiate(which, stereo ? kStereoUri : kUri, ORVO_LV2_BUNDLE, &writeThunk,
                                  this, &widget, features);
    }
    LV2_URID map(const char* uri)
    {
        return uris.emplace(uri, LV2_URID(uris.size() + 1)).first->second;
    }
    static LV2_URID mapThunk(LV2_URID_Map_Handle handle, const char* uri)
    {
        return static_cast<Lv2UiTest*>(handle)->map(uri);
    }
    // The idle calls of a host for a while, about every 20 ms.
    void idleFor(int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end)
        {
            pump(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // The red of the editor's pixel at (px, py) of its window, as the server shows it.
    int redAt(int px, int py)
    {
        XSync(x->display, False);
        XImage* image = XGetImage(x->display, reinterpret_cast<Window>(widget), px, py, 1, 1,
                                  AllPlanes, ZPixmap);
        if (image == nullptr)
            return -1;
        const unsigned long p = XGetPixel(image, 0, 0);
        const unsigned long redMask = image->red_mask;
        XDestroyImage(image);
        unsigned long mask = redMask;
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0)
        {
            mask >>= 1;
            ++shift;
        }
        return int((p & redMask) >> shift);
    }
    void pump(int rounds = 5)
    {
        const auto* idleOf = static_cast<const LV2UI_Idle_Interface*>(
            (uiIsStereo ? stereoDescriptor : descriptor)->extension_data(LV2_UI__idleInterface));
        for (int i = 0; i < rounds; ++i)
        {
            XSync(x->display, False);
            EXPECT_EQ(idleOf->idle(ui), 0);
        }
    }

    static void writeThunk(LV2UI_Controller controller, uint32_t port, uint32_t size,
                           uint32_t format, const void* buffer)
    {
        auto* self = static_cast<Lv2UiTest*>(controller);
        EXPECT_EQ(size, sizeof(float));
        EXPECT_EQ(format, 0u);
        float v = 0;
        std::memcpy(&v, buffer, sizeof v);
        self->writes.push_back({port, v});
    }
    static int onResize(LV2UI_Feature_Handle handle, int width, int height)
    {
        auto* self = static_cast<Lv2UiTest*>(handle);
        self->width = width;
        self->height = height;
        return 0;
    }

    std::unique_ptr<HostTest::X11HostWindow> x;
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    const LV2UI_Descriptor* stereoDescriptor = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    LV2UI_Resize resize{};
    LV2UI_Handle ui = nullptr;
    bool uiIsStereo = false;
    LV2UI_Widget widget = nullptr;
    std::vector<Write> writes;
    int width = 0;
    int height = 0;
    std::map<std::string, LV2_URID> uris;
    LV2_URID_Map uridMap{this, &mapThunk};
    LV2_Options_Option scaleOption[2]{};
    float optionValue = 1.0f;
};

TEST_F(Lv2UiTest, OpensInTheHostsWindowAndRunsOnIdle)
{
    EXPECT_EQ(open(false), nullptr) << "no ui:parent, no editor";
    EXPECT_EQ(descriptor->instantiate(descriptor, "urn:other", ORVO_LV2_BUNDLE, &writeThunk, this,
                                      &widget, nullptr),
              nullptr);
    ui = open();
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(width, 1055);
    EXPECT_EQ(height, 155);
    pump();
    const std::vector<Window> children = x->children();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0], reinterpret_cast<Window>(widget));
    EXPECT_TRUE(x->isMapped(children[0]));
    EXPECT_TRUE(writes.empty()) << "opening writes no port";
    descriptor->cleanup(ui);
    ui = nullptr;
    EXPECT_TRUE(x->children().empty());
}

TEST_F(Lv2UiTest, KnobsFollowPortEventsAndWriteTheirPorts)
{
    ui = open();
    ASSERT_NE(ui, nullptr);
    pump();
    const Window editor = reinterpret_cast<Window>(widget);
    // The host says Power is 50: a drag then starts from there.
    const float power = 50.0f;
    descriptor->port_event(ui, 2, sizeof power, 0, &power);
    const float junk = 1.0f;
    descriptor->port_event(ui, 2, sizeof junk, 1, &junk);  // not a float value: ignored
    descriptor->port_event(ui, 99, sizeof junk, 0, &junk); // no such port: ignored
    pump();
    x->dragKnob(editor, 0, 30);
    pump();
    ASSERT_FALSE(writes.empty());
    for (const Write& w : writes)
        EXPECT_EQ(w.port, 2u);
    EXPECT_GT(writes.back().value, 50.0f) << "the drag went on from the host's value";
    EXPECT_LE(writes.back().value, 100.0f);
}

// ui:scaleFactor 2 among the host's options: the host hears twice the size, the window has it,
// and a drag at a knob's scaled position writes that knob's port.
TEST_F(Lv2UiTest, AtScaleFactorTwoTheUiOpensTwiceAsLargeAndADragOnAScaledKnobWritesItsPort)
{
    ui = openScaled(2.0f);
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(width, 2110);
    EXPECT_EQ(height, 310);
    pump();
    const Window editor = reinterpret_cast<Window>(widget);
    EXPECT_EQ(x->sizeOf(editor), std::make_pair(2110, 310));
    // Threshold, at 0 dB (the top of -40 to 0), dragged down a third of its 99 pixels: a
    // twelfth of its range.
    x->dragKnob(editor, 3, -2 * 33, 2.0);
    pump();
    ASSERT_FALSE(writes.empty());
    for (const Write& w : writes)
        EXPECT_EQ(w.port, 5u) << "the Threshold port only";
    EXPECT_NEAR(writes.back().value, -40.0f * 33.0f / 99.0f / 4.0f, 1e-3f);
}

// The desktop's resources hold Xft.dpi: 192 and the host's options no ui:scaleFactor: the UI
// opens at 2 and opts:interface answers 2; a ui:scaleFactor of 1 among the options wins.
TEST_F(Lv2UiTest, WithoutAScaleFactorTheUiOpensAtTheDesktopsScale)
{
    const Testing::X11DesktopResources resources(x->display, "Xft.dpi:\t192\n");
    ui = open();
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(width, 2110);
    EXPECT_EQ(height, 310);
    pump();
    EXPECT_EQ(x->sizeOf(reinterpret_cast<Window>(widget)), std::make_pair(2110, 310));
    descriptor->cleanup(ui);

    ui = openScaled(1.0f);
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(width, 1055) << "the host's factor wins";
    pump();
    EXPECT_EQ(x->sizeOf(reinterpret_cast<Window>(widget)), std::make_pair(1055, 155));
}

struct ScaleOptionCase
{
    const char* name;
    bool withMap;
    const char* type;
    int expectedWidth;
};

class Lv2UiScaleOptionTest : public Lv2UiTest, public ::testing::WithParamInterface<ScaleOptionCase>
{
};

// The option is read only with urid:map to name it, and only as the float it is defined as.
TEST_P(Lv2UiScaleOptionTest, OnlyAFloatScaleFactorNamedThroughTheMapIsTaken)
{
    ui = openScaled(1.5f, GetParam().withMap, GetParam().type);
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(width, GetParam().expectedWidth);
    pump();
    EXPECT_EQ(x->sizeOf(reinterpret_cast<Window>(widget)).first, GetParam().expectedWidth);
}

INSTANTIATE_TEST_SUITE_P(
    Options, Lv2UiScaleOptionTest,
    ::testing::Values(ScaleOptionCase{"AFloat", true, LV2_ATOM__Float, 1583},
                      ScaleOptionCase{"WithoutTheMap", false, LV2_ATOM__Float, 1055},
                      ScaleOptionCase{"ADouble", true, LV2_ATOM__Double, 1055}),
    [](const auto& info) { return std::string(info.param.name); });

// A host that changes the factor while the UI is open (opts:interface): the window takes the
// new size and the host hears it; what is no factor is refused.
TEST_F(Lv2UiTest, AScaleFactorChangedWhileOpenResizesTheUi)
{
    ui = openScaled(2.0f);
    ASSERT_NE(ui, nullptr);
    pump();
    const auto* options =
        static_cast<const LV2_Options_Interface*>(descriptor->extension_data(LV2_OPTIONS__interface));
    ASSERT_NE(options, nullptr);
    float factor = 1.5f;
    LV2_Options_Option set[2] = {
        {LV2_OPTIONS_INSTANCE, 0, map(LV2_UI__scaleFactor), sizeof factor, map(LV2_ATOM__Float),
         &factor},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    EXPECT_EQ(options->set(ui, set), uint32_t(LV2_OPTIONS_SUCCESS));
    pump();
    EXPECT_EQ(width, 1583);
    EXPECT_EQ(height, 233);
    const Window editor = reinterpret_cast<Window>(widget);
    EXPECT_EQ(x->sizeOf(editor), std::make_pair(1583, 233));

    LV2_Options_Option get[2] = {{LV2_OPTIONS_INSTANCE, 0, map(LV2_UI__scaleFactor), 0, 0, nullptr},
                                 {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    ASSERT_EQ(options->get(ui, get), uint32_t(LV2_OPTIONS_SUCCESS));
    ASSERT_EQ(get[0].type, map(LV2_ATOM__Float));
    ASSERT_NE(get[0].value, nullptr);
    EXPECT_EQ(*static_cast<const float*>(get[0].value), 1.5f);

    factor = 0.0f;
    EXPECT_EQ(options->set(ui, set), uint32_t(LV2_OPTIONS_ERR_BAD_VALUE));
    set[0].key = map("urn:orvo:no-such-option");
    EXPECT_EQ(options->set(ui, set), uint32_t(LV2_OPTIONS_ERR_BAD_KEY));
    pump();
    EXPECT_EQ(x->sizeOf(editor), std::make_pair(1583, 233)) << "nothing refused changes it";
}

// The meter shows the plugin's gain_reduction output as the host passes it on, also when the
// host sends it only when it changes, and falls back when it goes to 0.
TEST_F(Lv2UiTest, TheMeterFollowsTheGainReductionOutput)
{
    ui = open();
    ASSERT_NE(ui, nullptr);
    idleFor(60);
    // The track runs from 0 dB at x 600 to -24 dB at x 1030, y 7 to 15; a point at -3 dB.
    const int meterX = 600 + 430 / 8 - 4, meterY = 11;
    const int empty = redAt(meterX, meterY);
    const float twelve = 12.0f;
    descriptor->port_event(ui, 14, sizeof twelve, 0, &twelve); // once, then no news
    idleFor(400);
    const int shown = redAt(meterX, meterY);
    EXPECT_GT(shown, 200) << "the knobs' orange";
    EXPECT_NE(shown, empty);
    const float none = 0.0f;
    descriptor->port_event(ui, 14, sizeof none, 0, &none);
    idleFor(400); // the bar falls 24 dB in 300 ms
    EXPECT_EQ(redAt(meterX, meterY), empty);
    const float notAFloat = 12.0f;
    descriptor->port_event(ui, 14, sizeof notAFloat, 1, &notAFloat); // ignored
    idleFor(100);
    EXPECT_EQ(redAt(meterX, meterY), empty);
    EXPECT_TRUE(writes.empty()) << "the meter writes no port";
}

// The stereo plugin's editor: only for the stereo plugin, and its knobs write the stereo
// plugin's control ports, which come after its two audio inputs and two outputs.
TEST_F(Lv2UiTest, TheStereoEditorWritesTheStereoPluginsPorts)
{
    EXPECT_EQ(stereoDescriptor->instantiate(stereoDescriptor, kUri, ORVO_LV2_BUNDLE, &writeThunk,
                                            this, &widget, nullptr),
              nullptr)
        << "not for the mono plugin";
    ui = openStereo();
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(width, 1055);
    EXPECT_EQ(height, 155);
    pump();
    const Window editor = reinterpret_cast<Window>(widget);
    const float power = 50.0f;
    stereoDescriptor->port_event(ui, 4, sizeof power, 0, &power);
    const float junk = 1.0f;
    stereoDescriptor->port_event(ui, 2, sizeof junk, 0, &junk); // an audio port: ignored
    pump();
    x->dragKnob(editor, 0, 30);
    pump();
    ASSERT_FALSE(writes.empty());
    for (const Write& w : writes)
        EXPECT_EQ(w.port, 4u);
    EXPECT_GT(writes.back().value, 50.0f) << "the drag went on from the host's value";
}

// The stereo editor as the mono one: at the host's ui:scaleFactor, and its meter showing the
// stereo plugin's gain_reduction output, its last port (after its four audio ports, the ten
// controls, enabled and freewheeling), not the port of that index in the mono plugin.
TEST_F(Lv2UiTest, TheStereoEditorTakesTheScaleFactorAndItsMeterFollowsItsGainReductionOutput)
{
    ui = openScaled(1.5f, true, LV2_ATOM__Float, true);
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(width, 1583);
    EXPECT_EQ(height, 233);
    idleFor(60);
    const Window editor = reinterpret_cast<Window>(widget);
    EXPECT_EQ(x->sizeOf(editor), std::make_pair(1583, 233));
    const auto* options = static_cast<const LV2_Options_Interface*>(
        stereoDescriptor->extension_data(LV2_OPTIONS__interface));
    ASSERT_NE(options, nullptr);

    // A point of the track at -0.7 dB, at 1.5 times the layout's coordinates (within the host's
    // window, 1100 pixels wide).
    const int meterX = 918, meterY = 16;
    const int empty = redAt(meterX, meterY);
    const float twelve = 12.0f;
    stereoDescriptor->port_event(ui, 14, sizeof twelve, 0, &twelve); // its enabled port
    idleFor(100);
    EXPECT_EQ(redAt(meterX, meterY), empty);
    stereoDescriptor->port_event(ui, 16, sizeof twelve, 0, &twelve);
    idleFor(400);
    const int shown = redAt(meterX, meterY);
    EXPECT_GT(shown, 200) << "the knobs' orange";
    EXPECT_NE(shown, empty);
    const float none = 0.0f;
    stereoDescriptor->port_event(ui, 16, sizeof none, 0, &none);
    idleFor(400);
    EXPECT_EQ(redAt(meterX, meterY), empty);
    EXPECT_TRUE(writes.empty()) << "the meter writes no port";
}

} // namespace
} // namespace Orvo::Lv2Test
