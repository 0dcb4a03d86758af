#include "ui/unattended.h"

#include <chrono>
#include <ctime>

#include "install/engine.h"
#include "install/installation.h"
#include "install/mod_loader.h"
#include "language/extra_texts.h"
#include "language/language.h"
#include "package/package.h"
#include "settings/settings.h"

namespace mv::ui {
namespace {

// The engine's notices (an interrupted run undone) go into the log line.
class LogEvents final : public EngineEvents {
public:
    void notify(const std::string& text) override { notes += text + " "; }
    std::string notes;
};

UnattendedResult refused(const std::string& why) { return {kUnattendedRefused, "refused, nothing changed: " + why}; }

// What the switches name, said as the switches say it.
std::string switch_hint(OutcomeReason reason) {
    switch (reason) {
        case OutcomeReason::no_folder: return "; name it with /D=<folder>";
        case OutcomeReason::virtual_store: return " (/VIRTUALSTORE=use makes the changes in these copies)";
        default: return {};
    }
}

}  // namespace

UnattendedResult run_unattended(const UnattendedRequest& req) {
    if (req.line.language) {
        set_language_index(*req.line.language);
    } else if (req.settings) {
        if (auto stored = read_language(*req.settings)) set_language_index(*stored);
    }
    // Listed among the system's programs (and taken off again) as a run through the window is.
    InstallationRequest ask(req);
    if (req.line.uninstaller_home) ask.uninstaller_home = *req.line.uninstaller_home;
    ask.game_folder = req.line.game_folder;
    if (req.line.replace) ask.replace = ChosenModel::named(*req.line.replace);
    // The switch insists; a remembered answer gives way to a package that cannot go there.
    ask.mod_loader = req.line.mod_loader;
    ask.mod_loader_insists = req.line.mod_loader.has_value();
    if (!ask.mod_loader && req.settings) ask.mod_loader = read_mod_loader_choice(*req.settings);
    ask.use_virtual_store = req.line.use_virtual_store;
    LogEvents events;
    ask.events = &events;

    Prepared prepared = prepare_installation(ask);
    if (!prepared.plan) {
        const InstallationOutcome& no = prepared.refusal;
        std::string why = no.message;
        if (no.reason == OutcomeReason::mod_loader_absent || no.reason == OutcomeReason::mod_loader_impossible)
            why = "/MODLOADER=yes: " + why;
        if (no.reason == OutcomeReason::replace_on_removal) why = "an uninstaller puts back what it replaced and takes no /REPLACE";
        if (no.reason == OutcomeReason::not_a_game_folder) why += " (" + no.game_folder + ")";
        return refused(why + switch_hint(no.reason));
    }
    const InstallationPlan& plan = *prepared.plan;
    // As the window does before it installs, so the uninstaller and later runs know the folder.
    // The window's start-up makes the settings key; here nothing has.
    const GameRecord* game = game_record(req.game_index);
    if (!plan.removal && req.settings && game) {
        (void)req.settings->open_key(kSettingsKey, true);
        (void)store_game_folder(*req.settings, *game, plan.game_folder.path());
    }
    for (const std::string& note : plan.notes) events.notes += note + " ";
    // What the game holds of the model, as the window shows it before its button is pressed.
    if (const std::string held = installations_notice(plan); !held.empty()) events.notes += held + " ";
    if (!plan.hidden_by.empty())
        events.notes += extra_text(ExtraText::mod_loader_hides_note, describe_mod_loader_shadows(plan.hidden_by, " ")) + " ";

    InstallationOutcome r = run_installation(plan);
    if (r) {
        const std::string& folder = plan.game_folder.path();
        std::string done = plan.removal ? "removed from " + folder
                                        : "installed into " + folder + " for " + plan.chosen_model.name() +
                                              (plan.mod_loader ? " as the Mod Loader mod " + r.made.mod_loader_folder : "") +
                                              "; uninstaller: " + r.made.uninstaller;
        return {kUnattendedDone, events.notes + done};
    }
    int status = r.kind == OutcomeKind::refused      ? kUnattendedRefused
                 : r.kind == OutcomeKind::not_undone ? kUnattendedNotUndone
                                                     : kUnattendedUndone;
    std::string head = r.kind == OutcomeKind::refused      ? "refused, nothing changed: "
                       : r.kind == OutcomeKind::not_undone ? "failed, not everything could be put back: "
                                                           : "failed, everything was put back: ";
    return {status, events.notes + head + r.message + switch_hint(r.reason)};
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
