/*
 * Turns a manifest's JSON text into the records of an installer package, then writes them either
 * behind a stub as an installer or into a sparse memory image that is read back. Parsing stops at
 * the first fault: helpers throw a ManifestError, which parse_whole turns into a value, and the
 * public functions make an English message or a translatable Finding of it. The Manifest holds the
 * data files' paths and sizes, not their bytes, so the writing step compares the sizes again. Both
 * outputs share write_manifest_package, and the game index given at parsing must match the stub's.
 */
#include "authoring/manifest.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <span>
#include <variant>

#include "base/codepage.h"
#include "package/paths.h"
#include "package/stub.h"

namespace mv::authoring {
namespace {

using nlohmann::json;

// Errors thrown only inside the parser and turned into a Result, or a finding, at its boundary:
// the record and the value they are about, and what is wrong with it.
struct ManifestError {
    std::string at;     // the record ("img_imports[1]"), or empty
    std::string field;  // the value's key in it ("file"), or a field of the manifest's own
    FindingCode code;
    std::vector<FindingArg> args;
};

// Being noreturn matters to callers such as code(), whose last statement is a call of this in
// place of a return.
[[noreturn]] void refuse(std::string at, std::string field, FindingCode code, std::vector<FindingArg> args = {}) {
    throw ManifestError{std::move(at), std::move(field), code, std::move(args)};
}

// A drive letter counts even without a slash after it, so "C:x" is not joined to the base folder;
// neither is a path that begins with one slash.
bool is_absolute(const std::string& p) {
    return (!p.empty() && (p[0] == '/' || p[0] == '\\')) || (p.size() >= 2 && p[1] == ':');
}

std::string number(std::uint64_t n) { return std::to_string(n); }

// The text as JSON, or where and what the parser found: "parse error at line 3, column 5: ..."
// without its tag; a number out of range ("4444e444") is an exception of another kind, refused the
// same way.
std::variant<json, std::string> json_or_detail(const std::string& json_text) {
    try {
        return json::parse(json_text);
    } catch (const json::exception& e) {
        std::string what = e.what();
        // The library's messages begin with a bracketed tag, "[json.exception...] parse error
        // ..."; what follows the first "] " is kept. A message without the tag passes unchanged.
        if (auto tag = what.find("] "); what.starts_with("[") && tag != std::string::npos) what = what.substr(tag + 2);
        return what;
    }
}

// Reads one manifest. The methods below either return a usable value or throw ManifestError, so no
// caller tests for failure; parse_whole catches what is thrown.
class Parser {
public:
    Parser(FileSystem& fs, std::string base, int game_index) : fs_(fs), base_(std::move(base)), game_(game_index) {}

