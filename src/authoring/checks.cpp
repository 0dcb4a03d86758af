#include "authoring/checks.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <tuple>

#include "base/codepage.h"
#include "base/text.h"
#include "catalogue/vehicles.h"
#include "datafiles/model_names.h"
#include "datafiles/text_edit.h"
#include "datafiles/vehicle_lines.h"
#include "authoring/manifest.h"
#include "authoring/manifest_layout.h"
#include "authoring/model_findings.h"
#include "authoring/pictures.h"
#include "install/mod_loader.h"
#include "install/mod_loader_lines.h"
#include "language/extra_texts.h"
#include "language/language.h"
#include "package/paths.h"

namespace mv::authoring {
namespace {

using nlohmann::json;

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The comma-separated fields of a data line, trimmed; a comma at the very end (the stock Squalo
// line has one) opens no field.
std::vector<std::string> comma_fields(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        auto comma = text.find(',', start);
        out.push_back(trim(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start)));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (out.size() > 1 && out.back().empty()) out.pop_back();
    if (out.size() == 1 && out[0].empty()) out.clear();
    return out;
}

std::vector<std::string> blank_fields(std::string_view text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_blank(text[i])) ++i;
        std::size_t start = i;
        while (i < text.size() && !is_blank(text[i])) ++i;
        if (i > start) out.emplace_back(text.substr(start, i - start));
    }
    return out;
}

// ---- the stock data, from the reference folder or built in ----

std::optional<Lines> stock_file(FileSystem& fs, const std::string& reference, const std::string& name) {
    if (reference.empty()) return std::nullopt;
    std::string path = reference + "\\" + name;
    if (!fs.file_exists(path)) return std::nullopt;
    auto lines = read_text_file(fs, path);
    if (!lines) return std::nullopt;
    return *lines;
}

bool is_boat_layout(std::string_view display_name) {
    // The Skimmer is a seaplane: its stock line has the boats' layout, without wheels.
    if (display_name == "Skimmer") return true;
    int row = find_vehicle_index(display_name);
    if (row < 0) return false;
    auto f = comma_fields(kVehicleCatalogue[static_cast<std::size_t>(row)].ide_prefix);
    return f.size() >= 4 && lower(f[3]) == "boat";
}

// Plausible settings, laid out as the stock lines of each file are.
std::string builtin_text(std::string_view display_name, DataFileKind kind) {
    switch (kind) {
        case DataFileKind::vehicles: {
            std::string text = is_boat_layout(display_name) ? "null,\tignore,\t\t10,\t0,\t0"
                                                            : "null,\tnormal, \t10,\t0,\t0,\t\t-1, 0.7, 0.7,\t\t0";
            // A key that holds the animation group as well (the Utility Van's "van") leaves the
            // settings one field fewer.
            const int row = find_vehicle_index(display_name);
            if (row >= 0 && comma_fields(kVehicleCatalogue[static_cast<std::size_t>(row)].ide_prefix).size() > 6)
                text.erase(0, text.find_first_not_of(" \t", text.find(',') + 1));
            return text;
        }
        case DataFileKind::handling:
            return "1500.0    3500.0   2.0    0.0 0.0 -0.10 75  0.75 0.85 0.52 \t5 165.0 24.0 8.0  R P \t8.5   "
                   "0.52 0 30.0  \t1.0  0.12  0.0   0.27 -0.17 0.5  0.55\t\t0.2  0.56 35000 \t0\t\t\t400000\t\t0  1\t0";
        case DataFileKind::carcols:
            return section_header(display_name, kind) == "car4" ? "1,1,1,1, 3,3,3,3" : "1,1, 3,3, 6,6, 0,0";
        case DataFileKind::carmods:
            break;
    }
    return {};
}

// The settings part of the model's stock line (without its key), or nothing. The stock files are
// read as loosely as the game reads them, not as the installer finds a line to replace: a handling
// line by its first word, a colour or mods line by its name before the comma, in any case.
std::optional<std::string> stock_text(const Lines& lines, std::string_view display_name, DataFileKind kind) {
    auto key = vehicle_key_for(display_name, kind);
    if (!key || key->empty()) return std::nullopt;
    for (const std::string& line : lines) {
        if (kind == DataFileKind::vehicles) {
            if (line.starts_with(*key)) return trim(std::string_view(line).substr(key->size()));
        } else if (kind == DataFileKind::handling) {
            if (line.empty() || std::string_view(";!$%^&#").find(line[0]) != std::string_view::npos) continue;
            auto f = blank_fields(line);
            if (!f.empty() && f[0] == *key) {
                auto at = line.find(f[0]);
                return trim(std::string_view(line).substr(at + f[0].size()));
            }
        } else {
            auto comma = line.find(',');
            if (comma != std::string::npos && lower(trim(std::string_view(line).substr(0, comma))) == lower(std::string(*key)))
                return trim(std::string_view(line).substr(comma + 1));
        }
    }
    return std::nullopt;
}

