/*
 * Flattens the manifest's text edits into one list with a line per rule, and carries changes to a
 * line back into the edit that owns it. rule_at turns a line into an (edit, rule) pair and
 * rule_line goes the other way; both count rules in document order, as the list of lines is built.
 * The position is worked out afresh from the document on each call, so a line number holds only
 * until rules are added, removed or moved.
 */
#include "studio/list_sections.h"

#include <algorithm>
#include <cstdlib>

namespace mv::studio {

Field<std::string> whole_text_field(Control* StudioControls::*control) {
    return {{control, FieldKind::text, {}}, [](const std::string* i, Control& to) { to.set_caption(i ? *i : std::string()); },
            [](std::string& i, const Control& from) { i = from.caption(); }};
}

std::string without_line_breaks(std::string text) {
    text.erase(std::remove_if(text.begin(), text.end(), [](char ch) { return ch == '\r' || ch == '\n'; }), text.end());
    return text;
}

std::optional<std::pair<std::size_t, std::size_t>> rule_at(const std::vector<TextEdit>& edits, std::size_t line) {
    for (std::size_t e = 0; e < edits.size(); ++e) {
        if (line < edits[e].rules.size()) return std::make_pair(e, line);
        line -= edits[e].rules.size();
    }
    return std::nullopt;
}

std::size_t rule_line(const ModDocument& d, std::size_t edit, std::size_t rule) {
    const auto edits = d.text_edits();
    std::size_t line = rule;
    for (std::size_t e = 0; e < edit && e < edits.size(); ++e) line += edits[e].rules.size();
    return line;
}

const Items<RuleLine>& rule_lines() {
    static const Items<RuleLine> items{
        [](const ModDocument& d) {
            std::vector<RuleLine> out;
            for (const TextEdit& e : d.text_edits())
                for (const EditRule& r : e.rules) out.push_back({e.path, r.match, r.action, r.pattern, r.new_text});
            return out;
        },
        [](ModDocument& d, std::size_t line, const RuleLine& r) {
            auto at = rule_at(d.text_edits(), line);
            if (!at) return;
            TextEdit e = d.text_edits()[at->first];
            // The path belongs to the whole edit, so changing it on one line changes it for every
            // rule of that edit.
            e.path = r.path;
            EditRule& rule = e.rules[at->second];
            rule.match = r.match;
            rule.action = r.action;
            rule.pattern = r.pattern;
            rule.new_text = r.new_text;
            d.set_text_edit(at->first, e);
        },
        // The edit goes with its last rule.
        [](ModDocument& d, std::size_t line) {
            auto at = rule_at(d.text_edits(), line);
            if (!at) return;
            TextEdit e = d.text_edits()[at->first];
            e.rules.erase(e.rules.begin() + static_cast<std::ptrdiff_t>(at->second));
            // An edit kept without rules would have no line here to select it by.
            if (e.rules.empty()) d.remove(Section::text_edits, at->first);
            else d.set_text_edit(at->first, e);
        }};
    return items;
}

// A match must start the key or follow a dot: "pattern" names "rules[2].pattern", but "text" does
// not name "new_text".
bool names_key(std::string_view key, std::string_view field) {
    if (field.empty() || !key.ends_with(field)) return false;
    return key.size() == field.size() || key[key.size() - field.size() - 1] == '.';
}

// "text_edits[0].rules[2].pattern": rule 2 of edit 0.
int rule_line_of(const ModDocument& d, const FieldPlace& place) {
    if (place.index < 0) return -1;
    std::size_t rule = 0;
    // atoi stops at the closing bracket; a key without "rules[", such as "path", falls to the
    // edit's first line.
    if (place.key.rfind("rules[", 0) == 0) rule = static_cast<std::size_t>(std::max(0, std::atoi(place.key.c_str() + 6)));
    return static_cast<int>(rule_line(d, static_cast<std::size_t>(place.index), rule));
}

}  // namespace mv::studio