    // Checks run in the order written here, and the first fault ends the parse, so an author is
    // told of one fault at a time.
    Manifest parse(const json& j) {
        if (!j.is_object()) refuse("", "", FindingCode::not_object);
        static const char* known[] = {"mod_name",    "description",  "model_name",   "author",
                                      "email",       "site",         "converter",    "uploader",
                                      "thumbnails",  "img_imports",  "img_removes",  "file_copies",
                                      "file_deletes", "text_edits",  "settings_lines", "toolbar_a",
                                      "toolbar_b"};
        // Keys are checked before any value is read, so a misspelt "autor" is refused instead of
        // being taken for an absent author.
        for (auto it = j.begin(); it != j.end(); ++it)
            if (std::find(std::begin(known), std::end(known), it.key()) == std::end(known))
                refuse("", "", FindingCode::unknown_field, {it.key()});

        Manifest m;
        m.game_index = game_;
        auto& h = m.header;
        h.install_mode = kInstallerMode;
        // Required means that the key must be present; an empty mod_name still passes here.
        fixed(j, "mod_name", h.mod_name, true);
        std::string description = text(j, "description", "");
        // The added one is the closing zero, so the most reported to the author is one less than
        // the field's size.
        if (description.size() + 1 > kMaxDescriptionLength)
            refuse("", "description", FindingCode::too_many_bytes,
                   {"description", number(description.size()), number(kMaxDescriptionLength - 1)});
        h.set_description(description);
        fixed(j, "model_name", h.model_name, false);
        fixed(j, "author", h.author, false);
        fixed(j, "email", h.email, false);
        fixed(j, "site", h.site, false);
        fixed(j, "converter", h.converter, false);
        fixed(j, "uploader", h.uploader, false);

        for (const auto& [i, t] : list(j, "thumbnails")) {
            std::string where = "thumbnails[" + std::to_string(i) + "]";
            // A thumbnail is either a bare file name or an object with "file" and perhaps
            // "extension".
            std::string file = t.is_string() ? t.get<std::string>() : string_field(t, "file", where);
            std::string ext;
            if (t.is_object() && t.contains("extension")) {
                // A given extension is used as written: it is not lower-cased, and a leading dot
                // counts, so ".png" has four characters and is refused below.
                ext = string_field(t, "extension", where);
            } else {
                auto dot = file.find_last_of('.');
                if (dot == std::string::npos) refuse(where, "", FindingCode::no_extension, {file});
                // "Photo.JPG" gives "jpg". A name that ends in a dot gives an empty extension,
                // which the length check refuses.
                ext = file.substr(dot + 1);
                // The unsigned char parameter keeps bytes above 127 from reaching tolower as
                // negative numbers, for which its behaviour is undefined.
                std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
            }
            if (ext.empty() || ext.size() > 3) refuse(where, "", FindingCode::extension_length, {ext});
            // Four bytes hold three characters and the closing zero, hence the limit of three
            // above.
            FixedText<4> e;
            e.set(ext);
            // For a bare string the field is left empty, so a fault is placed at "thumbnails[0]"
            // and not at a "file" key that the record does not have.
            m.thumbnails.emplace_back(e, block(file, where, t.is_string() ? "" : "file"));
        }
        for (const auto& [i, r] : list(j, "img_imports")) {
            std::string where = "img_imports[" + std::to_string(i) + "]";
            // Braced initialisers are evaluated from left to right, so a fault in the archive path
            // is told before one in the name, and that before one in the file.
            m.img_imports.push_back({path_field(r, "archive", where), entry_name(r, where),
                                     block(string_field(r, "file", where), where, "file")});
        }
        for (const auto& [i, r] : list(j, "img_removes")) {
            std::string where = "img_removes[" + std::to_string(i) + "]";
            m.img_removes.push_back({path_field(r, "archive", where), entry_name(r, where)});
        }
        for (const auto& [i, r] : list(j, "file_copies")) {
            std::string where = "file_copies[" + std::to_string(i) + "]";
            // The closing 0 is the value of delete_on_uninstall when the record does not give one.
            Manifest::Copy c{path_field(r, "path", where), block(string_field(r, "file", where), where, "file"), 0};
            if (r.contains("delete_on_uninstall")) {
                const auto& d = r["delete_on_uninstall"];
                // true becomes 1 and false 0, while a whole number from 0 to 255 is kept as it is.
                // Negative numbers and fractions are not unsigned in the JSON library, so -1 and
                // 1.0 are both refused.
                if (d.is_boolean()) c.delete_on_uninstall = d.get<bool>() ? 1 : 0;
                else if (d.is_number_unsigned() && d.get<std::uint64_t>() <= 255) c.delete_on_uninstall = static_cast<std::uint8_t>(d.get<std::uint64_t>());
                else refuse(where, "delete_on_uninstall", FindingCode::delete_on_uninstall_value);
            }
            m.file_copies.push_back(std::move(c));
        }
        for (const auto& [i, r] : list(j, "file_deletes")) {
            std::string where = "file_deletes[" + std::to_string(i) + "]";
            // A bare string is the path itself, so a fault is placed at "file_deletes[2]"; in an
            // object it is placed at "file_deletes[2].path".
            if (r.is_string()) m.file_deletes.push_back({path_value(r.get<std::string>(), where, "")});
            else m.file_deletes.push_back({path_field(r, "path", where)});
        }
        for (const auto& [i, r] : list(j, "text_edits")) {
            std::string where = "text_edits[" + std::to_string(i) + "]";
            TextEditRecord rec;
            rec.path = path_field(r, "path", where);
            // Unlike the top-level lists, "rules" may not be left out, though an empty list is
            // accepted.
            if (!r.contains("rules") || !r["rules"].is_array()) refuse(where, "rules", FindingCode::rules_not_list);
            if (r["rules"].size() > 0xFFFF) refuse(where, "rules", FindingCode::too_many_rules);
            // The rule's own place is built up for messages, as in "text_edits[0].rules[2]".
            for (std::size_t k = 0; k < r["rules"].size(); ++k) rec.rules.push_back(rule(r["rules"][k], where + ".rules[" + std::to_string(k) + "]"));
            m.text_edits.push_back(std::move(rec));
        }
        for (const auto& [i, r] : list(j, "settings_lines")) {
            std::string where = "settings_lines[" + std::to_string(i) + "]";
            SettingsLineRecord s;
            // The cast relies on code() returning an index into data_file_words(), whose positions
            // are the file type numbers.
            s.file_type = static_cast<std::uint8_t>(code(r, "file_type", where, data_file_words()));
            std::string t = text(r, "text", where, true);
            // With its closing zero the text may take at most 65535 bytes, so 65534 bytes of text
            // still pass.
            if (t.size() + 1 > 0xFFFF) refuse(where, "text", FindingCode::text_too_long, {"text"});
            s.text = t + '\0';
            m.settings_lines.push_back(std::move(s));
        }
        // An empty name, as `marvenko new` writes it, offers no program, like an absent field.
        for (auto [name, out] : {std::pair{"toolbar_a", &m.toolbar_a}, std::pair{"toolbar_b", &m.toolbar_b}})
            if (j.contains(name))
                if (std::string file = string_field(j, name, ""); !file.empty()) *out = block(file, name, "");

        // Refusing more than 65535 records first keeps the cast from cutting a count short: 65536
        // would otherwise be stored as 0.
        auto count = [&](std::size_t n, const char* what) {
            if (n > 0xFFFF) refuse("", what, FindingCode::too_many_records, {std::string(what)});
            return static_cast<std::uint16_t>(n);
        };
        h.thumbnail_count = count(m.thumbnails.size(), "thumbnails");
        // The header is written before the records, so these counts must equal the lengths of the
        // lists. Code that changes a list after parsing must set its count again. The toolbar
        // programs have no count, as both are written even when empty.
        h.count(CountField::img_import) = count(m.img_imports.size(), "img_imports");
        h.count(CountField::img_remove) = count(m.img_removes.size(), "img_removes");
        h.count(CountField::file_copy) = count(m.file_copies.size(), "file_copies");
        h.count(CountField::file_delete) = count(m.file_deletes.size(), "file_deletes");
        h.count(CountField::text_edit) = count(m.text_edits.size(), "text_edits");
        h.count(CountField::settings_line) = count(m.settings_lines.size(), "settings_lines");
        return m;
    }

private:
    // Returns copies of the items with their positions, which the callers need for places such as
    // "img_imports[1]". An absent list reads as an empty one, but a null or any other value that
    // is not an array is refused.
    std::vector<std::pair<std::size_t, json>> list(const json& j, const char* name) {
        std::vector<std::pair<std::size_t, json>> out;
        if (!j.contains(name)) return out;
        if (!j[name].is_array()) refuse("", name, FindingCode::not_list, {std::string(name)});
        for (std::size_t i = 0; i < j[name].size(); ++i) {
            const json& e = j[name][i];
            // A bare string is accepted just in the two lists whose loops in parse() handle one;
            // elsewhere the record readers count on an object.
            if (!e.is_object() && !(e.is_string() && (std::string(name) == "thumbnails" || std::string(name) == "file_deletes")))
                refuse(std::string(name) + "[" + std::to_string(i) + "]", "", FindingCode::not_an_object);
            out.emplace_back(i, e);
        }
        return out;
    }

