// What every run of a front end shares: the context it runs in (the file system, the shell, the
// settings store, the running program and its package), built once where the program starts, and
// how a run goes (its lock wait, the VirtualStore word, where progress and events go).
#pragma once

#include <cstdint>
#include <string>

#include "games/games.h"
#include "install/progress.h"
#include "platform/files.h"
#include "platform/settings_store.h"
#include "platform/shell.h"

namespace mv {

// What a run tells its front end as it goes; how to show it is the front end's business.
class EngineEvents {
public:
    virtual ~EngineEvents() = default;
    // The run takes an installation out: it ends as a removal.
    virtual void removal_begun() {}
    // Every change is made (it stands once the run commits): the model it was for is settled.
    virtual void changes_made() {}
    // Something the player must know before the run goes on (UTF-8: an interrupted run was undone,
    // a journal was left behind, what a removal left as something else changed it).
    virtual void notify(const std::string& text) { (void)text; }
};

// Where an installation runs from and what it reaches: the same for every run a front end makes.
struct InstallerContext {
    FileSystem* fs = nullptr;
    Shell* shell = nullptr;
    // Where the installation is listed among the system's programs, and where the game folder is
    // stored; none lists nothing.
    SettingsStore* settings = nullptr;
    // The running installer or uninstaller, and where its package begins.
    std::string executable;
    std::uint64_t package_offset = 0;
    int game_index = kSanAndreas;
    // Where the uninstaller lives when `executable` is a copy of it (run from the temporary folder
    // so that the uninstaller itself can go); empty: `executable` is the uninstaller.
    std::string uninstaller_home;
};

// How one run goes, whichever program's package it applies.
struct RunOptions {
    // How long the run waits for another run that holds the game folder (journal/journal.h).
    int lock_wait_ms = 5000;
    // Where the user's VirtualStore holds copies of files the run changes (the game reads those,
    // install/virtual_store.h): change the copies instead. Without it such a run is refused.
    bool use_virtual_store = false;
    ProgressSink* progress = nullptr;
    EngineEvents* events = nullptr;
};

// A manual installation: the game is left alone, and the mod's files and a ReadMe go into a folder
// of the player's instead.
struct ManualChoice {
    // The folder below which the mod's folder is made (the window's path box, the tool's --target).
    std::string target_text;
    // The language of the ReadMe, the folder names and the progress texts.
    int language = 0;
};

}  // namespace mv
