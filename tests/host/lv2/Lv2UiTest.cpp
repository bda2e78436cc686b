// The LV2 editor (ui:X11UI) under a private Xvfb, entered through
// lv2ui_descriptor alone: it embeds into the host's window given by ui:parent,
// runs on the host's idle calls, follows port events and writes the ports
// its knobs move through the host's write function.
#include <lv2/ui/ui.h>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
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

} // namespace
} // namespace Orvo::Lv2Test