    // Returns the text in UTF-8, as JSON holds it. It serves the names of files on the author's
    // disk, which must not go through the package's code page, and paths, which path_value
    // converts itself.
    std::string string_field(const json& j, const char* name, const std::string& where) {
        if (!j.contains(name)) refuse(where, name, FindingCode::field_missing, {std::string(name)});
        if (!j[name].is_string()) refuse(where, name, FindingCode::not_text, {std::string(name)});
        return j[name].get<std::string>();
    }

    // A text of the manifest in the package's code page, Windows-1251.
    std::string text(const json& j, const char* name, const std::string& where, bool required = false) {
        // An absent optional text becomes an empty one. A key that is present must still hold a
        // string, so null is refused.
        if (!j.contains(name)) {
            if (required) refuse(where, name, FindingCode::field_missing, {std::string(name)});
            return {};
        }
        if (!j[name].is_string()) refuse(where, name, FindingCode::not_text, {std::string(name)});
        std::string utf8 = j[name].get<std::string>();
        std::string bytes = utf8_to_cp1251(utf8);
        // Converting back and comparing finds characters that Windows-1251 lacks: if any was lost
        // or replaced, the two texts differ.
        if (cp1251_to_utf8(bytes) != utf8) refuse(where, name, FindingCode::not_encodable, {std::string(name)});
        if (bytes.find('\0') != std::string::npos) refuse(where, name, FindingCode::zero_character, {std::string(name)});
        return bytes;
    }

