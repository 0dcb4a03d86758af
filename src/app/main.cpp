// Entry point of the installer: creates the 29 windows in their order (the main window loads the
// package from this executable while it is made), applies the stored language or holds the main
// window back for the language chooser, and runs the message loop. The program ends with status 1
// when the main window's fade-out ends, and with 0 when the language chooser is closed or the
// package cannot be used.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services.h"
#include "app/stub_constants.h"
#include "base/codepage.h"
#include "language/language.h"
#include "platform/files.h"
#include "platform/win32/dll_search.h"
#include "platform/settings_store.h"
#include "platform/shell.h"
#include "platform/win32/wide.h"
#include "settings/settings.h"
#include "ui/application.h"
#include "ui/command_line.h"
#include "ui/messages.h"
#include "ui/unattended.h"
#include "ui/win32/gdiplus_api.h"
#include "ui/win32/win32_backend.h"

namespace {

std::wstring executable_path() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::string expand_environment(const std::string& path) {
    std::wstring w = mv::win::widen(path);
    DWORD n = ExpandEnvironmentStringsW(w.c_str(), nullptr, 0);
    if (n == 0) return path;
    std::wstring out(n, L'\0');
    n = ExpandEnvironmentStringsW(w.c_str(), out.data(), n);
    if (n == 0) return path;
    out.resize(n - 1);
    return mv::win::narrow(out);
}

// The arguments after the program's name, as Windows splits the command line (UTF-8).
std::vector<std::string> arguments() {
    std::vector<std::string> out;
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv) return out;
    for (int i = 1; i < count; ++i) out.push_back(mv::win::narrow(argv[i]));
    LocalFree(argv);
    return out;
}

bool asks_for_silence(const std::vector<std::string>& args) {
    for (const auto& a : args)
        if (a == "/S" || a == "/s") return true;
    return false;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // Before any DLL is loaded on demand: nothing from the folder the installer was started from.
    mv::win::restrict_dll_search_to_system_folder();

    // /S: no window at all; the outcome goes to the log and the exit status (docs/command-line.md).
    const std::vector<std::string> args = arguments();
    mv::Result<mv::ui::CommandLine> line = mv::ui::parse_command_line(args);
    const std::string self = mv::win::narrow(executable_path());
    if (line && line->silent) {
        mv::ui::UnattendedRequest request;
        request.fs = &mv::native_file_system();
        request.shell = &mv::native_shell();
        request.settings = &mv::native_settings_store();
        request.executable = self;
        request.package_offset = static_cast<std::uint64_t>(mv::package_offset());
        request.game_index = mv::game_index();
        request.line = *line;
        mv::ui::UnattendedResult result = mv::ui::run_unattended(request);
        mv::ui::append_unattended_log(mv::native_file_system(), mv::ui::unattended_log_path(mv::native_shell()), self,
                                      result);
        return result.status;
    }
    if (!line) {
        if (asks_for_silence(args)) {
            mv::ui::append_unattended_log(mv::native_file_system(), mv::ui::unattended_log_path(mv::native_shell()),
                                          self, {mv::ui::kUnattendedRefused, "refused, nothing changed: " + line.message()});
        } else {
            std::optional<int> stored = mv::read_language(mv::native_settings_store());
            const std::string said = mv::ui::startup_message(
                mv::ui::kBadCommandLine, mv::ExtraText::bad_command_line,
                stored ? std::optional<unsigned>(static_cast<unsigned>(*stored)) : std::nullopt);
            MessageBoxW(nullptr, mv::win::widen(said + "\n\n" + line.message()).c_str(),
                        mv::win::widen(mv::ui::kMessageCaption).c_str(), MB_OK | MB_ICONWARNING);
        }
        return mv::ui::kUnattendedRefused;
    }
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_TAB_CLASSES};
    InitCommonControlsEx(&icc);
    // GDI+ is not imported: loaded only now, with the search narrowed, it comes from the system
    // folder alone. Started before the windows are made, so that their pictures go before it does.
    mv::ui::win32::GdiplusSession gdiplus;
    if (!gdiplus) {
        MessageBoxW(nullptr, mv::win::widen(mv::ui::win32::kNoGdiplus).c_str(),
                    mv::win::widen(mv::ui::kMessageCaption).c_str(), MB_OK | MB_ICONERROR);
        return 0;
    }

    mv::ui::win32::Win32Backend backend(instance);
    mv::ui::LanguageAccess language{
        [](unsigned index) { mv::set_language_index(static_cast<int>(index)); },
        [](int n) { return mv::cp1251_to_utf8(mv::lang_text(n)); }};
    mv::ui::SettingsAccess settings = mv::app::native_settings_access();
    mv::ui::Application app(backend, language, settings);

    mv::ui::StartupEnvironment env;
    env.fs = &mv::native_file_system();
    env.executable_path = mv::win::narrow(executable_path());
    env.package_offset = mv::package_offset();
    env.game_index = mv::game_index();
    env.ansi_to_utf8 = mv::win::ansi_to_utf8;
    mv::Status created = app.create_windows(env, expand_environment);
    if (!created) {
        backend.message_box(created.message(), mv::ui::kMessageCaption);
        return 0;
    }
    app.main().set_services({&mv::native_file_system(), &mv::native_shell(), &mv::native_settings_store(),
                             env.executable_path, static_cast<std::uint64_t>(env.package_offset), env.game_index});
    // Closing the main window by the system (Alt+F4) ends the program, as it would any program.
    app.main().on_close = [&backend](mv::ui::Form&) { backend.exit_process(0); };
    app.main().recover_interrupted();
    if (line->continue_run) {
        // Started again as administrator: the same window, and the button pressed at once.
        app.start(line->language ? std::optional<unsigned>(static_cast<unsigned>(*line->language)) : std::nullopt);
        app.main().continue_run(*line);
    } else {
        app.start();
    }
    return backend.run();
}
