#include "install/mod_loader.h"

#include <algorithm>
#include <map>

#include "base/codepage.h"
#include "catalogue/vehicles.h"
#include "datafiles/line_file.h"
#include "datafiles/vehicle_lines.h"
#include "games/games.h"
#include "language/extra_texts.h"
#include "package/paths.h"
#include "settings/settings.h"

namespace mv {
namespace {

constexpr const char* kModLoaderChoiceValue = "GTASAModLoader";
constexpr std::size_t kMaxFolderNameBytes = 64;

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool is_true(const std::string& value) {
    std::string v = lower(trim(value));
    return v == "true" || v == "1" || v == "yes" || v == "on";
}

// Wildcards as Mod Loader's lists use them: * any run, ? one character; without case.
bool wildcard_match(const std::string& pattern, const std::string& name) {
    const std::string p = lower(pattern), n = lower(name);
    std::size_t pi = 0, ni = 0, star = std::string::npos, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
            ++pi, ++ni;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = ni;
        } else if (star != std::string::npos) {
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

// An ini file as sections of lines (lower-cased section names); keys keep their spelling.
using IniSections = std::map<std::string, std::vector<std::pair<std::string, std::string>>>;

IniSections parse_ini(const Lines& lines) {
    IniSections out;
    std::string section;
    for (const std::string& raw : lines) {
        std::string line = trim(raw);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[') {
            std::size_t close = line.find(']');
            section = lower(trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
            out[section];
            continue;
        }
        std::size_t eq = line.find('=');
        std::string key = trim(eq == std::string::npos ? line : line.substr(0, eq));
        std::string value = eq == std::string::npos ? std::string() : trim(line.substr(eq + 1));
        // A value may be quoted.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (key.size() >= 2 && key.front() == '"' && key.back() == '"') key = key.substr(1, key.size() - 2);
        out[section].emplace_back(key, value);
    }
    return out;
}

const char* kLooseModelExtensions[] = {".dff", ".txd", ".col", ".ifp"};

bool ends_with_ci(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && lower(s.substr(s.size() - tail.size())) == tail;
}

}  // namespace

ModLoaderPresence detect_mod_loader(FileSystem& fs, const std::string& game_folder) {
    ModLoaderPresence p;
    if (!fs.file_exists(join_path(game_folder, kModLoaderAsi))) p.missing = kModLoaderAsi;
    else if (!fs.folder_exists(join_path(game_folder, kModLoaderFolder))) p.missing = kModLoaderFolder;
    else if (!fs.file_exists(join_path(game_folder, kModLoaderStreamPlugin))) p.missing = kModLoaderStreamPlugin;
    else if (!fs.file_exists(join_path(game_folder, kModLoaderDataPlugin))) p.missing = kModLoaderDataPlugin;
    p.installed = p.missing.empty();
    return p;
}

std::optional<std::string> mod_loader_ini_ignores(FileSystem& fs, const std::string& game_folder,
                                                  const std::string& folder_name) {
    const std::string path = join_path(game_folder, kModLoaderIni);
    if (!fs.file_exists(path)) return std::nullopt;
    auto lines = read_text_file(fs, path);
    if (!lines) return std::nullopt;
    IniSections ini = parse_ini(*lines);

    // The profile in use, or every profile when none is named.
    std::string profile;
    if (auto it = ini.find("folder.config"); it != ini.end())
        for (const auto& [key, value] : it->second)
            if (lower(key) == "profile") profile = lower(value);
    std::vector<std::string> profiles;
    for (const auto& [section, entries] : ini) {
        if (section.rfind("profiles.", 0) != 0) continue;
        std::size_t dot = section.rfind('.');
        if (dot <= 9) continue;
        std::string name = section.substr(9, dot - 9);
        if (std::find(profiles.begin(), profiles.end(), name) == profiles.end() && (profile.empty() || name == profile))
            profiles.push_back(name);
    }
    auto section = [&](const std::string& name, const char* part) -> const std::vector<std::pair<std::string, std::string>>* {
        auto it = ini.find("profiles." + name + "." + part);
        return it == ini.end() ? nullptr : &it->second;
    };
    for (const std::string& name : profiles) {
        const std::string where = "[Profiles." + name + "]";
        if (auto* config = section(name, "config"))
            for (const auto& [key, value] : *config) {
                if (lower(key) == "ignoreallmods" && is_true(value)) return where + " IgnoreAllMods = " + value;
                if (lower(key) == "excludeallmods" && is_true(value)) {
                    bool included = false;
                    if (auto* include = section(name, "includemods"))
                        for (const auto& entry : *include) included = included || wildcard_match(entry.first, folder_name);
                    if (!included) return where + " ExcludeAllMods = " + value;
                }
            }
        if (auto* ignore = section(name, "ignoremods"))
            for (const auto& entry : *ignore)
                if (wildcard_match(entry.first, folder_name)) return where + " IgnoreMods: " + entry.first;
        if (auto* priority = section(name, "priority"))
            for (const auto& [key, value] : *priority)
                if (lower(key) == lower(folder_name) && trim(value) == "0") return where + " Priority: " + key + " = 0";
    }
    return std::nullopt;
}

std::optional<std::string> mod_loader_ineligibility(const PackageContents& p, int game_index) {
    if (game_index != kSanAndreas) return extra_text(ExtraText::mod_loader_other_game);
    if (!p.img_removes.empty()) return extra_text(ExtraText::mod_loader_removes_entries);
    if (!p.file_deletes.empty()) return extra_text(ExtraText::mod_loader_deletes_files);
    if (!p.text_edits.empty()) return extra_text(ExtraText::mod_loader_edits_text);
    for (const auto& r : p.img_imports) {
        const std::string path = package_relative_path(r.archive_path.text());
        if (file_key(path) != file_key(kModLoaderArchive)) return extra_text(ExtraText::mod_loader_other_archive, path);
    }
    for (const auto& r : p.file_copies) {
        const std::string path = package_relative_path(r.path.text());
        bool model = false;
        for (const char* ext : kLooseModelExtensions) model = model || ends_with_ci(path, ext);
        if (!model) return extra_text(ExtraText::mod_loader_loose_file, path);
    }
    return std::nullopt;
}

std::string mod_loader_folder_name(FileSystem& fs, const std::string& game_folder, const std::string& mod_name) {
    std::string name;
    for (char c : mod_name) name += file_name_character(c) ? c : '_';
    auto cut_ends = [](std::string& s) {
        std::size_t b = s.find_first_not_of(" .");
        if (b == std::string::npos) {
            s.clear();
            return;
        }
        s = s.substr(b, s.find_last_not_of(" .") - b + 1);
    };
    cut_ends(name);
    if (name.size() > kMaxFolderNameBytes) {
        name.resize(kMaxFolderNameBytes);
        cut_ends(name);
    }
    if (name.empty()) name = "Marvenko mod";
    if (is_device_name(name)) name += "_";

    std::vector<std::string> taken;
    if (auto names = fs.list_folder(join_path(game_folder, kModLoaderFolder)))
        for (const auto& n : *names) taken.push_back(lower(utf8_to_cp1251(n)));
    std::string candidate = name;
    for (int n = 2; std::find(taken.begin(), taken.end(), lower(candidate)) != taken.end(); ++n)
        candidate = name + " (" + std::to_string(n) + ")";
    return candidate;
}

Result<std::string> mod_loader_readme(const PackageContents& p, const std::string& chosen_model) {
    std::string out;
    const int row = find_vehicle_index(chosen_model);
    if (row < 0) return make_error(cp1251_to_utf8(chosen_model).insert(0, 1, '"') + "\" is not a model of the catalogue");
    // Weapons and items have no lines of their own in the vehicle data files.
    if (row >= kVehicleRowCount) return out;
    for (const auto& r : p.settings_lines) {
        auto key = vehicle_key_for(chosen_model, r.file_type);
        if (!key) return make_error("settings line of the unknown data file type " + std::to_string(r.file_type));
        if (key->empty()) continue;
        auto line = compose_vehicle_line(chosen_model, r.file_type, until_nul(r.text));
        if (!line) return line.error();
        // The stock files write "name, a,b": a readme line is read in that layout.
        if (r.file_type == static_cast<int>(DataFileKind::carcols_dat) ||
            r.file_type == static_cast<int>(DataFileKind::carmods_dat)) {
            std::string rest = line->substr(key->size());
            std::size_t b = rest.find_first_not_of(",\t ");
            *line = std::string(*key) + ", " + (b == std::string::npos ? std::string() : rest.substr(b));
        }
        out += *line + "\r\n";
    }
    return out;
}

ModLoaderOffer mod_loader_offer(FileSystem& fs, const std::string& game_folder, const PackageContents& package,
                                int game_index) {
    ModLoaderOffer offer;
    if (package.header.install_mode != kInstallerMode) return offer;
    offer.found = detect_mod_loader(fs, game_folder).installed;
    if (!offer.found) return offer;
    std::optional<std::string> why = mod_loader_ineligibility(package, game_index);
    if (!why) {
        const std::string name = mod_loader_folder_name(fs, game_folder, package.header.mod_name.text());
        if (auto ignored = mod_loader_ini_ignores(fs, game_folder, cp1251_to_utf8(name)))
            why = extra_text(ExtraText::mod_loader_ini_ignores, *ignored);
    }
    offer.possible = !why;
    if (why) offer.reason = extra_text(ExtraText::mod_loader_not_used, *why);
    return offer;
}

std::optional<bool> read_mod_loader_choice(SettingsStore& store) {
    auto key = store.open_key(kSettingsKey, false);
    if (!key) return std::nullopt;
    auto value = (*key)->read_string(kModLoaderChoiceValue);
    if (!value) return std::nullopt;
    if (*value == "1") return true;
    if (*value == "0") return false;
    return std::nullopt;
}

Status store_mod_loader_choice(SettingsStore& store, bool mod_loader) {
    auto key = store.open_key(kSettingsKey, true);
    if (!key) return key.error();
    return (*key)->write_string(kModLoaderChoiceValue, mod_loader ? "1" : "0");
}

}  // namespace mv