// The settings text of a kind for the model: its stock line when the reference data (San
// Andreas's files, under their names) holds one, else the built-in line; nothing when the model has
// no line of that kind.
std::optional<std::string> settings_text(FileSystem& fs, const std::string& reference, std::string_view display_name,
                                         DataFileKind kind) {
    if (auto lines = stock_file(fs, reference, std::string(data_file_word(kind))))
        return stock_text(*lines, display_name, kind);
    return builtin_text(display_name, kind);
}

// The game's tuning parts, lower case and without ".dff".
class PartList {
public:
    PartList(FileSystem& fs, const std::string& reference) {
        auto lines = stock_file(fs, reference, "veh_mods.ide");
        if (!lines) return;
        from_reference_ = true;
        for (const std::string& line : *lines) {
            auto f = comma_fields(line);
            if (f.size() >= 2 && !f[0].empty() && std::isdigit(static_cast<unsigned char>(f[0][0])))
                names_.insert(lower(f[1]));
        }
    }

    bool contains(std::string name) const {
        name = lower(name);
        if (name.size() > 4 && name.ends_with(".dff")) name.resize(name.size() - 4);
        if (from_reference_) return names_.count(name) > 0;
        // The installer's own table: a part it knows is either left out for a vehicle that cannot
        // be tuned (a vehicle's own part) or left out for a tuning vehicle (a shared part).
        std::string a = name + ".dff", b = a;
        return !map_tuning_part(a, "") || !map_tuning_part(b, "Elegy");
    }

private:
    bool from_reference_ = false;
    std::set<std::string> names_;
};

bool looks_like_part(const std::string& name) {
    static const char* families[] = {"exh_", "fbmp_", "rbmp_", "rf_",  "spl_",  "wg_l_", "wg_r_", "nto_",
                                     "bnt_", "bntl_", "lgt_",  "misc_", "bbb_", "fbb_",  "wheel_"};
    std::string n = lower(name);
    for (const char* f : families)
        if (n.starts_with(f)) return true;
    return false;
}

// The catalogue's name (display name, or the model key's row) a name not in it is nearly: at an edit
// distance of one (two for a name of six letters or more), without regard to case; the closest, the
// first in the catalogue of equally close ones.
std::size_t edit_distance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

std::optional<std::string> nearest_model(const std::string& name) {
    const std::string given = lower(name);
    const std::size_t most = given.size() >= 6 ? 2 : 1;
    std::optional<std::string> best;
    std::size_t best_distance = most + 1;
    for (int row = 0; row < kVehicleCount; ++row) {
        const VehicleRecord& r = kVehicleCatalogue[static_cast<std::size_t>(row)];
        for (std::string candidate : {std::string(r.display_name), std::string(r.model_name)}) {
            if (candidate.empty()) continue;
            const std::size_t d = edit_distance(given, lower(candidate));
            if (d < best_distance) best_distance = d, best = r.display_name;
        }
    }
    return best;
}

// ---- what marvenko new writes as examples ----

// A new mod's name is the model's, then this.
constexpr std::string_view kExampleModName = " (my mod)";

struct Example {
    const char* field;
    std::string_view text;
};
constexpr Example kExamples[] = {
    {"description", "What the mod changes, shown to the player before the installation."},
    {"author", "Your name"},
    {"email", "you@example.com"},
    {"site", "https://example.com/"},
};

// Models whose built-in lines show every layout the kit writes: a car's, a boat's, the van's whose
// key holds the animation group.
constexpr const char* kLayoutModels[] = {"Admiral", "Reefer", "Utility Van"};

// ---- pictures ----

const char* kind_title(const std::string& kind) {
    if (kind == "jpg") return "JPEG";
    if (kind == "png") return "PNG";
    if (kind == "gif") return "GIF";
    return "BMP";
}

const char* magic_text(const std::string& kind) {
    if (kind == "jpg") return "FF D8 FF";
    if (kind == "png") return "89 'PNG' 0D 0A 1A 0A";
    if (kind == "gif") return "'GIF87a' or 'GIF89a'";
    return "'BM'";
}

