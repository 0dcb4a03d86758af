#include "install/mod_loader.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <map>
#include <set>

#include "base/codepage.h"
#include "base/text.h"
#include "catalogue/vehicles.h"
#include "datafiles/line_file.h"
#include "datafiles/vehicle_lines.h"
#include "games/games.h"
#include "install/mod_loader_lines.h"
#include "language/extra_texts.h"
#include "language/language.h"
#include "package/paths.h"
#include "settings/settings.h"

namespace mv {
namespace {

constexpr const char* kModLoaderChoiceValue = "GTASAModLoader";
constexpr std::size_t kMaxFolderNameBytes = 64;
// Mod Loader and the game hold paths in buffers of this many bytes.
constexpr std::size_t kMaxPathBytes = 255;

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool same_text(const std::string& a, const std::string& b) { return lower(a) == lower(b); }

// Names in the lists of Mod Loader's settings are kept in lower case with forward slashes.
std::string normalized(std::string s) {
    s = lower(std::move(s));
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

// A value is true unless it is "0" or "false" (any case); an empty one is true too.
bool ini_true(const std::string& value) {
    if (value.size() == 1) return value[0] != '0';
    return lower(value) != "false";
}

// strtol with base 0: leading blanks, a sign, "0x" for hexadecimal and "0" for octal, the digits up
// to the first that is not one; 0 when there are none. Windows' long is 32 bits.
long read_long(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int base = 10;
    if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') && i + 2 < s.size() &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
        base = 16, i += 2;
    } else if (i < s.size() && s[i] == '0') {
        base = 8;
    }
    long long value = 0;
    for (; i < s.size(); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 99;
        if (d >= base) break;
        value = std::min<long long>(value * base + d, 1LL << 32);
    }
    if (negative) value = -value;
    return static_cast<long>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// std::stoi: leading blanks, a sign, decimal digits; nothing when there are none (Mod Loader stops
// with an error there, and nothing is switched off).
std::optional<long> read_decimal(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t b = i;
    long value = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && value < 1000000) value = value * 10 + (s[i++] - '0');
    if (i == b) return std::nullopt;
    return value;
}

// ---- Mod Loader's ini files ----
//
// A line is cut at the first ';' ('#' starts nothing); "[name]" opens a section; "key = value"
// and a bare "key" (empty value) are entries, key and value trimmed, quotes kept; the first of two
// equal keys in a section wins; two sections of one name are one.
using IniEntries = std::map<std::string, std::string>;  // keys in their sorted order, as Mod Loader walks them

struct IniSection {
    std::string name;
    IniEntries entries;
};

// Sections in the order Mod Loader keeps them: [Folder.Config] first, then profile sections by
// profile and kind (Config, Priority, IgnoreFiles, IgnoreMods, IncludeMods, ExclusiveMods), the
// rest by name; two names in the same place are one section.
struct SectionPlace {
    int group;        // 0: Folder.Config, 1: the rest
    std::string name;  // the profile's name, or the whole section name
    long long kind;
    bool operator<(const SectionPlace& o) const {
        if (group != o.group) return group < o.group;
        if (name != o.name) return name < o.name;
        return kind < o.kind;
    }
};

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::size_t b = 0;
    for (;;) {
        std::size_t e = s.find(sep, b);
        out.push_back(s.substr(b, e == std::string::npos ? std::string::npos : e - b));
        if (e == std::string::npos) return out;
        b = e + 1;
    }
}

const char* const kProfileKinds[] = {"Config", "Priority", "IgnoreFiles", "IgnoreMods", "IncludeMods", "ExclusiveMods"};

// A section's profile name and kind, when it is "Profiles.<name>.<Kind>" exactly.
std::optional<std::pair<std::string, std::string>> profile_section(const std::string& section) {
    std::vector<std::string> parts = split(section, '.');
    if (parts.size() != 3 || parts[0] != "Profiles") return std::nullopt;
    return std::make_pair(parts[1], parts[2]);
}

SectionPlace place_of(const std::string& section) {
    if (section == "Folder.Config") return {0, {}, 0};
    if (auto p = profile_section(section)) {
        for (long long k = 0; k < static_cast<long long>(std::size(kProfileKinds)); ++k)
            if (p->second == kProfileKinds[k]) return {1, p->first, k};
        return {1, section, LLONG_MAX};
    }
    return {1, section, LLONG_MIN};
}

struct Ini {
    std::map<SectionPlace, IniSection> sections;

