// Installing as a mod of the game's Mod Loader: a plugin that loads mods from the folders under
// <game>\modloader without changing the game's own files. Such an installation writes
//
//   modloader\<mod>\gta3.img\<entry>   each archive entry, as a loose file of the same name (inside
//                                      a folder named like an archive, no other plugin claims it)
//   modloader\<mod>\<mod>.txt          the chosen vehicle's data lines, which Mod Loader reads out of
//                                      a mod's text files and adds to copies of the stock files
//   modloader\<mod>\<path>             loose model files, found there by their names
//
// and nothing else in the game folder but its uninstaller in the Marvenko folder. Removing the mod
// is removing its folder. What cannot be said this way (removing an archive entry, deleting a
// file, editing a text file by rules, a loose file Mod Loader would not serve by its name) keeps
// the package to the installation into the game's files.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "package/package.h"
#include "platform/files.h"
#include "platform/settings_store.h"

namespace mv {

// Where Mod Loader lives in a game folder (relative paths).
inline constexpr const char* kModLoaderAsi = "modloader.asi";
inline constexpr const char* kModLoaderFolder = "modloader";
inline constexpr const char* kModLoaderIni = "modloader\\modloader.ini";
inline constexpr const char* kModLoaderStreamPlugin = "modloader\\.data\\plugins\\gta3\\std.stream.dll";
inline constexpr const char* kModLoaderDataPlugin = "modloader\\.data\\plugins\\gta3\\std.data.dll";
// The only archive whose entries a mod folder replaces this way.
inline constexpr const char* kModLoaderArchive = "models\\gta3.img";
// The size up to which Mod Loader reads a mod's text file for data lines.
inline constexpr std::size_t kModLoaderReadmeLimit = 60000;

// Whether the game folder runs Mod Loader: its loader module, its folder and the two plugins that
// load models and data lines. `missing` names the first of them that is not there.
struct ModLoaderPresence {
    bool installed = false;
    std::string missing;
};
ModLoaderPresence detect_mod_loader(FileSystem& fs, const std::string& game_folder);

// Why modloader.ini would not load a new mod folder of this name (UTF-8), or nothing when it
// would: the profile in use ignores or excludes all mods, ignores the name (wildcards * and ?), or
// gives it priority 0. Without a profile named in [Folder.Config], every profile counts. A missing
// or unreadable file ignores nothing.
std::optional<std::string> mod_loader_ini_ignores(FileSystem& fs, const std::string& game_folder,
                                                  const std::string& folder_name);

// Why the package cannot be installed as a Mod Loader mod (UTF-8), or nothing when it can.
std::optional<std::string> mod_loader_ineligibility(const PackageContents& package, int game_index);

// The mod's folder name under modloader\ for a mod name (Windows-1251, as the package holds it):
// characters no file name takes become "_", blanks and dots are cut from both ends (a leading dot
// would hide the folder from Mod Loader), at most 64 bytes, a device name gets a "_"; an empty
// result is "Marvenko mod". When the folder exists, " (2)", " (3)" ... is added until the name is
// free (compared without case, as Windows and Mod Loader do).
std::string mod_loader_folder_name(FileSystem& fs, const std::string& game_folder, const std::string& mod_name);

// The text file of the chosen vehicle's data lines: each settings line of the package composed as
// the installation into the game's files writes it, in the stock files' layout ("name, a,b" in
// carcols.dat and carmods.dat), in the package's order, CRLF after each. Weapons and items have
// none. Fails as composing the line fails (a name outside the catalogue, a line too long).
Result<std::string> mod_loader_readme(const PackageContents& package, const std::string& chosen_model);

// What the installer offers for a game folder and a package.
struct ModLoaderOffer {
    // The game folder runs Mod Loader.
    bool found = false;
    // It may be installed that way (found, the package eligible, the ini not in the way).
    bool possible = false;
    // Why not, when found (UTF-8, in the current language).
    std::string reason;
};
ModLoaderOffer mod_loader_offer(FileSystem& fs, const std::string& game_folder, const PackageContents& package,
                                int game_index);

// The remembered answer to the question (a value under the installer's key): true for Mod Loader.
std::optional<bool> read_mod_loader_choice(SettingsStore& store);
Status store_mod_loader_choice(SettingsStore& store, bool mod_loader);

}  // namespace mv
