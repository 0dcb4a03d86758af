// The text-fit check with the real fonts: the installer's windows, made by the real renderer from
// an installer file (the sample), are put in each language and each stage a player sees (the
// first stage with either installation type, the finished screen after a real installation into
// a game folder, and the same for the uninstaller that installation wrote), and every text shown
// is measured against its control and its panel with the system's own text measurement. Prints
// one row per text (the room in pixels on its tightest side, per language) and ends with 1 when
// any text runs out anywhere. A copy of the installer is installed beside the first installation,
// and the first installed again, so that the windows' notice of what the game holds is measured in
// its longest form (a reinstallation beside another mod) and in the uninstallers.
// usage: text_fit.exe INSTALLER.exe GAME_FOLDER   (the prefix's DPI applies, as for the installer)
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/services.h"
#include "language/language.h"
#include "package/stub.h"
#include "platform/files.h"
#include "platform/settings_store.h"
#include "platform/shell.h"
#include "platform/win32/wide.h"
#include "ui/application.h"
#include "ui/text_fit.h"
#include "ui/win32/gdiplus_api.h"
#include "ui/win32/win32_backend.h"

namespace {

constexpr const char* kLanguageCodes[4] = {"ru", "en", "fr", "de"};

// Row (window, stage, control) -> room per language.
struct Table {
    std::map<std::string, std::map<int, int>> room;
    std::map<std::string, std::string> text;  // the widest language's text, for the report
    void add(const mv::ui::Form& form, const std::string& stage, int language) {
        for (const mv::ui::TextFit& fit : mv::ui::measure_text_fit(form)) {
            const std::string row = form.name() + " " + stage + " " + fit.control;
            auto& cell = room[row];
            auto at = cell.find(language);
            if (at == cell.end() || fit.room < at->second) cell[language] = fit.room;
            if (fit.room <= cell[language]) text[row] = fit.text;
            if (fit.room < 0) {
                const mv::ui::Control& c = form.at(fit.control);
                const mv::ui::Rect r = form.client_rect_of(c);
                std::printf("runs out: %s %s in %s at %d,%d %dx%d, font %d%s\n", row.c_str(), kLanguageCodes[language],
                            fit.text.c_str(), r.left, r.top, r.width, r.height, c.font().height,
                            c.word_wrap() ? " wrapped" : "");
            }
        }
    }
};

std::string find_uninstaller(const std::string& game) {
    WIN32_FIND_DATAW data;
    const std::wstring pattern = mv::win::widen(game + "\\Marvenko\\*.exe");
    HANDLE h = FindFirstFileW(pattern.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return {};
    FindClose(h);
    return game + "\\Marvenko\\" + mv::win::narrow(data.cFileName);
}

// The windows of one installer file in every language: the first stage (both types for an
// installer), then, after its run into the game folder, the finished screen. Installed again (or
// beside another installation on its model), the first stage shows the notice of what the game holds.
bool measure(const std::string& exe, const std::string& game, const std::string& kind, Table& table) {
    auto constants = mv::find_stub_constants(mv::native_file_system(), exe);
    if (!constants) {
        std::printf("%s: %s\n", exe.c_str(), constants.message().c_str());
        return false;
    }
    mv::ui::win32::Win32Backend backend(GetModuleHandleW(nullptr));
    mv::ui::LanguageAccess language{[](unsigned index) { mv::set_language_index(static_cast<int>(index)); },
                                    [](int n) { return std::string(mv::lang_text(n)); }};
    mv::ui::SettingsAccess settings = mv::app::native_settings_access();
    settings.stored_language = [] { return std::optional<unsigned>(1); };
    settings.store_language = [](unsigned) {};
    mv::ui::Application app(backend, language, settings);
    const mv::InstallerContext context{&mv::native_file_system(), &mv::native_shell(), &mv::native_settings_store(),
                                       exe, static_cast<std::uint64_t>(constants->package_offset),
                                       constants->game_index};
    mv::Status created = app.create_windows({context, mv::win::ansi_to_utf8}, [](const std::string& p) { return p; });
    if (!created) {
        std::printf("%s: %s\n", exe.c_str(), created.message().c_str());
        return false;
    }
    mv::ui::MainWindow& main = app.main();
    main.set_services(context);
    app.start(1u);
    main.layout().Edit1->set_caption(game);
    const bool installer = kind == "installer";
    for (int l = 0; l < 4; ++l) {
        main.change_language(static_cast<unsigned>(l));
        table.add(main, kind, l);
        if (installer) {
            main.Label_install_typeClick();  // manual
            table.add(main, kind + "-manual", l);
            main.Label_install_typeClick();  // and back
            main.layout().Edit1->set_caption(game);
            for (mv::ui::Form* f : app.windows())
                if (f != &main) table.add(*f, "", l);
            // The chooser as the flag opens it.
            app.language_window().show_for(static_cast<unsigned>(l));
            table.add(app.language_window(), "", l);
            app.language_window().hide();
        }
    }
    main.change_language(1);
    main.Image_install2_ruClick();
    if (app.state().install_stage != 2) {
        std::printf("%s: the %s did not reach its finished screen\n", exe.c_str(), kind.c_str());
        return false;
    }
    for (int l = 0; l < 4; ++l) {
        main.change_language(static_cast<unsigned>(l));
        table.add(main, kind + "-finished", l);
    }
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::printf("usage: text_fit INSTALLER.exe GAME_FOLDER\n");
        return 2;
    }
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_TAB_CLASSES};
    InitCommonControlsEx(&icc);
    mv::ui::win32::GdiplusSession gdiplus;
    const std::string exe = mv::win::narrow(argv[1]), game = mv::win::narrow(argv[2]);
    Table table;
    if (!measure(exe, game, "installer", table)) return 1;
    // Two installations of the mod on its model (a copy of the installer makes another): the copy's
    // window names the first, the first's again is a reinstallation beside the copy's, and the
    // uninstallers name the one that stays.
    const std::string copy = exe.substr(0, exe.find_last_of("\\/") + 1) + "another copy.exe";
    if (!CopyFileW(mv::win::widen(exe).c_str(), mv::win::widen(copy).c_str(), FALSE)) {
        std::printf("could not copy %s\n", exe.c_str());
        return 1;
    }
    if (!measure(copy, game, "stacked", table) || !measure(exe, game, "reinstalled", table)) return 1;
    const std::string uninstaller = find_uninstaller(game);
    if (uninstaller.empty() || !measure(uninstaller, game, "uninstaller", table)) {
        std::printf("no uninstaller was written into %s\\Marvenko\n", game.c_str());
        return 1;
    }
    for (const char* row : {"Form1 stacked Label_notice", "Form1 reinstalled Label_notice", "Form1 uninstaller Label_notice"})
        if (!table.room.count(row)) {
            std::printf("no notice of what the game holds was shown: %s\n", row);
            return 1;
        }

    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    std::printf("text fit at %d DPI: room in pixels on the tightest side (below 0: runs out)\n", dpi);
    std::printf("%-52s %5s %5s %5s %5s  text (tightest language)\n", "window stage control", "ru", "en", "fr", "de");
    int overflows = 0, tightest = INT32_MAX;
    std::string tightest_row;
    for (const auto& [row, cells] : table.room) {
        std::printf("%-52s", row.c_str());
        for (int l = 0; l < 4; ++l) {
            auto at = cells.find(l);
            if (at == cells.end()) {
                std::printf(" %5s", "-");
                continue;
            }
            std::printf(" %5d", at->second);
            if (at->second < 0) ++overflows;
            if (at->second < tightest) tightest = at->second, tightest_row = row + " (" + kLanguageCodes[l] + ")";
        }
        std::string text = table.text[row];
        for (char& c : text)
            if (c == '\n' || c == '\r') c = ' ';
        if (text.size() > 60) text = text.substr(0, 57) + "...";
        std::printf("  %s\n", text.c_str());
    }
    std::printf("%zu texts, %d overflows; tightest: %d px, %s\n", table.room.size(), overflows, tightest,
                tightest_row.c_str());
    return overflows == 0 ? 0 : 1;
}
