/*
 * Reads one text line as vehicles.ide, handling.cfg, carcols.dat or carmods.dat data, and composes
 * a vehicle's line that such a reading accepts. For reading, the trimmed line goes to the readers
 * in the order of kDataFileKinds; each tests its fields against a type table or a pattern and
 * answers without a kind when the line is not its own. For writing, the composed line is split,
 * its fields are put into the accepted spelling and joined again, and the result goes back through
 * the same readers. It is returned only if it reads back to the same values.
 */
#include "install/mod_loader_lines.h"

#include <algorithm>
#include <initializer_list>
#include <regex>

#include "catalogue/vehicles.h"
#include "datafiles/vehicle_lines.h"
#include "language/extra_texts.h"
#include "language/language.h"

namespace mv {
namespace {

// Plain comparisons hold for every char value and in every locale, whereas std::isdigit must not
// be given a negative char.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Folds A to Z only; other bytes, Cyrillic letters among them, stay as they are whatever the
// locale.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool same_name(std::string_view a, std::string_view b) { return lower(std::string(a)) == lower(std::string(b)); }

// Digits from `i` on; returns where they end.
std::size_t digits(std::string_view t, std::size_t i) {
    while (i < t.size() && is_digit(t[i])) ++i;
    return i;
}
// Steps over one sign at most, so "+-5" fails in the callers, which then find no digit at the
// second character.
std::size_t sign(std::string_view t, std::size_t i) { return i < t.size() && (t[i] == '+' || t[i] == '-') ? i + 1 : i; }

// A whole number as the data reader reads one: a sign, then digits, nothing after.
bool is_whole(std::string_view t) {
    std::size_t b = sign(t, 0), e = digits(t, b);
    return e > b && e == t.size();
}

bool is_hex(std::string_view t) {
    std::size_t i = sign(t, 0);
    // The prefix is optional: "0x1F" and "1F" both read. "0x" alone fails, because at least one
    // digit must follow the prefix.
    if (t.size() >= i + 2 && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) i += 2;
    std::size_t b = i;
    while (i < t.size() && is_hex_digit(t[i])) ++i;
    return i > b && i == t.size();
}

// An exponent from `i` on ("e", a sign, digits); returns where it ends, or npos when malformed.
std::size_t exponent(std::string_view t, std::size_t i) {
    if (i >= t.size() || (t[i] != 'e' && t[i] != 'E')) return i;
    // npos equals no text's size, so the callers' usual test for the end also catches a bad
    // exponent: "5e" gives b = e = 2 and fails, while "5e-1" ends at 4.
    std::size_t b = sign(t, i + 1), e = digits(t, b);
    return e > b ? e : std::string_view::npos;
}

// A real as the data reader reads one: a digit must come before the point ("0.5", "5.", "5e-1").
bool is_real(std::string_view t) {
    std::size_t b = sign(t, 0), i = digits(t, b);
    if (i == b) return false;
    if (i < t.size() && t[i] == '.') i = digits(t, i + 1);
    i = exponent(t, i);
    return i == t.size();
}

// A real as the game and the vehicles.ide pattern read one, where ".5" is a real too.
bool is_loose_real(std::string_view t) {
    std::size_t b = sign(t, 0), i = digits(t, b);
    // One digit on either side of the point is enough: ".5" sets this from f = 2 > 1, while "."
    // alone has none and fails.
    bool any = i > b;
    if (i < t.size() && t[i] == '.') {
        std::size_t f = digits(t, i + 1);
        any = any || f > i + 1;
        i = f;
    }
    if (!any) return false;
    i = exponent(t, i);
    return i == t.size();
}

// How one field is read.
enum class F { text, real, whole, hex, letter, flag, real_or_text };

// The whole of `t` must fit. "12" passes as text, real, whole and hex alike, so the place in a
// type table, not the look of a field, decides how it is read.
bool reads_as(std::string_view t, F f) {
    switch (f) {
        case F::text:
        case F::real_or_text:
            return !t.empty();
        case F::real:
            return is_real(t);
        case F::whole:
            return is_whole(t);
        case F::hex:
            return is_hex(t);
        case F::letter:
            return t.size() == 1;
        case F::flag:
            return t == "0" || t == "1";
    }
    return false;
}

// Splits at blanks only, so the line must be trimmed first, which turns tabs and commas into
// blanks. A run of blanks is one separator: "a,,b" gives two fields, not an empty one between
// them.
std::vector<std::string> fields_of(std::string_view line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        std::size_t b = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > b) out.emplace_back(line.substr(b, i - b));
    }
    return out;
}

