// The LV2 UI module's one export, lv2ui_descriptor: each plugin's editor as an
// ui:X11UI, the mono plugin's first, then the stereo one's. The editor runs on
// a session of the plugin's parameter records and presets alone (no filters,
// no gain table, no rebuild pool); its knobs follow the host's port events, its
// meter the plugin's gain_reduction output, and its edits go out through
// write_function. It draws at the host's ui:scaleFactor (from the options at
// instantiation, and later ones through opts:interface), else at the desktop's scale.
#include <cstring>
#include <memory>

#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include "platform/graphics/IGraphics.h"
#include "platform/lv2plug/Lv2Identity.h"
#include "platform/lv2plug/Lv2UiSession.h"
#include "platform/x11/X11DesktopScale.h"
#include "platform/x11/X11EditorWindow.h"
#include "plugin/EditorLayout.h"
#include "plugin/PluginConfig.h"
#include "plugin/PluginDeclarations.h"

namespace
{

struct EditorUi
{
    std::unique_ptr<Orvo::Lv2UiSession> plug;
    std::unique_ptr<Orvo::X11EditorWindow> window;
    LV2UI_Write_Function write = nullptr;
    LV2UI_Controller controller = nullptr;
    const LV2UI_Resize* resize = nullptr;
    LV2_URID scaleFactorKey = 0; // 0 without urid:map
    LV2_URID floatType = 0;
    float scaleFactor = 1.0f; // what opts:interface answers: the host's, else the desktop's
};

// The host's ui:scaleFactor among options (a list ending in a zero key): true with the factor
// when there is one of type atom:Float.
bool findScaleFactor(const EditorUi& ui, const LV2_Options_Option* options, float& factor)
{
    if (ui.scaleFactorKey == 0)
        return false;
    for (const LV2_Options_Option* o = options; o != nullptr && o->key != 0; ++o)
        if (o->key == ui.scaleFactorKey && o->type == ui.floatType &&
            o->size == sizeof(float) && o->value != nullptr)
        {
            std::memcpy(&factor, o->value, sizeof factor);
            return true;
        }
    return false;
}

// The editor at the host's factor; the window follows by itself, the host hears the size.
void applyScaleFactor(EditorUi& ui, float factor)
{
    if (!ui.plug->editorScale().setHostFactor(factor))
        return;
    ui.scaleFactor = factor;
    if (ui.window != nullptr && ui.resize != nullptr && ui.resize->ui_resize != nullptr)
        ui.resize->ui_resize(ui.resize->handle, ui.window->width(), ui.window->height());
}

void writePort(void* context, uint32_t port, float value)
{
    auto* ui = static_cast<EditorUi*>(context);
    ui->write(ui->controller, port, sizeof value, 0, &value);
}

// Which plugin an editor is for: its URI, its configuration (whose channels place the
// control ports) and its editor's title.
struct EditorKind
{
    const char* pluginUri;
    const Orvo::IPlugConfig* config;
    Orvo::EditorTitle title;
};

const EditorKind kMonoEditor{Orvo::kLv2PluginUri, &Orvo::kPluginConfig, Orvo::EditorTitle::Mono};
const EditorKind kStereoEditor{Orvo::kLv2StereoPluginUri, &Orvo::kStereoPluginConfig,
                               Orvo::EditorTitle::Stereo};

LV2UI_Handle instantiateKind(const EditorKind& kind, const char* pluginUri,
                             LV2UI_Write_Function writeFunction, LV2UI_Controller controller,
                             LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    if (pluginUri == nullptr || std::strcmp(pluginUri, kind.pluginUri) != 0 ||
        writeFunction == nullptr || widget == nullptr)
        return nullptr;
    void* parent = nullptr;
    const LV2UI_Resize* resize = nullptr;
    const LV2_URID_Map* map = nullptr;
    const LV2_Options_Option* options = nullptr;
    for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f)
    {
        if (std::strcmp((*f)->URI, LV2_UI__parent) == 0)
            parent = (*f)->data;
        else if (std::strcmp((*f)->URI, LV2_UI__resize) == 0)
            resize = static_cast<const LV2UI_Resize*>((*f)->data);
        else if (std::strcmp((*f)->URI, LV2_URID__map) == 0)
            map = static_cast<const LV2_URID_Map*>((*f)->data);
        else if (std::strcmp((*f)->URI, LV2_OPTIONS__options) == 0)
            options = static_cast<const LV2_Options_Option*>((*f)->data);
    }
    if (parent == nullptr)
        return nullptr;
    try
    {
        auto ui = std::make_unique<EditorUi>();
        ui->plug = std::make_unique<Orvo::Lv2UiSession>(Orvo::IPlugInstanceInfo{}, *kind.config);
        Orvo::declareParameters(*ui->plug);
        if (auto editor = Orvo::makeEditor(*ui->plug, &ui->plug->gainReduction(), kind.title))
            ui->plug->attachGraphics(std::move(editor));
        Orvo::declarePresets(*ui->plug);
        ui->plug->applyStartValues();
        auto* graphics = dynamic_cast<Orvo::IGraphics*>(ui->plug->getGUI());
        if (graphics == nullptr)
            return nullptr;
        ui->write = writeFunction;
        ui->controller = controller;
        ui->plug->setPortWriter(&writePort, ui.get());
        ui->resize = resize;
        if (map != nullptr && map->map != nullptr)
        {
            ui->scaleFactorKey = map->map(map->handle, LV2_UI__scaleFactor);
            ui->floatType = map->map(map->handle, LV2_ATOM__Float);
        }
        // The scale first, the host's or else the desktop's: the window is made at the size
        // it gives.
        if (float factor = 1.0f; findScaleFactor(*ui, options, factor))
            applyScaleFactor(*ui, factor);
        if (!ui->plug->editorScale().hasHostFactor())
        {
            const double desktop = Orvo::desktopEditorScale();
            ui->plug->editorScale().apply(desktop);
            ui->scaleFactor = static_cast<float>(desktop);
        }
        ui->window = std::make_unique<Orvo::X11EditorWindow>(
            *graphics, reinterpret_cast<Orvo::X11EditorWindow::WindowId>(parent));
        ui->window->map();
        ui->window->processEvents();
        if (resize != nullptr && resize->ui_resize != nullptr)
            resize->ui_resize(resize->handle, graphics->width(), graphics->height());
        *widget = reinterpret_cast<LV2UI_Widget>(ui->window->window());
        return ui.release();
    }
    catch (...)
    {
        return nullptr;
    }
}

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*,
                         LV2UI_Write_Function writeFunction, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    return instantiateKind(kMonoEditor, pluginUri, writeFunction, controller, widget, features);
}

