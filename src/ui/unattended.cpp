#include "ui/unattended.h"

#include <chrono>
#include <ctime>

#include "base/codepage.h"
#include "catalogue/pickers.h"
#include "catalogue/vehicles.h"
#include "install/engine.h"
#include "install/mod_loader.h"
#include "language/extra_texts.h"
#include "language/language.h"
#include "package/package.h"
#include "settings/settings.h"

namespace mv::ui {
namespace {

// The engine's notices (an interrupted run undone) go into the log line.
class LogWindow final : public EngineWindow {
public:
    void set_finished_text(const std::string&) override {}
    void hide_change_button() override {}
    void notify(const std::string& text) override { notes += text + " "; }
    std::string notes;
};

UnattendedResult refused(const std::string& why) { return {kUnattendedRefused, "refused, nothing changed: " + why}; }

std::optional<std::string> stored_game_folder(SettingsStore* store, const GameRecord& game) {
    if (!store) return std::nullopt;
    auto key = store->open_key(kSettingsKey, false);
    if (!key) return std::nullopt;
    auto value = (*key)->read_string(game.path_value);
    if (!value || value->empty()) return std::nullopt;
    return *value;
}

}  // namespace

UnattendedResult run_unattended(const UnattendedRequest& req) {
    FileSystem& fs = *req.fs;
    if (req.line.language) {
        set_language_index(*req.line.language);
    } else if (req.settings) {
        if (auto stored = read_language(*req.settings)) set_language_index(*stored);
    }
    const GameRecord* game = game_record(req.game_index);
    if (!game) return refused("this installer serves no known game");

    auto exe = fs.open(req.executable, OpenMode::read);
    if (!exe) return refused(exe.message());
    auto contents = read_package(**exe, req.package_offset, req.game_index);
    if (!contents) return refused(contents.message());
    exe->reset();
    const bool removal = contents->header.install_mode == kUninstallerMode;

    std::optional<std::string> folder = req.line.game_folder;
    const std::string home = req.line.uninstaller_home.value_or(req.executable);
    if (!folder && removal) folder = uninstaller_game_folder(home);
    if (!folder) folder = stored_game_folder(req.settings, *game);
    if (!folder) return refused("no game folder is known; name it with /D=<folder>");
    if (!fs.folder_exists(*folder)) return refused(extra_text(ExtraText::folder_missing, *folder));
    if (auto problem = check_game_folder(fs, *folder, req.game_index))
        return refused(cp1251_to_utf8(lang_text(*problem)) + " (" + *folder + ")");

    std::string model = contents->header.model_name.text();
    if (req.line.replace) {
        if (removal) return refused("an uninstaller puts back what it replaced and takes no /REPLACE");
        const std::string chosen = utf8_to_cp1251(*req.line.replace);
        const int row = find_vehicle_index(chosen);
        if (row < 0) return refused("\"" + *req.line.replace + "\" is not a model of the catalogue");
        // Only what the window's picker would offer: a model of the same picker window.
        const int own = find_vehicle_index(model);
        if (own >= 0 && picker_for_category(kVehicleCatalogue[row].category).window !=
                            picker_for_category(kVehicleCatalogue[own].category).window)
            return refused("\"" + *req.line.replace + "\" is not of the kind this mod replaces (" +
                           cp1251_to_utf8(model) + ")");
        model = chosen;
    }
    // As the window does before it installs, so the uninstaller and later runs know the folder.
    // The window's start-up makes the settings key; here nothing has.
    if (!removal && req.settings) {
        (void)req.settings->open_key(kSettingsKey, true);
        (void)store_game_folder(*req.settings, *game, *folder);
    }

    // In a game folder that runs Mod Loader: as its mod when the switch or the remembered answer says
    // so. Only the switch insists; a remembered answer gives way to a package that cannot go there.
    bool mod_loader = false;
    std::string mod_loader_note;
    if (!removal) {
        std::optional<bool> wanted = req.line.mod_loader;
        const bool from_switch = wanted.has_value();
        if (!wanted && req.settings) wanted = read_mod_loader_choice(*req.settings);
        if (wanted && *wanted) {
            ModLoaderOffer offer = mod_loader_offer(fs, *folder, *contents, req.game_index, model);
            if (offer.possible) {
                mod_loader = true;
            } else if (from_switch) {
                return refused(offer.found ? "/MODLOADER=yes: " + offer.reason
                                           : "/MODLOADER=yes: the game folder does not run Mod Loader");
            } else if (offer.found) {
                mod_loader_note = offer.reason + " ";
            }
        }
    }

    // Into the game's files of a game that runs Mod Loader: other mods' copies may hide the mod.
    if (!removal && !mod_loader) {
        auto shadows = mod_loader_shadows_of(fs, *folder, *contents, req.game_index, model);
        if (!shadows.empty())
            mod_loader_note += extra_text(ExtraText::mod_loader_hides_note, describe_mod_loader_shadows(shadows, " ")) + " ";
    }

    LogWindow window;
    window.notes = mod_loader_note;
    EngineRequest engine;
    engine.fs = &fs;
    engine.shell = req.shell;
    engine.executable = req.executable;
    engine.package_offset = req.package_offset;
    engine.game_index = req.game_index;
    engine.game_folder = *folder;
    engine.chosen_model = model;
    engine.window = &window;
    // Listed among the system's programs (and taken off again) as a run through the window is.
    engine.settings = req.settings;
    engine.mod_loader = mod_loader;
    if (req.line.uninstaller_home) engine.uninstaller_home = *req.line.uninstaller_home;
    engine.use_virtual_store = req.line.use_virtual_store;
    EngineResult r = apply_package(engine);
    if (r) {
        std::string done = removal ? "removed from " + *folder
                                   : "installed into " + *folder + " for " + cp1251_to_utf8(model) +
                                         (mod_loader ? " as the Mod Loader mod " + r.outcome().mod_loader_folder : "") +
                                         "; uninstaller: " + r.outcome().uninstaller;
        return {kUnattendedDone, window.notes + done};
    }
    const EngineFailure& f = r.failure();
    int status = f.refused ? kUnattendedRefused : f.restore_failed ? kUnattendedNotUndone : kUnattendedUndone;
    std::string head = f.refused ? "refused, nothing changed: "
                                 : f.restore_failed ? "failed, not everything could be put back: "
                                                    : "failed, everything was put back: ";
    std::string hint = f.virtual_store ? " (/VIRTUALSTORE=use makes the changes in these copies)" : "";
    return {status, window.notes + head + f.message + hint};
}

std::string unattended_log_path(Shell& shell) {
    auto temp = shell.special_folder(SpecialFolder::temp);
    if (!temp) return {};
    return *temp + "\\Marvenko.log";
}

void append_unattended_log(FileSystem& fs, const std::string& log_path, const std::string& program,
                           const UnattendedResult& result) {
    if (log_path.empty()) return;
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    char when[32] = "";
    if (std::tm* t = std::localtime(&now)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", t);
    std::string message = result.message;
    // One line a run: the message's own line ends become blanks.
    for (char& c : message)
        if (c == '\r' || c == '\n') c = ' ';
    std::string line = std::string(when) + "\t" + program + "\t" + std::to_string(result.status) + "\t" + message + "\r\n";
    auto f = fs.open(log_path, OpenMode::append);
    if (!f) return;
    (void)(*f)->write_at(0, line.data(), line.size());
    (void)(*f)->close();
}

}  // namespace mv::ui
