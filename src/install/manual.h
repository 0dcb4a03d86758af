// The manual installation: the game is left alone, and everything the mod consists of goes into a
// folder of the player's choice instead, with a ReadMe.txt that tells, in the interface language,
// what to import into which archive, what to copy, which lines of which text files to change and
// who made the mod:
//
//   T\Marvenko.url                     Internet shortcut to the site
//   T\ReadMe.txt                       the instructions (Windows-1251, CR LF, no final line break)
//   T\<text 58>\<entry name>           each IMG entry, renamed for the chosen vehicle
//   T\<text 59>\<path>                 each loose file, below its relative path
//
// The whole package is read and checked before anything is created: a damaged or truncated
// package, or one whose paths would leave the folder, is refused with nothing written. A file or
// folder that cannot be created later does not stop the run; every such failure is collected and
// reported in one message at the end, so nothing is silently missing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "extras/exit_extras.h"
#include "games/games.h"
#include "install/engine.h"
#include "install/progress.h"
#include "platform/files.h"
#include "platform/settings_store.h"

namespace mv {

struct ManualOutcome {
    // The folder everything was written into.
    std::string target_folder;
    std::string readme;
    std::int8_t install_mode = 0;
    // Kept for the toolbar program at Finish.
    ToolbarPositions toolbar;
    // Files and folders that could not be written, one line each ("path: reason").
    std::vector<std::string> problems;

    bool complete() const { return problems.empty(); }
};

// The folder T for the player's target text and the running executable: the text, a backslash, and the
// executable's name without its last four characters (".exe"). "D:\Mods" and "Mod.exe" give
// "D:\Mods\Mod"; a text that already ends in a backslash ("C:\", "D:\Mods\") gets no second one;
// an empty text gives the bare name, relative to the current folder.
std::string manual_target_folder(const std::string& target_text, const std::string& executable);

// The whole manual installation: builds T, then writes the package into it. A front end then
// ends as finished when the outcome is complete, or shows manual_report_message (the window lets
// the player try again) when it is not.
// The run's fs, settings store (it holds the game folder the ReadMe names: the stored one, else the
// game table's default), program, package offset, game row, model and progress are `request`'s.
Result<ManualOutcome> manual_install(const EngineRequest& request, const ManualChoice& choice);

// Reads the package and writes the mod's files, the shortcut and the ReadMe into `target_folder`,
// which is created with its parents when missing. Fails when the package cannot be read or is
// refused (nothing is created then), and when the folder or the ReadMe cannot be written (a ReadMe
// that could not be written whole is removed again).
Result<ManualOutcome> write_manual_package(const EngineRequest& request, const ManualChoice& choice,
                                           const std::string& target_folder);

// The message for a run that could not be done at all (a failed Result), in Russian and English.
std::string manual_failure_message(const std::string& detail);
// The message for an outcome with problems: which files are missing from the folder.
std::string manual_report_message(const ManualOutcome& outcome);

}  // namespace mv