// The fields read one after another as `types` says, up to the first that cannot be.
std::size_t scan(const std::vector<std::string>& fields, const std::vector<F>& types) {
    // A result equal to types.size() means the full layout was read; fields beyond the table are
    // not looked at. A smaller one is the index of the first field that is missing or does not
    // fit.
    std::size_t n = 0;
    while (n < types.size() && n < fields.size() && reads_as(fields[n], types[n])) ++n;
    return n;
}

// Spreads runs of a type and its count into one entry per field, so that entry i is the type of
// field i: {whole, 1}, {text, 7} gives eight entries.
std::vector<F> repeat(std::initializer_list<std::pair<F, int>> runs) {
    std::vector<F> out;
    for (const auto& [f, count] : runs) out.insert(out.end(), static_cast<std::size_t>(count), f);
    return out;
}

// The lines of handling.cfg by section.
const std::vector<F>& handling_main() {
    // These runs add up to 36 fields. read_handling recognises the main section by this table's
    // address, so it has to stay one static object.
    static const std::vector<F> types = repeat({{F::text, 1},   {F::real, 6},  {F::whole, 1}, {F::real, 3},
                                                {F::whole, 1},  {F::real, 3},  {F::letter, 2}, {F::real, 2},
                                                {F::letter, 1}, {F::real, 10}, {F::whole, 1}, {F::hex, 2},
                                                {F::letter, 2}, {F::whole, 1}});
    return types;
}
const std::vector<F>& handling_boat() {
    // The first field is the line's mark and must stand alone: "% NAME" goes on to the name, while
    // "%NAME" fails at once as a letter field of more than one character.
    static const std::vector<F> types = repeat({{F::letter, 1}, {F::text, 1}, {F::real, 14}});
    return types;
}
const std::vector<F>& handling_bike() {
    static const std::vector<F> types = repeat({{F::letter, 1}, {F::text, 1}, {F::real, 15}});
    return types;
}
const std::vector<F>& handling_plane() {
    // Field 15, counted from 0, takes any word; the seven after it must be reals again.
    static const std::vector<F> types =
        repeat({{F::letter, 1}, {F::text, 1}, {F::real, 13}, {F::real_or_text, 1}, {F::real, 7}});
    return types;
}
const std::vector<F>& handling_anim() {
    static const std::vector<F> types =
        repeat({{F::letter, 1}, {F::whole, 3}, {F::flag, 18}, {F::real, 13}, {F::whole, 1}});
    return types;
}

// vehicles.ide's cars section: eleven fields, then four the line may leave out.
const std::vector<F>& ide_cars() {
    // Fields 3 and 7 are plain text here. Their word lists are checked by index in read_ide and
    // mod_loader_vehicle_line, so a change of order in this table must be carried over there.
    static const std::vector<F> types = repeat({{F::whole, 1},
                                                {F::text, 7},
                                                {F::whole, 2},
                                                {F::hex, 1},
                                                {F::whole, 1},
                                                {F::real, 2},
                                                {F::whole, 1}});
    return types;
}
constexpr std::size_t kIdeRequired = 11;

const char* const kIdeTypes[] = {"car", "mtruck", "quad", "heli", "f_heli", "plane",
                                 "f_plane", "boat", "train", "bike", "bmx", "trailer"};
const char* const kIdeClasses[] = {"normal",    "poorfamily",  "richfamily", "executive", "worker",
                                   "big",       "taxi",        "moped",      "motorbike", "leisureboat",
                                   "workerboat", "bicycle",    "ignore"};

template <std::size_t N>
bool one_of(const std::string& word, const char* const (&words)[N]) {
    // The comparison is exact, so "Car" is not found; a caller that wants to accept it lowers the
    // word first.
    return std::any_of(std::begin(words), std::end(words), [&](const char* w) { return word == w; });
}