    template <std::size_t N>
    void fixed(const json& j, const char* name, FixedText<N>& field, bool required) {
        // The length is measured after conversion, so a Cyrillic letter counts as one byte
        // although it takes two in the JSON. A field of N bytes holds N - 1 of text.
        std::string s = text(j, name, "", required);
        if (s.size() + 1 > N)
            refuse("", name, FindingCode::too_many_bytes, {std::string(name), number(s.size()), number(N - 1)});
        field.set(s);
    }

    // `field` is the path's key in its record, empty when the record is the path.
    LengthText path_value(std::string p, const std::string& where, const char* field) {
        // Two forms of the path are kept in step: bytes in Windows-1251 for the package, and p in
        // UTF-8 for the check and its message.
        std::string bytes = utf8_to_cp1251(p);
        if (cp1251_to_utf8(bytes) != p) refuse(where, field, FindingCode::path_not_encodable, {p});
        // Authors may write either slash: "models/gta3.img" is stored as "models\gta3.img". Both
        // forms are changed before the path check, which thus sees backslashes only.
        std::replace(bytes.begin(), bytes.end(), '/', '\\');
        std::replace(p.begin(), p.end(), '/', '\\');
        // Told with the path as written (UTF-8); the check looks at ASCII only, the same in both.
        if (const PathFault fault = path_fault(p); fault != PathFault::none)
            refuse(where, field, FindingCode::bad_path, {p, path_fault_words(fault)});
        if (bytes.size() + 1 > 0xFFFF) refuse(where, field, FindingCode::path_too_long);
        return LengthText::composed(bytes);
    }

    LengthText path_field(const json& j, const char* name, const std::string& where) {
        return path_value(string_field(j, name, where), where, name);
    }

    // The bytes returned depend on the game: a name with a closing zero, or a fixed-size field. A
    // Manifest read for one game therefore cannot be written for another, which write_installer
    // checks.
    std::string entry_name(const json& j, const std::string& where) {
        std::string name = text(j, "name", where, true);
        if (name.empty()) refuse(where, "name", FindingCode::name_empty);
        if (game_traits(game_).entry_names == EntryNameForm::nul_terminated) {
            if (name.size() + 1 > 0xFFFF) refuse(where, "name", FindingCode::name_too_long);
            return name + '\0';
        }
        // There is no added one here: in this form a name may fill the whole field, with no room
        // kept for a closing zero.
        if (name.size() > kEntryNameFieldSize)
            refuse(where, "name", FindingCode::entry_name_too_long, {cp1251_to_utf8(name), number(kEntryNameFieldSize)});
        return fixed_entry_name(name);
    }

