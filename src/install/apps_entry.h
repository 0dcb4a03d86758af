// The installation's entry in the system's list of installed programs (Apps & features): every
// automatic installation that writes an uninstaller lists it under
//   <root>\Software\Microsoft\Windows\CurrentVersion\Uninstall\Marvenko <uninstaller's name>
// where <root> is the machine's for an elevated process and the user's otherwise, and the
// uninstaller's own removal takes the entry away again. The key's name is the uninstaller's file
// name without ".exe" ("Marvenko Uninstall sample Mesa"): one entry per uninstaller in a game
// folder, so a reinstallation of the same mod for the same model rewrites its entry. (Two game
// folders with the same mod for the same model share one.)
//
// EstimatedSize, in KiB rounded up, is what the installation added to the disk: the uninstaller's
// file (the program and the saved originals) and the data blocks the package puts into the game
// (archive entries and loose files), counted whole even where they replaced something.
//
// The entry is a convenience: the engine writes it only after a run committed, and a registry that
// refuses it changes nothing about the installation.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "package/package.h"
#include "platform/files.h"
#include "platform/settings_store.h"

namespace mv {

inline constexpr const char* kUninstallListKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Texts in UTF-8.
struct AppsEntry {
    std::string key_name;      // below kUninstallListKey
    std::string display_name;  // "<mod name> (<replaced model>)"
    std::string uninstaller;   // its full path
    std::string game_folder;
    std::string publisher;     // the mod's author
    std::string site;          // the mod's site
    std::uint32_t size_kib = 0;
};

// "Marvenko " and the uninstaller's file name without its ".exe".
std::string apps_entry_key(const std::string& uninstaller_path);

// The entry for an installation whose uninstaller has `uninstaller_size` bytes, for `chosen_model`
// (UTF-8); the header's texts are decoded from the package's Windows-1251.
AppsEntry make_apps_entry(const PackageContents& installer, const std::string& chosen_model,
                          const std::string& uninstaller, std::uint64_t uninstaller_size,
                          const std::string& game_folder);

// Writes the entry below the store's programs root, after taking away any earlier one of the same
// name in either root, so that values a reinstallation no longer has do not linger.
Status register_apps_entry(SettingsStore& store, const AppsEntry& entry);
// Takes the uninstaller's entry away from both roots; an entry that is not there is no failure.
Status unregister_apps_entry(SettingsStore& store, const std::string& uninstaller_path);

// After a committed run: an installation that wrote `uninstaller` lists it; a removal run by the
// uninstaller at `executable` takes its entry away; any other run changes nothing.
Status update_apps_entry(SettingsStore& store, FileSystem& fs, const PackageContents& package,
                         const std::string& executable, const std::string& chosen_model,
                         const std::string& game_folder, const std::string& uninstaller);

}  // namespace mv
