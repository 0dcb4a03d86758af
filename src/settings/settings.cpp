#include "settings/settings.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "package/package.h"
#include "settings/game_finder.h"

namespace mv {

namespace {

// A stored value, or nothing when it is absent or cannot be read as text: either way the caller
// goes on as on a first run.
std::optional<std::string> stored(SettingsKey& key, const std::string& name) {
    if (!key.has_value(name)) return std::nullopt;
    auto text = key.read_string(name);
    if (!text) return std::nullopt;
    return std::move(*text);
}

std::string decimal(std::int32_t value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%i", static_cast<int>(value));
    return buf;
}

// The default manual folder and whether it is fit to be remembered. A folder that could not be
// created is still offered for this run (the manual installation creates what it needs, and says
// so when it cannot), but is not stored, so that the next run tries again.
struct ManualFolder {
    std::string path;
    bool store;
};
ManualFolder make_manual_folder(Shell& shell, FileSystem& fs) {
    auto folder = default_manual_folder(shell, fs);
    if (folder) return {*folder, true};
    auto documents = shell.special_folder(SpecialFolder::documents);
    // Without a documents folder there is no sensible default: an empty box asks the player to
    // choose one rather than writing the mod next to whatever the working folder happens to be.
    if (!documents) return {"", false};
    return {join_path(*documents, kManualFolderName), false};
}

// Edit1's text for a type: the stored folder of that type, or its default (stored when missing).
// For the automatic type the default is only stored; Edit1 keeps what it shows.
std::optional<std::string> folder_for_type(SettingsKey& key, Shell& shell, FileSystem& fs, std::int32_t install_type,
                                           const std::string& path_value, const std::string& manual_path_value,
                                           const std::string& default_folder) {
    if (install_type == kAutomaticInstall) {
        if (auto folder = stored(key, path_value)) return folder;
        (void)key.write_string(path_value, default_folder);
        return std::nullopt;
    }
    if (auto folder = stored(key, manual_path_value)) return folder;
    ManualFolder m = make_manual_folder(shell, fs);
    if (m.store) (void)key.write_string(manual_path_value, m.path);
    return m.path;
}

}  // namespace

std::int32_t leading_number(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > std::int64_t{1} << 32) break;  // far enough to clamp either way
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

Result<std::string> default_manual_folder(Shell& shell, FileSystem& fs) {
    auto documents = shell.special_folder(SpecialFolder::documents);
    if (!documents) return documents.error();
    std::string folder = join_path(*documents, kManualFolderName);
    if (!fs.folder_exists(folder)) MV_TRY(fs.create_folders(folder));
    return folder;
}

StartupSettings read_startup_settings(SettingsStore& store, Shell& shell, FileSystem& fs, int install_mode) {
    StartupSettings out;
    const bool uninstaller = install_mode == kUninstallerMode;
    out.hide_install_type_controls = uninstaller;

    auto key = store.open_key(kSettingsKey, true);
    if (!key) {
        // Nothing can be remembered: start as on a first run, with the game folder Edit1 shows
        // unless another program says where the game is.
        out.install_type = kAutomaticInstall;
        out.edit1_text = find_game_folder(store, fs);
        return out;
    }
    SettingsKey& k = **key;
    if (auto type = stored(k, kInstallTypeValue)) {
        out.install_type = leading_number(*type);
    } else {
        (void)k.write_string(kInstallTypeValue, "1");
        out.install_type = kAutomaticInstall;
    }
    // An uninstaller always puts the game back; the stored choice is left for the next installer.
    if (uninstaller) out.install_type = kAutomaticInstall;

    // No game folder yet: where other programs found the game beats the default, and is stored
    // in its place, so that the next run shows it too.
    if (out.install_type == kAutomaticInstall && !stored(k, kInstallPathValue)) {
        if (auto found = find_game_folder(store, fs)) {
            (void)k.write_string(kInstallPathValue, *found);
            out.edit1_text = std::move(found);
            k.close();
            return out;
        }
    }

    out.edit1_text = folder_for_type(k, shell, fs, out.install_type, kInstallPathValue, kManualPathValue,
                                     kDefaultGameFolder);
    k.close();
    return out;
}

std::optional<std::string> folder_for_switched_type(SettingsStore& store, Shell& shell, FileSystem& fs,
                                                    const GameRecord& game, std::int32_t install_type) {
    auto key = store.open_key(kSettingsKey, true);
    if (!key) {
        // The manual folder needs no store to be offered; the game folder stays as Edit1 shows it.
        if (install_type == kAutomaticInstall) return std::nullopt;
        return make_manual_folder(shell, fs).path;
    }
    auto text = folder_for_type(**key, shell, fs, install_type, game.path_value, game.manual_path_value,
                                game.default_folder);
    (*key)->close();
    return text;
}

std::optional<int> read_language(SettingsStore& store) {
    auto key = store.open_key(kSettingsKey, true);
    if (!key) return std::nullopt;
    auto text = stored(**key, kLanguageValue);
    (*key)->close();
    if (!text || text->empty()) return std::nullopt;
    int value = 0;
    for (char c : *text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = std::min(value * 10 + (c - '0'), kLanguageCount);
    }
    // A language the program does not have is asked for again rather than indexing past the table.
    if (value >= kLanguageCount) return std::nullopt;
    return value;
}

Status store_language(SettingsStore& store, int language_index) {
    auto key = store.open_key(kSettingsKey, true);
    if (!key) return key.error();
    Status s = (*key)->write_string(kLanguageValue, decimal(language_index));
    (*key)->close();
    return s;
}

Status store_game_folder(SettingsStore& store, const GameRecord& game, const std::string& folder) {
    auto key = store.open_key(kSettingsKey, false);
    if (!key) return key.error();
    Status s = (*key)->write_string(game.path_value, folder);
    (*key)->close();
    return s;
}

std::string read_game_folder(SettingsStore& store, const GameRecord& game) {
    auto key = store.open_key(kSettingsKey, true);
    if (!key) return game.default_folder;
    auto folder = stored(**key, game.path_value);
    (*key)->close();
    return folder ? *folder : std::string(game.default_folder);
}

Status store_install_type(SettingsStore& store, const GameRecord& game, std::int32_t install_type) {
    auto key = store.open_key(kSettingsKey, true);
    if (!key) return key.error();
    Status s = (*key)->write_string(game.type_value, decimal(install_type));
    (*key)->close();
    return s;
}

}  // namespace mv
