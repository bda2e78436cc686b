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
        EXPECT_EQ(entry(1), nullptr);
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
            descriptor->cleanup(ui);
#if !defined(ORVO_KEEP_MODULES_LOADED)
        if (library != nullptr)
            dlclose(library);
#endif
        x.reset();
    }

    LV2UI_Handle open(bool withParent = true)
    {
        LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(x->parent)};
        LV2_Feature resizeFeature{LV2_UI__resize, &resize};
        const LV2_Feature* withAll[] = {&parentFeature, &resizeFeature, nullptr};
        const LV2_Feature* without[] = {&resizeFeature, nullptr};
        return descriptor->instantiate(descriptor, kUri, ORVO_LV2_BUNDLE, &writeThunk, this,
                                       &widget, withParent ? withAll : without);
    }
    void pump(int rounds = 5)
    {
        for (int i = 0; i < rounds; ++i)
        {
            XSync(x->display, False);
            EXPECT_EQ(idle->idle(ui), 0);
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
    const LV2UI_Idle_Interface* idle = nullptr;
    LV2UI_Resize resize{};
    LV2UI_Handle ui = nullptr;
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

} // namespace
} // namespace Orvo::Lv2Test
