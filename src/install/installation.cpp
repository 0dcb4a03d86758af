#include "install/installation.h"

#include "catalogue/pickers.h"
#include "catalogue/vehicles.h"
#include "install/ledger.h"
#include "install/section_run.h"
#include "journal/journal.h"
#include "journal/read_back.h"
#include "language/extra_texts.h"
#include "language/language.h"
#include "package/stub.h"
#include "settings/settings.h"

namespace mv {
namespace {

InstallationOutcome refusal(OutcomeReason reason, std::string message) {
    InstallationOutcome out;
    out.kind = OutcomeKind::refused;
    out.reason = reason;
    out.message = std::move(message);
    return out;
}

Prepared refused(OutcomeReason reason, std::string message) {
    Prepared p;
    p.refusal = refusal(reason, std::move(message));
    return p;
}

// The folder last stored for the game, when there is one (not the game's default folder: a run
// without a window goes nowhere it was not sent).
std::optional<std::string> stored_game_folder(SettingsStore* store, const GameRecord& game) {
    if (!store) return std::nullopt;
    auto key = store->open_key(kSettingsKey, false);
    if (!key) return std::nullopt;
    auto value = (*key)->read_string(game.path_value);
    if (!value || value->empty()) return std::nullopt;
    return *value;
}

// The model a mod may replace: one the window's picker offers beside the mod's own, the same
// picker window (a car's mod goes on cars, a weapon's on weapons). A mod whose own model is not in
// the catalogue may go on any catalogue model.
std::optional<InstallationOutcome> replace_refused(const ChosenModel& replace, const ChosenModel& own_model) {
    const VehicleRecord* row = replace.record();
    if (!row)
        return refusal(OutcomeReason::replace_unknown, "\"" + replace.name() + "\" is not a model of the catalogue");
    const VehicleRecord* own = own_model.record();
    if (own && picker_for_category(row->category).window != picker_for_category(own->category).window)
        return refusal(OutcomeReason::replace_other_kind,
                       "\"" + replace.name() + "\" is not of the kind this mod replaces (" + own_model.name() + ")");
    return std::nullopt;
}

OutcomeReason reason_of(const EngineFailure& f) {
    switch (f.code) {
        case ErrorCode::virtual_store: return OutcomeReason::virtual_store;
        case ErrorCode::busy: return OutcomeReason::busy;
        case ErrorCode::in_use: return OutcomeReason::in_use;
        case ErrorCode::access_denied: return OutcomeReason::access_denied;
        case ErrorCode::failed:
        case ErrorCode::no_access:
        case ErrorCode::no_room:
        case ErrorCode::link:
        case ErrorCode::damaged:
        case ErrorCode::encrypted:
        case ErrorCode::too_large:
        case ErrorCode::bad_path:
        case ErrorCode::multi_volume: return OutcomeReason::failed;
    }
    return OutcomeReason::failed;
}

// The mod an uninstaller in the Marvenko folder takes out, and the model it replaced, as its header
// names them (a file read back: no link followed, a plain file); none when it cannot be read.
std::optional<HeaderTexts> uninstaller_names(FileSystem& fs, const std::string& game_folder,
                                             const std::string& file_name) {
    auto file = open_read_back(fs, game_folder, marvenko_folder(game_folder) + "\\" + file_name, ~std::uint64_t(0));
    if (!file) return std::nullopt;
    auto stub = find_stub_constants(**file);
    if (!stub || stub->package_offset <= 0) return std::nullopt;
    PackageReader reader(**file, static_cast<std::uint64_t>(stub->package_offset), stub->game_index);
    if (!reader.open()) return std::nullopt;
    auto header = reader.read_header();
    if (!header || header->install_mode != kUninstallerMode) return std::nullopt;
    return header->decoded();
}

// An installation on `model`, by its uninstaller "Uninstall <installer> <model>.exe": named as its
// header names its mod (the installer's name when the header cannot be read); none for another
// model.
std::optional<HeldInstallation> held_on(FileSystem& fs, const std::string& game_folder, const ChosenModel& chosen,
                                        const std::string& file_name) {
    const std::string& model = chosen.name();
    const std::string tail = " " + model + ".exe";
    const std::string head = "Uninstall ";
    // Most of a ledger is other models': their uninstallers are not opened.
    if (model.empty() || file_name.size() < tail.size() ||
        file_key(file_name.substr(file_name.size() - tail.size())) != file_key(tail))
        return std::nullopt;
    HeldInstallation held{file_name, {}};
    if (auto names = uninstaller_names(fs, game_folder, file_name)) {
        if (file_key(names->model_name) != file_key(model)) return std::nullopt;
        held.mod_name = names->mod_name;
    }
    if (held.mod_name.empty()) {
        held.mod_name = file_name.substr(0, file_name.size() - tail.size());
        if (held.mod_name.rfind(head, 0) == 0) held.mod_name.erase(0, head.size());
    }
    return held;
}

// The earlier installation an installation takes out first, the installations the run stacks
// with, and those of its model. Only looks: a ledger that cannot be read is the run's to refuse,
// with its reason.
void spot_installations(InstallationPlan& plan, const std::string& home) {
    FileSystem& fs = *plan.fs;
    const std::string own = plan.removal ? file_name_of(home)
                                         : plan.game_folder.uninstaller(plan.executable, plan.chosen_model);
    if (!plan.removal && records_uninstaller(plan.package.header) && fs.file_exists(own)) plan.reinstalls = own;
    auto ledger = load_ledger(fs, plan.game_folder.path());
    if (!ledger || !ledger->found) return;
    const std::string own_name = file_name_of(own);
    bool after_own = !plan.removal;
    for (const LedgerInstallation& i : ledger->ledger.installations) {
        if (!i.installed) continue;
        if (i.uninstaller == own_name) {
            after_own = true;
            continue;
        }
        if (after_own) plan.stacked.push_back(i.uninstaller);
        if (auto held = held_on(fs, plan.game_folder.path(), plan.chosen_model, i.uninstaller))
            plan.same_model.push_back(*held);
    }
}

// At most this many mods are named, each in at most this many characters: the notice has a few
// lines of the window.
constexpr std::size_t kNamedMods = 3;
constexpr std::size_t kNameCharacters = 40;

std::string listed_name(std::string name) {
    // A header is read back from the game folder: its name stays on the line it is put on.
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    std::size_t characters = 0, at = 0;
    for (; at < name.size(); ++at)
        if ((static_cast<unsigned char>(name[at]) & 0xC0) != 0x80 && characters++ == kNameCharacters) break;
    std::string shown = name.substr(0, at);
    if (at < name.size()) {
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        shown += "\xE2\x80\xA6";  // U+2026
    }
    return extra_text(ExtraText::quoted_mod_name, shown);
}

}  // namespace

std::string installations_notice(const InstallationPlan& plan) {
    std::string out;
    if (!plan.removal && !plan.reinstalls.empty()) out = extra_text(ExtraText::notice_reinstall);
    const std::vector<HeldInstallation>& held = plan.same_model;
    if (held.empty()) return out;
    std::string names;
    for (std::size_t i = 0; i < held.size() && i < kNamedMods; ++i) {
        if (i) names += ", ";
        names += listed_name(held[i].mod_name);
    }
    if (held.size() > kNamedMods) {
        names += ' ';
        names += extra_text(ExtraText::more_mods, std::to_string(held.size() - kNamedMods));
    }
    const bool one = held.size() == 1;
    const ExtraText said = plan.removal ? (one ? ExtraText::notice_others_stay_one : ExtraText::notice_others_stay_many)
                                        : (one ? ExtraText::notice_stacks_on_one : ExtraText::notice_stacks_on_many);
    return out + (out.empty() ? "" : "\n") + extra_text(said, names);
}

Prepared prepare_installation(const InstallationRequest& req) {
    FileSystem& fs = *req.fs;
    const GameRecord* game = game_record(req.game_index);
    if (!game) return refused(OutcomeReason::no_game, "this installer serves no known game");

    InstallationPlan plan;
    static_cast<InstallerContext&>(plan) = req;
    static_cast<RunOptions&>(plan) = req;
    plan.manual = req.manual;
    if (req.package) {
        plan.package = *req.package;
    } else {
        auto exe = fs.open(req.executable, OpenMode::read);
        if (!exe) return refused(OutcomeReason::unreadable_package, exe.message());
        auto contents = read_package(**exe, req.package_offset, req.game_index);
        if (!contents) return refused(OutcomeReason::unreadable_package, contents.message());
        plan.package = std::move(*contents);
    }
    plan.removal = plan.package.header.install_mode == kUninstallerMode;
    // The model: the mod's own, or one of the same picker window.
    plan.chosen_model = ChosenModel::from_bytes(plan.package.header.model_name.text());
    if (req.replace) {
        if (plan.removal)
            return refused(OutcomeReason::replace_on_removal, "an uninstaller puts back what it replaced and replaces no model");
        if (auto no = replace_refused(*req.replace, plan.chosen_model)) {
            Prepared p;
            p.refusal = std::move(*no);
            return p;
        }
        plan.chosen_model = *req.replace;
    }
    // A manual installation leaves the game alone: no folder of it is needed.
    if (req.manual) return {std::move(plan), {}};

    // The folder: as given; an uninstaller's own game; the one last stored.
    std::optional<std::string> folder = req.game_folder;
    const std::string home = req.uninstaller_home.empty() ? req.executable : req.uninstaller_home;
    if (!folder && plan.removal) folder = uninstaller_game_folder(home);
    if (!folder) folder = stored_game_folder(req.settings, *game);
    if (!folder) return refused(OutcomeReason::no_folder, "no game folder is known");
    if (!folder->empty() && !fs.folder_exists(*folder)) {
        Prepared p = refused(OutcomeReason::folder_missing, extra_text(ExtraText::folder_missing, *folder));
        p.refusal.game_folder = *folder;
        return p;
    }
    GameFolder game_folder(*folder, req.game_index);
    if (auto problem = game_folder.check(fs)) {
        Prepared p = refused(OutcomeReason::not_a_game_folder, lang_text(*problem));
        p.refusal.game_folder = *folder;
        p.refusal.text = *problem;
        return p;
    }
    plan.game_folder = std::move(game_folder);
    spot_installations(plan, home);
    if (plan.removal) return {std::move(plan), {}};

    plan.mod_loader_offer =
        mod_loader_offer(fs, plan.game_folder.path(), plan.package, req.game_index, plan.chosen_model.name());
    if (auto no = choose_mod_loader(plan, req.mod_loader.value_or(false), req.mod_loader_insists)) {
        Prepared p;
        p.refusal = std::move(*no);
        return p;
    }
    return {std::move(plan), {}};
}

std::optional<InstallationOutcome> choose_mod_loader(InstallationPlan& plan, bool wanted, bool insists) {
    const ModLoaderOffer& offer = plan.mod_loader_offer;
    plan.mod_loader = false;
    plan.notes.clear();
    plan.hidden_by.clear();
    if (wanted && offer.possible) {
        plan.mod_loader = true;
        return std::nullopt;
    }
    if (wanted && insists)
        return offer.found ? refusal(OutcomeReason::mod_loader_impossible, offer.reason)
                           : refusal(OutcomeReason::mod_loader_absent, "the game folder does not run Mod Loader");
    if (wanted && offer.found) plan.notes.push_back(offer.reason);
    // Into the game's files of a game that runs Mod Loader: other mods' copies may hide the mod.
    plan.hidden_by = mod_loader_shadows_of(*plan.fs, plan.game_folder.path(), plan.package, plan.game_index,
                                           plan.chosen_model);
    return std::nullopt;
}

namespace {

InstallationOutcome run_manual(const InstallationPlan& plan) {
    Result<ManualOutcome> made = manual_install(plan, *plan.manual);
    InstallationOutcome out;
    if (!made) {
        // Nothing was written: the package or the folder was refused.
        out.kind = OutcomeKind::refused;
        out.reason = OutcomeReason::failed;
        out.message = manual_failure_message(made.message());
        out.detail = made.message();
        return out;
    }
    if (!made->complete()) {
        // What was written stays; the player may fix the folder and write it again.
        out.kind = OutcomeKind::not_undone;
        out.reason = OutcomeReason::manual_incomplete;
        out.message = manual_report_message(*made);
    }
    out.manual = std::move(*made);
    return out;
}

}  // namespace

InstallationOutcome run_installation(const InstallationPlan& plan) {
    if (plan.manual) return run_manual(plan);
    EngineRequest engine = plan;
    engine.contents = &plan.package;
    EngineResult r = apply_package(engine);

    InstallationOutcome out;
    out.notes = plan.notes;
    if (r) {
        out.made = r.outcome();
        return out;
    }
    const EngineFailure& f = r.failure();
    out.kind = f.refused ? OutcomeKind::refused : f.restore_failed ? OutcomeKind::not_undone : OutcomeKind::undone;
    out.reason = reason_of(f);
    out.message = f.message;
    out.detail = f.detail;
    out.shadows = f.shadows;
    return out;
}

}  // namespace mv
