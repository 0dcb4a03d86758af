// The text-edit rules and the vehicle-line editor on arbitrary files and records: arbitrary line
// lists, rules with any match and action codes, texts with or without their terminator and with
// line breaks inside, keys and headers of any kind.
//
// What must hold: one reversed rule per rule; each rule adds at most one line; the reversed rule of
// a replace puts the file back when its new text is new to the file; the
// vehicle-line editor leaves every line without the key alone and keeps no line with the key but
// the new one.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "datafiles/line_file.h"
#include "datafiles/text_edit.h"
#include "datafiles/vehicle_lines.h"
#include "fuzz_check.h"

namespace {

std::string rule_text(FuzzedDataProvider& in) {
    std::string s = in.ConsumeRandomLengthString(40);
    if (in.ConsumeBool()) s += '\0';
    return s;
}

bool is_ascii_alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool has_key(const std::string& line, const std::string& key, bool boundary) {
    if (line.empty() || !line.starts_with(key)) return false;
    return !(boundary && line.size() > key.size() && is_ascii_alnum(line[key.size()]));
}

void text_edits(FuzzedDataProvider& in) {
    static const char* const paths[] = {"data\\handling.cfg", "data\\carcols.dat", "COMMON\\DATA\\HANDLING.DAT"};
    mv::TextEditRecord record;
    record.path = mv::LengthText::composed(paths[in.ConsumeIntegralInRange<unsigned>(0, 2)]);
    unsigned rules = in.ConsumeIntegralInRange<unsigned>(0, 8);
    bool only_replaces = true;
    for (unsigned i = 0; i < rules; ++i) {
        mv::TextEditRule r;
        r.match = static_cast<mv::MatchCode>(in.ConsumeIntegralInRange<std::uint16_t>(0, 4));
        r.action = static_cast<mv::ActionCode>(in.ConsumeIntegralInRange<std::uint16_t>(0, 4));
        r.pattern = rule_text(in);
        r.new_text = rule_text(in);
        only_replaces = only_replaces && r.action == mv::ActionCode::replace;
        if (mv::until_nul(r.new_text).find_first_of("\r\n") != std::string::npos) only_replaces = false;
        record.rules.push_back(std::move(r));
    }
    const std::string content = in.ConsumeRandomLengthString(2000);
    const mv::Lines original = mv::split_lines(content);
    mv::Lines lines = original;
    mv::TextEditRecord reversed = mv::apply_text_edit_rules(lines, record);
    check(reversed.path == record.path);
    check(reversed.rules.size() == record.rules.size());
    for (const auto& r : reversed.rules)
        check(r.match == mv::MatchCode::equals &&
              (r.action == mv::ActionCode::replace || r.action == mv::ActionCode::remove));
    if (only_replaces) {
        check(lines.size() == original.size());
        // One replace whose new text stood nowhere in the file: undoing puts the file back.
        if (record.rules.size() == 1) {
            const std::string text = mv::until_nul(record.rules[0].new_text);
            bool fresh = !text.empty() && std::find(original.begin(), original.end(), text) == original.end();
            // A former line with a zero byte cannot be kept; the edit is then refused.
            if (fresh && lines != original && mv::check_reversed_record(reversed, "x").is_ok()) {
                mv::Lines undone = lines;
                mv::apply_text_edit_rules(undone, reversed);
                check(undone == original);
            }
        }
    } else {
        // A new text with line breaks becomes several lines; without them each rule adds one.
        bool breaks = false;
        for (const auto& r : record.rules)
            breaks = breaks || mv::until_nul(r.new_text).find('\n') != std::string::npos;
        if (!breaks) check(lines.size() <= original.size() + record.rules.size());
    }
    // Written and read back, the lines are what the next reader sees: the same, unless a line
    // itself holds a line break or ends in a carriage return. The text itself is stable.
    check(mv::join_lines(mv::split_lines(mv::join_lines(lines))) == mv::join_lines(lines));
    mv::Lines reread = mv::split_lines(mv::join_lines(lines));
    bool embedded = false;
    for (const auto& l : lines) embedded = embedded || l.find('\n') != std::string::npos;
    if (!embedded) {
        bool cr_at_end = false;
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) cr_at_end = cr_at_end || (!lines[i].empty() && lines[i].back() == '\r');
        // No lines at all is written as an empty file, which reads as one empty line.
        if (!cr_at_end) check(reread == lines || (lines.empty() && reread == mv::Lines{""}));
    }
}

void vehicle_lines(FuzzedDataProvider& in) {
    const mv::DataFileKind kind = mv::kDataFileKinds[in.ConsumeIntegralInRange<std::size_t>(0, mv::kDataFileKinds.size() - 1)];
    std::string key = in.ConsumeRandomLengthString(12);
    std::string new_line = in.ConsumeRandomLengthString(60);
    std::string header = in.ConsumeBool() ? in.ConsumeRandomLengthString(8) : std::string(in.ConsumeBool() ? "car" : "mods");
    const mv::Lines original = mv::split_lines(in.ConsumeRandomLengthString(2000));
    mv::Lines lines = original;
    std::string old = mv::replace_vehicle_line(lines, kind, key, new_line, header);
    const bool boundary = kind != mv::DataFileKind::vehicles;
    std::size_t matching = 0;
    for (const auto& l : original) matching += has_key(l, key, boundary);
    if (matching) {
        check(has_key(old, key, boundary));
        check(lines.size() == original.size() - matching + 1);
    } else {
        check(old.empty());
        std::size_t headers = header.empty() ? 0 : std::count(original.begin(), original.end(), header);
        check(lines.size() == original.size() + headers);
    }
    // Lines without the key are kept, in order.
    std::size_t at = 0;
    for (const auto& l : original) {
        if (has_key(l, key, boundary)) continue;
        while (at < lines.size() && lines[at] != l) {
            check(lines[at] == new_line);
            ++at;
        }
        check(at < lines.size());
        ++at;
    }
    for (; at < lines.size(); ++at) check(lines[at] == new_line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool())
        text_edits(in);
    else
        vehicle_lines(in);
    return 0;
}