// The four fields after the eleventh, each of which the vehicles.ide pattern lets a line leave out
// (a whole number, two reals, a whole number): whether `tail` is some of them, in order.
bool ide_tail_matches(const std::vector<std::string>& tail, std::size_t t, std::size_t slot) {
    static const F slots[] = {F::whole, F::real, F::real, F::whole};
    if (t == tail.size()) return true;
    // Tries the slots still free for field t and goes on to the next when the rest of the tail
    // does not fit. For {"0.7", "0.7"} slot 0 is skipped, as 0.7 is not whole, and slots 1 and 2
    // take the two reals. A fifth field finds no slot left.
    for (std::size_t s = slot; s < 4; ++s) {
        const bool fits = slots[s] == F::real ? is_loose_real(tail[t]) : is_whole(tail[t]);
        if (fits && ide_tail_matches(tail, t + 1, s + 1)) return true;
    }
    return false;
}

bool catalogue_model(std::string_view name) {
    for (int i = 0; i < kVehicleRowCount; ++i)
        if (same_name(kVehicleCatalogue[static_cast<std::size_t>(i)].model_name, name)) return true;
    return false;
}

ModLoaderLineRead taken(DataFileKind kind, std::string section, std::string key, const std::vector<std::string>& fields,
                        std::size_t count) {
    ModLoaderLineRead r;
    r.kind = kind;
    r.section = std::move(section);
    r.key = std::move(key);
    // `count` must not exceed the number of fields; the readers get it from scan or limit it by
    // the size.
    r.values.assign(fields.begin(), fields.begin() + static_cast<long>(count));
    return r;
}

ModLoaderLineRead read_ide(const std::string& line) {
    // The leading blank has to be tested on the line itself, as fields_of skips it.
    if (line.empty() || line[0] == ' ') return {};
    const std::vector<std::string> f = fields_of(line);
    if (f.size() < kIdeRequired || f.size() > ide_cars().size()) return {};
    if (!is_whole(f[0]) || !one_of(f[3], kIdeTypes) || !one_of(f[7], kIdeClasses) || !is_whole(f[8]) ||
        !is_whole(f[9]) || !is_hex(f[10]))
        return {};
    if (!ide_tail_matches({f.begin() + kIdeRequired, f.end()}, 0, 0)) return {};
    // The tail test lets fields be left out, but scan reads by position. With a tail of 0.7 0.7
    // the test passes, yet scan wants a whole number at field 11 and stops, so only the first
    // eleven values are taken.
    const std::size_t n = scan(f, ide_cars());
    if (n < kIdeRequired) return {};
    return taken(DataFileKind::vehicles, "cars", f[0], f, n);
}

ModLoaderLineRead read_handling(const std::string& line) {
    if (line.empty()) return {};
    const std::vector<std::string> f = fields_of(line);
    const std::vector<F>* types = &handling_main();
    const char* section = "main";
    // The mark picks the table and the section name; a line without one is tried as a main line.
    switch (line[0]) {
        case '%':
            types = &handling_boat(), section = "boat";
            break;
        case '!':
            types = &handling_bike(), section = "bike";
            break;
        case '$':
            types = &handling_plane(), section = "plane";
            break;
        case '^':
            types = &handling_anim(), section = "anim";
            break;
        default:
            break;
    }
    const std::size_t n = scan(f, *types);
    if (n < types->size()) return {};
    // A marked line has its mark in field 0, so its key is field 1: the handling name, or the
    // group number after '^'.
    const std::string& key = types == &handling_main() ? f[0] : f[1];
    return taken(DataFileKind::handling, section, key, f, n);
}

ModLoaderLineRead read_carcols(const std::string& line, bool (*is_model)(std::string_view)) {
    // A group is two blanks and a number, then one blank before each further number. "x  1 2  3 4"
    // matches as two pairs and fills m[2]; "x  1 2 3 4" matches as one quad and fills m[3].
    static const std::regex pattern(R"(^(\w+)\s*(?:((?: (?: \d+){2})+)|((?: (?: \d+){4})+))\s*$)");
    std::smatch m;
    if (!std::regex_match(line, m, pattern) || !is_model(m[1].str())) return {};
    const std::vector<std::string> f = fields_of(line);
    // Each colour is kept in 16 bits; the first that is not ends what is taken.
    std::size_t n = 1;
    while (n < f.size() && f[n].size() <= 5 && std::stoul(f[n]) <= 65535) ++n;
    // The length is tested before std::stoul, which therefore sees 99999 at most and cannot go out
    // of range. Both "65536" and "000012" end the values taken.
    return taken(DataFileKind::carcols, m[2].matched ? "car" : "car4", m[1].str(), f, n);
}

