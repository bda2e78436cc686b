// The editor: the X11 window embedded in the host's window (Linux), sized as the editor is.
#include "platform/clapplug/IPlugCLAP.h"

#include <cstring>

#include "platform/clapplug/IPlugCLAPInternal.h"
#include "platform/graphics/IGraphics.h"

#if !defined(_WIN32)
#include "platform/clapplug/ClapEditorEmbedding.h"
#endif

namespace Orvo
{

using namespace clapdetail;

// ===== semantic layer =========================================================

bool IPlugCLAP::guiCreate(const char* api, bool isFloating)
{
#if defined(_WIN32)
    (void)api, (void)isFloating;
    return false;
#else
    if (guiCreated_ || isFloating || api == nullptr || std::strcmp(api, CLAP_WINDOW_API_X11) != 0 ||
        dynamic_cast<IGraphics*>(getGUI()) == nullptr)
        return false;
    guiCreated_ = true;
    return true;
#endif
}

void IPlugCLAP::guiDestroy()
{
#if !defined(_WIN32)
    embedding_.reset();
#endif
    guiCreated_ = false;
}

bool IPlugCLAP::guiSetParent(const clap_window_t& window)
{
#if defined(_WIN32)
    (void)window;
    return false;
#else
    if (!guiCreated_ || embedding_ != nullptr || window.api == nullptr ||
        std::strcmp(window.api, CLAP_WINDOW_API_X11) != 0)
        return false;
    auto* graphics = dynamic_cast<IGraphics*>(getGUI());
    try
    {
        embedding_ = std::make_unique<ClapEditorEmbedding>(*graphics, window.x11, host_, hostTimer_,
                                                           hostFd_, kRedrawIntervalMs);
    }
    catch (...)
    {
        return false;
    }
    return true;
#endif
}

bool IPlugCLAP::guiShow()
{
#if defined(_WIN32)
    return false;
#else
    if (embedding_ == nullptr)
        return false;
    embedding_->show();
    return true;
#endif
}

// ===== host entry points =====================================================

bool IPlugCLAP::guiIsApiSupported(const clap_plugin_t* plugin, const char* api, bool isFloating)
{
    return self(plugin) != nullptr && api != nullptr && !isFloating &&
           std::strcmp(api, CLAP_WINDOW_API_X11) == 0;
}

bool IPlugCLAP::guiGetPreferredApi(const clap_plugin_t* plugin, const char** api, bool* isFloating)
{
    if (self(plugin) == nullptr || api == nullptr || isFloating == nullptr)
        return false;
    *api = CLAP_WINDOW_API_X11;
    *isFloating = false;
    return true;
}

bool IPlugCLAP::guiCreateThunk(const clap_plugin_t* plugin, const char* api, bool isFloating)
{
    IPlugCLAP* p = self(plugin);
    return p != nullptr && guarded(false, [&] { return p->guiCreate(api, isFloating); });
}

void IPlugCLAP::guiDestroyThunk(const clap_plugin_t* plugin)
{
    if (IPlugCLAP* p = self(plugin))
        guardedVoid([&] { p->guiDestroy(); });
}

bool IPlugCLAP::guiSetScale(const clap_plugin_t*, double)
{
    return false; // the editor has one size
}

bool IPlugCLAP::guiGetSize(const clap_plugin_t* plugin, std::uint32_t* width, std::uint32_t* height)
{
    IPlugCLAP* p = self(plugin);
    if (p == nullptr || width == nullptr || height == nullptr || p->getGUI() == nullptr ||
        !p->guiCreated_)
        return false;
    *width = static_cast<std::uint32_t>(p->getGUI()->width());
    *height = static_cast<std::uint32_t>(p->getGUI()->height());
    return true;
}

bool IPlugCLAP::guiCanResize(const clap_plugin_t*)
{
    return false;
}

bool IPlugCLAP::guiGetResizeHints(const clap_plugin_t*, clap_gui_resize_hints_t*)
{
    return false;
}

bool IPlugCLAP::guiAdjustSize(const clap_plugin_t* plugin, std::uint32_t* width,
                              std::uint32_t* height)
{
    return guiGetSize(plugin, width, height);
}

bool IPlugCLAP::guiSetSize(const clap_plugin_t* plugin, std::uint32_t width, std::uint32_t height)
{
    IPlugCLAP* p = self(plugin);
    return p != nullptr && p->getGUI() != nullptr &&
           width == static_cast<std::uint32_t>(p->getGUI()->width()) &&
           height == static_cast<std::uint32_t>(p->getGUI()->height());
}

bool IPlugCLAP::guiSetParentThunk(const clap_plugin_t* plugin, const clap_window_t* window)
{
    IPlugCLAP* p = self(plugin);
    return p != nullptr && window != nullptr &&
           guarded(false, [&] { return p->guiSetParent(*window); });
}

bool IPlugCLAP::guiSetTransient(const clap_plugin_t*, const clap_window_t*)
{
    return false; // embedded only
}

void IPlugCLAP::guiSuggestTitle(const clap_plugin_t*, const char*) {}

bool IPlugCLAP::guiShowThunk(const clap_plugin_t* plugin)
{
    IPlugCLAP* p = self(plugin);
    return p != nullptr && guarded(false, [&] { return p->guiShow(); });
}

bool IPlugCLAP::guiHide(const clap_plugin_t* plugin)
{
    // The host unmaps its own window; ours keeps its resources until destroy.
    return self(plugin) != nullptr;
}

const clap_plugin_gui_t IPlugCLAP::kGui{
    &guiIsApiSupported, &guiGetPreferredApi, &guiCreateThunk,    &guiDestroyThunk, &guiSetScale,
    &guiGetSize,        &guiCanResize,       &guiGetResizeHints, &guiAdjustSize,   &guiSetSize,
    &guiSetParentThunk, &guiSetTransient,    &guiSuggestTitle,   &guiShowThunk,    &guiHide};

} // namespace Orvo