LV2UI_Handle instantiateStereo(const LV2UI_Descriptor*, const char* pluginUri, const char*,
                               LV2UI_Write_Function writeFunction, LV2UI_Controller controller,
                               LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    return instantiateKind(kStereoEditor, pluginUri, writeFunction, controller, widget,
                           features);
}

void cleanup(LV2UI_Handle handle)
{
    try
    {
        delete static_cast<EditorUi*>(handle);
    }
    catch (...)
    {
    }
}

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t bufferSize, uint32_t format,
               const void* buffer)
{
    if (handle == nullptr || format != 0 || bufferSize != sizeof(float) || buffer == nullptr)
        return;
    float value = 0.0f;
    std::memcpy(&value, buffer, sizeof value);
    try
    {
        static_cast<EditorUi*>(handle)->plug->portEvent(port, value);
    }
    catch (...)
    {
    }
}

// The host's idle call drives the window: events and redraws. 0 keeps the UI,
// 1 says it is gone.
int idle(LV2UI_Handle handle)
{
    if (handle == nullptr)
        return 1;
    try
    {
        auto* ui = static_cast<EditorUi*>(handle);
        ui->window->processEvents();
        ui->plug->refreshMeter();
        ui->window->onTimer();
        ui->plug->flushPortWrites();
        return ui->window->gone() || ui->window->connectionLost() ? 1 : 0;
    }
    catch (...)
    {
        return 1;
    }
}

const LV2UI_Idle_Interface kIdle{&idle};

// opts:interface: the host's ui:scaleFactor, read back and changed while the UI is open.
uint32_t getOptions(LV2_Handle handle, LV2_Options_Option* options)
{
    if (handle == nullptr || options == nullptr)
        return LV2_OPTIONS_ERR_UNKNOWN;
    auto* ui = static_cast<EditorUi*>(handle);
    uint32_t status = LV2_OPTIONS_SUCCESS;
    for (LV2_Options_Option* o = options; o->key != 0; ++o)
    {
        if (ui->scaleFactorKey == 0 || o->key != ui->scaleFactorKey)
        {
            status |= LV2_OPTIONS_ERR_BAD_KEY;
            continue;
        }
        o->size = sizeof ui->scaleFactor;
        o->type = ui->floatType;
        o->value = &ui->scaleFactor;
    }
    return status;
}

uint32_t setOptions(LV2_Handle handle, const LV2_Options_Option* options)
{
    if (handle == nullptr || options == nullptr)
        return LV2_OPTIONS_ERR_UNKNOWN;
    try
    {
        auto* ui = static_cast<EditorUi*>(handle);
        uint32_t status = LV2_OPTIONS_SUCCESS;
        for (const LV2_Options_Option* o = options; o->key != 0; ++o)
        {
            if (ui->scaleFactorKey == 0 || o->key != ui->scaleFactorKey)
                status |= LV2_OPTIONS_ERR_BAD_KEY;
            else if (o->type != ui->floatType || o->size != sizeof(float) || o->value == nullptr)
                status |= LV2_OPTIONS_ERR_BAD_VALUE;
            else
            {
                float factor = 1.0f;
                std::memcpy(&factor, o->value, sizeof factor);
                if (!Orvo::EditorScale::accepts(factor))
                    status |= LV2_OPTIONS_ERR_BAD_VALUE;
                else
                    applyScaleFactor(*ui, factor);
            }
        }
        return status;
    }
    catch (...)
    {
        return LV2_OPTIONS_ERR_UNKNOWN;
    }
}

const LV2_Options_Interface kOptions{&getOptions, &setOptions};

const void* extensionData(const char* uri)
{
    if (uri != nullptr && std::strcmp(uri, LV2_UI__idleInterface) == 0)
        return &kIdle;
    if (uri != nullptr && std::strcmp(uri, LV2_OPTIONS__interface) == 0)
        return &kOptions;
    return nullptr;
}

const LV2UI_Descriptor kDescriptor{Orvo::kLv2UiUri, &instantiate, &cleanup, &portEvent,
                                   &extensionData};
const LV2UI_Descriptor kStereoDescriptor{Orvo::kLv2StereoUiUri, &instantiateStereo, &cleanup,
                                         &portEvent, &extensionData};

} // namespace

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
    switch (index)
    {
    case 0:
        return &kDescriptor;
    case 1:
        return &kStereoDescriptor;
    default:
        return nullptr;
    }
}