std::optional<std::pair<long, long>> picture_size(const std::string& kind, const Bytes& b) {
    auto be16 = [&](std::size_t i) { return static_cast<long>(b[i] << 8 | b[i + 1]); };
    auto be32 = [&](std::size_t i) { return static_cast<long>(static_cast<std::uint32_t>(b[i]) << 24 | b[i + 1] << 16 | b[i + 2] << 8 | b[i + 3]); };
    auto le16 = [&](std::size_t i) { return static_cast<long>(b[i] | b[i + 1] << 8); };
    auto le32 = [&](std::size_t i) { return static_cast<long>(static_cast<std::int32_t>(b[i] | b[i + 1] << 8 | b[i + 2] << 16 | static_cast<std::uint32_t>(b[i + 3]) << 24)); };
    if (kind == "png" && b.size() >= 24) return std::pair{be32(16), be32(20)};
    if (kind == "gif" && b.size() >= 10) return std::pair{le16(6), le16(8)};
    if (kind == "bmp" && b.size() >= 26) {
        if (le32(14) == 12) return std::pair{le16(18), le16(20)};
        return std::pair{std::labs(le32(18)), std::labs(le32(22))};
    }
    if (kind == "jpg") {
        // Segments from the start-of-image marker on; a start-of-frame marker holds the size.
        std::size_t i = 2;
        while (i + 9 < b.size()) {
            if (b[i] != 0xFF) return std::nullopt;
            std::uint8_t m = b[i + 1];
            if (m == 0xFF) { ++i; continue; }
            if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) return std::pair{be16(i + 7), be16(i + 5)};
            if (m == 0xD9 || m == 0xDA) return std::nullopt;
            i += 2 + static_cast<std::size_t>(be16(i + 2));
        }
    }
    return std::nullopt;
}

// ---- the check ----

class Checker {
public:
    Checker(FileSystem& fs, std::string base, std::string reference)
        : fs_(fs), base_(std::move(base)), reference_(std::move(reference)), parts_(fs_, reference_) {}

    std::vector<Finding> run(const json& j) {
        if (!j.is_object()) return std::move(findings_);
        model_ = j.contains("model_name") && j["model_name"].is_string() ? j["model_name"].get<std::string>() : "";
        if (!model_.empty() && find_vehicle_index(model_) < 0) {
            if (auto near = nearest_model(model_)) warn("model_name", FindingCode::unknown_model_near, {model_, *near});
            else warn("model_name", FindingCode::unknown_model, {model_});
            model_.clear();
        }
        // A mod as New wrote it is told the examples to replace first; what it lacks of files after,
        // as the files it names but does not hold yet are told only once its texts are whole.
        const bool examples_left = examples(j);
        auto listed = [&](const char* name) { return j.contains(name) && j[name].is_array() && !j[name].empty(); };
        if (!examples_left && !listed("img_imports") && !listed("file_copies"))
            error("img_imports", FindingCode::nothing_to_install);
        each(j, "thumbnails", [&](const json& t, const std::string& where) { picture(t, where); });
        each(j, "img_imports", [&](const json& r, const std::string& where) {
            game_path(r, "archive", where);
            if (r.contains("name") && r["name"].is_string()) import_name(r["name"].get<std::string>(), where + ".name");
            model_file(r, r.is_object() && r.contains("name") ? r["name"] : json(), where, false);
        });
        // What a mod deletes, the uninstaller does not bring back (it keeps only what the mod
        // replaces): the author is told, so that a replacement is chosen where one would do.
        each(j, "img_removes", [&](const json& r, const std::string& where) {
            if (game_path(r, "archive", where)) warn(where, FindingCode::removed_entry_stays_gone);
        });
        each(j, "file_copies", [&](const json& r, const std::string& where) {
            game_path(r, "path", where);
            if (r.is_object() && r.contains("path") && r["path"].is_string()) {
                std::string path = r["path"].get<std::string>();
                model_file(r, path.substr(path.find_last_of("\\/") == std::string::npos ? 0 : path.find_last_of("\\/") + 1),
                           where, true);
            }
        });
        each(j, "file_deletes", [&](const json& r, const std::string& where) {
            if (r.is_string() ? game_path_value(r.get<std::string>(), where) : game_path(r, "path", where))
                warn(where, FindingCode::deleted_file_stays_gone);
        });
        each(j, "text_edits", [&](const json& r, const std::string& where) {
            game_path(r, "path", where);
            text_edit(r, where);
        });
        each(j, "settings_lines", [&](const json& r, const std::string& where) { settings_line(r, where); });
        for (Finding& f : check_model_files(fs_, models_)) findings_.push_back(std::move(f));
        return std::move(findings_);
    }

private:
    template <typename F>
    void each(const json& j, const char* name, F f) {
        if (!j.contains(name) || !j[name].is_array()) return;
        for (std::size_t i = 0; i < j[name].size(); ++i) f(j[name][i], std::string(name) + "[" + std::to_string(i) + "]");
    }

