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
#include "install/engine.h"
#include "language/language.h"
#include "package/package.h"
#include "platform/files.h"
#include "platform/win32/dll_search.h"
#include "platform/win32/own_process.h"
#include "platform/win32/private_folder.h"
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

// The folders in the temporary folder that removals run from: this, then a random part.
constexpr wchar_t kCopyFolderPrefix[] = L"Marvenko-removal-";

std::wstring temp_folder() {
    auto temp = mv::native_shell().special_folder(mv::SpecialFolder::temp);
    return temp ? mv::win::widen(*temp) : std::wstring();
}

std::wstring file_name_of(const std::wstring& path) { return path.substr(path.find_last_of(L"\\/") + 1); }

// Copies left by earlier removals go once nothing runs them any more (a running one cannot be
// deleted, and stays for a later start); the folder this program runs from, when it is such a
// copy, stays. An elevated start deletes in folders the user's other programs could change, so
// every folder and file is deleted through a handle that was checked to be no reparse point.
void remove_old_copies(const std::string& self) {
    const std::wstring temp = temp_folder();
    if (temp.empty()) return;
    std::wstring own = mv::win::widen(self);
    own = file_name_of(own.substr(0, own.find_last_of(L"\\/")));
    mv::win::remove_private_folders(temp, kCopyFolderPrefix, own);
}

// An uninstaller in a game's Marvenko folder runs its window from a copy of itself in the
// temporary folder, naming itself with /UNINSTALLER=: Windows deletes no program while it runs,
// and the removal deletes the uninstaller once it stands. The copy's folder is made new, under a
// random name, writable by this process's identity alone (by administrators only when it runs as
// one: an uninstaller that must be elevated is started again as administrator from the Marvenko
// folder, and hands over from there, so no program another process of the user could swap is ever
// elevated), and held until the copy has started. True when the copy was started (this process
// then ends); false to go on here (the uninstaller then stays, inert, until the next run in that
// game folder deletes it).
bool run_from_a_copy(const std::string& self, mv::ui::CommandLine line) {
    if (line.uninstaller_home || !mv::uninstaller_game_folder(self)) return false;
    {
        auto exe = mv::native_file_system().open(self, mv::OpenMode::read);
        if (!exe) return false;
        mv::PackageReader reader(**exe, static_cast<std::uint64_t>(mv::package_offset()), mv::game_index());
        if (!reader.open()) return false;
        auto header = reader.read_header();
        if (!header || header->install_mode != mv::kUninstallerMode) return false;
    }
    const std::wstring temp = temp_folder();
    if (temp.empty()) return false;
    auto folder = mv::win::PrivateFolder::create(temp, kCopyFolderPrefix);
    if (!folder) return false;
    const std::wstring wself = mv::win::widen(self);
    const std::wstring name = file_name_of(wself);
    if (!folder->copy_in(wself, name)) {
        folder->remove();
        return false;
    }
    const std::wstring copy = folder->path() + L"\\" + name;
    line.uninstaller_home = self;
    std::wstring command = L"\"" + copy + L"\" " + mv::win::widen(mv::ui::compose_command_line(line));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(copy.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder->path().c_str(),
                        &startup, &process)) {
        folder->remove();
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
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
    const std::vector<std::string> args = mv::win::command_arguments();
    mv::Result<mv::ui::CommandLine> line = mv::ui::parse_command_line(args);
    const std::string self = mv::win::own_executable_path();
    // What every front end runs in, made once: the unattended run and the window get the same.
    const mv::InstallerContext context{&mv::native_file_system(),
                                       &mv::native_shell(),
                                       &mv::native_settings_store(),
                                       self,
                                       static_cast<std::uint64_t>(mv::package_offset()),
                                       mv::game_index(),
                                       line ? line->uninstaller_home.value_or("") : std::string()};
    if (line && line->silent) {
        mv::ui::UnattendedResult result = mv::ui::run_unattended({context, *line});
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
                mv::ExtraText::bad_command_line,
                stored ? std::optional<unsigned>(static_cast<unsigned>(*stored)) : std::nullopt);
            MessageBoxW(nullptr, mv::win::widen(said + "\n\n" + line.message()).c_str(),
                        mv::win::widen(mv::ui::kMessageCaption).c_str(), MB_OK | MB_ICONWARNING);
        }
        return mv::ui::kUnattendedRefused;
    }
    remove_old_copies(self);
    if (run_from_a_copy(self, *line)) return 0;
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
        [](int n) { return std::string(mv::lang_text(n)); }};
    mv::ui::SettingsAccess settings = mv::app::native_settings_access();
    mv::ui::Application app(backend, language, settings);

    mv::Status created = app.create_windows({context, mv::win::ansi_to_utf8}, expand_environment);
    if (!created) {
        backend.message_box(created.message(), mv::ui::kMessageCaption);
        return 0;
    }
    app.main().set_services(context);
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