    const IniEntries* section(const std::string& name) const {
        auto it = sections.find(place_of(name));
        return it == sections.end() ? nullptr : &it->second.entries;
    }
    std::string get(const std::string& section_name, const std::string& key, const std::string& fallback) const {
        if (const IniEntries* s = section(section_name))
            if (auto it = s->find(key); it != s->end()) return it->second;
        return fallback;
    }
};

Ini parse_ini(const std::vector<std::uint8_t>& bytes) {
    Ini ini;
    IniSection* current = nullptr;
    std::string text(bytes.begin(), bytes.end());
    for (std::string line : split(text, '\n')) {
        if (std::size_t semicolon = line.find(';'); semicolon != std::string::npos) line.erase(semicolon);
        line = trim(line);
        if (line.empty()) continue;
        if (line.front() == '[') {
            std::size_t close = line.find(']');
            std::string name = trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            current = &ini.sections[place_of(name)];
            if (current->name.empty()) current->name = name;
            continue;
        }
        if (!current) continue;
        std::size_t eq = line.find('=');
        std::string key = trim(line.substr(0, eq));
        std::string value = eq == std::string::npos ? std::string() : trim(line.substr(eq + 1));
        current->entries.emplace(std::move(key), std::move(value));
    }
    return ini;
}

std::optional<Ini> load_ini(FileSystem& fs, const std::string& path) {
    if (!fs.file_exists(path)) return std::nullopt;
    auto bytes = read_whole_file(fs, path);
    if (!bytes) return std::nullopt;
    return parse_ini(*bytes);
}

// Mod Loader's wildcards, as its matcher really runs: no case, '?' one character but a slash, '*'
// any run. After a '*' the matcher tries the rest of the name as the pattern against the rest of
// the pattern as the text (its arguments are swapped there), so "sport*" and "*car" work as meant
// while "*car*" or "a*b*c" match no plain name.
bool match_wildcard(const char* pattern, const char* string) {
    bool allow_subdir = false;
    bool had_dir = false;
    for (;;) {
        const char p = *pattern++;
        switch (p) {
            case '\0':
                if (*string == '\0') return true;
                return (*string == '/' || *string == '\\') && string[1] == '\0';
            case '/':
            case '\\':
                if (*string != '/' && *string != '\\') {
                    if (*string == '\0' && *pattern == '\0') break;
                    return false;
                }
                ++string;
                had_dir = true;
                break;
            case '*':
                allow_subdir = !had_dir || *pattern == '*';
                while (*pattern == '*') ++pattern;
                if (*pattern == '\0') return true;
                for (; *string; ++string) {
                    if (match_wildcard(string, pattern)) return true;
                    if ((*string == '/' || *string == '\\') && !allow_subdir) return false;
                }
                return false;
            case '?':
                if (*string == '/' || *string == '\\' || *string == '\0') return false;
                ++string;
                break;
            default:
                if (*string == '\0' || std::tolower(static_cast<unsigned char>(*string)) !=
                                           std::tolower(static_cast<unsigned char>(p)))
                    return false;
                ++string;
                break;
        }
    }
}

std::optional<std::string> first_match(const std::vector<std::string>& patterns, const std::string& name) {
    for (const std::string& pattern : patterns)
        if (match_wildcard(pattern.c_str(), name.c_str())) return pattern;
    return std::nullopt;
}

// One profile of Mod Loader's settings.
struct Profile {
    std::string name;
    std::optional<bool> ignore_all, exclude_all;
    std::string ignore_all_line, exclude_all_line;  // the setting, for the player
    std::set<std::string> parent_names;             // lower case, as Mod Loader keeps them
    std::map<std::string, int> priority;            // normalized name -> clamped priority
    std::map<std::string, std::string> priority_line;
    std::vector<std::string> ignore_mods, include_mods, exclusive_mods, ignore_files;
    std::vector<std::size_t> parents;  // indices into the folder's profiles
};

constexpr int kDefaultPriority = 50;

void read_profile(Profile& profile, const Ini& ini, long priority_limit) {
    auto names_of = [](const IniEntries& entries) {
        std::vector<std::string> out;
        for (const auto& entry : entries) out.push_back(normalized(entry.first));
        return out;
    };
    for (const auto& [place, section] : ini.sections) {
        auto p = profile_section(section.name);
        if (!p || !same_text(p->first, profile.name)) continue;
        const std::string& kind = p->second;
        const std::string where = "[" + section.name + "] ";
        if (kind == "Config") {
            for (const auto& [key, value] : section.entries) {
                const std::string k = lower(key);
                if (k == "ignoreallfiles" || k == "ignoreallmods") {
                    profile.ignore_all = ini_true(value);
                    profile.ignore_all_line = where + key + " = " + value;
                } else if (k == "excludeallmods") {
                    profile.exclude_all = ini_true(value);
                    profile.exclude_all_line = where + key + " = " + value;
                } else if (k == "parents") {
                    for (const std::string& parent : split(value, ','))
                        if (!trim(parent).empty()) profile.parent_names.insert(lower(trim(parent)));
                }
            }
        } else if (kind == "Priority") {
            profile.priority.clear();
            for (const auto& [key, value] : section.entries) {
                const long priority = read_long(value);
                const std::string name = normalized(key);
                if (priority == kDefaultPriority) {
                    profile.priority.erase(name);
                } else {
                    profile.priority[name] = static_cast<int>(std::max(std::min(priority, priority_limit), 0L));
                    profile.priority_line[name] = where + key + " = " + value;
                }
            }
        } else if (kind == "IgnoreMods") {
            profile.ignore_mods = names_of(section.entries);
        } else if (kind == "IgnoreFiles") {
            profile.ignore_files = names_of(section.entries);
        } else if (kind == "IncludeMods") {
            profile.include_mods = names_of(section.entries);
        } else if (kind == "ExclusiveMods") {
            profile.exclusive_mods = names_of(section.entries);
        }
    }
}

// The profiles of a game folder and the one in use.
struct Profiles {
    std::vector<Profile> all;
    std::size_t current = 0;

