// The installer's command line. Without arguments it shows its window, as it always has. With /S it
// installs (or, as an uninstaller, removes) with no window at all, for mod packs and scripts; with
// /CONTINUE it shows the window and presses its button at once: the program starts itself that way
// as administrator when the player asks it to. docs/command-line.md lists it for players.
//
//   /S                    no window: install or remove, report in the log, end with a status
//   /CONTINUE             show the window and start installing or removing at once
//   /D=<folder>           the game folder (unquoted, up to the next switch)
//   /REPLACE=<name>       the replaced model, a display name of the catalogue
//   /LANG=ru|en|fr|de     the interface language
//   /MODLOADER=yes|no     in a game folder that runs Mod Loader: install as a Mod Loader mod, or
//                         into the game's files (without it: the remembered answer, else the
//                         window asks and /S installs into the game's files)
//   /VIRTUALSTORE=use     where the user's VirtualStore holds copies of files the run changes (the
//                         game reads those), change the copies; without it /S refuses and the
//                         window asks
//
// Switches are taken without regard to case; anything else is refused with a message.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace mv::ui {

struct CommandLine {
    bool silent = false;
    bool continue_run = false;
    std::optional<std::string> game_folder;
    std::optional<std::string> replace;  // UTF-8
    std::optional<int> language;         // 0 to 3
    std::optional<bool> mod_loader;      // true: as a Mod Loader mod
    // An uninstaller run from a copy of itself (so that it can be deleted): where it lies.
    std::optional<std::string> uninstaller_home;
    bool use_virtual_store = false;      // change the VirtualStore copies the game reads

    bool empty() const {
        return !silent && !continue_run && !game_folder && !replace && !language && !mod_loader && !uninstaller_home &&
               !use_virtual_store;
    }
};

// Parses the arguments after the program's name (UTF-8).
Result<CommandLine> parse_command_line(const std::vector<std::string>& args);

// The arguments that give `line` back when parsed, each quoted as Windows splits them.
std::string compose_command_line(const CommandLine& line);

// Exit statuses of a run with /S.
enum UnattendedStatus : int {
    kUnattendedDone = 0,          // installed or removed
    kUnattendedRefused = 2,       // refused before anything changed
    kUnattendedUndone = 3,        // failed half-way and everything was put back
    kUnattendedNotUndone = 4,     // failed half-way and not everything could be put back
};

}  // namespace mv::ui
