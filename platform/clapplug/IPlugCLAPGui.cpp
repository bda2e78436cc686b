// The editor: the X11 window embedded in the host's window (Linux), sized as the editor is at
// the host's display scale (set_scale, the session's EditorScale), else at the desktop's.
#include "platform/clapplug/IPlugCLAP.h"

#include <cstring>

#include "platform/clapplug/IPlugCLAPInternal.h"
#include "platform/graphics/IGraphics.h"

#if !defined(_WIN32)
#include "platform/clapplug/ClapEditorEmbedding.h"
#include "platform/x11/X11DesktopScale.h"
#endif

namespace Orvo
{

using namespace clapdetail;

// ===== semantic layer =========================================================

bool IPlugCLAP::guiCreate(const char* api, bool isFloating)
{
#if defined(_WIN32)
    (void)api, (void)isFloating;
    // With creation refused here, guiCreated_ stays false, so guiSetScale and guiSize answer false
    // on Windows too.
    return false;
#else
    // A second create without a destroy fails. The null test has to come before strcmp, and the
    // cast also turns away a plugin without an editor, since casting null gives null.
    if (guiCreated_ || isFloating || api == nullptr || std::strcmp(api, CLAP_WINDOW_API_X11) != 0 ||
        dynamic_cast<IGraphics*>(getGUI()) == nullptr)
        return false;
    guiCreated_ = true;
    // A new GUI starts at the desktop's scale until the host gives its own.
    editorScale().forgetHostFactor();
    editorScale().apply(desktopEditorScale());
    // The known size is the last one the host read or agreed to. Zero means none yet, so a size
    // left from an earlier GUI can't suppress a resize request.
    knownWidth_ = 0;
    knownHeight_ = 0;
    return true;
#endif
}

void IPlugCLAP::guiDestroy()
{
#if !defined(_WIN32)
    // The embedding holds the window and works on the editor, so it goes before the scale changes
    // below.
    embedding_.reset();
#endif
    // A destroy without a create leaves the scale alone.
    if (guiCreated_)
    {
        editorScale().forgetHostFactor();
        editorScale().apply();
    }
    guiCreated_ = false;
}

bool IPlugCLAP::guiSetScale(double scale)
{
    // A factor that setHostFactor refuses ends here, before the host is asked for anything.
    if (!guiCreated_ || !editorScale().setHostFactor(scale))
        return false;
#if !defined(_WIN32)
    // Before set_parent the host reads get_size; once the window is there it has to hear of
    // the new size.
    const auto width = static_cast<std::uint32_t>(editorScale().width());
    const auto height = static_cast<std::uint32_t>(editorScale().height());
    // A request goes out only for a size the host doesn't know. If it knows 800 x 600 and the new
    // scale gives 1200 x 900, it is asked once; repeating that scale asks again only if it
    // refused, because the known size changes only on acceptance.
    if (embedding_ != nullptr && (width != knownWidth_ || height != knownHeight_) &&
        hostGui_ != nullptr && hostGui_->request_resize != nullptr &&
        hostGui_->request_resize(host_, width, height))
    {
        knownWidth_ = width;
        knownHeight_ = height;
    }
#endif
    // True even when the host turned the resize down: the answer is about the scale, which has
    // been taken.
    return true;
}

bool IPlugCLAP::guiSize(std::uint32_t& width, std::uint32_t& height)
{
    if (getGUI() == nullptr || !guiCreated_)
        return false;
    width = static_cast<std::uint32_t>(editorScale().width());
    height = static_cast<std::uint32_t>(editorScale().height());
    // Reading the size counts as telling the host, so guiSetScale won't request this same size
    // again.
    knownWidth_ = width;
    knownHeight_ = height;
    return true;
}

bool IPlugCLAP::guiSetParent(const clap_window_t& window)
{
#if defined(_WIN32)
    (void)window;
    return false;
#else
    // One parent per GUI: a second call fails until guiDestroy has dropped the embedding.
    if (!guiCreated_ || embedding_ != nullptr || window.api == nullptr ||
        std::strcmp(window.api, CLAP_WINDOW_API_X11) != 0)
        return false;
    // Dereferenced below without a test, because guiCreated_ is set only after this same cast
    // succeeded in guiCreate.
    auto* graphics = dynamic_cast<IGraphics*>(getGUI());
    try
    {
        // If construction throws, the assignment never happens and embedding_ stays null, so the
        // host can call again.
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
    // Showing needs a successful guiSetParent first, as that is what makes the window.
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
    // Both outputs are tested before either is written, so a failed call leaves them untouched.
    if (self(plugin) == nullptr || api == nullptr || isFloating == nullptr)
        return false;
    *api = CLAP_WINDOW_API_X11;
    *isFloating = false;
    return true;
}

bool IPlugCLAP::guiCreateThunk(const clap_plugin_t* plugin, const char* api, bool isFloating)
{
    IPlugCLAP* p = self(plugin);
    // The host calls through a C table, so no exception may leave this function; guarded turns one
    // into false.
    return p != nullptr && guarded(false, [&] { return p->guiCreate(api, isFloating); });
}

void IPlugCLAP::guiDestroyThunk(const clap_plugin_t* plugin)
{
    if (IPlugCLAP* p = self(plugin))
        guardedVoid([&] { p->guiDestroy(); });
}

bool IPlugCLAP::guiSetScaleThunk(const clap_plugin_t* plugin, double scale)
{
    IPlugCLAP* p = self(plugin);
    return p != nullptr && guarded(false, [&] { return p->guiSetScale(scale); });
}

bool IPlugCLAP::guiGetSize(const clap_plugin_t* plugin, std::uint32_t* width, std::uint32_t* height)
{
    IPlugCLAP* p = self(plugin);
    // The pointers are tested first because guiSize takes references.
    return p != nullptr && width != nullptr && height != nullptr && p->guiSize(*width, *height);
}

bool IPlugCLAP::guiCanResize(const clap_plugin_t*)
{
    return false; // one size per display scale
}

bool IPlugCLAP::guiGetResizeHints(const clap_plugin_t* plugin, clap_gui_resize_hints_t* hints)
{
    IPlugCLAP* p = self(plugin);
    // A null plugin, a missing editor and an editor of another type all end up as null here, so
    // one test below covers them.
    const auto* graphics = p != nullptr ? dynamic_cast<const IGraphics*>(p->getGUI()) : nullptr;
    if (graphics == nullptr || hints == nullptr)
        return false;
    // Hosts that ask (Qtractor) hear that the user may not drag the size; the ratio is the
    // layout's, which every display scale keeps.
    hints->can_resize_horizontally = false;
    hints->can_resize_vertically = false;
    hints->preserve_aspect_ratio = true;
    // Layout pixels, not scaled ones: an 800 x 600 layout reports 800 to 600 at any scale.
    hints->aspect_ratio_width = static_cast<std::uint32_t>(graphics->layoutWidth());
    hints->aspect_ratio_height = static_cast<std::uint32_t>(graphics->layoutHeight());
    return true;
}

bool IPlugCLAP::guiAdjustSize(const clap_plugin_t* plugin, std::uint32_t* width,
                              std::uint32_t* height)
{
    // The size the host proposes is ignored and overwritten with the current one, which then
    // counts as known to the host.
    return guiGetSize(plugin, width, height);
}

bool IPlugCLAP::guiSetSize(const clap_plugin_t* plugin, std::uint32_t width, std::uint32_t height)
{
    IPlugCLAP* p = self(plugin);
    // Nothing is resized here; the call only confirms the current size. At 1200 x 900, a request
    // for 1201 x 900 is refused.
    return p != nullptr && p->getGUI() != nullptr &&
           width == static_cast<std::uint32_t>(p->editorScale().width()) &&
           height == static_cast<std::uint32_t>(p->editorScale().height());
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

// The entries are positional and must follow the member order of clap_plugin_gui_t. Several share
// a signature, such as show and hide or set_parent and set_transient, so swapping those would
// still compile.
const clap_plugin_gui_t IPlugCLAP::kGui{
    &guiIsApiSupported, &guiGetPreferredApi, &guiCreateThunk,    &guiDestroyThunk, &guiSetScaleThunk,
    &guiGetSize,        &guiCanResize,       &guiGetResizeHints, &guiAdjustSize,   &guiSetSize,
    &guiSetParentThunk, &guiSetTransient,    &guiSuggestTitle,   &guiShowThunk,    &guiHide};

} // namespace Orvo
