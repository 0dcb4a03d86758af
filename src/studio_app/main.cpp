// Entry point of the studio, the window program for mod authors: its window, the installer's
// pickers and the preview, on the same renderer as the installer. A manifest given on the command
// line (or dropped on the program's icon) is opened at once. The installer.exe beside the studio
// is the stub it builds with, as the command-line tool does.
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "authoring/manifest.h"
#include "platform/files.h"
#include "platform/settings_store.h"
#include "platform/shell.h"
#include "platform/win32/dll_search.h"
#include "platform/win32/own_process.h"
#include "platform/win32/wide.h"
#include "settings/settings.h"
#include "studio/studio.h"
#include "ui/messages.h"
#include "ui/win32/gdiplus_api.h"
#include "ui/win32/win32_backend.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // Before any DLL is loaded on demand: nothing from the folder the studio was started from.
    mv::win::restrict_dll_search_to_system_folder();
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_TAB_CLASSES};
    InitCommonControlsEx(&icc);
    mv::ui::win32::GdiplusSession gdiplus;
    if (!gdiplus) {
        MessageBoxW(nullptr, mv::win::widen(mv::ui::win32::kNoGdiplus).c_str(), L"Marvenko Studio", MB_OK | MB_ICONERROR);
        return 1;
    }

    mv::ui::win32::Win32Backend backend(instance);
    mv::studio::StudioServices services;
    services.fs = &mv::native_file_system();
    services.shell = &mv::native_shell();
    services.stub = mv::authoring::stub_beside(mv::win::own_executable_path());
    // The language the installer last spoke on this machine, else English.
    const int language = mv::read_language(mv::native_settings_store()).value_or(1);
    mv::studio::Studio studio(backend, services, language);
    mv::studio::StudioWindow& window = studio.window();
    window.on_close = [&](mv::ui::Form&) { backend.exit_process(0); };
    const std::vector<std::string> args = mv::win::command_arguments();
    if (!args.empty()) studio.presenter().open(args.front());
    window.show();
    return backend.run();
}
