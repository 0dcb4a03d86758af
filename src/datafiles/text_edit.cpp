/*
 * Applies a package's line-edit rules to a text file and builds, rule by rule, the record that
 * undoes them. apply_text_edit_rules works on lines in memory only; apply_text_edit wraps it with
 * the path check, the read, the test that the undo record can be stored, and the rewrite, in that
 * order, so a refusal comes before the file is changed. apply_text_edit_record takes the record
 * from a package and hands the undo record to the uninstaller's writer last.
 */
#include "datafiles/text_edit.h"

#include "games/data_files.h"
#include "package/paths.h"

namespace mv {
namespace {

// Plain ranges instead of std::isalnum: the answer does not hang on the locale, and a negative
// char is no problem.
bool is_ascii_alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

// A reversed rule that matches no line: equal to the empty text, and empty lines never match.
TextEditRule inert_rule(ActionCode action) { return {MatchCode::equals, action, std::string(), std::string()}; }

}  // namespace

// The empty-line test comes before all kinds of match; inert_rule relies on it, because its empty
// pattern with equals would otherwise match a blank line.
bool line_matches(std::string_view line, std::string_view pattern, MatchCode match, bool word_boundary) {
    if (line.empty()) return false;
    switch (match) {
        case MatchCode::begins:
            // With the boundary, "ADMIRAL" finds "ADMIRAL 1600" and a line that is just "ADMIRAL",
            // but not "ADMIRAL2". An underscore or other punctuation counts as a boundary.
            if (!line.starts_with(pattern)) return false;
            // "ADMIRAL" must not take the line of a handling name that merely begins with it.
            return !(word_boundary && line.size() > pattern.size() && is_ascii_alnum(line[pattern.size()]));
        case MatchCode::equals:
            return line == pattern;
        case MatchCode::contains:
            return line.find(pattern) != std::string_view::npos;
    }
    // A stored match number outside the three known ones finds no line.
    return false;
}

bool is_handling_file_path(std::string_view relative_path) {
    for (int row = kNoGame; row < static_cast<int>(kGameTraits.size()); ++row)
        if (equal_ignoring_case(relative_path, data_file_path(DataFileKind::handling, row))) return true;
    return false;
}

TextEditRecord apply_text_edit_rules(Lines& lines, const TextEditRecord& record) {
    // The handling file is recognised by its path relative to the game folder; the result holds
    // for all rules of the record.
    const bool handling = is_handling_file_path(package_relative_path(record.path.text()));
    // Rules work on a copy, and the caller's lines are set only at the end.
    Lines work = lines;
    TextEditRecord reversed{record.path, {}};
    reversed.rules.reserve(record.rules.size());
    for (const TextEditRule& rule : record.rules) {
        // Matching and inserting use the text up to its first zero byte, while the undo rule below
        // takes over the stored bytes of new_text, terminator included.
        const std::string pattern = until_nul(rule.pattern);
        const std::string text = until_nul(rule.new_text);
        const bool word_boundary = handling && rule.match == MatchCode::begins;
        const ActionCode undo_action = rule.action == ActionCode::replace ? ActionCode::replace : ActionCode::remove;

        // Stops at the first match; at equal to the line count means none was found.
        std::size_t at = 0;
        while (at < work.size() && !line_matches(work[at], pattern, rule.match, word_boundary)) ++at;
        const bool found = at < work.size();

        // Starts out harmless, and the cases below fill it in only where there is something to
        // undo or a line to replace by itself.
        TextEditRule undo = inert_rule(undo_action);
        bool changed = found;
        switch (rule.action) {
            case ActionCode::replace:
                undo.pattern = rule.new_text;
                if (found) {
                    // The zero byte ends the stored text, as check_reversed_record expects; a
                    // former line "abc" is kept as four bytes.
                    undo.new_text = work[at] + '\0';
                    work[at] = text;
                } else {
                    undo.new_text = rule.new_text;
                }
                break;
            case ActionCode::remove:
                if (found) work.erase(work.begin() + static_cast<std::ptrdiff_t>(at));
                break;
            case ActionCode::insert_before:
            case ActionCode::insert_after:
                if (found) {
                    undo.pattern = rule.new_text;
                    std::size_t pos = rule.action == ActionCode::insert_after ? at + 1 : at;
                    work.insert(work.begin() + static_cast<std::ptrdiff_t>(pos), text);
                }
                break;
            default:
                // No producer writes other actions; such a rule changes nothing.
                changed = false;
                break;
        }
        // The next rule sees the lines as a rewrite and a fresh read would give them.
        if (changed && text.find('\n') != std::string::npos) work = split_lines(join_lines(work));
        // Pushed even for a rule that changed nothing, so rule i of the reversed record always
        // belongs to rule i of the original.
        reversed.rules.push_back(std::move(undo));
    }
    lines = std::move(work);
    return reversed;
}

std::string text_edit_path(const std::string& game_folder, const TextEditRecord& record) {
    return join_path(game_folder, package_relative_path(record.path.text()));
}

// The uninstaller's reader takes no rule text longer than the installer's own line buffers.
Status check_reversed_record(const TextEditRecord& reversed, const std::string& path) {
    for (std::size_t i = 0; i < reversed.rules.size(); ++i) {
        const TextEditRule& r = reversed.rules[i];
        // The limit counts the closing zero byte: a former line of 999 characters takes 1000 bytes
        // and passes, one of 1000 takes 1001 and is refused.
        if (r.pattern.size() > kMaxRuleTextLength || r.new_text.size() > kMaxRuleTextLength)
            return make_error("\"" + path + "\": rule " + std::to_string(i + 1) +
                              " replaces a line longer than " + std::to_string(kMaxRuleTextLength - 1) +
                              " characters, which the uninstaller could not restore; nothing was changed");
        // A rule's text ends at its first zero byte: a former line holding one would come back cut.
        if (!r.new_text.empty() && r.new_text.find('\0') + 1 != r.new_text.size())
            return make_error("\"" + path + "\": rule " + std::to_string(i + 1) +
                              " replaces a line holding a zero byte, which the uninstaller could not restore; "
                              "nothing was changed");
    }
    return {};
}

Result<TextEditRecord> apply_text_edit(FileSystem& fs, const std::string& game_folder,
                                       const TextEditRecord& record, bool for_uninstaller) {
    // Must come before the path is joined and opened, since the record's path comes from the
    // package.
    MV_TRY(check_relative_path(record.path.text(), "text edit: path"));
    std::string path = text_edit_path(game_folder, record);
    auto lines = read_text_file(fs, path);
    if (!lines) return lines.error();
    Lines edited = *lines;
    TextEditRecord reversed = apply_text_edit_rules(edited, record);
    // Has to run before the rewrite: its message promises that nothing was changed.
    if (for_uninstaller) MV_TRY(check_reversed_record(reversed, path));
    // A file no rule changed is not written: its bytes stay exactly as they were, line ends included.
    if (edited != *lines) MV_TRY(rewrite_text_file(fs, path, edited));
    return reversed;
}

Status apply_text_edit_record(FileSystem& fs, const std::string& game_folder, PackageReader& package,
                              unsigned index, PackageWriter* uninstaller) {
    auto record = package.read_text_edit(index);
    if (!record) return record.error();
    // The storage limits matter only when an undo record will be written, so without an
    // uninstaller longer lines may be replaced.
    auto reversed = apply_text_edit(fs, game_folder, *record, uninstaller != nullptr);
    if (!reversed) return reversed.error();
    if (uninstaller) MV_TRY(uninstaller->text_edit(*reversed));
    return {};
}

}  // namespace mv