ModLoaderLineRead read_carmods(const std::string& line, bool (*is_model)(std::string_view)) {
    // Every word after the model must be one of these part names. A single unknown word refuses
    // the whole line, unlike a colour that is too large, which only shortens what is taken.
    static const std::regex pattern(
        R"(^(\w+)(?:\s+(?:hydralics|stereo|nto_\w+|bnt_\w+|chss_\w+|exh_\w+|bntl_\w+|bntr_\w+|spl_\w+|wg_l_\w+|)"
        R"(wg_r_\w+|fbb_\w+|bbb_\w+|lgt_\w+|rf_\w+|fbmp_\w+|rbmp_\w+|misc_a_\w+|misc_b_\w+|misc_c_\w+))+\s*$)");
    std::smatch m;
    if (!std::regex_match(line, m, pattern) || !is_model(m[1].str())) return {};
    const std::vector<std::string> f = fields_of(line);
    // A model and at most 18 parts are kept.
    return taken(DataFileKind::carmods, "mods", m[1].str(), f, std::min<std::size_t>(f.size(), 19));
}

// Each reader's answer for a line already trimmed.
ModLoaderLineRead read_as(DataFileKind kind, const std::string& line, bool (*is_model)(std::string_view)) {
    switch (kind) {
        case DataFileKind::vehicles:
            return read_ide(line);
        case DataFileKind::handling:
            return read_handling(line);
        case DataFileKind::carcols:
            return read_carcols(line, is_model);
        case DataFileKind::carmods:
            return read_carmods(line, is_model);
    }
    return {};
}

std::string join(const std::vector<std::string>& parts, std::size_t from, std::size_t to, const char* between) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        if (i > from) out += between;
        out += parts[i];
    }
    return out;
}

// A field in the form its reader reads, when the game reads the same value from it.
bool express(std::string& t, F f) {
    // Only a missing digit before the point is mended: "-.5" gets a 0 after its sign and becomes
    // "-0.5". That is the one way in which is_loose_real accepts more than is_real, so the mended
    // text passes is_real.
    if (reads_as(t, f)) return true;
    if (f == F::real && is_loose_real(t)) {
        t.insert(sign(t, 0), 1, '0');
        return true;
    }
    return false;
}

}  // namespace

std::string mod_loader_trim_line(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (char c : line) {
        if (c == ';' || c == '#') break;
        // The cast matters where char is signed: bytes from 0x80 up would be negative there and
        // turn into blanks.
        out += static_cast<unsigned char>(c) <= 0x20 || c == ',' ? ' ' : c;
    }
    // For a line of blanks alone find_last_not_of gives npos, npos + 1 wraps to 0 and the whole
    // text is erased.
    out.erase(out.find_last_not_of(' ') + 1);
    return out;
}

ModLoaderLineRead mod_loader_read_line(std::string_view raw, bool (*is_model)(std::string_view)) {
    if (!is_model) is_model = catalogue_model;
    const std::string line = mod_loader_trim_line(raw);
    for (DataFileKind kind : kDataFileKinds)
        if (ModLoaderLineRead r = read_as(kind, line, is_model); r.kind) return r;
    return {};
}

Result<std::string> mod_loader_vehicle_line(std::string_view display_name, DataFileKind kind, std::string_view text) {
    return mod_loader_vehicle_line(display_name, kind, text, language_index());
}