    // A file the record puts into the game under `name`, for the model files' check.
    void model_file(const json& r, const json& name, const std::string& where, bool loose) {
        if (!name.is_string() || !r.contains("file") || !r["file"].is_string()) return;
        models_.push_back({where + ".file", name.get<std::string>(), resolve(r["file"].get<std::string>()), loose});
    }

    std::string resolve(const std::string& file) const {
        return (!file.empty() && (file[0] == '/' || file[0] == '\\' || (file.size() > 1 && file[1] == ':')))
                   ? file
                   : join_path(base_, file);
    }

    void warn(const std::string& where, FindingCode code, std::vector<FindingArg> args = {}) {
        findings_.push_back({Severity::warning, where, code, std::move(args)});
    }
    void error(const std::string& where, FindingCode code, std::vector<FindingArg> args = {}) {
        findings_.push_back({Severity::error, where, code, std::move(args)});
    }

    // True when the path stays in the game folder.
    bool game_path(const json& r, const char* name, const std::string& where) {
        if (r.is_object() && r.contains(name) && r[name].is_string())
            return game_path_value(r[name].get<std::string>(), where + "." + name);
        return false;
    }

    bool game_path_value(std::string p, const std::string& where) {
        std::replace(p.begin(), p.end(), '/', '\\');
        // Told with the path as written (UTF-8); the check looks at ASCII only, the same in both.
        if (const PathFault fault = path_fault(p); fault != PathFault::none) {
            error(where, FindingCode::outside_game_folder, {p, path_fault_words(fault)});
            return false;
        }
        return true;
    }

    void import_name(const std::string& name, const std::string& where) {
        if (model_.empty()) return;
        std::string n = lower(name);
        std::set<std::string> own;
        std::string listed;
        for (int index = 0; index <= 4; ++index) {
            auto names = model_file_names(model_, index, kSanAndreas);
            if (!names) continue;
            if (index == 0) own.insert(names->first), listed = names->first + ", " + names->second;
            own.insert(names->second);
        }
        if (own.count(n) || parts_.contains(n)) return;
        if (looks_like_part(n)) {
            warn(where, FindingCode::looks_like_part, {name});
            return;
        }
        warn(where, FindingCode::not_named_after_model, {name, model_, listed});
    }

    // The texts marvenko new writes as examples, still there; whether there was one.
    bool examples(const json& j) {
        const std::size_t before = findings_.size();
        auto is = [&](const char* field, std::string_view example) {
            return j.contains(field) && j[field].is_string() && j[field].get<std::string>() == example;
        };
        if (j.contains("mod_name") && j["mod_name"].is_string() && j["mod_name"].get<std::string>().ends_with(kExampleModName))
            error("mod_name", FindingCode::placeholder, {j["mod_name"].get<std::string>()});
        for (const Example& e : kExamples)
            if (is(e.field, e.text)) error(e.field, FindingCode::placeholder, {std::string(e.text)});
        return findings_.size() > before;
    }

    // A settings line marvenko new wrote for another vehicle (or for any): told with the line the
    // model has, the game's from the reference data, else the built-in layout.
    void another_models_line(const std::string& text, DataFileKind kind, const std::string& expected,
                             const std::string& at) {
        const std::string line = cp1251_to_utf8(expected);
        if (model_.empty() || expected.empty() || trim(text) == trim(line)) return;
        const std::string file(data_file_word(kind));
        const bool generic = std::any_of(std::begin(kLayoutModels), std::end(kLayoutModels), [&](const char* m) {
            return trim(text) == trim(cp1251_to_utf8(builtin_text(m, kind)));
        });
        const std::optional<Lines>& stock = this->stock(file);
        if (!stock) {
            if (generic) warn(at, FindingCode::generic_line_unknown, {file, model_, line});
            return;
        }
        if (generic) return warn(at, FindingCode::generic_line, {file, model_, line});
        for (int row = 0; row < kVehicleCount; ++row) {
            const std::string other = kVehicleCatalogue[static_cast<std::size_t>(row)].display_name;
            if (other == model_) continue;
            if (auto t = stock_text(*stock, other, kind); t && !t->empty() && trim(cp1251_to_utf8(*t)) == trim(text))
                return warn(at, FindingCode::other_models_line, {file, other, model_, line});
        }
    }

