// Program-wide state shared by the windows, and what the windows need from the modules around
// them (texts, settings), as small function seams that the application wires up.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "games/games.h"
#include "install/installation.h"
#include "package/package.h"
#include "settings/install_type.h"

namespace mv {
class FileSystem;
class Shell;
class SettingsStore;
}  // namespace mv

namespace mv::ui {

struct InstallerState {
    std::int8_t install_mode = kInstallerMode;  // or kUninstallerMode
    std::int32_t install_stage = 1;  // 1 before installation or removal, 2 after it
    std::int32_t install_type = 0;   // kAutomaticInstall, anything else manual
    std::uint16_t thumbnail_count = 0;
    std::vector<std::string> thumbnail_paths;  // unexpanded, "%TEMP%\\<i>.<ext>"
};

// The language text table as the windows see it.
struct LanguageAccess {
    // Makes a language (0 Russian, 1 English, 2 French, 3 German) the current one.
    std::function<void(unsigned index)> select;
    // Text n of the current language, as UTF-8.
    std::function<std::string(int n)> text;
};

// What the settings store's start-up read decided.
struct StartupSettings {
    std::int32_t install_type = kAutomaticInstall;
    // The text for Edit1; none: Edit1 keeps its designed text.
    std::optional<std::string> edit1_text;
    bool hide_install_type_controls = false;
};

// The settings store as the windows see it.
struct SettingsAccess {
    // The start-up read; takes the package's install_mode.
    std::function<StartupSettings(std::int8_t install_mode)> startup_read;
    // The stored language, when one is stored and usable.
    std::function<std::optional<unsigned>()> stored_language;
    std::function<void(unsigned index)> store_language;
};

// What the main window's handlers work with: the machine's files, shell and settings store (fakes
// in tests) and the running program. Handlers that need one that is missing do nothing.
using InstallServices = InstallerContext;

}  // namespace mv::ui
