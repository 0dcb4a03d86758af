// Installing as a mod of the game's Mod Loader: a plugin that loads mods from the folders under
// <game>\modloader without changing the game's own files. Such an installation writes
//
//   modloader\<mod>\gta3.img\<entry>   each archive entry, as a loose file of the same name (inside
//                                      a folder named like an archive, the model plugin takes it)
//   modloader\<mod>\<mod>.txt          the chosen vehicle's data lines, which Mod Loader reads out of
//                                      a mod's text files and adds to copies of the stock files
//   modloader\<mod>\<path>             loose model files, found there by their names
//
// and nothing else in the game folder but its uninstaller in the Marvenko folder. Removing the mod
// is removing its folder. What cannot be said this way (removing an archive entry, deleting a
// file, editing a text file by rules, a file Mod Loader would not hand to its model plugin, a data
// line its readers would not take whole) keeps the package to the installation into the game's
// files. Every rule here is Mod Loader's own, down to the quirks of its ini reader and wildcards.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "games/data_files.h"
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
inline constexpr const char* kModLoaderConfig = "modloader\\.data\\config.ini";
inline constexpr const char* kModLoaderPluginsIni = "modloader\\.data\\plugins\\plugins.ini";
inline constexpr const char* kModLoaderProfiles = "modloader\\.profiles";
// The only archive whose entries a mod folder replaces this way.
inline constexpr const char* kModLoaderArchive = "models\\gta3.img";
// The folder in the mod's folder its entries go to: named like an archive, so the model plugin
// takes every model file in it by its name, whatever its kind.
inline constexpr const char* kModLoaderEntryFolder = "gta3.img";
// The size up to which Mod Loader reads a mod's text file for data lines.
inline constexpr std::size_t kModLoaderReadmeLimit = 60000;

// Whether the game folder runs Mod Loader: its loader module, its folder and the two plugins that
// load models and data lines. `missing` names the first of them that is not there. `switched_off`
// names the setting that keeps a plugin from loading while it is there (EnablePlugins in
// modloader\.data\config.ini, a priority of 0 in modloader\.data\plugins\plugins.ini).
struct ModLoaderPresence {
    bool installed = false;
    std::string missing;
    std::string switched_off;
};
ModLoaderPresence detect_mod_loader(FileSystem& fs, const std::string& game_folder);

// Why Mod Loader's settings would not load a new mod folder of this name, or nothing when they
// would; names, paths and the reason in the settings' own bytes (Windows-1251, as Windows hands
// Mod Loader the folder's name in the ANSI code page). The settings are read as Mod Loader reads them: modloader\modloader.ini (or the stock settings when it
// is missing) and modloader\.profiles\*.ini; the profile named in [Folder.Config] Profile, or
// "Default" when none is named or the named one does not exist; its parents; IgnoreAllMods (and
// IgnoreAllFiles), ExcludeAllMods without an IncludeMods match, IgnoreMods, a priority that comes
// to 0, another profile's ExclusiveMods, and IgnoreFiles for `files` (paths inside the folder).
std::optional<std::string> mod_loader_ini_ignores(FileSystem& fs, const std::string& game_folder,
                                                  const std::string& folder_name,
                                                  const std::vector<std::string>& files = {});

// Why the package cannot be installed as a Mod Loader mod (UTF-8), or nothing when it can: what it
// changes besides models\gta3.img entries, settings lines and loose model files, entries and loose
// files Mod Loader would not hand to its model plugin (other kinds, the names its effects plugin
// takes, script sprites), and two files the mod folder would hold under one name.
std::optional<std::string> mod_loader_ineligibility(const PackageContents& package, int game_index);
// The same with the reason in `language` (0 to 3, as extra_text takes it), whatever is current.
std::optional<std::string> mod_loader_ineligibility(const PackageContents& package, int game_index, int language);

// The mod's folder name under modloader\ for a mod name (Windows-1251, as the package holds it):
// characters no file name takes become "_", blanks and dots are cut from both ends (a leading dot
// would hide the folder from Mod Loader), at most 64 bytes, a device name gets a "_"; an empty
// result is "Marvenko mod". When the folder exists, " (2)", " (3)" ... is added until the name is
// free (compared without case, as Windows and Mod Loader do).
std::string mod_loader_folder_name(FileSystem& fs, const std::string& game_folder, const std::string& mod_name);

// The text file of the chosen vehicle's data lines: each settings line of the package, in the
// package's order, CRLF after each, written by mod_loader_vehicle_line so that Mod Loader's readers
// take it with the package's values. Weapons and items have none. Fails, with the reason for the
// player, for a line that cannot be written so, a name outside the catalogue, or a file larger
// than Mod Loader reads.
Result<std::string> mod_loader_readme(const PackageContents& package, const std::string& chosen_model);
// The same with the reason in `language` (0 to 3), whatever is current.
Result<std::string> mod_loader_readme(const PackageContents& package, const std::string& chosen_model, int language);

// Everything that decides whether a package goes into a game folder as a Mod Loader mod for the
// chosen vehicle (UTF-8; the package's own model when empty), and what it would write.
struct ModLoaderLayout {
    ModLoaderPresence presence;
    // Why not, for the player (current language), when the folder runs Mod Loader.
    std::optional<std::string> why;
    std::string folder;  // the mod's folder under modloader\ (Windows-1251)
    std::string readme;  // the data lines' text file; empty: none is written
    std::string readme_name() const { return folder + ".txt"; }
};
ModLoaderLayout mod_loader_layout(FileSystem& fs, const std::string& game_folder, const PackageContents& package,
                                  int game_index, const std::string& chosen_model = {});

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
                                int game_index, const std::string& chosen_model = {});

// What another mod under modloader\ holds that Mod Loader serves the game in place of what an
// installation into the game's own files writes, so that the game never shows it (UTF-8).
struct ModLoaderShadow {
    std::string mod;    // the mod's folder under modloader\ .
    std::string file;   // the file inside that folder
    std::string hides;  // an archive entry's name, or a data file and the vehicle's key in it
};

// What the installation into the game's files writes that Mod Loader could serve from a mod.
struct ModLoaderTargets {
    std::vector<std::string> entries;  // archive entry names (Windows-1251, up to the first NUL)
    std::vector<DataFileKind> line_kinds;  // the data files of its lines
    std::string chosen_model;          // the vehicle those lines are for (a catalogue display name)
};

// Every loose model file of an entry's name that Mod Loader's model plugin or effects plugin takes
// (in a folder named like an archive, every stream file kind) and every line of a mod's .txt files
// (up to the size Mod Loader reads) that its data readers take for the chosen vehicle's key in a
// file the installation writes a line into; mods and files its settings keep out do not count, nor
// folders whose names start with a dot. Nothing when the folder does not run Mod Loader or its
// plugins are switched off. The walk is bounded (depth and files) and follows no link.
std::vector<ModLoaderShadow> mod_loader_shadows(FileSystem& fs, const std::string& game_folder,
                                                const ModLoaderTargets& targets);

// The remembered answer to the question (a value under the installer's key): true for Mod Loader.
std::optional<bool> read_mod_loader_choice(SettingsStore& store);
Status store_mod_loader_choice(SettingsStore& store, bool mod_loader);

}  // namespace mv