    void part_list(std::string_view text, const std::string& where) {
        for (const std::string& part : comma_fields(text))
            if (!part.empty() && !parts_.contains(part))
                warn(where, FindingCode::not_a_part, {part});
    }

    void settings_line(const json& r, const std::string& where) {
        if (!r.is_object() || !r.contains("text") || !r["text"].is_string() || !r.contains("file_type")) return;
        std::optional<DataFileKind> known;
        const json& t = r["file_type"];
        if (t.is_number_unsigned() && t.get<std::uint64_t>() < kDataFileKinds.size())
            known = data_file_kind(static_cast<long long>(t.get<std::uint64_t>()));
        for (DataFileKind k : kDataFileKinds)
            if (t.is_string() && t.get<std::string>() == data_file_word(k)) known = k;
        if (!known) return;
        const DataFileKind kind = *known;
        const std::string text = r["text"].get<std::string>();
        const std::string at = where + ".text";
        if (kind == DataFileKind::carmods) return part_list(text, at);

        std::string expected_text;
        if (!model_.empty()) {
            const std::optional<Lines>& lines = stock(std::string(data_file_word(kind)));
            auto e = lines ? stock_text(*lines, model_, kind) : builtin_text(model_, kind);
            if (e) expected_text = *e;
        }
        if (kind == DataFileKind::vehicles || kind == DataFileKind::handling)
            another_models_line(text, kind, expected_text, at);
        if (kind == DataFileKind::vehicles) {
            std::set<std::size_t> allowed;
            if (!expected_text.empty()) allowed.insert(comma_fields(expected_text).size());
            else
                allowed = {comma_fields(builtin_text("Admiral", kind)).size(),
                           comma_fields(builtin_text("Reefer", kind)).size()};
            std::size_t n = comma_fields(text).size();
            if (!allowed.count(n)) {
                if (allowed.size() > 1)
                    warn(at, FindingCode::vehicles_fields_any,
                         {std::to_string(n), std::to_string(*allowed.rbegin()), std::to_string(*allowed.begin())});
                else
                    warn(at, FindingCode::vehicles_fields, {std::to_string(n), model_, std::to_string(*allowed.rbegin())});
            }
        } else if (kind == DataFileKind::handling) {
            std::size_t want = blank_fields(expected_text.empty() ? builtin_text("Admiral", kind) : expected_text).size();
            std::size_t n = blank_fields(text).size();
            if (n != want)
                warn(at, FindingCode::handling_fields, {std::to_string(n), std::to_string(want)});
        } else {
            std::size_t group = !model_.empty() && section_header(model_, kind) == "car4" ? 4 : 2;
            // The game reads the numbers between commas or blanks: two stock lines lack a comma.
            std::vector<std::string> f;
            for (const std::string& c : comma_fields(text))
                for (std::string& n : c.empty() ? std::vector<std::string>{c} : blank_fields(c)) f.push_back(std::move(n));
            bool numbers = std::all_of(f.begin(), f.end(), [](const std::string& s) {
                return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
            });
            if (f.empty() || f.size() % group || !numbers)
                warn(at, group == 4 ? FindingCode::carcols_fours : FindingCode::carcols_pairs,
                     {std::to_string(f.size()),
                      model_.empty() ? FindingArg{local_text(FindingCode::a_vehicle)} : FindingArg{model_}});
        }
    }

