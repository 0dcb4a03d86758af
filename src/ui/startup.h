// Start-up of the main window: the package header read from the program's own executable into
// the window's labels, the preview pictures unpacked into the temporary folder, the layouts that
// follow from the package, and the settings store's start-up read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"
#include "games/games.h"
#include "install/context.h"
#include "package/package.h"
#include "platform/files.h"
#include "ui/main_window.h"

namespace mv::ui {

// What the window starts from: the program's context (its file system, the running program, where
// its package begins, the game row, and for an uninstaller running from a copy of itself where the
// uninstaller lies), the one the program's start made for every front end, and how the package's
// texts are decoded.
struct StartupEnvironment {
    InstallerContext context;
    // Texts of the package arrive in the system's ANSI code page.
    std::function<std::string(const std::string&)> ansi_to_utf8;
};

// The picture file of thumbnail i: "%TEMP%\\<i>.<extension>", unexpanded.
std::string thumbnail_path(unsigned index, const std::string& extension);

// What the main window shows of a mod: its texts (UTF-8), whether it installs or removes, and the
// files of its pictures (paths the window's expand_environment turns into files).
struct ModFace {
    std::int8_t install_mode = kInstallerMode;
    HeaderTexts texts;
    std::vector<std::string> thumbnail_paths;
};

// Puts a mod's face into a main window just made, and its picture count and files into the state
// the window was made with: the texts, the layouts that follow from them (no replaced model, no
// pictures), the gallery. The installer does this with its package; a preview with a mod being made.
void present_mod(MainWindow& window, InstallerState& state, const ModFace& face);

// Loads the package into the main window and into the state the window was made with. Fails, changing nothing on disk, when the executable
// cannot be read or carries no sound package; the message says which, for the player.
Status load_package(MainWindow& window, InstallerState& state, const StartupEnvironment& env,
                    const SettingsAccess& settings);

}  // namespace mv::ui
