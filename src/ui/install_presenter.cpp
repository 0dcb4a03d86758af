#include "ui/install_presenter.h"

#include "language/extra_texts.h"
#include "settings/settings.h"

namespace mv::ui {

InstallationRequest InstallPresenter::request(bool removal) const {
    InstallationRequest ask(services_);
    // The window's package, read at its start: the notice, worked out again at each change of the
    // model, the folder or the language, reads nothing of the program again.
    if (package_) ask.package = &*package_;
    // A catalogue row other than the mod's own replaces it; the mod's own model replaces nothing.
    const ChosenModel& chosen = view_.chosen_model();
    if (!removal && chosen.record() &&
        (!package_ || chosen.row() != ChosenModel::from_bytes(package_->header.model_name.text()).row()))
        ask.replace = chosen;
    return ask;
}

std::string InstallPresenter::notice() const {
    if (!services_.fs) return {};
    InstallationRequest ask = request(view_.removal());
    ask.game_folder = view_.game_folder_text();
    Prepared prepared = prepare_installation(ask);
    return prepared.plan ? installations_notice(*prepared.plan) : std::string();
}

void InstallPresenter::install() {
    if (!services_.fs) return;
    const std::string folder = view_.game_folder_text();
    const bool removal = view_.removal();
    InstallationRequest ask = request(removal);
    ask.game_folder = folder;
    ask.use_virtual_store = use_virtual_store_;
    ask.progress = view_.progress();
    ask.events = &view_.engine_events();
    Prepared prepared = prepare_installation(ask);
    if (!prepared.plan) {
        // A folder that is not there at all is told apart from one without the game in it.
        const InstallationOutcome& no = prepared.refusal;
        view_.tell(no.text ? view_.language_text(*no.text) : no.message);
        return;
    }
    InstallationPlan& plan = *prepared.plan;
    // Asked first: a player who cancels finds the window, the folder and the settings unchanged.
    if (!removal) {
        std::optional<bool> answer = ask_mod_loader(plan.mod_loader_offer);
        if (!answer) return;
        if (auto no = choose_mod_loader(plan, *answer, false)) {
            view_.tell(no->message);
            return;
        }
        // Into the game's files of a game that runs Mod Loader: other mods' copies may hide the mod.
        if (!plan.hidden_by.empty() &&
            !view_.confirm(extra_text(ExtraText::mod_loader_hides, describe_mod_loader_shadows(plan.hidden_by))))
            return;
    }
    // No second run can start from the button while the first one works.
    view_.busy();
    const GameRecord* game = game_record(services_.game_index);
    if (services_.settings && game) (void)store_game_folder(*services_.settings, *game, folder);

    InstallationOutcome result = run_installation(plan);
    // The game reads the user's VirtualStore copies of files the run changes: nothing has changed
    // yet, and the player chooses between changing the copies and changing nothing.
    if (result.kind == OutcomeKind::refused && result.reason == OutcomeReason::virtual_store) {
        std::string copies;
        for (const std::string& copy : result.shadows) copies += "\n" + copy;
        if (!view_.confirm(extra_text(ExtraText::virtual_store_ask, copies))) {
            view_.ready_again();
            return;
        }
        use_virtual_store_ = plan.use_virtual_store = true;
        result = run_installation(plan);
    }
    if (!result) {
        view_.hide_progress();
        const bool refused = result.kind == OutcomeKind::refused;
        if (refused && result.reason == OutcomeReason::in_use) {
            // The running game holds a file: the player closes it and tries again from here.
            if (view_.retry(result.message)) {
                install();
                return;
            }
        } else if (refused && result.reason == OutcomeReason::access_denied && services_.shell) {
            // A folder this user may not change (Program Files): as administrator it may work. The
            // offer is made only when nothing was changed.
            if (view_.offer_administrator(result.detail)) return;
        } else {
            view_.tell(result.message);
        }
        // Nothing was changed: the player may correct the folder and try again. When the game
        // could not be put back as it was, a second run on top of it could only make it worse.
        if (result.kind != OutcomeKind::not_undone) view_.ready_again();
        return;
    }
    view_.finished(result.made);
}

std::optional<bool> InstallPresenter::ask_mod_loader(const ModLoaderOffer& offer) {
    if (mod_loader_answer_) return *mod_loader_answer_;
    if (!offer.found) return false;
    if (!offer.possible) {
        // The mod would go into the game's files after all: the player may still step back.
        if (!view_.confirm(offer.reason)) return std::nullopt;
        return false;
    }
    if (services_.settings)
        if (auto remembered = read_mod_loader_choice(*services_.settings)) return *remembered;
    Backend::Choice choice = view_.choose_mod_loader();
    if (choice.cancelled) return std::nullopt;
    if (choice.remember && services_.settings) (void)store_mod_loader_choice(*services_.settings, choice.first);
    mod_loader_answer_ = choice.first;
    return choice.first;
}

}  // namespace mv::ui
