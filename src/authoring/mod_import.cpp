/*
 * Turns a downloaded mod, a folder or an archive, into a mod folder with a manifest, and reports
 * its choices as notes. import_download finds or extracts the source, import_mod lists the files,
 * has them planned and writes the result, and Importer does the planning: it sorts the files,
 * settles the catalogue row, then gathers archive entries, loose copies, data lines, pictures and
 * texts. Its steps share row_ and pointers into files_ and texts_read_, so those vectors must be
 * complete before pointers to their elements are taken. A problem inside the mod becomes a note
 * and planning goes on where it can, while a refused plan is returned unwritten. Writing is
 * recorded in Written, which removes what was made when a step fails.
 */
#include "authoring/mod_import.h"

#include <algorithm>
#include <array>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>

#include "authoring/manifest.h"
#include "authoring/manifest_layout.h"
#include "authoring/model_findings.h"
#include "authoring/pictures.h"
#include "base/codepage.h"
#include "base/text.h"
#include "catalogue/vehicles.h"
#include "datafiles/line_file.h"
#include "datafiles/model_names.h"
#include "install/mod_loader_lines.h"
#include "modarchive/mod_archive.h"
#include "package/paths.h"

namespace mv::authoring {
namespace {

using nlohmann::ordered_json;

// Changes ASCII letters only. Bytes of 0x80 and above pass through untouched, so the length and
// the byte positions of a UTF-8 text stay the same, which find_url relies on. Cyrillic letters
// keep their case here; folded is the one to use for them.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool same_name(std::string_view a, std::string_view b) { return lower(std::string(a)) == lower(std::string(b)); }

// Splits at backslashes and gives at least one piece, even for an empty text, so describe can take
// back() of the result without a check. "data\handling.cfg" gives "data" and "handling.cfg".
std::vector<std::string> pieces_of(const std::string& relative) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = relative.find('\\', start);
        out.push_back(relative.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

// A dot at the very start does not begin an extension: ".txt" and "readme" both give an empty
// text, "Car.DFF" gives "dff". The result is in lower case, so the extension tables can be
// compared with plain equality.
std::string extension_of(const std::string& name) {
    std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? std::string() : lower(name.substr(dot + 1));
}

std::string slashes(std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

std::string in_quotes(const std::string& s) { return "\"" + s + "\""; }

// A data line's text in a note, its tabs shown as \t.
std::string shown(const std::string& s) {
    // JSON escaping adds the quotes and makes tabs visible. The replace handler matters because
    // dump would otherwise throw on a byte that is not valid UTF-8.
    return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string place(const std::string& file, int line) {
    return line > 0 ? file + ":" + std::to_string(line) : file;
}

// ---- what a file is ----

// The folders of the game's own tree: a folder of one of these names marks the game's folder, and
// the files below it are laid out as they go into the game.
constexpr std::array<std::string_view, 6> kGameFolders = {"anim", "audio", "data", "models", "movies", "text"};

struct LeftOutKind {
    // Room for the longest list. Shorter lists leave the remaining elements as empty views, which
    // left_out_reason has to skip; a longer list needs the bound raised.
    std::string_view extensions[14];
    const char* why;
};
// Files an installer of a model mod does not put into the game: programs and plugins run code,
// scripts need a loader the player may not have, other games' files mean nothing to this one, and
// archives would replace the player's archive (and every other mod in it) whole.
const LeftOutKind kLeftOut[] = {
    {{"exe", "dll", "asi", "com", "bat", "cmd", "vbs", "js", "ps1", "msi", "scr", "sys", "jar", "reg"},
     "a program or plugin: an installer of a mod puts no code into the game"},
    {{"cs", "cm", "cleo", "lua", "fxt", "py"}, "a script for a loader the player may not have"},
    {{"wft", "wtd", "wdr", "wdd", "wbd", "wbn", "rpf", "ytd", "yft", "ydr", "ydd", "ypt", "nod"},
     "a file of another game"},
    {{"img", "zip", "7z", "rar", "cab", "tar", "gz", "bz2", "xz"},
     "an archive: put into the game whole it would take every other mod out of the player's one; give the "
     "files it holds"},
};

// Gives the reason for leaving a file out, or null when its extension is in no list. The test for
// an empty element is needed because a file without an extension has an empty one too, and would
// otherwise match the unused places of a shorter list.
const char* left_out_reason(const std::string& extension) {
    for (const LeftOutKind& k : kLeftOut)
        for (std::string_view e : k.extensions)
            if (!e.empty() && e == extension) return k.why;
    return nullptr;
}

bool is_picture_extension(const std::string& e) {
    return e == "jpg" || e == "jpeg" || e == "png" || e == "bmp" || e == "gif";
}
bool is_text_extension(const std::string& e) {
    return e == "txt" || e == "ini" || e == "cfg" || e == "dat" || e == "ide";
}

// The comparison ignores ASCII case, so "HANDLING.CFG" is recognised as well. It looks at the name
// alone; callers decide from the folder and the lines whether the file really is a copy of the
// game's.
std::optional<DataFileKind> data_file_of_name(const std::string& name) {
    for (DataFileKind k : kDataFileKinds)
        if (same_name(data_file_word(k), name)) return k;
    return std::nullopt;
}

// Names that say a file is the readme, in the order they are preferred.
constexpr std::array<std::string_view, 11> kReadmeNames = {"readme", "read me", "read_me", "liesmich", "lisezmoi",
                                                           "lisez-moi", "описание", "прочти", "прочитай", "инструкция",
                                                           "info"};
// One past the last index and so larger than any real rank. A smaller rank is a better one, which
// lets readme() compare ranks directly, with files that have no readme name coming last.
constexpr std::size_t kNotReadme = kReadmeNames.size();

// Declared ahead of its definition because readme_rank needs it to compare the Cyrillic names
// without regard to case.
std::string folded(std::string_view utf8);

// A name matches when it contains one of the words, not only when it equals it. "My ReadMe
// first.txt" has rank 0, and "info.txt" has rank 10, the last of the eleven. Both sides go through
// folded, so they are compared in the same encoding and case.
std::size_t readme_rank(const std::string& name) {
    const std::string n = folded(name);
    for (std::size_t i = 0; i < kReadmeNames.size(); ++i)
        if (n.find(folded(kReadmeNames[i])) != std::string::npos) return i;
    return kNotReadme;
}

struct SourceFile {
    std::string rel;        // relative to the source, with backslashes
    std::string name;       // its last piece
    std::string extension;  // lower case, without the dot
    std::string game_path;  // below the game's folder when the file lies in its tree; else empty
    std::string path;       // the path to read
};

// Splits one relative path into what the later steps ask for. The loop stops before the last
// piece, so a file that is itself called "data" does not count as a game folder. The outermost
// matching folder wins and the spelling is kept: "MyMod\Data\maps\a.ide" gets the game path
// "Data\maps\a.ide".
SourceFile describe(const std::string& folder, const std::string& rel) {
    SourceFile f;
    f.rel = rel;
    f.path = join_path(folder, rel);
    const std::vector<std::string> p = pieces_of(rel);
    f.name = p.back();
    f.extension = extension_of(f.name);
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
        const std::string folder_name = lower(p[i]);
        if (std::find(kGameFolders.begin(), kGameFolders.end(), folder_name) == kGameFolders.end()) continue;
        for (std::size_t k = i; k < p.size(); ++k) f.game_path += (k > i ? "\\" : "") + p[k];
        break;
    }
    return f;
}

// A model file's name among the catalogue's: the row, and the name as the catalogue writes it.
struct CatalogueFile {
    // Index into kVehicleCatalogue, the same number that Importer keeps in row_.
    int row = -1;
    std::string name;
    int order = 0;  // model first, then the texture dictionary, then the numbered ones
};

// Built at the first call and shared afterwards. The keys are lower case, while the stored name
// keeps the catalogue's spelling, which becomes the entry name in the archive. emplace leaves an
// existing key alone, so if two rows had the same file name, the earlier row would own it.
const std::map<std::string, CatalogueFile>& catalogue_files() {
    static const std::map<std::string, CatalogueFile> files = [] {
        std::map<std::string, CatalogueFile> m;
        for (int row = 0; row < kVehicleCount; ++row) {
            const char* display = kVehicleCatalogue[static_cast<std::size_t>(row)].display_name;
            for (int index = 0; index <= 4; ++index) {
                auto names = model_file_names(display, index, kSanAndreas);
                if (!names) continue;
                // The model name is added for index 0 only and gets order 0. The texture names get
                // 1 + index, so the plain dictionary is 1 and the numbered ones are 2 to 5.
                // complete() and take_model_files depend on 0 meaning the model.
                if (index == 0) m.emplace(lower(names->first), CatalogueFile{row, names->first, 0});
                m.emplace(lower(names->second), CatalogueFile{row, names->second, 1 + index});
            }
        }
        return m;
    }();
    return files;
}

const char* display_of(int row) { return kVehicleCatalogue[static_cast<std::size_t>(row)].display_name; }

// Compares sizes first, so files of different length are told apart without reading them. Two
// empty files are equal, since the loop does not run. An error on either side is returned as an
// error, which the callers treat like a difference.
Result<bool> same_content(FileSystem& fs, const std::string& a, const std::string& b) {
    auto fa = fs.open(a, OpenMode::read);
    if (!fa) return fa.error();
    auto fb = fs.open(b, OpenMode::read);
    if (!fb) return fb.error();
    auto sa = (*fa)->size(), sb = (*fb)->size();
    if (!sa) return sa.error();
    if (!sb) return sb.error();
    if (*sa != *sb) return false;
    std::vector<char> x(1 << 16), y(1 << 16);
    for (std::uint64_t at = 0; at < *sa;) {
        auto ra = (*fa)->read_at(at, x.data(), x.size());
        if (!ra) return ra.error();
        // The second file is asked for exactly as many bytes as the first one gave, so a short
        // read of the first keeps both at the same position. A read of zero bytes before the
        // stated size ends the comparison as unequal; without that test the loop would not
        // advance.
        auto rb = (*fb)->read_at(at, y.data(), *ra);
        if (!rb) return rb.error();
        if (*ra == 0 || *rb != *ra || !std::equal(x.begin(), x.begin() + static_cast<long>(*ra), y.begin())) return false;
        at += *ra;
    }
    return true;
}

// ---- texts ----

// The code point at text[i] and its length in bytes (1 for a byte of no well-formed sequence).
std::pair<std::uint32_t, std::size_t> code_point_at(std::string_view text, std::size_t i) {
    auto b = static_cast<std::uint8_t>(text[i]);
    // The high bits of the first byte give the length: 110 means two bytes, 1110 three, 11110
    // four, and anything else counts as one. The bytes 0xD0 0x90 give (0x10 << 6) | 0x10 = 0x410,
    // the letter А.
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    // A sequence cut off by the end of the text is taken as a single byte. The length is thus at
    // least 1 and does not reach past the end, so loops that add it both advance and stop at the
    // text's size.
    if (i + len > text.size()) return {b, 1};
    std::uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<std::uint8_t>(text[i + k]) & 0x3F);
    return {cp, len};
}

std::size_t characters(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); i += code_point_at(text, i).second) ++n;
    return n;
}

// The first `count` characters of a text.
std::string first_characters(std::string_view text, std::size_t count) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < count && i < text.size(); ++n) i += code_point_at(text, i).second;
    return std::string(text.substr(0, i));
}