Result<std::string> mod_loader_vehicle_line(std::string_view display_name, DataFileKind kind, std::string_view text,
                                            int language) {
    auto composed = compose_vehicle_line(display_name, kind, text);
    if (!composed) return composed.error();
    const std::string file = data_file_path(kind);
    // Split after the same trimming the readers apply, so the separators of the composed line are
    // gone and each case below sets its own.
    std::vector<std::string> f = fields_of(mod_loader_trim_line(*composed));
    auto value_error = [&](const std::string& value) {
        return make_error(extra_text(language, ExtraText::mod_loader_line_value, "\"" + value + "\" (" + file + ")"));
    };
    const Error layout_error = make_error(extra_text(language, ExtraText::mod_loader_line_layout, file));

    // The fields of the line and how they are read.
    auto express_all = [&](const std::vector<F>& types, std::size_t count) -> std::optional<Error> {
        for (std::size_t i = 0; i < count; ++i)
            if (const std::string was = f[i]; !express(f[i], types[i])) return value_error(was);
        return std::nullopt;
    };
    std::string out;
    std::size_t taken_fields = f.size();
    switch (kind) {
        case DataFileKind::vehicles: {
            if (f.size() < kIdeRequired || f.size() > ide_cars().size()) return layout_error;
            // The readers know these words in lower case only, so they are folded before the
            // lookup; `was` keeps the package's spelling for the message.
            for (std::size_t i : {3u, 7u}) {
                const std::string was = f[i];
                f[i] = lower(f[i]);
                if (!(i == 3 ? one_of(f[i], kIdeTypes) : one_of(f[i], kIdeClasses))) return value_error(was);
            }
            // Stricter than read_ide: every field must fit its own position, so a tail that starts
            // with 0.7 is refused with that value named, as field 11 must be whole.
            if (auto e = express_all(ide_cars(), f.size())) return *e;
            out = join(f, 0, f.size(), ", ");
            break;
        }
        case DataFileKind::handling: {
            if (f.size() < handling_main().size()) return layout_error;
            // Fields past the table stay in the text but are not taken by the reader, so the
            // comparison at the end must stop here too.
            taken_fields = handling_main().size();
            if (auto e = express_all(handling_main(), taken_fields)) return *e;
            out = join(f, 0, f.size(), " ");
            break;
        }
        case DataFileKind::carcols: {
            const std::size_t group = section_header(display_name, kind) == "car4" ? 4 : 2;
            const std::size_t colours = f.size() - 1;
            // Six colours make three pairs but no whole number of quads, so they pass for "car"
            // and fail for "car4".
            if (colours == 0 || colours % group != 0) return layout_error;
            // Length and digits are tested before std::stoul, which then gets one to five digits
            // and cannot throw.
            for (std::size_t i = 1; i < f.size(); ++i)
                if (f[i].size() > 5 || digits(f[i], 0) != f[i].size() || std::stoul(f[i]) > 65535) return value_error(f[i]);
            out = f[0];
            // Trimming turns ", " into two blanks and "," into one, so "x, 1,2, 3,4" becomes "x  1
            // 2  3 4", the spacing read_carcols needs. A blank after an inner comma would break
            // the match.
            for (std::size_t i = 1; i < f.size(); i += group) out += ", " + join(f, i, i + group, ",");
            break;
        }
        case DataFileKind::carmods: {
            if (f.size() < 2 || f.size() > 19) return layout_error;
            // Starts at 1, so the model name keeps its spelling; model names are compared without
            // regard to case.
            for (std::size_t i = 1; i < f.size(); ++i) f[i] = lower(f[i]);
            out = f[0] + ", " + join(f, 1, f.size(), ", ");
            break;
        }
    }

    // The line is taken by its own reader alone, for the chosen vehicle, with every value.
    const std::string key(*vehicle_key_for(display_name, kind));
    const std::string trimmed = mod_loader_trim_line(out);
    const ModLoaderLineRead read = read_as(kind, trimmed, catalogue_model);
    if (read.kind != kind) {
        // A word no reader knows is the value to name; otherwise the layout is at fault.
        if (kind == DataFileKind::carmods)
            for (std::size_t i = 1; i < f.size(); ++i)
                if (read_as(kind, f[0] + "  " + f[i], catalogue_model).kind != kind) return value_error(f[i]);
        return layout_error;
    }
    // A line that a second reader would take as well is refused, since whichever reader comes
    // first would win it.
    for (DataFileKind other : kDataFileKinds)
        if (other != kind && read_as(other, trimmed, catalogue_model).kind) return layout_error;
    const std::vector<std::string> want(f.begin(), f.begin() + static_cast<long>(taken_fields));
    // For vehicles.ide the key is the model number, compared with the line's own first field; the
    // other kinds compare names with the chosen vehicle's key.
    const bool key_ok =
        kind == DataFileKind::vehicles ? read.values.size() > 1 && read.key == f[0] : same_name(read.key, key);
    // `want` holds the fields after folding and mending, so a value the reader left out or read
    // differently shows up here.
    if (!key_ok || read.values != want) return layout_error;
    return out;
}

}  // namespace mv