    void text_edit(const json& r, const std::string& where) {
        if (!r.is_object() || !r.contains("path") || !r["path"].is_string() || !r.contains("rules") ||
            !r["rules"].is_array())
            return;
        std::string path = r["path"].get<std::string>();
        std::replace(path.begin(), path.end(), '/', '\\');
        // The installer opens the path as a text file; a folder stops the installation half-way.
        if (path.empty() || path.back() == '\\')
            error(where + ".path", FindingCode::path_is_folder);
        std::string name = lower(path.substr(path.find_last_of('\\') == std::string::npos ? 0 : path.find_last_of('\\') + 1));
        const bool carmods = name == data_file_word(DataFileKind::carmods);
        std::optional<Lines> lines = stock(name);  // a copy: the rules are tried on it one after another
        const bool handling = is_handling_file_path(path);
        for (std::size_t k = 0; k < r["rules"].size(); ++k) {
            const json& rule = r["rules"][k];
            std::string at = where + ".rules[" + std::to_string(k) + "]";
            if (!rule.is_object()) continue;
            auto text_of = [&](const char* f) {
                return rule.contains(f) && rule[f].is_string() ? utf8_to_cp1251(rule[f].get<std::string>()) : std::string();
            };
            std::string pattern = text_of("pattern"), new_text = text_of("new_text");
            // An empty pattern names no line: it would change every line of the file, or none.
            if (pattern.empty())
                error(at + ".pattern", FindingCode::empty_pattern);
            if (carmods && !new_text.empty()) {
                auto comma = new_text.find(',');
                if (comma != std::string::npos) part_list(std::string_view(new_text).substr(comma + 1), at + ".new_text");
            }
            if (!lines) continue;
            const int match_number = code(rule, "match", kMatchNames);
            const int action_number = code(rule, "action", kActionNames);
            if (match_number < 0 || action_number < 0) continue;
            const auto match = static_cast<MatchCode>(match_number);
            const auto action = static_cast<ActionCode>(action_number);
            bool found = std::any_of(lines->begin(), lines->end(), [&](const std::string& line) {
                return line_matches(line, pattern, match, handling && match == MatchCode::begins);
            });
            if (!found) {
                warn(at + ".pattern", FindingCode::matches_no_line, {name});
                continue;
            }
            // Later rules see the file as this one leaves it, as in an installation.
            TextEditRecord one{LengthText::composed(path),
                               {TextEditRule{match, action, pattern.empty() ? "" : pattern + '\0',
                                             new_text.empty() ? "" : new_text + '\0'}}};
            apply_text_edit_rules(*lines, one);
        }
    }

    // A code given by its number or its word (`names` in the order of the numbers); -1 for none.
    static int code(const json& r, const char* name, std::span<const std::string_view> names) {
        if (!r.contains(name)) return -1;
        const json& v = r[name];
        if (v.is_number_unsigned() && v.get<std::uint64_t>() < names.size()) return static_cast<int>(v.get<std::uint64_t>());
        for (std::size_t i = 0; i < names.size(); ++i)
            if (v.is_string() && v.get<std::string>() == names[i]) return static_cast<int>(i);
        return -1;
    }

    void picture(const json& t, const std::string& where) {
        std::string file = t.is_string() ? t.get<std::string>()
                           : t.is_object() && t.contains("file") && t["file"].is_string() ? t["file"].get<std::string>()
                                                                                             : std::string();
        if (file.empty()) return;
        std::string ext;
        if (t.is_object() && t.contains("extension") && t["extension"].is_string()) ext = t["extension"].get<std::string>();
        else if (auto dot = file.find_last_of('.'); dot != std::string::npos) ext = file.substr(dot + 1);
        ext = lower(ext);
        if (ext == "jpeg" || ext == "jpe") ext = "jpg";
        std::string path = resolve(file);
        auto size = fs_.size_of(path);
        if (!fs_.file_exists(path) || !size || *size > (64u << 20)) return;  // the build reports it
        auto bytes = read_whole_file(fs_, path);
        if (!bytes) return;
        std::string kind = picture_kind(*bytes);
        if (ext != "jpg" && ext != "png" && ext != "gif" && ext != "bmp") {
            warn(where, FindingCode::picture_extension, {ext});
        } else if (kind.empty()) {
            warn(where, FindingCode::not_a_picture, {file, kind_title(ext), magic_text(ext)});
        } else if (kind != ext) {
            warn(where, FindingCode::picture_other_kind, {file, kind_title(kind), kind_title(ext)});
        }
        if (kind.empty()) return;
        if (auto wh = picture_size(kind, *bytes); wh && (wh->first > kPreviewWidth || wh->second > kPreviewHeight))
            warn(where, FindingCode::picture_too_large,
                 {file, std::to_string(wh->first), std::to_string(wh->second), std::to_string(kPreviewWidth),
                  std::to_string(kPreviewHeight)});
    }

    // A stock file of the reference data, read once a check: every settings line and text edit
    // asks for them again.
    const std::optional<Lines>& stock(const std::string& name) {
        auto it = stock_.find(name);
        if (it == stock_.end()) it = stock_.emplace(name, stock_file(fs_, reference_, name)).first;
        return it->second;
    }

