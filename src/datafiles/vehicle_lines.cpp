/*
 * Puts one vehicle's line into a game data file, either replacing the line that starts with the
 * vehicle's key or adding it below its section header. apply_vehicle_line drives the work: it
 * looks up the key, composes the line, reads the file, lets replace_vehicle_line edit a copy and
 * rewrites the file only if the copy differs. The former line is returned so that the caller can
 * keep it. find_vehicle_line uses the same key test, so it finds the line a replacement would
 * take.
 */
#include "datafiles/vehicle_lines.h"

#include "base/bytes.h"
#include "catalogue/vehicles.h"
#include "package/package.h"

namespace mv {
namespace {

bool is_ascii_alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// An empty key is a prefix of every line, so callers have to rule it out. With the boundary "tug"
// matches "tug,\t1,1", because a comma is neither letter nor digit.
bool line_has_key(std::string_view line, std::string_view key, bool word_boundary) {
    if (line.empty() || !line.starts_with(key)) return false;
    return !(word_boundary && line.size() > key.size() && is_ascii_alnum(line[key.size()]));
}

Error not_in_catalogue(std::string_view display_name) {
    std::string message(1, '"');
    message.append(display_name).append("\" is not a vehicle, weapon or item of the catalogue");
    return make_error(std::move(message));
}

// A bare name needs a boundary after it: without one "monster" would take the lines of monstera
// and monsterb in carcols.dat, and "tug" that of tugstair. A vehicles.ide prefix ends in its own
// comma.
bool keyed_by_bare_name(DataFileKind kind) { return kind != DataFileKind::vehicles; }

}  // namespace

// The functions below use this form without a game row, so they work on the San Andreas paths.
std::string data_file_path(DataFileKind kind) { return data_file_path(kind, kSanAndreas); }

// The name of the section a missing line is added to. An empty result means that a missing line is
// not added at all.
std::string_view section_header(std::string_view display_name, DataFileKind kind) {
    if (kind == DataFileKind::carcols)
        return display_name == "Camper" || display_name == "Squalo" || display_name == "Cement" ? "car4"
                                                                                                : "car";
    if (kind == DataFileKind::carmods) return "mods";
    return {};
}

Result<std::string> compose_vehicle_line(std::string_view display_name, DataFileKind kind, std::string_view text) {
    auto key = vehicle_key_for(display_name, kind);
    if (!key) return not_in_catalogue(display_name);
    std::string line(*key);
    // In carcols and carmods the key is a bare name and needs its comma: "tug" with "1,1" gives
    // "tug,\t1,1". The other kinds get only the TAB.
    line += kind == DataFileKind::carcols || kind == DataFileKind::carmods ? ",\t" : "\t";
    line += until_nul(text);
    // The uninstaller deletes an added line by naming it in a rule, whose texts hold 999 characters.
    if (line.size() > kMaxRuleTextLength - 1)
        return make_error("the " + data_file_path(kind) + " line for \"" +
                          std::string(display_name) + "\" would be " + std::to_string(line.size()) +
                          " characters long; at most " + std::to_string(kMaxRuleTextLength - 1) +
                          " are allowed");
    return line;
}

std::optional<std::string> find_vehicle_line(const Lines& lines, DataFileKind kind, std::string_view key) {
    const bool word_boundary = keyed_by_bare_name(kind);
    for (const auto& line : lines)
        if (line_has_key(line, key, word_boundary)) return line;
    return std::nullopt;
}

// The new line takes the place of the first line with the key, and further lines with that key are
// dropped, so one remains. Returns the first one's text, or an empty string when there was none.
std::string replace_vehicle_line(Lines& lines, DataFileKind kind, std::string_view key, std::string_view new_line,
                                 std::string_view header) {
    const bool word_boundary = keyed_by_bare_name(kind);
    std::string old_line;
    bool replaced = false;
    Lines out;
    out.reserve(lines.size() + 1);
    // The strings are moved out of lines, which holds nothing usable until it is assigned at the
    // end.
    for (auto& line : lines) {
        if (!line_has_key(line, key, word_boundary)) {
            out.push_back(std::move(line));
        } else if (!replaced) {
            replaced = true;
            old_line = std::move(line);
            out.emplace_back(new_line);
        }
    }
    // Reached with a header only when no line had the key. If no line equals the header exactly,
    // nothing is added and the lines stay as they were.
    if (!replaced && !header.empty()) {
        Lines with_added;
        with_added.reserve(out.size() + 1);
        for (auto& line : out) {
            // Compared before the move, which leaves line without its text.
            bool is_header = line == header;
            with_added.push_back(std::move(line));
            if (is_header) with_added.emplace_back(new_line);
        }
        out = std::move(with_added);
    }
    lines = std::move(out);
    return old_line;
}

Result<std::string> apply_vehicle_line(FileSystem& fs, const std::string& game_folder,
                                       std::string_view display_name, DataFileKind kind, std::string_view text,
                                       std::int8_t install_mode) {
    auto key = vehicle_key_for(display_name, kind);
    if (!key) return not_in_catalogue(display_name);
    // Weapons and items have no handling or colour lines. An empty key would begin every line, so
    // the first would be replaced and all the others dropped: the file is not touched at all.
    if (key->empty()) return std::string();

    std::string new_line;
    // In this mode the text is already the whole line, key included, so nothing is put in front of
    // it.
    if (install_mode == kUninstallerMode) {
        new_line = until_nul(text);
    } else {
        auto composed = compose_vehicle_line(display_name, kind, text);
        if (!composed) return composed.error();
        new_line = std::move(*composed);
    }

    std::string path = join_path(game_folder, data_file_path(kind));
    auto lines = read_text_file(fs, path);
    if (!lines) return lines.error();
    Lines edited = *lines;
    std::string old_line =
        replace_vehicle_line(edited, kind, *key, new_line, section_header(display_name, kind));
    // A new line equal to the old one leaves the file unwritten, with its line ends as they were.
    if (edited != *lines) MV_TRY(rewrite_text_file(fs, path, edited));
    // Empty when the line was added or nothing matched, so an empty result is no sign of failure;
    // failures come back as errors.
    return old_line;
}

}  // namespace mv
