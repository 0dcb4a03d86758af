// What the finished screen offers: the Finish button's extras (site shortcuts on the desktop and
// in Favorites, the remembered installation type, the site's toolbar program) and the links to
// the site's pages. The window reads its check boxes and captions and passes them in; these
// functions do the work and leave the fade-out to the window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "games/games.h"
#include "platform/files.h"
#include "platform/settings_store.h"
#include "platform/shell.h"
#include "settings/install_type.h"

namespace mv {

// Where toolbar programs A (offered with a non-Russian interface) and B (Russian) begin in the
// executable, as the installation engines recorded them: a u32 size, then the program.
struct ToolbarPositions {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
};

// ---- links (UTF-8 addresses for Shell::open_address) ----

// Label8 (Label7Click).
std::string home_page_address();
// Label_author (Label_authorClick): the home address, "xtag//Author/", the caption, "/". The
// caption goes in unchanged, blanks included.
std::string author_page_address(const std::string& caption);
// Label_uploader (Label_uploaderClick): the home address, "user/", the caption, "/".
std::string uploader_page_address(const std::string& caption);
// Label_about_toolbar (Label_about_toolbarClick): text 16 of the language, the toolbar's page.
std::string toolbar_page_address(int language);

// ---- Finish ----

// The check boxes as they stand when Finish is pressed.
struct ExitChoices {
    bool toolbar = false;                // CheckBoxToolbar
    bool favorites = false;              // CheckBoxFavorites
    bool desktop = false;                // CheckBoxDesktop
    bool remember_install_type = false;  // CheckBox_install_type ("remember?")
};

struct ExitRequest {
    FileSystem* fs = nullptr;
    Shell* shell = nullptr;
    SettingsStore* settings = nullptr;
    int game_index = kSanAndreas;
    std::int32_t install_type = kAutomaticInstall;
    // The language at the moment Finish is pressed: it chooses the toolbar program, whatever
    // language the presence test saw.
    int language = 0;
    // The running executable, which carries the toolbar programs.
    std::string executable;
    ToolbarPositions toolbar;
    ExitChoices choices;
};

struct ExitReport {
    std::string favorites_shortcut;  // paths written; empty when not asked for or not written
    std::string desktop_shortcut;
    std::string toolbar_program;     // the program written and started
    // What was asked for and could not be done, one line each. Finish goes on with the next
    // extra after a failure; the player is not held up at the last screen for them.
    std::vector<std::string> problems;
};

// TForm1::Exit without the fade-out: the Favorites shortcut, the desktop shortcut, the stored
// installation type, then the toolbar program, each only when its box is ticked.
ExitReport finish_extras(const ExitRequest& request);

// Writes the toolbar program that begins at `position` of the executable into `temp_folder` and
// returns its full path. The size is checked against the executable before anything is read or
// allocated. The file is "toolbar.exe", created afresh: an existing one is reset and removed
// first, and when it cannot be removed (a program still running from it) or the name is taken
// again in between, the next free "toolbar-N.exe" is used, so the program never writes into, or
// through, a file it did not create. A program of size 0 gives an empty path: nothing to start.
Result<std::string> extract_toolbar_program(FileSystem& fs, const std::string& executable, std::uint64_t position,
                                            const std::string& temp_folder);

}  // namespace mv