    FileSystem& fs_;
    std::string base_;
    std::string reference_;
    PartList parts_;
    std::string model_;
    std::vector<Finding> findings_;
    std::vector<ModelFileRef> models_;
    std::map<std::string, std::optional<Lines>> stock_;
};

// A text of the installer's in each language: `said(language)` for the four.
template <class Said>
LocalText in_each_language(Said said) {
    LocalText out;
    for (int l = 0; l < kLanguageCount; ++l) out[static_cast<std::size_t>(l)] = said(l);
    return out;
}

// Whether the installer offers the Mod Loader way for the built package: the reason it will not
// (at the first record of the list that is the reason, when it is one), and each settings line the
// loader's readers would not take as the installer writes it for the manifest's model; the reasons
// in the installer's own words, in each language.
void mod_loader_findings(FileSystem& fs, const Manifest& m, std::vector<Finding>& out) {
    auto p = package_of(fs, m);
    if (!p) {
        out.push_back({Severity::error, "", FindingCode::package_refused, {p.message()}});
        return;
    }
    if (auto why = mod_loader_ineligibility(*p, m.game_index, kEnglish)) {
        std::string where;
        using Reason = std::tuple<ExtraText, const char*, std::size_t>;
        for (auto [text, list, count] : {Reason{ExtraText::mod_loader_removes_entries, "img_removes", m.img_removes.size()},
                                         Reason{ExtraText::mod_loader_deletes_files, "file_deletes", m.file_deletes.size()},
                                         Reason{ExtraText::mod_loader_edits_text, "text_edits", m.text_edits.size()}})
            if (count && *why == extra_text(kEnglish, text)) where = std::string(list) + "[0]";
        for (std::size_t i = 0; where.empty() && i < m.img_imports.size(); ++i)
            if (*why == extra_text(kEnglish, ExtraText::mod_loader_other_archive,
                                   package_relative_path(m.img_imports[i].archive_path.text())))
                where = "img_imports[" + std::to_string(i) + "].archive";
        // A file the loader's plugins would not take is named by its path in the game folder.
        for (std::size_t i = 0; where.empty() && i < m.file_copies.size(); ++i)
            if (why->find(package_relative_path(m.file_copies[i].path.text())) != std::string::npos)
                where = "file_copies[" + std::to_string(i) + "].path";
        for (std::size_t i = 0; where.empty() && i < m.img_imports.size(); ++i)
            if (why->find(cp1251_to_utf8(until_nul(m.img_imports[i].entry_name))) != std::string::npos)
                where = "img_imports[" + std::to_string(i) + "].name";
        out.push_back({Severity::warning, where, FindingCode::mod_loader_not_offered,
                       {in_each_language([&](int l) { return mod_loader_ineligibility(*p, m.game_index, l).value_or(""); })}});
    }

    const std::string model = p->header.decoded().model_name;
    if (find_vehicle_index(model) < 0) return;  // named by the check of model_name
    bool told = false;
    for (std::size_t i = 0; i < p->settings_lines.size(); ++i) {
        const auto& r = p->settings_lines[i];
        const std::optional<DataFileKind> kind = data_file_kind(r.file_type);
        const auto key = kind ? vehicle_key_for(model, *kind) : std::nullopt;
        if (!key || key->empty()) continue;
        if (auto line = mod_loader_vehicle_line(model, *kind, until_nul(r.text), kEnglish); !line) {
            const std::string where = "settings_lines[" + std::to_string(i) + "].text";
            out.push_back({Severity::warning, where, FindingCode::mod_loader_not_offered,
                           {in_each_language([&](int l) {
                               auto said = mod_loader_vehicle_line(model, *kind, until_nul(r.text), l);
                               return said ? std::string() : said.message();
                           })}});
            told = true;
        }
    }
    // What no single line says: the lines together longer than the loader reads.
    if (!told)
        if (auto readme = mod_loader_readme(*p, model, kEnglish); !readme)
            out.push_back({Severity::warning, "settings_lines", FindingCode::mod_loader_not_offered,
                           {in_each_language([&](int l) {
                               auto said = mod_loader_readme(*p, model, l);
                               return said ? std::string() : said.message();
                           })}});
}

}  // namespace

