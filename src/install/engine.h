// The automatic installation engine: applies a package from the program's own executable to the
// game folder, section by section, and, installing an installer package that changes something,
// writes the uninstaller as it goes. Run from an uninstaller, the same engine puts the game back.
//
// A run either completes or changes nothing. The whole package is read and checked first (its
// structure, every path, every archive and text file it names); then every change goes through an
// undo journal, and when any step fails, everything done so far is put back before the error is
// reported.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "games/games.h"
#include "install/chosen_model.h"
#include "install/context.h"
#include "install/game_folder.h"
#include "install/mod_loader.h"
#include "install/progress.h"
#include "install/virtual_store.h"
#include "language/language.h"
#include "platform/files.h"
#include "platform/settings_store.h"
#include "platform/shell.h"

namespace mv {

// What a run applies (the engine, or the manual writer): the program and its package, the game
// folder and the model, and how the run goes. An installation's plan is one
// (install/installation.h); the engine makes another for each earlier installation's uninstaller
// that a run takes out first.
struct EngineRequest : InstallerContext, RunOptions {
    // The package as read from the program already (an installation's plan); none: the engine
    // reads it.
    const PackageContents* contents = nullptr;
    // The game folder exactly as the player gave it (with or without a trailing backslash).
    GameFolder game_folder;
    // The replaced model: a catalogue row, or the package's own model.
    ChosenModel chosen_model;
    // Install as a Mod Loader mod (install/mod_loader.h): the package's entries, data lines and
    // loose files go into a folder of their own under modloader\, and the game's files stay as
    // they are. Refused when the folder does not run Mod Loader or the package cannot be installed
    // that way.
    bool mod_loader = false;
};

struct EngineOutcome {
    std::int8_t install_mode = 0;
    // Where toolbar programs A and B begin in the executable (their u32 size first).
    std::uint64_t toolbar_a_position = 0;
    std::uint64_t toolbar_b_position = 0;
    // The uninstaller written by an installation; empty when none was needed.
    std::string uninstaller;
    std::string shortcut;
    // What the player was told about an interrupted run found at the start; empty when none was.
    std::string recovery_notice;
    // The mod's folder of an installation as a Mod Loader mod (UTF-8); empty otherwise.
    std::string mod_loader_folder;
    // What the player should know about a run that stands (its undo journal could not be deleted
    // and was marked finished); empty when there is nothing.
    std::string notice;
};

// The failure of a run, with a message in UTF-8. Everything the run had changed has been put
// back, unless `restore_failed` says otherwise.
struct EngineFailure {
    std::string message;
    // What kind of failure it is: `no_access`, a text file that cannot be edited; `access_denied`,
    // this user may not write the game folder or a file the package changes (an administrator
    // may); `busy`, another installation or removal holds the game folder; `in_use`, the game or
    // another program holds a file the run must change (closing it and trying again may work);
    // `virtual_store`, the game reads VirtualStore copies of files the run would change (the
    // copies are in `shadows`: the same request with `use_virtual_store` changes them).
    ErrorCode code = ErrorCode::failed;
    bool restore_failed = false;
    // Refused before anything changed (the folder is as it was).
    bool refused = false;
    std::vector<std::string> shadows;
    // The reason without the headline `message` puts before it: what the system or the engine
    // itself said (an offer to go on as administrator quotes it).
    std::string detail;

    // A refusal before the first change: the headline for it, then `detail`.
    static EngineFailure refusal(const std::string& detail, ErrorCode code = ErrorCode::failed);
};

class EngineResult {
public:
    EngineResult(EngineOutcome o) : ok_(true), outcome_(std::move(o)) {}
    EngineResult(EngineFailure f) : ok_(false), failure_(std::move(f)) {}
    explicit operator bool() const { return ok_; }
    const EngineOutcome& outcome() const { return outcome_; }
    const EngineFailure& failure() const { return failure_; }

private:
    bool ok_;
    EngineOutcome outcome_;
    EngineFailure failure_;
};

// Puts back what an interrupted run left in the game folder (see journal/journal.h), then applies
// the package. Installing an installer whose uninstaller is already there (the same mod for the
// same model), the earlier installation is taken back first in the same run, so the new
// uninstaller holds the game's own files.
EngineResult apply_package(const EngineRequest& request);

// What the player is told after looking for an interrupted run in the game folder (UTF-8):
// nothing when there was none; otherwise that it was undone, or why it was not (`failure`).
struct RecoveryNotice {
    // None: nothing stood in the way. `busy`: another run holds the folder, and nothing was looked
    // at. `failed`: not everything could be put back; the message says what is kept where, and
    // nothing else should then change the folder.
    std::optional<ErrorCode> failure;
    std::string message;
    bool failed() const { return failure.has_value(); }
};
// Takes the game folder's lock for the look (waiting for a run that holds it, see
// journal/journal.h). `shell` computes the program's Start-menu folder, the one place outside the
// game folder that a journal may name; none: no such record is replayed.
RecoveryNotice recover_interrupted_run(FileSystem& fs, const std::string& game_folder, Shell* shell = nullptr,
                                       int lock_wait_ms = 5000);

// The program's own folder of Start-menu links ("<Programs>\Marvenko"); empty without a shell
// that makes shortcuts.
std::string links_folder_of(Shell* shell);

// The user's VirtualStore copies of the game's files that running this package (an installer, for
// any model, or an uninstaller) changes, as the shell names the store and the folders it
// keeps copies for: archives, loose files, text files. None without a shell or on a system
// without a store.
std::vector<VirtualStoreShadow> virtual_store_shadows_of(FileSystem& fs, Shell* shell, const std::string& game_folder,
                                                         const PackageContents& package, int game_index);

// The folder test before an installation: nothing when the text names a folder that holds the
// game's archive, otherwise the language table's text to show (no folder given, or no game there).
std::optional<Text> check_game_folder(FileSystem& fs, const std::string& edit_text, int game_index);

// What other Mod Loader mods in the game folder hold that the game would take in place of what
// installing this package into the game's own files for `chosen_model` (none: the package's own) writes: loose
// files of the entries' names (as renamed for the chosen vehicle), the vehicle's data lines.
std::vector<ModLoaderShadow> mod_loader_shadows_of(FileSystem& fs, const std::string& game_folder,
                                                   const PackageContents& package, int game_index,
                                                   const ChosenModel& chosen_model);
// The shadows as lines for the player: "<mod>\<file>: <what it hides>".
std::string describe_mod_loader_shadows(const std::vector<ModLoaderShadow>& shadows, const char* before_each = "\n");

// Why the game might not show what installing this package into the game folder for
// `chosen_model` (none: the package's own) writes, one text each (UTF-8): an archive that holds an
// entry's name more than once (the game reads the first, which the installation replaces; the
// others stay), an entry put into another archive than the game's first whose name that archive
// holds too (the game reads that one), other Mod Loader mods' copies (mod_loader_shadows_of) and,
// with a shell, the user's VirtualStore copies (virtual_store_shadows_of). An archive that cannot
// be read is said too.
std::vector<std::string> game_read_warnings(FileSystem& fs, const std::string& game_folder,
                                            const PackageContents& package, int game_index,
                                            const ChosenModel& chosen_model, Shell* shell = nullptr);

// The game folder of an uninstaller that lies in a game's Marvenko folder: the folder above.
std::optional<std::string> uninstaller_game_folder(const std::string& uninstaller_path);

// The running executable's file name without its last four characters ("mod445.exe" -> "mod445").
std::string executable_stem(const std::string& executable_path);

}  // namespace mv