    // A code given by its number or its word; `names` holds the words in the order of the numbers.
    unsigned code(const json& j, const char* name, const std::string& where, std::span<const std::string_view> names) {
        if (!j.contains(name)) refuse(where, name, FindingCode::field_missing, {std::string(name)});
        const json& v = j[name];
        // Taken whole: a number beyond 32 bits must not wrap round to a known code.
        if (v.is_number_unsigned() && v.get<std::uint64_t>() < names.size()) return static_cast<unsigned>(v.get<std::uint64_t>());
        // Words are compared exactly, so a different case is an unknown code. The position of the
        // word found is its number.
        if (v.is_string())
            for (unsigned i = 0; i < names.size(); ++i)
                if (v.get<std::string>() == names[i]) return i;
        // Builds the list of choices for the message, in the form 0 "first", 1 "second".
        std::string allowed;
        for (unsigned i = 0; i < names.size(); ++i)
            allowed += (i ? ", " : "") + std::to_string(i) + " \"" + std::string(names[i]) + "\"";
        // dump() shows the value as JSON, so a wrong word appears in quotes and a wrong number
        // without them.
        refuse(where, name, FindingCode::unknown_code, {std::string(name), v.dump(), allowed});
    }

    TextEditRule rule(const json& r, const std::string& where) {
        // list() checks the items of the top-level lists alone, so a rule's type has to be checked
        // here.
        if (!r.is_object()) refuse(where, "", FindingCode::not_an_object);
        TextEditRule t;
        // The casts hold as long as kMatchNames and kActionNames list their words in the order of
        // the enums' values.
        t.match = static_cast<MatchCode>(code(r, "match", where, kMatchNames));
        t.action = static_cast<ActionCode>(code(r, "action", where, kActionNames));
        for (auto [name, out] : {std::pair{"pattern", &t.pattern}, std::pair{"new_text", &t.new_text}}) {
            // Both texts are optional. An absent one and an empty one end up the same, as an empty
            // string without even a closing zero; any other text carries its zero.
            std::string s = text(r, name, where);
            if (s.size() + 1 > kMaxRuleTextLength)
                refuse(where, name, FindingCode::too_many_bytes,
                       {std::string(name), number(s.size()), number(kMaxRuleTextLength - 1)});
            *out = s.empty() ? std::string() : s + '\0';
        }
        return t;
    }

    // Notes where a data file is and how long it is, without reading it. The size is compared
    // again when the package is written, so a file that has grown or shrunk since then is refused.
    FileBlock block(const std::string& file, const std::string& where, const char* field) {
        FileBlock b;
        b.path = is_absolute(file) ? file : join_path(base_, file);
        // Messages name the file as the author wrote it, not the path joined to the base folder.
        if (!fs_.file_exists(b.path)) refuse(where, field, FindingCode::cannot_read_file, {file});
        auto size = fs_.size_of(b.path);
        if (!size) refuse(where, field, FindingCode::file_size_unknown, {size.message()});
        // The size is kept in 32 bits: 4294967295 bytes still fit, and one more is refused before
        // the cast could turn it into 0.
        if (*size > 0xFFFFFFFFull) refuse(where, field, FindingCode::larger_than_4gib, {file});
        b.size = static_cast<std::uint32_t>(*size);
        return b;
    }

