// The Windows module's editor window class, through the DLL as a host loads it: registered
// while a view has a window and after, gone with the last view, and the module unloading
// cleanly afterwards, however often it is loaded. (The class used to be unregistered from a
// static destructor, under the loader lock of the unload.)

#include "PluginFixture.h"
#include "RawIds.h"

#include <gtest/gtest.h>

#if defined(_WIN32)

#include <filesystem>
#include <string>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace Orvo::HostTest
{
namespace
{

HWND makeHostWindow()
{
    WNDCLASSW hostClass{};
    hostClass.lpfnWndProc = DefWindowProcW;
    hostClass.hInstance = GetModuleHandleW(nullptr);
    hostClass.lpszClassName = L"OrvoClassTestHostWindow";
    RegisterClassW(&hostClass); // once per program; later calls fail harmlessly
    return CreateWindowExW(0, L"OrvoClassTestHostWindow", L"host", WS_POPUP | WS_VISIBLE, 0, 0,
                           1200, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

void pump()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

bool classRegistered(HMODULE module, const std::wstring& name)
{
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    return !name.empty() && GetClassInfoExW(module, name.c_str(), &info) != 0;
}

TEST(WindowsModule, TheEditorsWindowClassLivesWithItsViewsAndTheModuleUnloadsCleanly)
{
    const HWND parent = makeHostWindow();
    if (parent == nullptr)
        GTEST_SKIP() << "no window system (Wine needs a display: run under Xvfb)";
    // A copy of its own, so that unloading it really unmaps it whatever else is loaded.
    const std::filesystem::path copy =
        std::filesystem::temp_directory_path() /
        ("orvo-class-" + std::to_string(GetCurrentProcessId()) + ".vst3");
    std::filesystem::copy_file(Vst3Host::Module::libraryPathOf(bundlePath()), copy,
                               std::filesystem::copy_options::overwrite_existing);
    const std::wstring fileName = copy.filename().wstring();
    Vst3Host::HostApplication host{"Orvo window class test"};
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE(round);
        std::wstring className;
        HMODULE dll = nullptr;
        {
            Vst3Host::Module module(copy.string());
            dll = static_cast<HMODULE>(module.handle());
            Vst3Host::PluginInstance instance(module.factory(), RawIds::asId(RawIds::kPluginClass),
                                              &host);
            for (int view = 0; view < 5; ++view)
            {
                Vst::IPlugView* v = instance.controller()->createView("editor");
                ASSERT_NE(v, nullptr);
                ASSERT_EQ(v->attached(parent, "HWND"), Vst::kResultOk);
                const HWND editor = GetWindow(parent, GW_CHILD);
                ASSERT_NE(editor, nullptr);
                wchar_t name[128] = {};
                GetClassNameW(editor, name, 128);
                className = name;
                pump();
                EXPECT_TRUE(classRegistered(dll, className)) << "while the view exists";
                ASSERT_EQ(v->removed(), Vst::kResultOk);
                EXPECT_TRUE(classRegistered(dll, className)) << "the view still exists";
                EXPECT_EQ(v->release(), 0u);
                EXPECT_FALSE(classRegistered(dll, className)) << "gone with the last view";
                EXPECT_EQ(GetWindow(parent, GW_CHILD), nullptr);
            }
        }
        EXPECT_EQ(GetModuleHandleW(fileName.c_str()), nullptr) << "the module is unloaded";
        EXPECT_FALSE(classRegistered(dll, className));
    }
    DestroyWindow(parent);
    std::filesystem::remove(copy);
}

} // namespace
} // namespace Orvo::HostTest

#endif
