// The installer's remembered settings.
//
// Four string values under the key "Marvenko" of the current user: the installation type, the
// game folder, the folder for manual installations and the interface language. The functions here
// are what the windows call at the moments the values are read or written; each opens the key,
// does its work and closes it. None of them reports a failure to the player: a value that cannot
// be read counts as missing, and a write that fails is returned for the caller to ignore or log.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "games/games.h"
#include "language/language.h"
#include "platform/files.h"
#include "platform/settings_store.h"
#include "platform/shell.h"
#include "settings/install_type.h"

namespace mv {

inline constexpr const char* kSettingsKey = "Marvenko";
// The start-up read always uses the San Andreas names, whatever row the build serves.
inline constexpr const char* kInstallTypeValue = "GTASAInstallType";
inline constexpr const char* kInstallPathValue = "GTASAInstallPath";
inline constexpr const char* kManualPathValue = "GTASAInstallManualPath";
inline constexpr const char* kLanguageValue = "language2";
inline constexpr const char* kDefaultGameFolder = "C:\\Program Files\\Grand Theft Auto - San Andreas";
// The text Edit1 is designed with (lower-case "files", trailing backslash).
inline constexpr const char* kDesignedGameFolderText = "C:\\Program files\\Grand Theft Auto - San Andreas\\";
inline constexpr const char* kManualFolderName = "Marvenko mods";

// The leading decimal number of a text: optional leading blanks and sign, then digits; 0 when the
// text does not start so. Numbers beyond the 32-bit range are clamped.
std::int32_t leading_number(const std::string& text);

// What the start-up read hands the main window.
struct StartupSettings {
    // kAutomaticInstall, any other value manual.
    std::int32_t install_type = kAutomaticInstall;
    // The text for Edit1, or nothing when Edit1 keeps its designed text.
    std::optional<std::string> edit1_text;
    // An uninstaller hides Label_install_type_text, Label_install_type, Image_install_type and
    // Image_install_type2.
    bool hide_install_type_controls = false;
};

// The start-up read: the remembered installation type (stored as "1" when missing), then the
// folder for Edit1 that goes with it (its default stored when missing). Without a stored game
// folder, the automatic type's comes from the registry entries of other programs that hold the
// game (settings/game_finder.h), when one of them names a folder with its archive; that folder is
// stored and shown. `install_mode` is the package's mode byte: for an uninstaller (kUninstallerMode)
// the type is automatic for this run only, whatever is stored.
StartupSettings read_startup_settings(SettingsStore& store, Shell& shell, FileSystem& fs, int install_mode);

// The user's documents folder followed by "\\Marvenko mods", created with its parents when
// missing. Fails when the documents folder is not known or the folder cannot be created.
Result<std::string> default_manual_folder(Shell& shell, FileSystem& fs);

// The registry side of the install-type switch, once install_type holds the new type: the text
// for Edit1, or nothing when Edit1 keeps what it shows. The row's defaults are stored when missing.
std::optional<std::string> folder_for_switched_type(SettingsStore& store, Shell& shell, FileSystem& fs,
                                                    const GameRecord& game, std::int32_t install_type);

// The stored interface language, or nothing when the chooser has to ask: the value is absent,
// not a whole number, or not one of the four languages.
std::optional<int> read_language(SettingsStore& store);
Status store_language(SettingsStore& store, int language_index);

// Before an automatic installation: Edit1's text, unchanged, under the row's game folder value.
// The key is not created: the start-up read made it.
Status store_game_folder(SettingsStore& store, const GameRecord& game, const std::string& folder);

// The game folder a manual installation names in its ReadMe: the stored one, else the row's
// default folder.
std::string read_game_folder(SettingsStore& store, const GameRecord& game);

// At Finish, when "remember?" is ticked: install_type as decimal text under the row's type value.
Status store_install_type(SettingsStore& store, const GameRecord& game, std::int32_t install_type);

}  // namespace mv