// A text compared without regard to case in Latin and Cyrillic letters: its Windows-1251 bytes in
// lower case, one byte a character, so that positions in it are characters of the text.
std::string folded(std::string_view utf8) {
    std::string b = utf8_to_cp1251(utf8);
    for (char& c : b) {
        auto u = static_cast<std::uint8_t>(c);
        // In Windows-1251 the capitals А to Я occupy 0xC0 to 0xDF with their small letters 0x20
        // above, the same distance as in ASCII. Ё lies outside that run and needs its own case.
        if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDF)) c = static_cast<char>(u + 0x20);
        else if (u == 0xA8) c = static_cast<char>(0xB8);  // Ё
    }
    return b;
}

bool has_letter(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        auto [cp, len] = code_point_at(utf8, i);
        // From 0xC0 on come the accented Latin, Greek and Cyrillic letters, with the signs ×
        // (0xD7) and ÷ (0xF7) taken out. The upper bound 0x2000 is where general punctuation
        // starts, so a rule made of dashes, bullets or box lines does not count as text.
        if ((cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') || (cp >= 0xC0 && cp != 0xD7 && cp != 0xF7 && cp < 0x2000))
            return true;
        i += len;
    }
    return false;
}

std::string collapse_blanks(std::string_view s) {
    std::string out;
    bool blank = false;
    for (char c : s) {
        if (is_blank(c)) {
            // A blank is only remembered here and written when another character follows. Blanks
            // at the start are dropped because the output is still empty, and those at the end
            // because nothing follows: "  a \t b " becomes "a b".
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

enum class Label { none, author, email, site };

// The words readmes put before an author, an address and a site, in the four languages of the
// installer (lower case; compared with the label as the line has it, blanks collapsed).
struct LabelWords {
    Label label;
    std::vector<std::string_view> words;
};
// A label has to equal one of these entries as a whole, which is why "автор" and "автор мода" are
// both listed. A new wording needs an entry of its own; a common beginning is not enough.
const std::vector<LabelWords>& label_words() {
    static const std::vector<LabelWords> table = {
        {Label::author,
         {"автор", "авторы", "автор мода", "автор модели", "создатель", "разработчик", "author", "authors",
          "mod author", "model author", "made by", "created by", "creator", "auteur", "auteurs", "créé par", "autor",
          "autoren", "ersteller", "erstellt von"}},
        {Label::email,
         {"e-mail", "email", "e mail", "mail", "почта", "эл. почта", "эл.почта", "электронная почта", "мыло",
          "courriel", "adresse e-mail", "e-mail-adresse"}},
        {Label::site,
         {"сайт", "наш сайт", "сайт автора", "site", "website", "web site", "web", "homepage", "home page",
          "site web", "site internet", "webseite", "internetseite", "url", "www"}},
    };
    return table;
}

struct Labelled {
    Label label = Label::none;
    std::string value;  // UTF-8, trimmed
};

// "Автор: Вася", "Auteur : Jean", "E-mail - a@b.c": the label and what follows it.
Labelled labelled(std::string_view line) {
    // The label is searched in the folded text and the value is cut from the original line, so the
    // value keeps its case and its characters.
    const std::string f = folded(line);
    // Bullets and blanks before the label.
    std::size_t start = 0;
    while (start < f.size() && (is_blank(f[start]) || std::string_view("-*>\x95\xB7").find(f[start]) != std::string_view::npos))
        ++start;
    std::size_t sep = std::string::npos, sep_len = 0;
    // The earliest separator wins. A hyphen needs a blank on both sides, so the one in "E-mail"
    // does not split the label; the bytes 0x96 and 0x97 are the en dash and the em dash in
    // Windows-1251, also with blanks around them.
    for (std::string_view s : {std::string_view(":"), std::string_view(" - "), std::string_view(" \x96 "), std::string_view(" \x97 ")}) {
        std::size_t at = f.find(s, start);
        if (at != std::string::npos && at < sep) sep = at, sep_len = s.size();
    }
    // More than 40 characters before the separator is taken for a sentence that happens to hold a
    // colon, not for a label.
    if (sep == std::string::npos || sep - start > 40) return {};
    const std::string label = collapse_blanks(f.substr(start, sep - start));
    for (const LabelWords& w : label_words())
        for (std::string_view word : w.words)
            if (label == folded(word)) {
                // Positions in the folded text are characters of the line.
                const std::size_t chars = sep + sep_len;
                // Walks the UTF-8 line by characters to turn the position into a byte offset. In
                // "Автор: Вася" the separator is at character 5 and is one long, so six characters
                // are passed, which are eleven bytes; trimming then leaves "Вася".
                std::size_t i = 0;
                for (std::size_t n = 0; n < chars && i < line.size(); ++n) i += code_point_at(line, i).second;
                std::string value = trim(line.substr(i));
                return {w.label, value};
            }
    return {};
}

bool address_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '%' || c == '+' || c == '-';
}

// The first e-mail address in a text, or empty.
std::string find_email(std::string_view text) {
    for (std::size_t at = text.find('@'); at != std::string_view::npos; at = text.find('@', at + 1)) {
        std::size_t a = at, b = at + 1;
        while (a > 0 && address_character(text[a - 1])) --a;
        while (b < text.size() && address_character(text[b]) && text[b] != '%' && text[b] != '+') ++b;
        std::string local(text.substr(a, at - a)), domain(text.substr(at + 1, b - at - 1));
        while (!local.empty() && local.front() == '.') local.erase(0, 1);
        while (!domain.empty() && (domain.back() == '.' || domain.back() == '-')) domain.pop_back();
        // The domain needs a dot that is not its first character and at least two characters after
        // the last dot. "b.de" passes, with two after the dot; "b.c" has one and is refused.
        const std::size_t dot = domain.find_last_of('.');
        if (local.empty() || dot == std::string::npos || dot == 0 || domain.size() - dot - 1 < 2) continue;
        return local + "@" + domain;
    }
    return {};
}

// The first web address in a text (http://, https:// or www.), or empty.
std::string find_url(std::string_view text) {
    const std::string f = lower(std::string(text));
    std::size_t at = std::string::npos;
    for (std::string_view start : {"http://", "https://", "www."}) {
        std::size_t p = f.find(start);
        // "www." inside an address found already ("http://www.") is that address.
        if (p != std::string::npos && p < at) at = p;
    }
    if (at == std::string::npos) return {};
    std::size_t end = at;
    while (end < text.size() && !is_blank(text[end]) && std::string_view("\"'<>()[]{}").find(text[end]) == std::string_view::npos &&
           static_cast<unsigned char>(text[end]) < 0x80)
        ++end;
    std::string url(text.substr(at, end - at));
    while (!url.empty() && std::string_view(".,;:!?").find(url.back()) != std::string_view::npos) url.pop_back();
    return url.size() > 4 ? url : std::string();
}

// ---- data lines ----

// A line as the game's readers see its settings: without the comment, no blanks at its end.
std::string without_comment(std::string_view line) {
    // Without a comment mark the cut is npos, and substr then takes the whole line. Blanks at the
    // start are kept, which matters for through_second_field.
    std::size_t cut = line.find_first_of(";#");
    std::string s(line.substr(0, cut));
    while (!s.empty() && is_blank(s.back())) s.pop_back();
    return s;
}

bool separator(char c) { return c == ' ' || c == '\t' || c == ','; }

// Runs of separators count as one, so "a, b" and "a,,b" both have two fields. A line of separators
// alone has none.
std::size_t token_count(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        while (i < s.size() && separator(s[i])) ++i;
        if (i == s.size()) break;
        ++n;
        while (i < s.size() && !separator(s[i])) ++i;
    }
    return n;
}

// What follows the first `count` fields of a line (fields are separated by blanks and commas, as
// the game reads them), without the separators before it.
std::string after_fields(std::string_view s, std::size_t count) {
    // Each round skips separators and then one field: with count 1, "name, 1,2, 3,4" leaves "1,2,
    // 3,4". A line with fewer fields than asked for gives an empty text.
    std::size_t i = 0;
    for (std::size_t n = 0; n < count; ++n) {
        while (i < s.size() && separator(s[i])) ++i;
        while (i < s.size() && !separator(s[i])) ++i;
    }
    while (i < s.size() && separator(s[i])) ++i;
    return trim(s.substr(i));
}

// The line through its second field: "%\tSQUALO" of a boat's handling line.
std::string through_second_field(std::string_view s) {
    // The cut is made from position 0 and not from the first field, so leading blanks and the
    // exact separators between the two fields stay in. The result serves as a pattern for the
    // beginning of a line and has to agree with the file character for character.
    std::size_t i = 0;
    for (int n = 0; n < 2; ++n) {
        while (i < s.size() && separator(s[i])) ++i;
        while (i < s.size() && !separator(s[i])) ++i;
    }
    return std::string(s.substr(0, i));
}

struct TextFile {
    const SourceFile* file = nullptr;
    std::vector<std::string> lines;  // UTF-8
    // Set by read_text_files once the lines are counted. It changes how take_lines judges the
    // file's lines of this kind and keeps the file from being used as a readme or as a source of
    // labels.
    std::optional<DataFileKind> whole;  // a modified copy of the game's data file of this kind
};

struct DataLine {
    // Points into Importer::texts_read_, which must not grow while data lines exist.
    const TextFile* file = nullptr;
    // Counted from 1, as it is shown in notes.
    int line = 0;
    DataFileKind kind{};
    std::string section;
    std::string key;
    std::vector<std::string> values;
    std::string text;  // the line without its comment
};

// Lines of one kind that stand for one line of the game: a handling line per section (the main
// line and a boat's, bike's or plane's extra line), one line per vehicle in the others.
std::string group_of(DataFileKind kind, const std::string& section) {
    // Used as a map key: lines with the same group and the same vehicle compete with each other. A
    // boat's main line and its "%" line have different groups, "handling.cfg main" and
    // "handling.cfg boat", so both can be taken.
    return std::string(data_file_word(kind)) + (kind == DataFileKind::handling ? " " + section : std::string());
}

std::string describe_group(DataFileKind kind, const std::string& section) {
    if (kind != DataFileKind::handling || section == "main") return std::string(data_file_word(kind)) + " line";
    return "handling.cfg " + section + " line ('" + std::string(section == "boat" ? "%" : section == "bike" ? "!" : "$") +
           "')";
}

// Whether a line's key is the vehicle's in its file.
bool key_of_vehicle(const DataLine& d, const VehicleRecord& r) {
    // The files identify a vehicle in different ways: by its number, by its handling name or by
    // its model name. The number is compared as text, the names without regard to ASCII case.
    switch (d.kind) {
        case DataFileKind::vehicles:
            return d.key == std::to_string(r.model_id);
        case DataFileKind::handling:
            return same_name(d.key, r.handling_name);
        case DataFileKind::carcols:
        case DataFileKind::carmods:
            return same_name(d.key, r.model_name);
    }
    return false;
}

// The vehicle a line is for, as the author knows it: its display name, else the key itself.
std::string vehicle_named(const DataLine& d) {
    // The first matching row gives the name, so if rows share a handling name, the note shows the
    // earliest of them.
    for (int i = 0; i < kVehicleRowCount; ++i)
        if (key_of_vehicle(d, kVehicleCatalogue[static_cast<std::size_t>(i)])) return display_of(i);
    return d.key;
}

// ---- the import ----

class Importer {
public:
    // Keeps references to the file system and the request, so both must outlive the object. An
    // Importer is meant for one run, since run() moves the result out of it.
    Importer(FileSystem& fs, const ImportRequest& request) : fs_(fs), r_(request) {}

    // The steps build on each other. files_ is filled before classify because the lists made there
    // point into it, choose_model must settle row_ before anything is assigned to the model, and
    // take_texts needs the marks read_text_files puts on data files. check_models comes after both
    // steps that add to model_refs_, and manifest() after all that fill its parts. A refusal
    // returns early with the manifest still empty.
    ModImport run() {
        for (const std::string& rel : r_.files) files_.push_back(describe(r_.folder, rel));
        classify();
        if (!choose_model()) {
            out_.refused = true;
            return std::move(out_);
        }
        take_model_files();
        take_loose_files();
        read_text_files();
        take_lines();
        take_pictures();
        take_texts();
        check_models();
        out_.manifest = manifest_layout(manifest());
        return std::move(out_);
    }

private:
    void note(NoteLevel level, NoteCode code, const std::string& file, int line, std::string message) {
        out_.notes.push_back({level, code, file, line, std::move(message)});
    }
    void decision(NoteCode code, const std::string& file, int line, std::string message) {
        note(NoteLevel::decision, code, file, line, std::move(message));
    }
    void warning(NoteCode code, const std::string& file, int line, std::string message) {
        note(NoteLevel::warning, code, file, line, std::move(message));
    }
    void error(NoteCode code, const std::string& file, int line, std::string message) {
        note(NoteLevel::error, code, file, line, std::move(message));
    }

    // A chosen row need not be a vehicle, so row_ >= 0 alone is not enough for matching data
    // lines. This also guards vehicle(), which indexes the catalogue with row_ unchecked and must
    // not be called while it is -1.
    bool vehicle_chosen() const { return row_ >= 0 && is_vehicle_category(vehicle().category); }
    const VehicleRecord& vehicle() const { return kVehicleCatalogue[static_cast<std::size_t>(row_)]; }

    // ---- sorting the files ----

    void classify() {
        // Puts each file into one list or leaves it out with a note; the first test that fits
        // decides. The addresses taken here stay valid because files_ no longer changes.
        for (SourceFile& f : files_) {
            // A readme lies where its author put it, in the game's tree or not; the game has no use for it.
            if (!f.game_path.empty() && is_text_extension(f.extension) && readme_rank(f.name) != kNotReadme)
                f.game_path.clear();
            const bool model_kind = f.extension == "dff" || f.extension == "txd";
            // The catalogue is asked before the folder is looked at, so a vehicle's model goes
            // into the archive even when it lies in the game's tree, for example under "models\".
            auto c = catalogue_files().find(lower(f.name));
            if (model_kind && c != catalogue_files().end()) {
                by_row_[c->second.row].push_back({&f, c->second});
                continue;
            }
            if (model_kind) {
                // Applies to .dff files alone. A .txd with such a name goes on to the tests below
                // and is handled by its folder like any other file.
                if (TuningPart p = tuning_part_of(f.name); p.kind != TuningPart::none && f.extension == "dff") {
                    parts_.push_back({&f, p});
                    continue;
                }
            }
            // Comes before the test for the game's tree, so a plugin or script is left out even
            // when it lies in a folder such as "data\".
            if (const char* why = left_out_reason(f.extension)) {
                decision(NoteCode::file_left_out, f.rel, 0, "left out: " + std::string(why));
                continue;
            }
            // Outside the game's tree nothing says where a file belongs, so just pictures and
            // texts are of use there. A picture inside the tree does not reach this branch and is
            // copied as a game file, not shown in the gallery.
            if (f.game_path.empty()) {
                if (is_picture_extension(f.extension)) pictures_.push_back(&f);
                else if (is_text_extension(f.extension)) texts_.push_back(&f);
                else if (model_kind || f.extension == "col")
                    decision(NoteCode::model_left_out, f.rel, 0,
                             "left out: named after no model of the catalogue (marvenko catalogue lists them) and "
                             "not in a folder of the game's tree (models\\...) that says where it goes");
                else
                    decision(NoteCode::file_left_out, f.rel, 0,
                             "left out: not in a folder of the game's tree (data\\, models\\, anim\\, audio\\, text\\, "
                             "movies\\) that says where it goes");
                continue;
            }
            // The game's vehicle data files are changed by the vehicle's lines, never replaced whole.
            if (data_file_of_name(f.name) && is_text_extension(f.extension)) texts_.push_back(&f);
            else loose_.push_back(&f);
        }
    }

    // ---- the model ----

    struct ModelFile {
        const SourceFile* file;
        CatalogueFile entry;
    };

    std::string files_list(const std::vector<ModelFile>& files) const {
        std::string s;
        for (const ModelFile& m : files) s += (s.empty() ? "" : ", ") + m.file->rel;
        return s;
    }

    bool complete(const std::vector<ModelFile>& files) const {
        bool dff = false, txd = false;
        // The conditional picks which of the two flags to set: order 0 is the model, any other
        // order a texture dictionary. One numbered dictionary is therefore enough for the texture
        // side.
        for (const ModelFile& m : files) (m.entry.order == 0 ? dff : txd) = true;
        return dff && txd;
    }

    // Tries the evidence from strongest to weakest: the name given, a single model among the
    // files, a single model with both file types, a single owner of tuning parts. False means the
    // import is refused. True with row_ still -1 is valid and gives a manifest with an empty
    // model_name.
    bool choose_model() {
        if (!r_.model.empty()) {
            row_ = find_vehicle_index(r_.model);
            if (row_ < 0) {
                std::string message = in_quotes(r_.model) + " is not a model of the catalogue";
                // A name that differs from a display name in ASCII case alone is offered as a
                // suggestion, not silently accepted.
                for (int i = 0; i < kVehicleCount; ++i)
                    if (same_name(display_of(i), r_.model)) message += "; did you mean " + in_quotes(display_of(i)) + "?";
                error(NoteCode::model_chosen, "", 0, message + " (marvenko catalogue lists the display names)");
                return false;
            }
            decision(NoteCode::model_chosen, "", 0, "model_name " + in_quotes(r_.model) + ": given with --model");
            // A warning and no refusal, because a mod may consist of data lines, loose files or
            // tuning parts without a model file of its own.
            if (!by_row_.count(row_)) {
                auto names = model_file_names(r_.model, 0, kSanAndreas);
                warning(NoteCode::model_chosen, "", 0,
                        "no file is named after " + r_.model + "'s files" +
                            (names ? " (" + names->first + ", " + names->second + ")" : std::string()) +
                            ": the mod imports no model of it");
            }
            return true;
        }
        if (by_row_.size() == 1) {
            row_ = by_row_.begin()->first;
            decision(NoteCode::model_chosen, by_row_.begin()->second.front().file->rel, 0,
                     "model_name " + in_quotes(display_of(row_)) + ": the model files are named after its files");
            return true;
        }
        if (by_row_.size() > 1) {
            // Files for several models are settled when one of them is complete. With a .dff and a
            // .txd for one row and a lone .txd for another, the first row is chosen; with two
            // complete rows, or none, the author has to decide.
            std::vector<int> whole;
            for (const auto& [row, files] : by_row_)
                if (complete(files)) whole.push_back(row);
            if (whole.size() == 1) {
                row_ = whole.front();
                decision(NoteCode::model_chosen, by_row_[row_].front().file->rel, 0,
                         "model_name " + in_quotes(display_of(row_)) +
                             ": the only model with both a model (.dff) and a texture file (.txd); give --model to "
                             "choose another");
                return true;
            }
            std::string list;
            for (const auto& [row, files] : by_row_) list += "\n  " + std::string(display_of(row)) + ": " + files_list(files);
            error(NoteCode::models_ambiguous, "", 0,
                  "files of " + std::to_string(by_row_.size()) + " models, " +
                      (whole.empty() ? std::string("none of them") : std::to_string(whole.size()) + " of them") +
                      " with both a model and a texture file:" + list +
                      "\n  give the one the mod replaces with --model \"Display Name\"");
            return false;
        }
        // Shared parts say nothing about the vehicle and are not counted. Parts of two different
        // owners leave the question open, so the import goes on without a model.
        std::set<std::string_view> owners;
        for (const auto& p : parts_)
            if (p.second.kind == TuningPart::own) owners.insert(p.second.vehicle);
        if (owners.size() == 1) {
            row_ = find_vehicle_index(*owners.begin());
            decision(NoteCode::model_chosen, "", 0,
                     "model_name " + in_quotes(display_of(row_)) + ": the files are its tuning parts");
            return true;
        }
        decision(NoteCode::model_chosen, "", 0,
                 "model_name left empty: no model file is named after a model of the catalogue (give --model "
                 "\"Display Name\" for the one the mod replaces)");
        return true;
    }

    // An archive entry from the first of its files; the others are the same file or a conflict.
    void take_entry(const std::string& entry, const std::vector<const SourceFile*>& sources, const char* what) {
        const SourceFile* first = sources.front();
        for (std::size_t i = 1; i < sources.size(); ++i) {
            auto same = same_content(fs_, first->path, sources[i]->path);
            if (same && *same) {
                decision(NoteCode::model_file, sources[i]->rel, 0, "the same file as " + first->rel + ": taken once");
                continue;
            }
            error(NoteCode::file_conflict, sources[i]->rel, 0,
                  "another " + entry + " than " + first->rel + ": " + first->rel +
                      " is taken; keep the one the mod is meant to have and remove the other");
        }
        const std::string target = "files/" + entry;
        // Records just the path to copy from; the bytes are read when the folder is written. The
        // source must therefore still exist at that time, which is why import_download removes its
        // work folder last.
        out_.files.push_back({target, first->path, {}});
        ordered_json e;
        e["archive"] = "models\\gta3.img";
        e["name"] = entry;
        e["file"] = target;
        imports_.push_back(e);
        // The last value tells the later model check whether the file is an archive entry (false)
        // or a loose copy (true, see take_loose_files).
        model_refs_.push_back({first->rel, entry, first->path, false});
        decision(NoteCode::model_file, first->rel, 0, std::string(what) + " " + entry + " into models\\gta3.img");
    }

    void take_model_files() {
        for (auto& [row, files] : by_row_) {
            if (row == row_) continue;
            for (const ModelFile& m : files)
                decision(NoteCode::model_left_out, m.file->rel, 0,
                         "left out: named after " + std::string(display_of(row)) + "'s files, and the mod replaces " +
                             (row_ >= 0 ? std::string(display_of(row_)) : std::string("no model")));
        }
        if (row_ >= 0 && by_row_.count(row_)) {
            // The key sorts by order first, so the model is taken before its textures and the
            // plain dictionary before the numbered ones. Files whose names differ in case alone
            // share the catalogue's spelling and so fall under one key, where take_entry compares
            // them.
            std::map<std::pair<int, std::string>, std::vector<const SourceFile*>> entries;
            for (const ModelFile& m : by_row_[row_]) entries[{m.entry.order, m.entry.name}].push_back(m.file);
            for (const auto& [key, sources] : entries)
                take_entry(key.second, sources, key.first == 0 ? "the model, as" : "the textures, as");
        }
        std::map<std::string, std::vector<const SourceFile*>> parts;
        for (const auto& [file, part] : parts_) {
            const std::string name(part.name);
            // Without a chosen model no vehicle's own part is taken; shared parts pass in either
            // case. When parts of two vehicles lie in one download and nothing else names a model,
            // all of those parts are therefore left out.
            if (part.kind == TuningPart::own && (row_ < 0 || part.vehicle != display_of(row_))) {
                decision(NoteCode::model_left_out, file->rel, 0,
                         "left out: a tuning part of the " + std::string(part.vehicle) + ", and the mod replaces " +
                             (row_ >= 0 ? std::string(display_of(row_)) : std::string("no model")));
                continue;
            }
            parts[name].push_back(file);
        }
        for (const auto& [name, sources] : parts) {
            // The kind is looked up again from the name, since the map keeps the sources and not
            // the part's record.
            const bool shared = tuning_part_of(name).kind == TuningPart::shared;
            take_entry(name, sources, shared ? "a tuning part every vehicle shares (the installer puts it in for a "
                                               "vehicle that cannot be tuned), as"
                                             : "a tuning part, as");
        }
    }

    // ---- loose files ----

    void take_loose_files() {
        // Grouped by the lower-case path, because Windows treats "Data\a.dat" and "data\A.dat" as
        // one file. The separate list keeps the order in which the paths were first met, which the
        // map would lose by sorting.
        std::map<std::string, std::vector<const SourceFile*>> by_path;
        std::vector<std::string> order;
        for (const SourceFile* f : loose_) {
            const std::string key = lower(f->game_path);
            if (!fits_cp1251(f->game_path)) {
                decision(NoteCode::file_left_out, f->rel, 0,
                         "left out: its name holds characters that Windows-1251, the code page of the installer's "
                         "paths, cannot represent");
                continue;
            }
            // Checked in Windows-1251, the form the path has in the package, and after the test
            // above has shown that the conversion loses nothing.
            if (auto s = check_relative_path(utf8_to_cp1251(f->game_path), "the game path"); !s) {
                decision(NoteCode::file_left_out, f->rel, 0, "left out: " + s.message());
                continue;
            }
            if (!by_path.count(key)) order.push_back(key);
            by_path[key].push_back(f);
        }
        for (const std::string& key : order) {
            const auto& sources = by_path[key];
            const SourceFile* first = sources.front();
            // An identical second copy is dropped without a note. One that differs, or cannot be
            // compared, is an error, yet the first file is still planned so that the rest of the
            // import can be seen.
            for (std::size_t i = 1; i < sources.size(); ++i) {
                auto same = same_content(fs_, first->path, sources[i]->path);
                if (same && *same) continue;
                error(NoteCode::file_conflict, sources[i]->rel, 0,
                      "goes to " + first->game_path + " as " + first->rel + " does, with other bytes: " + first->rel +
                          " is taken");
            }
            const std::string target = "files/" + slashes(first->game_path);
            out_.files.push_back({target, first->path, {}});
            ordered_json c;
            c["path"] = first->game_path;
            c["file"] = target;
            c["delete_on_uninstall"] = true;
            copies_.push_back(c);
            // These loose files join the archive entries in the model check; other loose files are
            // copied without being looked at.
            if (first->extension == "dff" || first->extension == "txd" || first->extension == "col")
                model_refs_.push_back({first->rel, first->name, first->path, true});
            decision(NoteCode::loose_file, first->rel, 0,
                     "copied to " + first->game_path + " in the game folder (deleted on removal when it was not there)");
        }
    }

    // ---- text files ----

    void read_text_files() {
        // The size is asked first, so a huge file with a text extension is not loaded just to be
        // refused. A file that cannot be read costs a warning and the others are still tried.
        for (const SourceFile* f : texts_) {
            auto size = fs_.size_of(f->path);
            if (!size) {
                warning(NoteCode::text_file, f->rel, 0, "cannot be read: " + size.message());
                continue;
            }
            if (*size > kImportMaxTextFile) {
                warning(NoteCode::text_file, f->rel, 0,
                        "not read: " + std::to_string(*size) + " bytes, more than a readme or a data file holds (" +
                            std::to_string(kImportMaxTextFile) + ")");
                continue;
            }
            auto bytes = read_whole_file(fs_, f->path);
            if (!bytes) {
                warning(NoteCode::text_file, f->rel, 0, "cannot be read: " + bytes.message());
                continue;
            }
            DecodedText decoded = decode_text(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
            TextFile t;
            t.file = f;
            for (std::string& line : split_lines(decoded.text)) t.lines.push_back(std::move(line));
            // Plain ASCII reads the same in the encodings a readme is likely to have, so no note
            // is given for it. Once a text holds other characters, the author is told which
            // encoding was assumed and can see why letters came out wrong.
            if (decoded.encoding != TextEncoding::utf8 || !std::all_of(decoded.text.begin(), decoded.text.end(), [](char c) {
                    return static_cast<unsigned char>(c) < 0x80;
                }))
                decision(NoteCode::text_file, f->rel, 0, std::string("read as ") + encoding_name(decoded.encoding));
            texts_read_.push_back(std::move(t));
        }
        // A second loop on purpose: the data lines keep the address of their TextFile, and adding
        // to texts_read_ could move its elements. All files must be in the vector before the first
        // address is taken.
        for (TextFile& t : texts_read_) {
            std::size_t vehicles_there = 0;
            // The name alone does not make a file a copy of the game's. Outside the game's tree it
            // also needs ten lines of its own kind; with nine it stays an ordinary text whose
            // lines are taken as a readme's would be.
            const std::optional<DataFileKind> named = data_file_of_name(t.file->name);
            for (std::size_t i = 0; i < t.lines.size(); ++i) {
                ModLoaderLineRead read = mod_loader_read_line(t.lines[i]);
                if (!read.kind || read.section == "anim") continue;
                lines_.push_back({&t, static_cast<int>(i + 1), *read.kind, read.section, read.key, read.values,
                                  without_comment(t.lines[i])});
                // Adds 1 when the line is of the kind the file's name promises, otherwise 0. Lines
                // of another kind are still collected but do not count towards the ten.
                vehicles_there += named && *read.kind == *named;
            }
            // A copy of the game's data file carries the lines of many vehicles, most of them the game's
            // own; a readme that happens to be named so carries a few.
            if (named && (!t.file->game_path.empty() || vehicles_there >= 10)) {
                t.whole = named;
                decision(NoteCode::line_taken, t.file->rel, 0,
                         "a copy of the game's " + std::string(data_file_word(*named)) +
                             ": not copied (it would undo every other mod's lines); the vehicle's lines are taken from it "
                             "where they differ from the stock ones");
            }
        }
    }

    // The game's own line of a group for a key, from the reference data.
    struct StockLine {
        std::vector<std::string> values;
        std::string text;
    };
    // Null means that there is nothing to compare with: no reference folder was given, or the file
    // could not be read. The pointers handed out stay valid for the whole run, since map elements
    // do not move and the entries are not changed after loading.
    const std::map<std::pair<std::string, std::string>, StockLine>* stock(DataFileKind kind) {
        if (r_.reference_data.empty()) return nullptr;
        auto it = stock_.find(kind);
        if (it != stock_.end()) return it->second ? &*it->second : nullptr;
        // Creates the entry while it is still empty. If the read below fails, the empty entry
        // stays and later calls return null at once, so the warning is given one time per kind and
        // not for each line.
        auto& slot = stock_[kind];
        const std::string path = join_path(r_.reference_data, std::string(data_file_word(kind)));
        auto lines = read_text_file(fs_, path);
        if (!lines) {
            warning(NoteCode::text_file, "", 0, "the stock " + std::string(data_file_word(kind)) + " cannot be read (" +
                                                    lines.message() + "): its lines are not compared");
            return nullptr;
        }
        slot.emplace();
        for (const std::string& line : *lines) {
            ModLoaderLineRead read = mod_loader_read_line(line);
            if (read.kind != kind) continue;
            // If the stock file holds two lines with the same group and key, emplace keeps the
            // first.
            slot->emplace(std::pair{group_of(kind, read.section), lower(read.key)}, StockLine{read.values, without_comment(line)});
        }
        return &*slot;
    }

    // Null can mean that there is no stock file or that the file has no such line. A caller for
    // whom this matters has to ask stock() as well, as take_lines does.
    const StockLine* stock_line(const DataLine& d) {
        const auto* lines = stock(d.kind);
        if (!lines) return nullptr;
        auto it = lines->find({group_of(d.kind, d.section), lower(d.key)});
        return it == lines->end() ? nullptr : &it->second;
    }

    void take_lines() {
        // The vehicle's lines by group, in the order found; lines of other vehicles by file.
        std::map<std::string, std::vector<const DataLine*>> mine;
        std::vector<std::string> group_order;
        std::map<const TextFile*, std::vector<const DataLine*>> others_in_whole;
        for (const DataLine& d : lines_) {
            // True for lines of the kind the file is a copy of. A file that is no copy has no
            // value here and compares unequal, so its lines are taken without a look at the stock.
            const bool whole = d.file->whole == d.kind;
            const bool for_vehicle = vehicle_chosen() && key_of_vehicle(d, vehicle());
            if (!for_vehicle) {
                if (whole) {
                    others_in_whole[d.file].push_back(&d);
                } else {
                    decision(NoteCode::line_other_vehicle, d.file->file->rel, d.line,
                             "a " + describe_group(d.kind, d.section) + " for " + vehicle_named(d) + ": not taken, " +
                                 (row_ >= 0 ? "the mod replaces " + std::string(display_of(row_))
                                            : std::string("the mod replaces no vehicle")));
                }
                continue;
            }
            if (whole) {
                // In a full copy most lines are the game's own, so the vehicle's line counts as
                // the mod's when its values differ from the stock. A line the stock lacks is taken
                // as it is, and without any stock file it is taken with a warning. The values are
                // compared, not the text, so different spacing does not make a change.
                if (const StockLine* s = stock_line(d)) {
                    if (s->values == d.values) {
                        decision(NoteCode::line_same_as_stock, d.file->file->rel, d.line,
                                 "the " + describe_group(d.kind, d.section) + " for " + vehicle().display_name +
                                     " is the stock one: not taken");
                        continue;
                    }
                } else if (!stock(d.kind)) {
                    warning(NoteCode::line_without_stock, d.file->file->rel, d.line,
                            "taken as it is: no stock " + std::string(data_file_word(d.kind)) +
                                " to compare it with (give --reference STOCK_DATA_DIR), so it may be the game's own "
                                "line rather than the mod's");
                }
            }
            const std::string g = group_of(d.kind, d.section);
            // group_order keeps the groups as they were found, so the notes follow the source and
            // not the sorting of the map.
            if (!mine.count(g)) group_order.push_back(g);
            mine[g].push_back(&d);
        }
        // The keys are addresses within one vector, so the map goes through the files in the order
        // they were read.
        for (const auto& [file, others] : others_in_whole) report_others(*file, others);

        for (const std::string& g : group_order) {
            // The first line of a group wins. Later ones with the same values are just mentioned
            // in its note, and those with other values are errors.
            const std::vector<const DataLine*>& found = mine[g];
            const DataLine& first = *found.front();
            std::string also;
            for (std::size_t i = 1; i < found.size(); ++i) {
                const DataLine& d = *found[i];
                if (d.values == first.values) {
                    also += (also.empty() ? "" : ", ") + place(d.file->file->rel, d.line);
                    continue;
                }
                error(NoteCode::line_conflict, d.file->file->rel, d.line,
                      "another " + describe_group(d.kind, d.section) + " for " + vehicle().display_name + " than at " +
                          place(first.file->file->rel, first.line) + ": that one is taken; keep the line the mod is "
                          "meant to have");
            }
            take_line(first, also);
        }
        if (vehicle_chosen() && group_order.empty())
            decision(NoteCode::line_taken, "", 0,
                     "no data line for " + std::string(vehicle().display_name) +
                         " found: the installer leaves its lines in the game's data files as they are");
    }

    // Gives one note for the whole file, where a line each could mean hundreds. The file must be
    // marked as a copy, since file.whole is read without a check.
    void report_others(const TextFile& file, const std::vector<const DataLine*>& others) {
        const std::string word(data_file_word(*file.whole));
        if (!stock(*file.whole)) {
            decision(NoteCode::line_other_vehicle, file.file->rel, 0,
                     "a whole " + word + " with lines for " + std::to_string(others.size()) +
                         " other vehicles: not compared with the stock file (no --reference) and not taken");
            return;
        }
        std::vector<std::string> changed;
        for (const DataLine* d : others) {
            const StockLine* s = stock_line(*d);
            // A line without a counterpart in the stock file counts as changed, so an added
            // vehicle shows up in the list.
            if (s && s->values == d->values) continue;
            changed.push_back(vehicle_named(*d) + " (line " + std::to_string(d->line) + ")");
        }
        if (changed.empty()) return;
        std::string list;
        // Names at most twelve vehicles: of 15 changed lines the note shows 12 and ends with "and
        // 3 more".
        for (std::size_t i = 0; i < changed.size() && i < 12; ++i) list += (i ? ", " : "") + changed[i];
        if (changed.size() > 12) list += " and " + std::to_string(changed.size() - 12) + " more";
        decision(NoteCode::line_other_vehicle, file.file->rel, 0,
                 (changed.size() == 1 ? std::string("1 line for another vehicle differs")
                                      : std::to_string(changed.size()) + " lines for other vehicles differ") +
                     " from the stock " + word + ": " + list +
                     "; not taken, an installer changes the lines of the vehicle it replaces");
    }

    void take_line(const DataLine& d, const std::string& also) {
        const std::string from = also.empty() ? std::string() : " (the same line is at " + also + ")";
        if (d.kind == DataFileKind::handling && d.section != "main") {
            // The installer's settings line replaces the main line; an extra line is changed by a
            // text edit that finds it as the game's file has it: its mark, a tab and the name.
            const StockLine* s = stock_line(d);
            // With the stock line at hand the pattern is its own beginning, with whatever
            // separators the file uses. Otherwise it is put together, for a boat "%", a tab and
            // the handling name, and finds the line if the player's file is laid out that way.
            const std::string pattern =
                s ? through_second_field(s->text)
                  : std::string(1, d.section == "boat" ? '%' : d.section == "bike" ? '!' : '$') + "\t" + vehicle().handling_name;
            ordered_json rule;
            rule["match"] = "begins";
            rule["action"] = "replace";
            rule["pattern"] = pattern;
            rule["new_text"] = d.text;
            // Collected here and put into one edit of handling.cfg by manifest().
            handling_rules_.push_back(rule);
            decision(NoteCode::line_taken, d.file->file->rel, d.line,
                     "the " + describe_group(d.kind, d.section) + " becomes a text edit of data\\handling.cfg (its "
                     "line beginning " + shown(pattern) + " is replaced)" + from +
                         (s ? std::string() : "; without the stock file it finds the line as the game lays it out"));
            return;
        }
        // The settings line holds just what follows the vehicle's key. In most files the key is
        // one field; for the vehicles file it is as many fields as the catalogue's ide_prefix has,
        // so the count comes from there and not from a fixed number.
        std::size_t key_fields = 1;
        if (d.kind == DataFileKind::vehicles) key_fields = token_count(vehicle().ide_prefix);
        const std::string text = after_fields(d.text, key_fields);
        ordered_json e;
        e["file_type"] = data_file_word(d.kind);
        e["text"] = text;
        settings_.push_back(e);
        decision(NoteCode::line_taken, d.file->file->rel, d.line,
                 "the " + describe_group(d.kind, d.section) + " becomes the " + std::string(data_file_word(d.kind)) +
                     " settings line " + shown(text) + from);
    }

    // ---- pictures ----

    void take_pictures() {
        // Only the sizes are kept while the pictures are sorted; a picture is read again to be
        // shrunk, so that one picture's bytes are held at a time, not the whole download's.
        struct Picture {
            const SourceFile* file;
            PictureInfo info;
        };
        std::vector<Picture> found;
        for (const SourceFile* f : pictures_) {
            auto size = fs_.size_of(f->path);
            // A missing size also ends here; the test order matters, because *size may be read
            // only when size holds a value.
            if (!size || *size > kImportMaxPicture) {
                decision(NoteCode::picture_left_out, f->rel, 0,
                         size ? "left out: " + std::to_string(*size) + " bytes, larger than a picture for the gallery"
                              : "left out: " + size.message());
                continue;
            }
            auto bytes = read_whole_file(fs_, f->path);
            if (!bytes) {
                decision(NoteCode::picture_left_out, f->rel, 0, "left out: " + bytes.message());
                continue;
            }
            auto info = picture_info(*bytes);
            if (!info) {
                warning(NoteCode::picture_left_out, f->rel, 0, "left out: " + info.message());
                continue;
            }
            found.push_back({f, *info});
        }
        // The largest area comes first and so becomes the first thumbnail. The sort is stable, so
        // pictures of equal area keep the order of the file list, and the products are made in
        // long long so that large dimensions do not overflow an int.
        std::stable_sort(found.begin(), found.end(), [](const Picture& a, const Picture& b) {
            return static_cast<long long>(a.info.width) * a.info.height > static_cast<long long>(b.info.width) * b.info.height;
        });
        // Raised only when a picture is really planned. One that cannot be shrunk is skipped
        // before the count, so the file names run 1, 2, 3 without gaps.
        int n = 0;
        for (Picture& p : found) {
            const std::string size = std::to_string(p.info.width) + "x" + std::to_string(p.info.height);
            if (p.info.width > kPreviewWidth || p.info.height > kPreviewHeight) {
                auto bytes = read_whole_file(fs_, p.file->path);
                // A failed second read is carried on as the result of the shrinking, so both
                // failures are reported in one place.
                auto small = bytes ? shrink_to_jpeg(*bytes, kPreviewWidth, kPreviewHeight) : Result<Bytes>(bytes.error());
                if (!small) {
                    warning(NoteCode::picture_left_out, p.file->rel, 0, "left out: " + small.message());
                    continue;
                }
                const std::string target = "pictures/" + std::to_string(++n) + ".jpg";
                const auto [w, h] = fitted_size(p.info.width, p.info.height, kPreviewWidth, kPreviewHeight);
                // No source path: the shrunk picture exists in memory alone, and write_plan takes
                // an empty source to mean that the bytes are in the plan.
                out_.files.push_back({target, {}, std::move(*small)});
                thumbnails_.push_back(target);
                decision(NoteCode::picture, p.file->rel, 0,
                         "picture " + std::to_string(n) + ": " + size + " shrunk to " + std::to_string(w) + "x" +
                             std::to_string(h) + " to fit the gallery's " + std::to_string(kPreviewWidth) + "x" +
                             std::to_string(kPreviewHeight) + ", as " + target);
                continue;
            }
            // The extension comes from the kind found in the picture's bytes and not from the old
            // file name, so a PNG that was named .jpg is stored under its real type.
            const std::string target = "pictures/" + std::to_string(++n) + "." + p.info.kind;
            out_.files.push_back({target, p.file->path, {}});
            thumbnails_.push_back(target);
            decision(NoteCode::picture, p.file->rel, 0, "picture " + std::to_string(n) + ": " + size + ", as " + target);
        }
    }

    // ---- texts ----

    // The readme: a text file of the mod (not a data file) that says so by its name, else a .txt;
    // of two alike, the one nearer the top.
    const TextFile* readme() const {
        const TextFile* best = nullptr;
        std::size_t best_rank = 0;
        for (const TextFile& t : texts_read_) {
            if (t.whole || !t.file->game_path.empty()) continue;
            const std::size_t rank = readme_rank(t.file->name);
            // Any other .txt may still serve, with the lowest rank. An .ini, .cfg, .dat or .ide
            // file is considered only when its name says readme.
            if (rank == kNotReadme && t.file->extension != "txt") continue;
            const auto depth = [](const TextFile& x) { return std::count(x.file->rel.begin(), x.file->rel.end(), '\\'); };
            // Rank comes before depth: "docs\readme.txt" with rank 0 beats a top-level "info.txt"
            // with rank 10. Among equal ranks the file with fewer backslashes wins, and on a full
            // tie the first one stays.
            if (!best || rank < best_rank || (rank == best_rank && depth(t) < depth(*best))) best = &t, best_rank = rank;
        }
        return best;
    }

    // A text cut to the bytes its field holds, with characters Windows-1251 cannot hold replaced.
    std::string fit(std::string text, std::size_t limit, const char* field, const std::string& file, int line) {
        // Replacing comes before counting. Once each character is one Windows-1251 byte, the
        // number of characters equals the bytes the field needs, although the text itself stays
        // UTF-8: 254 Cyrillic letters fit a limit of 254 while taking 508 bytes here.
        if (!fits_cp1251(text)) {
            std::string kept, dropped;
            for (std::size_t i = 0; i < text.size();) {
                const std::size_t len = code_point_at(text, i).second;
                std::string c = text.substr(i, len);
                if (fits_cp1251(c)) kept += c;
                else kept += '?', dropped += (dropped.empty() ? "" : " ") + c;
                i += len;
            }
            warning(NoteCode::text_not_cp1251, file, line,
                    std::string(field) + ": Windows-1251, the code page of the installer's texts, has no " + dropped +
                        "; each became '?': write the text with other characters");
            text = kept;
        }
        if (characters(text) > limit) {
            // Cut between characters, so no UTF-8 sequence is split.
            text = first_characters(text, limit);
            warning(NoteCode::text_cut, file, line,
                    std::string(field) + ": cut to the " + std::to_string(limit) + " bytes its field holds");
        }
        return text;
    }

    void take_texts() {
        mod_name_ = mod_name_from(r_.name);
        std::string from = "the download's name " + in_quotes(r_.name);
        // A name made of nothing but dots, underscores and blanks comes back empty. The manifest
        // then gets the model's display name, or a fixed text when no model is chosen.
        if (mod_name_.empty()) {
            mod_name_ = row_ >= 0 ? std::string(display_of(row_)) : std::string("Imported mod");
            from = "no usable download's name";
        }
        mod_name_ = fit(mod_name_, 254, "mod_name", "", 0);
        decision(NoteCode::text_taken, "", 0, "mod_name " + in_quotes(mod_name_) + ": from " + from + "; check it");

        const TextFile* main = readme();
        // The readme goes first and the remaining texts follow in reading order. The first value
        // found is kept below, so the readme's author or address has precedence over one from
        // another file.
        std::vector<const TextFile*> order;
        if (main) order.push_back(main);
        for (const TextFile& t : texts_read_)
            if (&t != main && !t.whole && t.file->game_path.empty()) order.push_back(&t);

        if (main) take_description(*main);
        else decision(NoteCode::text_taken, "", 0, "description left empty: no readme");

        struct Found {
            std::string value;
            std::string file;
            int line = 0;
        };
        std::map<Label, Found> labelled_values;
        Found email_anywhere, url_anywhere;
        for (const TextFile* t : order)
            for (std::size_t i = 0; i < t->lines.size(); ++i) {
                const std::string& line = t->lines[i];
                const int n = static_cast<int>(i + 1);
                Labelled l = labelled(line);
                // Handles a heading such as "Автор:" with the name on the line below. If that next
                // line has a label of its own, it is not a name and the value stays empty.
                if (l.label == Label::author && l.value.empty() && i + 1 < t->lines.size() &&
                    labelled(t->lines[i + 1]).label == Label::none)
                    l.value = trim(t->lines[i + 1]);
                // Under an e-mail label just a real address is accepted. With none, the value
                // becomes empty and is not stored, so a later labelled line can still supply one.
                if (l.label == Label::email) l.value = find_email(l.value);
                if (l.label == Label::site) {
                    std::string url = find_url(l.value);
                    if (url.empty() && (l.value.find('.') == std::string::npos || l.value.find(' ') != std::string::npos))
                        l.value.clear();
                    else if (!url.empty())
                        l.value = url;
                }
                if (l.label != Label::none && !l.value.empty() && !labelled_values.count(l.label))
                    labelled_values[l.label] = {l.value, t->file->rel, n};
                // Remembers the first address met anywhere, labelled or not, as a fallback. The
                // web address below works the same way.
                if (email_anywhere.value.empty())
                    if (std::string e = find_email(line); !e.empty()) email_anywhere = {e, t->file->rel, n};
                if (url_anywhere.value.empty())
                    if (std::string u = find_url(line); !u.empty()) url_anywhere = {u, t->file->rel, n};
            }
        auto take = [&](Label label, const char* field, std::size_t limit, const Found* fallback, std::string& out) {
            auto it = labelled_values.find(label);
            // A labelled value has priority over the fallback. The author gets no fallback, since
            // a name cannot be recognised without its label; the two addresses can be, and the
            // note then asks the reader to check them.
            const Found* f = it != labelled_values.end() ? &it->second : fallback;
            if (!f || f->value.empty()) {
                decision(NoteCode::text_taken, "", 0, std::string(field) + " left empty: no readme line says it");
                return;
            }
            out = fit(f->value, limit, field, f->file, f->line);
            decision(NoteCode::text_taken, f->file, f->line,
                     std::string(field) + " " + in_quotes(out) +
                         (f == fallback ? ": the first one the readme holds; check it is the author's"
                                        : ": the line says so"));
        };
        take(Label::author, "author", 99, nullptr, author_);
        take(Label::email, "email", 99, &email_anywhere, email_);
        take(Label::site, "site", 254, &url_anywhere, site_);
    }

    // The readme's first paragraph that is text: not data lines, not the author's, address or site
    // lines, not a web address alone nor a rule of dashes. A heading (one short line with no
    // sentence's end) is passed over when a paragraph follows.
    void take_description(const TextFile& t) {
        struct Paragraph {
            std::string text;
            int first_line = 0;
            int lines = 0;
        };
        // Starts with one empty paragraph, so back() is valid from the first line on. A blank line
        // opens a new one only if the last has text, so several blank lines in a row leave no
        // empty paragraphs between.
        std::vector<Paragraph> paragraphs(1);
        for (std::size_t i = 0; i < t.lines.size(); ++i) {
            const std::string& line = t.lines[i];
            if (trim(line).empty()) {
                if (!paragraphs.back().text.empty()) paragraphs.emplace_back();
                continue;
            }
            // Skipped lines do not end a paragraph: text before and after a data line or a rule of
            // dashes is joined unless a blank line stands between them.
            if (mod_loader_read_line(line).kind || labelled(line).label != Label::none || !has_letter(line)) continue;
            const std::string bare = trim(line);
            if (find_url(bare) == bare || find_email(bare) == bare) continue;
            Paragraph& p = paragraphs.back();
            if (p.text.empty()) p.first_line = static_cast<int>(i + 1);
            p.text += (p.text.empty() ? "" : " ") + collapse_blanks(bare);
            ++p.lines;
        }
        // Only the last paragraph can be empty, when the text ends with blank lines or holds
        // nothing usable. After this each remaining one has text, which heading() needs for its
        // back().
        if (paragraphs.back().text.empty()) paragraphs.pop_back();
        if (paragraphs.empty()) {
            decision(NoteCode::text_taken, t.file->rel, 0, "description left empty: the readme holds no paragraph of text");
            return;
        }
        auto heading = [](const Paragraph& p) {
            return p.lines == 1 && characters(p.text) < 80 && std::string_view(".!?").find(p.text.back()) == std::string_view::npos;
        };
        // Stays on the first paragraph if all of them look like headings, so a readme with a
        // single short line still gives a description.
        const Paragraph* chosen = &paragraphs.front();
        for (const Paragraph& p : paragraphs)
            if (!heading(p)) {
                chosen = &p;
                break;
            }
        description_ = fit(chosen->text, kMaxDescriptionLength - 1, "description", t.file->rel, chosen->first_line);
        decision(NoteCode::text_taken, t.file->rel, chosen->first_line,
                 "description: the readme's first paragraph of text; check it says what the mod changes");
    }

    // ---- the model check ----

    void check_models() {
        // Looks at the source files, before anything is copied. Findings of error severity become
        // error notes and so make import_has_errors true; the others become warnings.
        for (Finding& f : check_model_files(fs_, model_refs_))
            note(f.severity == Severity::error ? NoteLevel::error : NoteLevel::warning, NoteCode::model_check, f.where,
                 0, f.text());
    }

    ordered_json manifest() const {
        // The ordered type keeps the fields in the order they are assigned here, which is the
        // order manifest_layout writes them in. Lists and texts the import has nothing for are
        // still written, as empty ones.
        ordered_json o = ordered_json::object();
        o["mod_name"] = mod_name_;
        o["description"] = description_;
        o["model_name"] = row_ >= 0 ? std::string(display_of(row_)) : std::string();
        o["author"] = author_;
        o["email"] = email_;
        o["site"] = site_;
        o["converter"] = "";
        o["uploader"] = "";
        o["thumbnails"] = ordered_json::array();
        for (const std::string& t : thumbnails_) o["thumbnails"].push_back(t);
        o["img_imports"] = imports_;
        o["img_removes"] = ordered_json::array();
        o["file_copies"] = copies_;
        o["file_deletes"] = ordered_json::array();
        o["text_edits"] = ordered_json::array();
        // All handling rules share one edit, and without rules there is no edit at all rather than
        // one with an empty list.
        if (!handling_rules_.empty()) {
            ordered_json edit;
            edit["path"] = "data\\handling.cfg";
            edit["rules"] = handling_rules_;
            o["text_edits"].push_back(edit);
        }
        o["settings_lines"] = settings_;
        o["toolbar_a"] = "";
        o["toolbar_b"] = "";
        return o;
    }

    FileSystem& fs_;
    const ImportRequest& r_;
    ModImport out_;
    // Filled once at the start of run(). The lists below hold pointers into it, so nothing may be
    // added or removed later.
    std::vector<SourceFile> files_;
    std::map<int, std::vector<ModelFile>> by_row_;
    std::vector<std::pair<const SourceFile*, TuningPart>> parts_;
    std::vector<const SourceFile*> loose_, texts_, pictures_;
    std::vector<TextFile> texts_read_;
    std::vector<DataLine> lines_;
    // An entry that is there but empty means the stock file was tried and could not be read; a
    // missing entry means it was not asked for yet.
    std::map<DataFileKind, std::optional<std::map<std::pair<std::string, std::string>, StockLine>>> stock_;
    // The chosen catalogue row, or -1 for no model. It is settled by choose_model and only read
    // afterwards.
    int row_ = -1;
    std::vector<ModelFileRef> model_refs_;
    ordered_json imports_ = ordered_json::array(), copies_ = ordered_json::array(), settings_ = ordered_json::array(),
                 handling_rules_ = ordered_json::array();
    std::vector<std::string> thumbnails_;
    std::string mod_name_, description_, author_, email_, site_;
};

// ---- writing ----

// Undoes a write that failed half-way: the files written, then the folders made, deepest first.
class Written {
public:
    explicit Written(FileSystem& fs) : fs_(fs) {}
    Status folder(const std::string& path) {
        std::vector<std::string> missing;
        // Notes the missing folders from the innermost upwards, and before they are made, as
        // afterwards they could not be told from those that existed already. With "out" present,
        // "out\files\maps" records "out\files\maps" and "out\files".
        for (std::string p = path; !p.empty() && !fs_.folder_exists(p);) {
            missing.push_back(p);
            const std::size_t at = p.find_last_of("\\/");
            if (at == std::string::npos) break;
            p.resize(at);
        }
        MV_TRY(fs_.create_folders(path));
        folders_.insert(folders_.end(), missing.begin(), missing.end());
        return {};
    }
    void file(const std::string& path) { files_.push_back(path); }
    void undo() {
        for (auto it = files_.rbegin(); it != files_.rend(); ++it) (void)fs_.remove_file(*it);
        // A folder's path is longer than its parent's, so sorting by length removes children
        // before parents. Files go before that, and failures are ignored, since the caller already
        // has an error to report.
        std::sort(folders_.begin(), folders_.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
        for (const std::string& f : folders_) (void)fs_.remove_folder(f);
    }

private:
    FileSystem& fs_;
    std::vector<std::string> files_, folders_;
};

Status copy_file(FileSystem& fs, const std::string& from, const std::string& to) {
    auto in = fs.open(from, OpenMode::read);
    if (!in) return in.error();
    auto out = fs.open(to, OpenMode::create_exclusive);
    if (!out) return out.error();
    std::vector<char> buffer(1 << 20);
    for (std::uint64_t at = 0;;) {
        auto n = (*in)->read_at(at, buffer.data(), buffer.size());
        if (!n) return n.error();
        // A read of zero bytes marks the end, so the size need not be known beforehand. The result
        // of close() is passed on, because a write error can show up as late as that.
        if (*n == 0) break;
        MV_TRY((*out)->write_at(at, buffer.data(), *n));
        at += *n;
    }
    return (*out)->close();
}

// Makes the folders, writes the planned files and the manifest last, so mod.json appears after all
// the files it names are in place. On an error it simply returns; undoing is left to the caller
// through written.
Status write_plan(FileSystem& fs, const ModImport& plan, const std::string& out_folder, Written& written) {
    MV_TRY(written.folder(out_folder));
    MV_TRY(written.folder(join_path(out_folder, "files")));
    MV_TRY(written.folder(join_path(out_folder, "pictures")));
    for (const ImportFile& f : plan.files) {
        // Targets are kept with forward slashes, as the manifest shows them, while
        // check_relative_path is given backslashes.
        std::string relative = f.target;
        std::replace(relative.begin(), relative.end(), '/', '\\');
        // Every target is made by the importer; checked again, nothing can land outside the folder.
        if (auto s = check_relative_path(relative, "a file of the mod folder"); !s || relative.find("\\\\") != std::string::npos)
            return make_error("refused to write \"" + f.target + "\" into the mod folder");
        const std::string path = join_path(out_folder, relative);
        MV_TRY(written.folder(path.substr(0, path.find_last_of('\\'))));
        // import_mod starts with an empty output folder, so a file found here was written by an
        // earlier entry of the same plan.
        if (fs.file_exists(path)) return make_error("\"" + f.target + "\" would be written twice");
        // Recorded before the write, so that a file left half-written by a failure is removed as
        // well. It must stay after the existence test above, or undo would delete the earlier
        // entry's file under a second record.
        written.file(path);
        if (f.source.empty()) MV_TRY(write_whole_file(fs, path, f.data.data(), f.data.size()));
        else MV_TRY(copy_file(fs, f.source, path));
    }
    const std::string manifest = join_path(out_folder, "mod.json");
    written.file(manifest);
    return write_whole_file(fs, manifest, plan.manifest.data(), plan.manifest.size());
}

void list_below(FileSystem& fs, const std::string& root, const std::string& rel, int depth,
                std::vector<std::string>& out, std::vector<ImportNote>& notes, bool& told_limit) {
    const std::string folder = rel.empty() ? root : join_path(root, rel);
    auto names = fs.list_folder(folder);
    if (!names) {
        notes.push_back({NoteLevel::warning, NoteCode::source, rel, 0, "cannot be listed: " + names.message()});
        return;
    }
    // File systems list names in different orders. Sorting makes the plan repeatable, which
    // matters because the first of several conflicting files is the one taken.
    std::sort(names->begin(), names->end());
    for (const std::string& name : *names) {
        const std::string child = rel.empty() ? name : rel + "\\" + name;
        // The flag is shared by all levels of the recursion. When a subfolder reaches the limit,
        // its parent stops at the next name too, and the note is given once.
        if (out.size() >= kImportMaxFiles) {
            if (!told_limit)
                notes.push_back({NoteLevel::warning, NoteCode::source, "", 0,
                                 "more than " + std::to_string(kImportMaxFiles) + " files: the rest is not looked at"});
            told_limit = true;
            return;
        }
        // Backslash separates folders in these relative paths, so a name holding one, which some
        // file systems allow, would be read as a folder and a file.
        if (name.find('\\') != std::string::npos) {
            notes.push_back({NoteLevel::decision, NoteCode::source, rel, 0,
                             "passed over: a name holding a backslash, " + in_quotes(name)});
            continue;
        }
        const std::string path = join_path(root, child);
        // Asked before the tests for a folder or a regular file, so a link is passed over whatever
        // it points to and cannot lead the listing out of the source folder or round in a circle.
        auto link = fs.link_below(root, path);
        if (!link) {
            notes.push_back({NoteLevel::warning, NoteCode::source, child, 0, "passed over: " + link.message()});
            continue;
        }
        if (!link->empty()) {
            notes.push_back({NoteLevel::decision, NoteCode::source, child, 0, "passed over: a link, not followed"});
            continue;
        }
        if (fs.folder_exists(path)) {
            // The source folder has depth 0, so files are found down to kImportMaxDepth folders
            // below it. A deeper folder is named in a warning and the listing goes on with the
            // next name.
            if (depth + 1 > kImportMaxDepth) {
                notes.push_back({NoteLevel::warning, NoteCode::source, child, 0,
                                 "not looked into: deeper than " + std::to_string(kImportMaxDepth) + " folders"});
                continue;
            }
            list_below(fs, root, child, depth + 1, out, notes, told_limit);
        } else if (fs.regular_file(path)) {
            out.push_back(child);
        } else {
            notes.push_back({NoteLevel::decision, NoteCode::source, child, 0, "passed over: not a regular file"});
        }
    }
}

}  // namespace

// Gives for example "warning: docs\readme.txt:12: ..."; without a file the message follows the
// level directly.
std::string format_note(const ImportNote& note) {
    std::string s = note.level == NoteLevel::error ? "error: " : note.level == NoteLevel::warning ? "warning: " : "note: ";
    if (!note.file.empty()) s += place(note.file, note.line) + ": ";
    return s + note.message;
}

Result<std::vector<std::string>> list_source_files(FileSystem& fs, const std::string& folder,
                                                   std::vector<ImportNote>& notes) {
    // This is the one failure given as an error. A folder that cannot be listed becomes a note and
    // the listing carries on with the others.
    if (!fs.folder_exists(folder)) return make_error("\"" + folder + "\" is not a folder");
    std::vector<std::string> out;
    bool told = false;
    list_below(fs, folder, "", 0, out, notes, told);
    return out;
}

// The request is held by reference during the run, which ends before this call returns.
ModImport plan_import(FileSystem& fs, const ImportRequest& request) { return Importer(fs, request).run(); }

namespace {

// The mod folder is written only where there is nothing yet.
Status refuse_used_output(FileSystem& fs, const std::string& out_folder) {
    // A path that does not exist passes both tests and is created later; an existing folder must
    // be empty.
    if (fs.file_exists(out_folder) && !fs.folder_exists(out_folder))
        return make_error("\"" + out_folder + "\" is a file; give a new or empty folder");
    if (fs.folder_exists(out_folder)) {
        auto items = fs.list_folder(out_folder);
        if (!items) return items.error();
        if (!items->empty())
            return make_error("\"" + out_folder + "\" is not empty; marvenko import writes only into a new or empty folder");
    }
    return {};
}

}  // namespace

Result<ImportOutcome> import_mod(FileSystem& fs, ImportRequest request, const std::string& out_folder) {
    MV_TRY(refuse_used_output(fs, out_folder));
    std::vector<ImportNote> listing;
    // A caller that knows the files, as import_download does after extracting, hands them in. An
    // empty list means the folder is searched, which also applies to an archive without members.
    if (request.files.empty()) {
        auto files = list_source_files(fs, request.folder, listing);
        if (!files) return files.error();
        request.files = std::move(*files);
    }
    ImportOutcome outcome;
    outcome.plan = plan_import(fs, request);
    // The notes of the listing go to the front, since they concern a step before the plan.
    outcome.plan.notes.insert(outcome.plan.notes.begin(), listing.begin(), listing.end());
    // A refused plan is a normal result and not an error, so the caller gets the notes that
    // explain it. Nothing has been written at this point.
    if (outcome.plan.refused) return outcome;
    Written written(fs);
    if (Status s = write_plan(fs, outcome.plan, out_folder, written); !s) {
        written.undo();
        return make_error("the mod folder could not be written, and what was written is removed again: " + s.message());
    }
    // The manifest just written is checked as it is held, not read back.
    outcome.findings = check_manifest(fs, outcome.plan.manifest, out_folder, request.reference_data);
    return outcome;
}

bool is_mod_archive(const std::string& path) {
    const std::string name = file_name_of(path);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return false;
    const std::string extension = file_key(name.substr(dot));
    return extension == ".zip" || extension == ".7z" || extension == ".rar";
}

namespace {

// The name a download is known by: the folder's own, an archive's without its extension.
std::string download_name(const std::string& source, bool archive) {
    // Removes closing separators so that "mods\car\" still gives "car", and keeps a path of a
    // single separator as it is.
    std::string p = source;
    while (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
    std::string name = file_name_of(p);
    // Cuts the last extension only: "car.v2.zip" becomes "car.v2", which mod_name_from then
    // tidies.
    if (archive && name.find('.') != std::string::npos) name = name.substr(0, name.find_last_of('.'));
    return name;
}

// Sixteen hex digits no one can foresee, for a work folder's name.
std::string new_work_name() {
    std::random_device random;
    // Two numbers of eight padded hex digits each, and one place for the terminating zero.
    char name[17];
    std::snprintf(name, sizeof name, "%08x%08x", static_cast<unsigned>(random()), static_cast<unsigned>(random()));
    return name;
}

// Removes what an extraction made, the files first, then the folders from the deepest.
void remove_extracted(FileSystem& fs, const ExtractedArchive& a) {
    // Deletes what the extraction lists as made and nothing else, so a file that came there some
    // other way stays, and so does the folder holding it if the file system refuses to remove one
    // that is not empty.
    for (const auto& m : a.members) (void)fs.remove_file(join_path(a.work_folder, m.path));
    std::vector<std::string> folders = a.folders;
    std::sort(folders.begin(), folders.end(),
              [](const std::string& x, const std::string& y) { return x.size() > y.size(); });
    for (const auto& f : folders) (void)fs.remove_folder(join_path(a.work_folder, f));
    (void)fs.remove_folder(a.work_folder);
}

}  // namespace

Result<ImportOutcome> import_download(FileSystem& fs, const std::string& source, ImportRequest request,
                                      const std::string& out_folder, const std::string& scratch) {
    if (fs.folder_exists(source)) {
        request.folder = source;
        // A name given in the request has precedence. The name matters later, because the mod_name
        // is derived from it.
        if (request.name.empty()) request.name = download_name(source, false);
        request.files.clear();
        return import_mod(fs, std::move(request), out_folder);
    }
    if (!fs.file_exists(source)) return make_error("\"" + source + "\" is neither a folder nor a file");
    if (!is_mod_archive(source))
        return make_error("\"" + source + "\" is neither a folder nor a .zip, .7z or .rar archive");
    // The output folder is refused before anything is extracted.
    MV_TRY(refuse_used_output(fs, out_folder));
    // A work folder of its own, made new: nothing another process put there is read.
    std::string work;
    // A candidate is used when neither a file nor a folder has its name. The number of tries is
    // bounded, so a scratch folder in which no name is free ends in an error and not in an endless
    // loop.
    for (int attempt = 0; attempt < 16 && work.empty(); ++attempt) {
        const std::string candidate = join_path(scratch, "marvenko-import-" + new_work_name());
        if (!fs.file_exists(candidate) && !fs.folder_exists(candidate)) work = candidate;
    }
    if (work.empty()) return make_error("no work folder could be made in \"" + scratch + "\"");
    auto extracted = extract_mod_archive(fs, source, work);
    if (!extracted) return extracted.error();
    request.folder = work;
    if (request.name.empty()) request.name = download_name(source, true);
    request.files.clear();
    for (const auto& m : extracted->members) request.files.push_back(m.path);
    // The order inside the archive would otherwise decide which of two conflicting files is taken.
    std::sort(request.files.begin(), request.files.end());
    auto outcome = import_mod(fs, std::move(request), out_folder);
    // Must come after import_mod, which still reads the extracted files while planning and
    // copying. It runs whether the import succeeded or not. Afterwards the source paths in the
    // returned plan name files that are gone.
    remove_extracted(fs, *extracted);
    return outcome;
}

// Errors can come from three places: a refused plan, the check of the written manifest and the
// notes of the plan. Warnings and decisions do not count.
bool import_has_errors(const ImportOutcome& outcome) {
    return outcome.plan.refused || has_errors(outcome.findings) ||
           std::any_of(outcome.plan.notes.begin(), outcome.plan.notes.end(),
                       [](const ImportNote& n) { return n.level == NoteLevel::error; });
}

std::string mod_name_from(std::string_view download_name) {
    std::string s(download_name);
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Underscores become blanks, and so does a dot unless it stands between two digits, where it
    // belongs to a version number: "Cool_Car.v1.2" gives "Cool Car v1.2". Digits are not changed,
    // so rewriting in place does not disturb the tests on the neighbours.
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '_') s[i] = ' ';
        else if (s[i] == '.' && !(i > 0 && i + 1 < s.size() && digit(s[i - 1]) && digit(s[i + 1]))) s[i] = ' ';
    }
    return collapse_blanks(s);
}

}  // namespace mv::authoring
