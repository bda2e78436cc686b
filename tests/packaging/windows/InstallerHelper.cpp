// The Windows program tools/check-windows-held-files.sh runs beside the installer under Wine
// (built by the script with MinGW-w64, not by CMake: it is no part of the plug-in):
//   InstallerHelper hold load FILE STOPFILE   loads FILE as a host loads a plug-in DLL
//   InstallerHelper hold open FILE STOPFILE   opens FILE for reading, sharing only reading
//       Either prints "holding" once it holds FILE and keeps it until STOPFILE exists.
//   InstallerHelper press ID                  presses the button ID of the installer's window
//                                             once it is enabled (1 Next, I Agree, Uninstall
//                                             or Finish; 2 Cancel or Close)
//   InstallerHelper box retry|cancel          prints the text of the installer's Retry/Cancel
//                                             message box, then presses that button
// The last two wait up to a minute for their window; when none comes, they list the windows
// there are, with their buttons, and end with 1.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <string>

namespace
{

constexpr DWORD kWaitMs = 60000;
constexpr DWORD kPollMs = 50;

int hold(const std::wstring& how, const wchar_t* file, const wchar_t* stopFile)
{
    if (how == L"load")
    {
        if (LoadLibraryExW(file, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH) == nullptr)
        {
            std::printf("LoadLibraryExW failed with error %lu\n", GetLastError());
            return 1;
        }
    }
    else if (CreateFileW(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr) ==
             INVALID_HANDLE_VALUE)
    {
        std::printf("CreateFileW failed with error %lu\n", GetLastError());
        return 1;
    }
    std::printf("holding\n");
    std::fflush(stdout);
    // Ten minutes at most: a holder the script failed to stop ends by itself.
    for (int i = 0; i < 10 * 60 * 1000 / static_cast<int>(kPollMs); ++i)
    {
        if (GetFileAttributesW(stopFile) != INVALID_FILE_ATTRIBUTES)
            return 0;
        Sleep(kPollMs);
    }
    return 2;
}

bool usableButton(HWND dialog, int id)
{
    const HWND button = GetDlgItem(dialog, id);
    return button != nullptr && IsWindowVisible(button) && IsWindowEnabled(button);
}

struct Search
{
    int button; // IDRETRY: the Retry/Cancel box; another: the installer's window with it usable
    HWND found = nullptr;
};

// A message box with Retry has the button IDRETRY, which the installer's window has not.
BOOL CALLBACK matchWindow(HWND window, LPARAM parameter)
{
    auto& search = *reinterpret_cast<Search*>(parameter);
    if (!IsWindowVisible(window))
        return TRUE;
    const bool hasRetry = GetDlgItem(window, IDRETRY) != nullptr;
    if (search.button == IDRETRY ? hasRetry : (!hasRetry && usableButton(window, search.button)))
    {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

HWND waitForWindow(int button)
{
    for (DWORD waited = 0; waited < kWaitMs; waited += kPollMs)
    {
        Search search{button};
        EnumWindows(matchWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr)
            return search.found;
        Sleep(kPollMs);
    }
    return nullptr;
}

BOOL CALLBACK printButton(HWND child, LPARAM)
{
    wchar_t className[16] = {};
    GetClassNameW(child, className, 16);
    wchar_t text[256] = {};
    GetWindowTextW(child, text, 256);
    if (lstrcmpiW(className, L"Button") == 0)
        std::printf("    button %d \"%ls\"%s%s\n", GetDlgCtrlID(child), text,
                    IsWindowVisible(child) ? "" : " hidden",
                    IsWindowEnabled(child) ? "" : " disabled");
    return TRUE;
}

BOOL CALLBACK printWindow(HWND window, LPARAM)
{
    if (!IsWindowVisible(window))
        return TRUE;
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    std::printf("  window \"%ls\"\n", text);
    EnumChildWindows(window, printButton, 0);
    return TRUE;
}

int notFound(const char* what)
{
    std::printf("no %s; the windows there are:\n", what);
    EnumWindows(printWindow, 0);
    return 1;
}

BOOL CALLBACK printStaticText(HWND child, LPARAM)
{
    wchar_t className[16] = {};
    GetClassNameW(child, className, 16);
    wchar_t text[2048] = {};
    if (lstrcmpiW(className, L"Static") == 0 && GetWindowTextW(child, text, 2048) > 0)
        std::printf("%ls\n", text);
    return TRUE;
}

// A press as the dialog sees it, without the window having to be in front.
void press(HWND dialog, int id)
{
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"hold" && argc == 5)
        return hold(argv[2], argv[3], argv[4]);
    if (command == L"press" && argc == 3)
    {
        const int button = _wtoi(argv[2]);
        const HWND window = button > 0 && button != IDRETRY ? waitForWindow(button) : nullptr;
        if (window == nullptr)
            return notFound("installer window with that button usable");
        press(window, button);
        return 0;
    }
    const std::wstring answer = argc > 2 ? argv[2] : L"";
    if (command == L"box" && argc == 3 && (answer == L"retry" || answer == L"cancel"))
    {
        const HWND box = waitForWindow(IDRETRY);
        if (box == nullptr)
            return notFound("message box with Retry");
        EnumChildWindows(box, printStaticText, 0);
        std::fflush(stdout);
        press(box, answer == L"retry" ? IDRETRY : IDCANCEL);
        // Answered once it is gone, so that a second call finds the next box, not this one.
        for (DWORD waited = 0; waited < kWaitMs && IsWindow(box); waited += kPollMs)
            Sleep(kPollMs);
        return 0;
    }
    std::printf(
        "usage: InstallerHelper hold load|open FILE STOPFILE | press ID | box retry|cancel\n");
    return 2;
}