    std::optional<std::size_t> find(const std::string& name) const {
        for (std::size_t i = 0; i < all.size(); ++i)
            if (same_text(all[i].name, name)) return i;
        return std::nullopt;
    }
    bool inherits(std::size_t from, std::size_t what) const {
        for (std::size_t p : all[from].parents)
            if (p == what || inherits(p, what)) return true;
        return false;
    }
    // The profile itself, then its parents (one level down), as Mod Loader's lists are looked up.
    std::vector<std::size_t> with_parents(std::size_t i) const {
        std::vector<std::size_t> out{i};
        out.insert(out.end(), all[i].parents.begin(), all[i].parents.end());
        return out;
    }
    // IgnoreAllMods or ExcludeAllMods: the profile's own setting, else any parent's (and theirs).
    const Profile* flag_holder(std::size_t i, std::optional<bool> Profile::*flag) const {
        if (all[i].*flag) return *(all[i].*flag) ? &all[i] : nullptr;
        for (std::size_t p : all[i].parents)
            if (const Profile* holder = flag_holder(p, flag)) return holder;
        return nullptr;
    }
};

Profiles read_profiles(FileSystem& fs, const std::string& game_folder) {
    Profiles profiles;
    // A missing modloader.ini is the stock one, which loads every mod.
    const Ini ini = load_ini(fs, join_path(game_folder, kModLoaderIni)).value_or(Ini{});
    const long limit = read_long(ini.get("Folder.Config", "PriorityLimit", "100"));

    auto add_from = [&](const Ini& source) {
        std::set<std::string> names;
        for (const auto& [place, section] : source.sections)
            if (auto p = profile_section(section.name); p && !p->first.empty() && p->first[0] != '$') names.insert(p->first);
        for (const std::string& name : names) {
            if (profiles.find(name)) continue;  // the first file that has a profile keeps it
            Profile profile;
            profile.name = name;
            read_profile(profile, source, limit);
            profiles.all.push_back(std::move(profile));
        }
    };
    add_from(ini);
    if (auto files = fs.list_folder(join_path(game_folder, kModLoaderProfiles))) {
        std::vector<std::string> names = *files;
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
        for (const std::string& file : names) {
            if (file.size() < 4 || lower(file.substr(file.size() - 4)) != ".ini") continue;
            if (auto other = load_ini(fs, join_path(join_path(game_folder, kModLoaderProfiles), file))) add_from(*other);
        }
    }

    // The profile named in [Folder.Config] when there is one by that name, else "Default" (an
    // empty one when there is none).
    if (auto named = profiles.find(ini.get("Folder.Config", "Profile", "Default"))) {
        profiles.current = *named;
    } else if (auto fallback = profiles.find("Default")) {
        profiles.current = *fallback;
    } else {
        profiles.all.push_back(Profile{});
        profiles.all.back().name = "Default";
        profiles.current = profiles.all.size() - 1;
    }

    // Parents by name, in their sorted order: "$current" is the profile in use, "$none" clears the
    // list, a parent that would inherit from its child is left out.
    for (std::size_t i = 0; i < profiles.all.size(); ++i) {
        for (const std::string& parent : std::set<std::string>(profiles.all[i].parent_names)) {
            std::optional<std::size_t> which;
            if (parent == "$none") {
                profiles.all[i].parents.clear();
                break;
            }
            if (parent == "$current") which = profiles.current;
            else if (parent[0] != '$') which = profiles.find(parent);
            if (!which || *which == i || profiles.inherits(*which, i)) continue;
            if (std::find(profiles.all[i].parents.begin(), profiles.all[i].parents.end(), *which) ==
                profiles.all[i].parents.end())
                profiles.all[i].parents.push_back(*which);
        }
    }
    return profiles;
}

// Why the profiles keep a mod folder (normalized name) out, or nothing.
std::optional<std::string> profiles_ignore(const Profiles& profiles, const std::string& mod,
                                           const std::vector<std::string>& files) {
    const std::size_t me = profiles.current;
    if (const Profile* holder = profiles.flag_holder(me, &Profile::ignore_all)) return holder->ignore_all_line;

    if (const Profile* holder = profiles.flag_holder(me, &Profile::exclude_all)) {
        bool included = false;
        for (std::size_t p : profiles.with_parents(me)) included = included || first_match(profiles.all[p].include_mods, mod);
        if (!included) return holder->exclude_all_line + " (IncludeMods)";
    } else {
        for (std::size_t p : profiles.with_parents(me))
            if (auto pattern = first_match(profiles.all[p].ignore_mods, mod))
                return "[Profiles." + profiles.all[p].name + ".IgnoreMods] " + *pattern;
        for (std::size_t p : profiles.with_parents(me))
            if (auto it = profiles.all[p].priority.find(mod); it != profiles.all[p].priority.end()) {
                if (it->second == 0) return profiles.all[p].priority_line.at(mod);
                break;
            }
    }

    // A mod another profile holds as its own is for that profile (and its children) alone.
    if (!first_match(profiles.all[me].exclusive_mods, mod)) {
        std::optional<std::string> other;
        for (std::size_t p = 0; p < profiles.all.size(); ++p) {
            if (p == me) continue;
            if (auto pattern = first_match(profiles.all[p].exclusive_mods, mod)) {
                if (profiles.inherits(me, p)) {
                    other.reset();
                    break;
                }
                if (!other) other = "[Profiles." + profiles.all[p].name + ".ExclusiveMods] " + *pattern;
            }
        }
        if (other) return other;
    }

    for (const std::string& file : files) {
        const std::string path = normalized(file);
        const std::string name = path.substr(path.find_last_of('/') + 1);
        for (std::size_t p : profiles.with_parents(me)) {
            auto pattern = first_match(profiles.all[p].ignore_files, name);
            if (!pattern) pattern = first_match(profiles.all[p].ignore_files, path);
            if (pattern) return "[Profiles." + profiles.all[p].name + ".IgnoreFiles] " + *pattern + " (" + file + ")";
        }
    }
    return std::nullopt;
}

// ---- The files of a mod folder ----

// Names Mod Loader's effects plugin takes wherever they are, before the model plugin is asked:
// files it loads in the game's place and files the game never loads, which it keeps from the model
// plugin.
bool effects_plugin_name(const std::string& name) {
    static const std::set<std::string> names = {
        "loadscs.txd",  "hud.txd",      "particle.txd", "effects.fxp",  "effectspc.txd", "fonts.txd",
        "pcbtns.txd",   "fronten1.txd", "fronten2.txd", "fronten3.txd", "fronten_pc.txd", "vehicle.txd",
        "plant1.txd",   "grass0_1.dff", "grass0_2.dff", "grass0_3.dff", "grass0_4.dff",  "grass1_1.dff",
        "grass1_2.dff", "grass1_3.dff", "grass1_4.dff", "misc.txd",     "wheels.txd",    "wheels.dff",
        "zonecylb.dff", "hoop.dff",     "arrow.dff",    "air_vlo.dff",  "plant1.dff",    "grass2_1.dff",
        "grass2_2.dff", "grass2_3.dff", "grass2_4.dff", "grass3_1.dff", "grass3_2.dff",  "grass3_3.dff",
        "grass3_4.dff", "peds.col",     "vehicles.col", "weapons.col"};
    return names.count(lower(name)) != 0;
}

// A texture dictionary under a "models\txd" folder with a name of 1 to 8 word characters is a
// script sprite for Mod Loader's sprite plugin.
bool sprite_plugin_path(const std::string& path) {
    const std::string p = normalized(path);
    const std::string name = p.substr(p.find_last_of('/') + 1);
    const std::string folder = p.substr(0, p.size() - name.size());
    if (folder.size() < 11 || folder.compare(folder.size() - 11, 11, "models/txd/") != 0) return false;
    if (name.size() < 5 || name.size() > 12 || name.compare(name.size() - 4, 4, ".txd") != 0) return false;
    return std::all_of(name.begin(), name.end() - 4, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

std::string extension(const std::string& name) {
    std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : lower(name.substr(dot + 1));
}

std::string file_name(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }

// What the model plugin takes: in a folder named like an archive, every kind of stream file; in any
// other folder, models, textures, collisions and animations (its other kinds need more than a name).
bool served_in_archive_folder(const std::string& name) {
    static const std::set<std::string> kinds = {"dff", "txd", "col", "ipl", "dat", "ifp", "rrr", "scm"};
    return kinds.count(extension(name)) != 0;
}
bool served_loose(const std::string& name) {
    static const std::set<std::string> kinds = {"dff", "txd", "col", "ifp"};
    return kinds.count(extension(name)) != 0;
}

// The files an installation as a Mod Loader mod writes, as paths inside its folder (Windows-1251).
std::vector<std::string> mod_files(const PackageContents& p) {
    std::vector<std::string> out;
    for (const auto& r : p.img_imports)
        out.push_back(std::string(kModLoaderEntryFolder) + "\\" + entry_name_text(r.entry_name));
    for (const auto& r : p.file_copies) {
        // As the package holds it (package_relative_path would decode it to UTF-8).
        std::string path = r.path.text();
        std::replace(path.begin(), path.end(), '/', '\\');
        out.push_back(std::move(path));
    }
    return out;
}

}  // namespace

ModLoaderPresence detect_mod_loader(FileSystem& fs, const std::string& game_folder) {
    ModLoaderPresence p;
    if (!fs.file_exists(join_path(game_folder, kModLoaderAsi))) p.missing = kModLoaderAsi;
    else if (!fs.folder_exists(join_path(game_folder, kModLoaderFolder))) p.missing = kModLoaderFolder;
    else if (!fs.file_exists(join_path(game_folder, kModLoaderStreamPlugin))) p.missing = kModLoaderStreamPlugin;
    else if (!fs.file_exists(join_path(game_folder, kModLoaderDataPlugin))) p.missing = kModLoaderDataPlugin;
    p.installed = p.missing.empty();
    if (!p.installed) return p;

    // Missing settings files are the stock ones, which load every plugin.
    if (auto config = load_ini(fs, join_path(game_folder, kModLoaderConfig)))
        if (const IniEntries* section = config->section("Config"))
            for (const auto& [key, value] : *section)
                if (lower(key) == "enableplugins" && !ini_true(value))
                    p.switched_off = std::string(kModLoaderConfig) + ": " + key + " = " + value;
    if (!p.switched_off.empty()) return p;
    if (auto plugins = load_ini(fs, join_path(game_folder, kModLoaderPluginsIni)))
        if (const IniEntries* section = plugins->section("Priority")) {
            std::map<std::string, std::pair<std::string, std::string>> priorities;  // the first spelling wins
            for (const auto& [key, value] : *section) priorities.emplace(normalized(key), std::make_pair(key, value));
            for (const char* plugin : {"gta3.std.stream", "gta3.std.data"})
                if (auto it = priorities.find(plugin); it != priorities.end())
                    if (auto priority = read_decimal(it->second.second); priority && *priority == 0) {
                        p.switched_off = std::string(kModLoaderPluginsIni) + ": " + it->second.first + " = " + it->second.second;
                        break;
                    }
        }
    return p;
}

std::optional<std::string> mod_loader_ini_ignores(FileSystem& fs, const std::string& game_folder,
                                                  const std::string& folder_name, const std::vector<std::string>& files) {
    return profiles_ignore(read_profiles(fs, game_folder), normalized(folder_name), files);
}

std::optional<std::string> mod_loader_ineligibility(const PackageContents& p, int game_index) {
    return mod_loader_ineligibility(p, game_index, language_index());
}

std::optional<std::string> mod_loader_ineligibility(const PackageContents& p, int game_index, int language) {
    if (!game_traits(game_index).mod_loader) return extra_text(language, ExtraText::mod_loader_other_game);
    if (!p.img_removes.empty()) return extra_text(language, ExtraText::mod_loader_removes_entries);
    if (!p.file_deletes.empty()) return extra_text(language, ExtraText::mod_loader_deletes_files);
    if (!p.text_edits.empty()) return extra_text(language, ExtraText::mod_loader_edits_text);
    for (const auto& r : p.img_imports) {
        const std::string path = package_relative_path(r.archive_path.text());
        if (file_key(path) != file_key(kModLoaderArchive)) return extra_text(language, ExtraText::mod_loader_other_archive, path);
    }
    // Every file of the folder goes to the plugin that loads it by name, and one file per name.
    std::map<std::string, std::string> names;  // lower-case name -> path inside the folder
    for (const std::string& path : mod_files(p)) {
        const std::string name = file_name(path);
        const bool entry = path.rfind(std::string(kModLoaderEntryFolder) + "\\", 0) == 0;
        const std::string shown = cp1251_to_utf8(entry ? name : path);
        if (effects_plugin_name(name)) return extra_text(language, ExtraText::mod_loader_fx_file, shown);
        if (!entry && sprite_plugin_path(path)) return extra_text(language, ExtraText::mod_loader_sprite_file, shown);
        if (!(entry ? served_in_archive_folder(name) : served_loose(name)))
            return extra_text(language, ExtraText::mod_loader_loose_file, shown);
        auto [it, added] = names.emplace(lower(name), path);
        if (!added && file_key(it->second) != file_key(path))
            return extra_text(language, ExtraText::mod_loader_same_name, cp1251_to_utf8(name));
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
    return mod_loader_readme(p, chosen_model, language_index());
}

Result<std::string> mod_loader_readme(const PackageContents& p, const std::string& chosen_model, int language) {
    std::string out;
    if (p.settings_lines.empty()) return out;
    const int row = find_vehicle_index(chosen_model);
    if (row < 0) return make_error("\"" + chosen_model + "\" is not a model of the catalogue");
    // Weapons and items have no lines of their own in the vehicle data files.
    if (row >= kVehicleRowCount) return out;
    for (const auto& r : p.settings_lines) {
        const std::optional<DataFileKind> kind = data_file_kind(r.file_type);
        if (!kind) return make_error("settings line of the unknown data file type " + std::to_string(r.file_type));
        auto key = vehicle_key_for(chosen_model, *kind);
        if (!key || key->empty()) continue;
        auto line = mod_loader_vehicle_line(chosen_model, *kind, until_nul(r.text), language);
        if (!line) return line.error();
        out += *line + "\r\n";
    }
    if (out.size() > kModLoaderReadmeLimit)
        return make_error(extra_text(language, ExtraText::mod_loader_loose_file, "*.txt (" + std::to_string(out.size()) + " bytes)"));
    return out;
}

ModLoaderLayout mod_loader_layout(FileSystem& fs, const std::string& game_folder, const PackageContents& p,
                                  int game_index, const std::string& chosen_model) {
    ModLoaderLayout layout;
    layout.presence = detect_mod_loader(fs, game_folder);
    if (!layout.presence.installed) return layout;
    if (!layout.presence.switched_off.empty()) {
        layout.why = extra_text(ExtraText::mod_loader_plugin_off, layout.presence.switched_off);
        return layout;
    }
    if ((layout.why = mod_loader_ineligibility(p, game_index))) return layout;
    layout.folder = mod_loader_folder_name(fs, game_folder, p.header.mod_name.text());
    auto readme = mod_loader_readme(p, chosen_model.empty() ? p.header.decoded().model_name : chosen_model);
    if (!readme) {
        layout.why = readme.message();
        return layout;
    }
    layout.readme = std::move(*readme);

    std::vector<std::string> files = mod_files(p);
    if (!layout.readme.empty()) files.push_back(layout.readme_name());
    const std::size_t base = utf8_to_cp1251(game_folder).size() + 1 + std::string(kModLoaderFolder).size() + 1 +
                             layout.folder.size() + 1;
    for (const std::string& file : files)
        if (base + file.size() > kMaxPathBytes) {
            layout.why = extra_text(ExtraText::mod_loader_path_too_long, cp1251_to_utf8(file));
            return layout;
        }
    // Mod Loader compares the names Windows gives it in the ANSI code page with the ini's bytes.
    if (auto ignored = mod_loader_ini_ignores(fs, game_folder, layout.folder, files))
        layout.why = extra_text(ExtraText::mod_loader_ini_ignores, cp1251_to_utf8(*ignored));
    return layout;
}

ModLoaderOffer mod_loader_offer(FileSystem& fs, const std::string& game_folder, const PackageContents& package,
                                int game_index, const std::string& chosen_model) {
    ModLoaderOffer offer;
    if (package.header.install_mode != kInstallerMode) return offer;
    ModLoaderLayout layout = mod_loader_layout(fs, game_folder, package, game_index, chosen_model);
    offer.found = layout.presence.installed;
    if (!offer.found) return offer;
    offer.possible = !layout.why;
    if (layout.why) offer.reason = extra_text(ExtraText::mod_loader_not_used, *layout.why);
    return offer;
}

namespace {

// Bounds of the walk through mod folders: a hostile or looping tree costs no more than this.
constexpr int kMaxShadowDepth = 16;
constexpr std::size_t kMaxShadowFiles = 100000;

// Paths here are the file system's (UTF-8); names are compared, and the settings asked, in the bytes
// Mod Loader sees (Windows-1251).
struct ShadowWalk {
    FileSystem& fs;
    const std::string& game_folder;
    const Profiles& profiles;
    std::vector<ModLoaderShadow>& out;
    std::map<std::string, std::string> entries;  // lower-case name -> name
    std::map<DataFileKind, std::string> keys;    // data file -> the vehicle's key
    std::size_t files = 0;

    void add(const std::string& mod, const std::string& file, const std::string& hides) {
        if (profiles_ignore(profiles, normalized(utf8_to_cp1251(mod)), {utf8_to_cp1251(file)})) return;
        out.push_back({mod, file, cp1251_to_utf8(hides)});
    }

    void text_file(const std::string& mod, const std::string& file, const std::string& full) {
        auto size = fs.size_of(full);
        if (!size || *size > kModLoaderReadmeLimit || !fs.regular_file(full)) return;
        auto bytes = read_whole_file(fs, full);
        if (!bytes) return;
        const std::string text(bytes->begin(), bytes->end());
        std::set<std::string> said;
        for (std::size_t at = 0; at <= text.size();) {
            std::size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            const ModLoaderLineRead read = mod_loader_read_line(mod_loader_trim_line(text.substr(at, end - at)));
            at = end + 1;
            if (!read.kind) continue;
            auto key = keys.find(*read.kind);
            if (key == keys.end() || lower(read.key) != lower(key->second)) continue;
            // The readme lines of a mod stand for San Andreas's files, named as that game names them.
            const std::string hides = std::string(data_file_name(*read.kind, kSanAndreas)) + ": " + key->second;
            if (said.insert(hides).second) add(mod, file, hides);
        }
    }

    // `inside`: the folder's path inside the mod folder, empty for the mod folder itself.
    void folder(const std::string& mod, const std::string& inside, int depth, bool archive_folder) {
        const std::string mod_path = join_path(join_path(game_folder, kModLoaderFolder), mod);
        auto names = fs.list_folder(inside.empty() ? mod_path : join_path(mod_path, inside));
        if (!names) return;
        std::sort(names->begin(), names->end());
        for (const std::string& name : *names) {
            if (++files > kMaxShadowFiles) return;
            const std::string rel = inside.empty() ? name : inside + "\\" + name;
            const std::string full = join_path(mod_path, rel);
            if (auto link = fs.link_below(game_folder, full); !link || !link->empty()) continue;
            const std::string bytes = utf8_to_cp1251(name);
            if (fs.folder_exists(full)) {
                if (depth < kMaxShadowDepth) folder(mod, rel, depth + 1, extension(bytes) == "img");
                continue;
            }
            if (!keys.empty() && extension(bytes) == "txt") text_file(mod, rel, full);
            auto entry = entries.find(lower(bytes));
            if (entry == entries.end() || sprite_plugin_path(utf8_to_cp1251(rel))) continue;
            if (archive_folder ? served_in_archive_folder(bytes) : served_loose(bytes) || effects_plugin_name(bytes))
                add(mod, rel, entry->second);
        }
    }
};

}  // namespace

std::vector<ModLoaderShadow> mod_loader_shadows(FileSystem& fs, const std::string& game_folder,
                                                const ModLoaderTargets& targets) {
    std::vector<ModLoaderShadow> out;
    const ModLoaderPresence presence = detect_mod_loader(fs, game_folder);
    if (!presence.installed || !presence.switched_off.empty()) return out;
    const Profiles profiles = read_profiles(fs, game_folder);
    ShadowWalk walk{fs, game_folder, profiles, out, {}, {}};
    for (const std::string& e : targets.entries) walk.entries.emplace(lower(e), e);
    for (DataFileKind kind : targets.line_kinds) {
        auto key = vehicle_key_for(targets.chosen_model, kind);
        if (!key || key->empty()) continue;
        // A vehicles.ide line goes by its model number, the first field of the row's line.
        std::string k(*key);
        if (kind == DataFileKind::vehicles) k = k.substr(0, k.find_first_not_of("0123456789"));
        if (!k.empty()) walk.keys[kind] = k;
    }
    if (walk.entries.empty() && walk.keys.empty()) return out;
    const std::string root = join_path(game_folder, kModLoaderFolder);
    auto mods = fs.list_folder(root);
    if (!mods) return out;
    std::sort(mods->begin(), mods->end());
    for (const std::string& mod : *mods) {
        const std::string full = join_path(root, mod);
        if (mod.empty() || mod[0] == '.' || !fs.folder_exists(full)) continue;
        if (auto link = fs.link_below(game_folder, full); !link || !link->empty()) continue;
        walk.folder(mod, "", 1, false);
    }
    return out;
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
