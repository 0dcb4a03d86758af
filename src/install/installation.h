// One installation or removal as every front end runs it. The window, the unattended run (/S) and
// the command-line tool gather the player's answers (or read switches) and show how it ended; the
// rules are here, once:
//
//   prepare(request)  reads the package once and decides what can be decided before the game folder
//                     changes: the folder (an uninstaller's own game), the model the mod replaces (a
//                     catalogue row of the kind the mod's own model is), in place or as a Mod Loader
//                     mod, what the player should know first (other mods' copies that would hide
//                     this one), and the earlier installations it meets (a reinstallation, the
//                     installations it stacks with). A request it cannot serve comes back refused,
//                     nothing changed.
//   run(plan)         applies the package through the engine (install/engine.h), or writes it into
//                     a folder of the player's for a manual installation (install/manual.h), and
//                     says how it ended: done, refused (nothing changed), undone, or not undone,
//                     with a reason.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "install/chosen_model.h"
#include "install/engine.h"
#include "install/manual.h"
#include "install/mod_loader.h"
#include "package/package.h"

namespace mv {

enum class OutcomeKind {
    done,        // the run stands
    refused,     // nothing was changed
    undone,      // it failed, and everything it had changed was put back
    not_undone,  // it failed, and not everything could be put back
};

// Why a run was refused or failed; `none` when it stands.
enum class OutcomeReason {
    none,
    no_game,               // the stub serves no known game
    unreadable_package,    // the program's own package cannot be read
    no_folder,             // no game folder was given and none is known
    folder_missing,        // the folder given is not there
    not_a_game_folder,     // the folder holds no game (or none was given)
    replace_on_removal,    // an uninstaller was asked to replace a model
    replace_unknown,       // the model asked for is not in the catalogue
    replace_other_kind,    // the model asked for is not of the kind the mod replaces
    mod_loader_absent,     // the Mod Loader way was insisted on; the folder does not run it
    mod_loader_impossible, // the Mod Loader way was insisted on; this package cannot go there
    access_denied,         // this user may not change the folder (an administrator may)
    busy,                  // another run holds the game folder
    in_use,                // the game or another program holds a file the run must change
    virtual_store,         // the game reads VirtualStore copies of files the run would change
    manual_incomplete,     // a manual installation wrote only part of its files
    failed,                // anything else (the message says what)
};

// One run asked for: the context, how it goes, and the player's answers.
struct InstallationRequest : InstallerContext, RunOptions {
    InstallationRequest() = default;
    explicit InstallationRequest(const InstallerContext& context) : InstallerContext(context) {}
    // The package at `package_offset` of `executable`, when the front end holds it read already (the
    // window reads it once at its start); none: read here.
    const PackageContents* package = nullptr;
    // UTF-8. None: an uninstaller's own game, otherwise the folder last stored for the game.
    std::optional<std::string> game_folder;
    // The model to replace, as the front end took it from the player (a picker's row, a switch's
    // name); none: the mod's own.
    std::optional<ChosenModel> replace;
    // The Mod Loader way asked for (true) or declined (false); none: the game's files. Asked for and
    // not possible, the run goes into the game's files with a note, unless `mod_loader_insists`.
    std::optional<bool> mod_loader;
    bool mod_loader_insists = false;
    // None: into the game folder (in place or as a Mod Loader mod); given: a manual installation,
    // which needs no game folder and asks nothing of Mod Loader.
    std::optional<ManualChoice> manual;
};

struct InstallationOutcome {
    OutcomeKind kind = OutcomeKind::done;
    OutcomeReason reason = OutcomeReason::none;
    // Why, for the player (UTF-8); empty when the run stands.
    std::string message;
    // What the system itself refused, in its own words (UTF-8), without the headline `message`
    // puts before it: an `access_denied` refusal's question to go on as administrator quotes it.
    std::string detail;
    // What the player should know besides (UTF-8): the plan's notes. The run's own (an interrupted
    // run undone, a journal left behind) go to the request's window as they come, and are in `made`.
    std::vector<std::string> notes;
    // The VirtualStore copies of a `virtual_store` refusal.
    std::vector<std::string> shadows;
    // The refusal of a folder: the folder (UTF-8), and the language table's text the message is
    // (a window shows that text in its own form).
    std::string game_folder;
    std::optional<Text> text;
    // What a run that stands made (the uninstaller, the Mod Loader mod's folder, the shortcut).
    EngineOutcome made;
    // What a manual installation wrote (complete or not), where, and the toolbar's place.
    std::optional<ManualOutcome> manual;
    explicit operator bool() const { return kind == OutcomeKind::done; }
};

// An installation the game folder holds, as the player knows it.
struct HeldInstallation {
    std::string uninstaller;  // its uninstaller's file name in the Marvenko folder (UTF-8)
    std::string mod_name;     // its mod's name (UTF-8), as its uninstaller's header has it
};

// What prepare_installation decided, and what the engine or the manual writer runs: the request's
// context and options, the game folder (none for a manual installation), the model the mod
// replaces (`chosen_model`: a catalogue row, or the mod's own) and the Mod Loader decision are the
// EngineRequest it is.
struct InstallationPlan : EngineRequest {
    PackageContents package;
    bool removal = false;
    // Given: a manual installation into the player's folder.
    std::optional<ManualChoice> manual;
    // Whether the folder runs Mod Loader and this package may go there (an installation only).
    ModLoaderOffer mod_loader_offer;
    // Other Mod Loader mods' copies the game would read in place of what an installation into the
    // game's files writes: the window asks before it goes on, the others say so.
    std::vector<ModLoaderShadow> hidden_by;
    // Notes for the player (UTF-8): why the Mod Loader way asked for was not taken.
    std::vector<std::string> notes;
    // What the game folder holds of this program's installations as the plan is made (the run
    // looks again under the folder's lock, and decides by what it finds then):
    // the uninstaller of an earlier installation of this mod for this model, which an installation
    // takes out first in the same run (empty: none, a first installation);
    std::string reinstalls;
    // and the installations the ledger lists as installed that this run stacks with, oldest
    // first, by their uninstallers' file names: for an installation, those it goes on top of; for
    // a removal, those installed after its own, which keep what they wrote over its pieces.
    std::vector<std::string> stacked;
    // The installations the ledger lists as installed on the same model, but for the run's own,
    // oldest first: the mods that stay on that vehicle. An installation goes on top of them (and
    // they come back when it is removed); a removal leaves them, whether made before or after its own.
    std::vector<HeldInstallation> same_model;
};

// What the player is told before the run of what the game holds on the model (UTF-8, in the current
// language): that the same mod is taken out first and installed again, and which other mods stay.
// Empty when there is nothing to tell. The window shows it beside the mod, /S logs it, the tool
// prints it.
std::string installations_notice(const InstallationPlan& plan);

// A plan, or the refusal of the request (nothing changed).
struct Prepared {
    std::optional<InstallationPlan> plan;
    InstallationOutcome refusal;
};

Prepared prepare_installation(const InstallationRequest& request);
// The Mod Loader decision, made by prepare_installation from the request and again by a front end
// that asks the player once it has the plan: asked for and possible, the mod goes there; asked for
// and not possible, into the game's files with a note, or refused when `insists`.
std::optional<InstallationOutcome> choose_mod_loader(InstallationPlan& plan, bool wanted, bool insists);
InstallationOutcome run_installation(const InstallationPlan& plan);

}  // namespace mv
