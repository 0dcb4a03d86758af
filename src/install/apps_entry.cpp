#include "install/apps_entry.h"

#include <limits>


namespace mv {
namespace {

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

std::uint32_t kib(std::uint64_t bytes) {
    const std::uint64_t k = bytes / 1024 + (bytes % 1024 != 0);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(k, std::numeric_limits<std::uint32_t>::max()));
}

std::string entry_key(const std::string& key_name) { return std::string(kUninstallListKey) + "\\" + key_name; }

}  // namespace

std::string apps_entry_key(const std::string& uninstaller_path) {
    std::string name = file_name_of(uninstaller_path);
    if (name.size() > 4) {
        std::string tail = name.substr(name.size() - 4);
        for (char& c : tail)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (tail == ".exe") name.resize(name.size() - 4);
    }
    return "Marvenko " + name;
}

AppsEntry make_apps_entry(const PackageContents& installer, const std::string& chosen_model,
                          const std::string& uninstaller, std::uint64_t uninstaller_size,
                          const std::string& game_folder) {
    const HeaderTexts h = installer.header.decoded();
    std::uint64_t added = uninstaller_size;
    for (const auto& r : installer.img_imports) added += r.data.size;
    for (const auto& r : installer.file_copies) added += r.data.size;

    AppsEntry e;
    e.key_name = apps_entry_key(uninstaller);
    e.display_name = h.mod_name + " (" + chosen_model + ")";
    e.uninstaller = uninstaller;
    e.game_folder = game_folder;
    e.publisher = h.author;
    e.site = h.site;
    e.size_kib = kib(added);
    return e;
}

Status register_apps_entry(SettingsStore& store, const AppsEntry& entry) {
    const std::string path = entry_key(entry.key_name);
    // An entry of an earlier installation made with other rights would be listed twice.
    for (SettingsRoot root : {SettingsRoot::current_user, SettingsRoot::local_machine})
        (void)store.delete_key(root, path);
    auto key = store.open_root_key(store.programs_root(), path, true);
    if (!key) return key.error();
    SettingsKey& k = **key;
    MV_TRY(k.write_string("DisplayName", entry.display_name));
    MV_TRY(k.write_string("UninstallString", quoted(entry.uninstaller)));
    MV_TRY(k.write_string("QuietUninstallString", quoted(entry.uninstaller) + " /S"));
    MV_TRY(k.write_string("DisplayIcon", entry.uninstaller));
    MV_TRY(k.write_string("InstallLocation", entry.game_folder));
    if (!entry.publisher.empty()) MV_TRY(k.write_string("Publisher", entry.publisher));
    if (!entry.site.empty()) MV_TRY(k.write_string("URLInfoAbout", entry.site));
    MV_TRY(k.write_number("EstimatedSize", entry.size_kib));
    MV_TRY(k.write_number("NoModify", 1));
    MV_TRY(k.write_number("NoRepair", 1));
    k.close();
    return {};
}

Status unregister_apps_entry(SettingsStore& store, const std::string& uninstaller_path) {
    const std::string path = entry_key(apps_entry_key(uninstaller_path));
    // The installation may have run with other rights than its removal: both roots are tried, and
    // the first refusal is what is reported.
    Status first;
    for (SettingsRoot root : {SettingsRoot::current_user, SettingsRoot::local_machine}) {
        Status s = store.delete_key(root, path);
        if (!s && first) first = s;
    }
    return first;
}

Status update_apps_entry(SettingsStore& store, FileSystem& fs, const PackageContents& package,
                         const std::string& executable, const std::string& chosen_model,
                         const std::string& game_folder, const std::string& uninstaller) {
    if (package.header.install_mode == kUninstallerMode) return unregister_apps_entry(store, executable);
    if (uninstaller.empty()) return {};
    auto size = fs.size_of(uninstaller);
    return register_apps_entry(store, make_apps_entry(package, chosen_model, uninstaller, size ? *size : 0, game_folder));
}

}  // namespace mv