    // Held by reference, so the file system must outlive the parser; parse_whole uses the parser
    // as a temporary within one expression.
    FileSystem& fs_;
    std::string base_;
    int game_;
};

// Joins record and key into one JSON path: "img_imports[1]" and "file" give "img_imports[1].file".
// A manifest field alone gives "mod_name", and with both empty the finding is about the whole
// file.
Finding finding_of(ManifestError e) {
    std::string where = e.at;
    if (!e.field.empty()) where += (where.empty() ? "" : ".") + e.field;
    return {Severity::error, std::move(where), e.code, std::move(e.args)};
}

// The build's message: "manifest: img_imports[1]: cannot read the file ...", in English.
std::string message_of(const ManifestError& e) {
    // The key is left out of the place here, unlike in finding_of; it appears just where the
    // finding's own text names it.
    return "manifest: " + (e.at.empty() ? std::string() : e.at + ": ") +
           Finding{Severity::error, {}, e.code, e.args}.text(kEnglish);
}

}  // namespace

// The words are the San Andreas names whatever game the manifest is for, so a file type is written
// the same way in every manifest.
std::string_view data_file_word(DataFileKind kind) { return data_file_name(kind, kSanAndreas); }

std::span<const std::string_view> data_file_words() {
    // Built once, on the first call, and kept for the whole run, so the returned span stays valid.
    // Each word is put at its kind's number, which lets code() use a position as the number; the
    // numbers must therefore run from 0 without gaps.
    static const std::array<std::string_view, kDataFileKinds.size()> words = [] {
        std::array<std::string_view, kDataFileKinds.size()> w;
        for (DataFileKind kind : kDataFileKinds) w[data_file_number(kind)] = data_file_word(kind);
        return w;
    }();
    return words;
}

// "a/b.json" gives "a", "b.json" gives "." and "/b.json" gives "/", where the slash is kept
// because an empty result would no longer mean the root.
std::string folder_of(const std::string& path) {
    auto slash = path.find_last_of("\\/");
    if (slash == std::string::npos) return ".";
    if (slash == 0) return path.substr(0, 1);
    return path.substr(0, slash);
}

// Checks the syntax alone; fields and records are not looked at.
Result<nlohmann::json> parse_manifest_json(const std::string& json_text) {
    auto parsed = json_or_detail(json_text);
    if (auto* detail = std::get_if<std::string>(&parsed))
        return make_error(Finding{Severity::error, {}, FindingCode::not_json, {*detail}}.text());
    return std::get<json>(std::move(parsed));
}

namespace {

// The manifest read, or the error that refused it; a text that is no JSON is refused by the parser's
// words.
std::variant<Manifest, ManifestError> parse_whole(FileSystem& fs, const std::string& json_text,
                                                  const std::string& base_folder, int game_index) {
    auto parsed = json_or_detail(json_text);
    if (auto* detail = std::get_if<std::string>(&parsed)) return ManifestError{"", "", FindingCode::not_json, {*detail}};
    try {
        // parsed stays alive for the whole call, as the parser reads from it by reference.
        return Parser(fs, base_folder, game_index).parse(std::get<json>(parsed));
    } catch (ManifestError& e) {
        // e is a reference to the exception, so without the move its texts and arguments would be
        // copied.
        return std::move(e);
    } catch (const json::exception& e) {
        // A JSON library error during the reading of values has no place in the manifest, so its
        // words are passed on as they are.
        return ManifestError{"", "", FindingCode::as_told, {e.what()}};
    }
}

}  // namespace

Result<Manifest> parse_manifest(FileSystem& fs, const std::string& json_text, const std::string& base_folder,
                                int game_index) {
    auto m = parse_whole(fs, json_text, base_folder, game_index);
    if (auto* refused = std::get_if<ManifestError>(&m)) {
        // Text that is no JSON gets the same message as from parse_manifest_json, without the
        // "manifest: " that message_of puts in front.
        if (refused->code == FindingCode::not_json) return make_error(Finding{Severity::error, {}, refused->code, refused->args}.text());
        return make_error(message_of(*refused));
    }
    return std::get<Manifest>(std::move(m));
}

// Reads exactly as parse_manifest does, but keeps the code and its arguments, so the caller can
// show the text in any of the languages.
std::variant<Manifest, Finding> parse_manifest_or_finding(FileSystem& fs, const std::string& json_text,
                                                          const std::string& base_folder, int game_index) {
    auto m = parse_whole(fs, json_text, base_folder, game_index);
    if (auto* refused = std::get_if<ManifestError>(&m)) return finding_of(std::move(*refused));
    return std::get<Manifest>(std::move(m));
}

Result<Manifest> read_manifest(FileSystem& fs, const std::string& manifest_path, int game_index) {
    auto bytes = read_whole_file(fs, manifest_path);
    if (!bytes) return bytes.error();
    // Relative file names in the manifest are resolved against the manifest's own folder, not the
    // current one.
    return parse_manifest(fs, std::string(bytes->begin(), bytes->end()), folder_of(manifest_path), game_index);
}

namespace {

// Writes the package of the manifest from `at` on. with_block(block, write) hands write the
// ByteSource of a data block (an empty one for no file) and returns what it returns.
template <class WithBlock>
Status write_manifest_package(File& out, std::uint64_t at, const Manifest& m, WithBlock with_block) {
    // The header goes first and holds the counts of the lists that follow, so each loop must write
    // every record of its list.
    PackageWriter w(out, at, m.game_index);
    MV_TRY(w.header(m.header));
    for (const auto& t : m.thumbnails)
        MV_TRY(with_block(t.second, [&](const ByteSource& d) { return w.thumbnail(t.first, d); }));
    for (const auto& r : m.img_imports)
        MV_TRY(with_block(r.data, [&](const ByteSource& d) { return w.img_import(r.archive_path, r.entry_name, d); }));
    for (const auto& r : m.img_removes) MV_TRY(w.img_remove(r.archive_path, r.entry_name));
    for (const auto& r : m.file_copies)
        MV_TRY(with_block(r.data, [&](const ByteSource& d) { return w.file_copy(r.path, d, r.delete_on_uninstall); }));
    for (const auto& r : m.file_deletes) MV_TRY(w.file_delete(r.path));
    for (const auto& r : m.text_edits) MV_TRY(w.text_edit(r));
    for (const auto& r : m.settings_lines) MV_TRY(w.settings_line(r));
    // The two toolbar calls carry no label and differ by order alone. An empty block is still
    // written for an absent program, or the second would take the place of the first.
    MV_TRY(with_block(m.toolbar_a, [&](const ByteSource& d) { return w.toolbar(d); }));
    MV_TRY(with_block(m.toolbar_b, [&](const ByteSource& d) { return w.toolbar(d); }));
    return {};
}

// A file in memory that keeps only what is not zero: a write of zeros leaves a hole, which reads
// as zeros. Pieces written one after another join into one; a write over bytes already kept is
// refused, as the package writer never goes back.
class HoleFile final : public File {
public:
    Result<std::size_t> read_at(std::uint64_t pos, void* buf, std::size_t n) override {
        // Reading at or past the end gives 0 bytes, and a read that crosses the end is cut short
        // to what remains.
        if (pos >= size_) return std::size_t{0};
        const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - pos));
        auto* out = static_cast<std::uint8_t*>(buf);
        // The buffer is zeroed first and the kept pieces are copied over it, so holes need no
        // handling of their own.
        std::memset(out, 0, k);
        // Steps back to the last piece that starts at or before pos, since it may reach into the
        // range. With pieces of 4 bytes at 0 and 2 bytes at 10 in a 20-byte file, reading 8 bytes
        // at 2 copies two bytes of the first, leaves six zeros and stops before the second.
        auto it = pieces_.upper_bound(pos);
        if (it != pieces_.begin()) --it;
        for (; it != pieces_.end() && it->first < pos + k; ++it) {
            const std::uint64_t from = std::max(pos, it->first);
            const std::uint64_t to = std::min<std::uint64_t>(pos + k, it->first + it->second.size());
            if (from < to)
                std::memcpy(out + (from - pos), it->second.data() + (from - it->first),
                            static_cast<std::size_t>(to - from));
        }
        return k;
    }
    Status write_at(std::uint64_t pos, const void* buf, std::size_t n) override {
        const auto* in = static_cast<const std::uint8_t*>(buf);
        if (n == 0) return {};
        // Finds the last piece that starts before the end of this write. Pieces are sorted and do
        // not overlap, so no earlier one reaches further and one comparison is enough. With 4
        // bytes kept at 0, a write at 3 is refused and one at 4 is joined on.
        auto before = pieces_.lower_bound(pos + n);
        if (before != pieces_.begin()) {
            --before;
            if (before->first + before->second.size() > pos)
                return make_error("the package image was written twice at one place");
        }
        // The size must grow before the return for zeros below, or a hole at the end of the image
        // would be missing from its length.
        size_ = std::max<std::uint64_t>(size_, pos + n);
        if (std::all_of(in, in + n, [](std::uint8_t b) { return b == 0; })) return {};
        // If no piece starts before the end of this write, before is still end() or a later piece.
        // A later piece ends beyond pos, so the comparison fails and a new piece is made.
        if (before != pieces_.end() && before->first + before->second.size() == pos)
            before->second.insert(before->second.end(), in, in + n);
        else
            pieces_.emplace(pos, Bytes(in, in + n));
        return {};
    }
    Result<std::uint64_t> size() override { return size_; }
    Status sync() override { return {}; }
    Status close() override { return {}; }

private:
    // Kept bytes by their starting position; the pieces do not overlap, which both searches above
    // rely on.
    std::map<std::uint64_t, Bytes> pieces_;
    // The furthest end of any write, zeros included, so it can lie beyond the last piece.
    std::uint64_t size_ = 0;
};

}  // namespace