std::vector<Finding> check_manifest(FileSystem& fs, const std::string& json_text, const std::string& base_folder,
                                    const std::string& reference_data) {
    auto parsed = parse_manifest_json(json_text);
    if (!parsed) return {std::get<Finding>(parse_manifest_or_finding(fs, json_text, base_folder, kSanAndreas))};
    json j = std::move(*parsed);
    std::vector<Finding> findings;
    try {
        findings = Checker(fs, base_folder, reference_data).run(j);
    } catch (const json::exception& e) {
        findings.push_back({Severity::error, "", FindingCode::as_told, {std::string(e.what())}});
    }
    // What the package itself cannot hold; a path outside the game folder was named above already.
    if (has_errors(findings)) return findings;
    auto m = parse_manifest_or_finding(fs, json_text, base_folder, kSanAndreas);
    if (auto* refused = std::get_if<Finding>(&m)) findings.push_back(std::move(*refused));
    else mod_loader_findings(fs, std::get<Manifest>(m), findings);
    return findings;
}

std::vector<Finding> check_manifest_file(FileSystem& fs, const std::string& manifest_path,
                                         const std::string& reference_data) {
    auto bytes = read_whole_file(fs, manifest_path);
    if (!bytes) return {{Severity::error, "", FindingCode::cannot_read, {bytes.message()}}};
    return check_manifest(fs, std::string(bytes->begin(), bytes->end()), folder_of(manifest_path), reference_data);
}

Result<std::string> new_manifest_text(FileSystem& fs, const std::string& display_name,
                                      const std::string& reference_data) {
    int row = find_vehicle_index(display_name);
    if (row < 0) {
        std::string message = "\"" + display_name + "\" is not a model of the catalogue";
        if (auto near = nearest_model(display_name)) message += "; did you mean \"" + *near + "\"?";
        return make_error(message + " (marvenko catalogue lists the display names)");
    }
    const VehicleRecord& r = kVehicleCatalogue[static_cast<std::size_t>(row)];
    auto names = model_file_names(display_name, 0, kSanAndreas);
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    auto field = [&](const char* k, nlohmann::ordered_json v) { o[k] = std::move(v); };
    auto example = [](const char* name) {
        for (const Example& e : kExamples)
            if (std::string_view(e.field) == name) return std::string(e.text);
        return std::string();
    };
    field("mod_name", display_name + std::string(kExampleModName));
    field("description", example("description"));
    field("model_name", display_name);
    field("author", example("author"));
    field("email", example("email"));
    field("site", example("site"));
    field("converter", "");
    field("uploader", "");
    field("thumbnails", nlohmann::ordered_json::array({"pictures/1.jpg"}));
    auto imports = nlohmann::ordered_json::array();
    if (names)
        for (const std::string& n : {names->first, names->second}) {
            nlohmann::ordered_json e;
            e["archive"] = "models\\gta3.img";
            e["name"] = n;
            e["file"] = "files/" + n;
            imports.push_back(e);
        }
    field("img_imports", imports);
    field("img_removes", nlohmann::ordered_json::array());
    field("file_copies", nlohmann::ordered_json::array());
    field("file_deletes", nlohmann::ordered_json::array());
    field("text_edits", nlohmann::ordered_json::array());
    auto settings = nlohmann::ordered_json::array();
    if (is_vehicle_category(r.category))
        for (DataFileKind kind : {DataFileKind::vehicles, DataFileKind::handling, DataFileKind::carcols})
            if (auto text = settings_text(fs, reference_data, display_name, kind)) {
                nlohmann::ordered_json e;
                e["file_type"] = data_file_word(kind);
                e["text"] = cp1251_to_utf8(*text);
                settings.push_back(e);
            }
    field("settings_lines", settings);
    field("toolbar_a", "");
    field("toolbar_b", "");

    return manifest_layout(o);
}

Status new_mod(FileSystem& fs, const std::string& folder, const std::string& display_name,
               const std::string& reference_data) {
    if (fs.file_exists(folder)) return make_error("\"" + folder + "\" is a file; give a new or empty folder");
    if (fs.folder_exists(folder)) {
        auto items = fs.list_folder(folder);
        if (!items) return items.error();
        if (!items->empty())
            return make_error("\"" + folder + "\" is not empty; marvenko new writes only into a new or empty folder");
    }
    auto text = new_manifest_text(fs, display_name, reference_data);
    if (!text) return text.error();
    MV_TRY(fs.create_folders(join_path(folder, "files")));
    MV_TRY(fs.create_folders(join_path(folder, "pictures")));
    return write_whole_file(fs, join_path(folder, "mod.json"), text->data(), text->size());
}

}  // namespace mv::authoring