// "C:\kit\tool.exe" gives "C:\kit\installer.exe". A bare name gives a bare name, and an empty path
// stays empty so that the caller can tell that there is none.
std::string stub_beside(const std::string& executable) {
    if (executable.empty()) return {};
    auto slash = executable.find_last_of("\\/");
    if (slash == std::string::npos) return "installer.exe";
    return executable.substr(0, slash + 1) + "installer.exe";
}

Status write_installer(FileSystem& fs, const std::string& stub_path, const Manifest& manifest,
                       const std::string& out_path) {
    auto stub = fs.open(stub_path, OpenMode::read);
    if (!stub) return stub.error();
    auto info = find_stub_constants(**stub);
    if (!info) return make_error("\"" + stub_path + "\": " + info.message());
    auto stub_size = (*stub)->size();
    if (!stub_size) return stub_size.error();
    // The package is appended at the stub's end, so the offset the stub holds must equal its
    // length. A stub that already carries a package is longer than its offset and is refused.
    // Testing for zero or less first keeps a negative offset from becoming a huge unsigned number.
    if (info->package_offset <= 0 || static_cast<std::uint64_t>(info->package_offset) != *stub_size)
        return make_error("\"" + stub_path + "\" is not a bare stub: its package offset is " +
                          std::to_string(info->package_offset) + " but it is " + std::to_string(*stub_size) +
                          " bytes long");
    // Entry names were already laid out for the manifest's game, so a stub for another game would
    // not match them.
    if (info->game_index != manifest.game_index)
        return make_error("the stub serves game row " + std::to_string(info->game_index) +
                          ", the manifest was read for row " + std::to_string(manifest.game_index));

    // Data files are opened one at a time and copied in chunks.
    auto from_files = [&fs](const FileBlock& b, auto write) -> Status {
        // An empty path stands for no file, as with an absent toolbar program; write is still
        // called so that the record keeps its place.
        if (b.path.empty()) return write(ByteSource{});
        auto f = fs.open(b.path, OpenMode::read);
        if (!f) return f.error();
        auto size = (*f)->size();
        if (!size) return size.error();
        // The size noted by the parser is compared with the file as opened now.
        if (*size != b.size) return make_error("\"" + b.path + "\" changed while the installer was built");
        // The source reads from f, which closes when this function returns, so write has to take
        // all its bytes before it returns.
        return write(ByteSource::of(**f, 0, b.size));
    };
    return write_through_part(fs, out_path, [&](File& out) -> Status {
        // The stub is copied to position 0 and the package follows at exactly *stub_size, the
        // offset checked above.
        MV_TRY(copy_bytes(ByteSource::of(**stub, 0, *stub_size), out, 0, stub_path));
        return write_manifest_package(out, *stub_size, manifest, from_files);
    });
}

// Shows what the installer would hold by running the same writer as write_installer and reading
// the result back. The image starts at 0 with no stub before it, so positions in it are counted
// from the package's own start.
Result<PackageContents> package_of(FileSystem& fs, const Manifest& manifest) {
    // A data block is its size in zeros, which the image keeps as a hole.
    auto holes = [&fs](const FileBlock& b, auto write) -> Status {
        if (b.path.empty()) return write(ByteSource{});
        auto size = fs.size_of(b.path);
        if (!size) return size.error();
        // Opens no data file, but a changed or missing one is still noticed through its size.
        if (*size != b.size) return make_error("\"" + b.path + "\" changed since the manifest was read");
        auto zeros = [](std::uint64_t, std::uint8_t* out, std::size_t n) -> Result<std::size_t> {
            std::memset(out, 0, n);
            return n;
        };
        // Gives the block its true length, so the records after it land where they would with the
        // real data, while the image keeps none of the zeros.
        return write(ByteSource::pulled(b.size, zeros));
    };
    HoleFile image;
    MV_TRY(write_manifest_package(image, 0, manifest, holes));
    return read_package(image, 0, manifest.game_index);
}

}  // namespace mv::authoring
