/*
 * Records what each installation changed in a game folder, and turns that record into checksummed
 * text and back. format_ledger() writes the lines that Parser reads, one at a time, for parse()
 * and, when a file is damaged, for salvage_ledger(). load_ledger() tries the ledger, then its
 * copy, then whatever can be salvaged of either, adding installations found in the uninstallers'
 * own marks; it only sets flags, and write_ledger() puts both files on the disk. Installation
 * numbers must rise through the list and are not handed out twice, because pieces name earlier
 * installations by number. LedgerOwners and standing_of() answer from digests who wrote what is
 * there now and which installation an uninstaller belongs to.
 */
#include "install/ledger.h"

#include <algorithm>
#include <cstdio>

#include "archive/img.h"
#include "base/crc32.h"
#include "base/sha256.h"
#include "catalogue/vehicles.h"
#include "base/bytes.h"
#include "journal/journal.h"
#include "journal/read_back.h"
#include "package/paths.h"

namespace mv {
namespace {

// The old first line is compared whole, since it carries nothing else; the present one is followed
// by a tab and the next free number.
constexpr std::string_view kMagicV1 = "MVLEDGER 1";
constexpr std::string_view kMagic = "MVLEDGER 2";
// Holds for reading and for writing, so a ledger that was written is not refused for its size
// later.
constexpr std::uint64_t kMaxLedgerSize = 64ull << 20;
// An uninstaller's mark: the text, its length (u32) and this.
constexpr std::string_view kMarkMagic = "MVLMARK1";
// Bounds the memory read_mark() asks for, as the length comes from the file itself.
constexpr std::uint64_t kMaxMarkSize = 16ull << 20;

// Keeps tabs, line ends and spaces out of a field, which is what lets split() and the line search
// work without quoting. "my car" becomes "my%20car" and a percent sign becomes "%25", so a lone
// "%" is free to stand for the empty field.
std::string escape(std::string_view s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (unsigned char c : s) {
        if (c <= 0x20 || c >= 0x7F || c == '%') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    // An empty field still takes its place between the tabs.
    return out.empty() ? "%" : out;
}

// Takes upper-case digits only, the form escape(), digest_text() and installation_id_of() write;
// lower case gives -1, which callers treat as damage.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The reverse of escape(), and strict: a raw byte that escape() would have encoded makes the whole
// field invalid. An empty field without its "%" still comes back as an empty string.
std::optional<std::string> unescape(std::string_view s) {
    if (s == "%") return std::string();
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c <= 0x20 || c >= 0x7F) return std::nullopt;
        if (c != '%') {
            out += static_cast<char>(c);
            continue;
        }
        // Two digits must follow the percent sign. "%41" at i = 0 has size 3 and passes, "%4" has
        // size 2 and is refused before s[i + 2] could be read past the end.
        if (i + 2 >= s.size()) return std::nullopt;
        int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

// Keeps empty fields and returns at least one element, so f[0] exists even for an empty line.
// "a\t\tb" gives three fields, the middle one empty. The views point into the caller's text.
std::vector<std::string_view> split(std::string_view line, char sep) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (true) {
        std::size_t next = line.find(sep, at);
        out.push_back(line.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
        if (next == std::string_view::npos) break;
        at = next + 1;
    }
    return out;
}

std::optional<std::uint64_t> number(std::string_view s, int base = 10) {
    // The largest 64-bit value, 18446744073709551615, has 20 digits; anything longer is refused,
    // leading zeros included.
    if (s.empty() || s.size() > 20) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        int d = base == 16 ? hex_value(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (d < 0 || d >= base) return std::nullopt;
        // Checked before multiplying, because unsigned arithmetic would wrap silently. In base 10
        // with v = 1844674407370955161, a next digit of 5 still fits and 6 does not.
        if (v > (~std::uint64_t(0) - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base)) return std::nullopt;
        v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    }
    return v;
}

// The cap of 1000000000 keeps the value inside a 32-bit int and leaves room for the + 1 in
// next_number().
std::optional<int> small_number(std::string_view s) {
    auto v = number(s);
    if (!v || *v > 1000000000) return std::nullopt;
    return static_cast<int>(*v);
}

// Reads "0000000A:12" as checksum 10 and size 12. The colon must be at index 8, so the checksum
// has exactly eight digits and the cast to 32 bits loses nothing.
std::optional<ContentDigest> parse_digest(std::string_view s) {
    auto colon = s.find(':');
    if (colon != 8) return std::nullopt;
    auto crc = number(s.substr(0, 8), 16);
    auto size = number(s.substr(9));
    if (!crc || !size) return std::nullopt;
    return ContentDigest{static_cast<std::uint32_t>(*crc), *size};
}

// Indexed by PieceKind when writing and searched to get the PieceKind back when reading. The order
// must match the enumerators, and a changed word makes existing ledgers unreadable.
constexpr const char* kKinds[] = {"entry", "line", "edit", "file", "folder"};

std::string lower_ascii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// What a data line is known by in its file: the vehicle's key there.
std::string line_place(const LedgerPiece& p) {
    const std::optional<DataFileKind> kind = ledger_line_kind(p);
    // Two lines for the same vehicle share a place even when their values differ. When the data
    // file or the key cannot be told, the whole line stands in for the key.
    auto key = kind ? vehicle_key_for(p.what, *kind) : std::nullopt;
    return p.where + "|" + lower_ascii(std::string(key ? *key : std::string_view(p.what)));
}

// Builds a text that is equal for two pieces exactly when they claim the same spot. The leading
// kind keeps a file and a folder of the same path apart.
std::string place(const LedgerPiece& p) {
    switch (p.kind) {
        case PieceKind::entry:
            return "entry|" + file_key(p.where) + "|" + img_name_key(p.what);
        case PieceKind::line:
            return "line|" + line_place(p);
        case PieceKind::edit:
            // An edit has no key of its own, so its line text is compared as it stands, without
            // folding case.
            return "edit|" + file_key(p.where) + "|" + p.what;
        case PieceKind::file:
            return "file|" + file_key(p.where);
        case PieceKind::folder:
            return "folder|" + file_key(p.where);
    }
    return {};
}

}  // namespace

ContentDigest digest_of(std::string_view bytes) {
    return {crc32_update(0, bytes.data(), bytes.size()), bytes.size()};
}

// Reads in blocks of at most 1 MiB and carries the checksum from one to the next, so a large file
// never sits in memory whole: 2.5 MiB takes reads of 1, 1 and 0.5 MiB. An empty source reads
// nothing and gives checksum 0, size 0.
Result<ContentDigest> digest_of(const ByteSource& source, const std::string& what) {
    ContentDigest d{0, source.size};
    std::vector<std::uint8_t> buffer(std::min<std::uint64_t>(source.size, 1u << 20));
    for (std::uint64_t at = 0; at < source.size;) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), source.size - at));
        MV_TRY(source.read(at, buffer.data(), n, what));
        d.crc = crc32_update(d.crc, buffer.data(), n);
        at += n;
    }
    return d;
}

std::string ledger_line_where(DataFileKind kind) { return std::to_string(data_file_number(kind)); }

// A data line keeps its data file as a single digit in `where` instead of a path. Other lengths
// have no kind; for a character that is no digit the subtraction gives a number outside 0 to 9,
// which data_file_kind() has to judge.
std::optional<DataFileKind> ledger_line_kind(const LedgerPiece& piece) {
    if (piece.where.size() != 1) return std::nullopt;
    return data_file_kind(piece.where[0] - '0');
}

const char* piece_kind_name(PieceKind kind) { return kKinds[static_cast<int>(kind)]; }

// Eight upper-case digits with leading zeros are what parse_digest() insists on. The text is also
// a key in LedgerOwners, so equal digests must always print alike. The longest form is 29
// characters.
std::string digest_text(const ContentDigest& d) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%08X:%llu", static_cast<unsigned>(d.crc), static_cast<unsigned long long>(d.size));
    return buf;
}

bool same_place(const LedgerPiece& a, const LedgerPiece& b) { return a.kind == b.kind && place(a) == place(b); }

// The stored `next` remembers numbers whose installations are no longer listed. With 3 and 7
// listed, a `next` of 12 gives 12, while a `next` of 0 gives 8.
int Ledger::next_number() const {
    int n = 0;
    for (const auto& i : installations) n = std::max(n, i.number);
    return std::max(n + 1, next);
}

// The pointer goes into the vector, so adding or erasing installations makes it invalid. A number
// that is not listed costs the full second pass before nullptr comes back.
LedgerInstallation* Ledger::find(int number) {
    // Numbers go up through the file (the parser holds it to that), so a look-up halves.
    auto at = std::lower_bound(installations.begin(), installations.end(), number,
                               [](const LedgerInstallation& i, int n) { return i.number < n; });
    if (at != installations.end() && at->number == number) return &*at;
    for (auto& i : installations)  // a ledger assembled out of order (tests, a rebuild)
        if (i.number == number) return &i;
    return nullptr;
}

// The other overload changes nothing, so casting const away only shares its search.
const LedgerInstallation* Ledger::find(int number) const { return const_cast<Ledger*>(this)->find(number); }

const LedgerInstallation* Ledger::find_id(const std::string& id) const {
    // Installations read from an old ledger have no id; without this test an empty id would match
    // the first of them.
    if (id.empty()) return nullptr;
    for (const auto& i : installations)
        if (i.id == id) return &i;
    return nullptr;
}

const LedgerInstallation* Ledger::installed_named(const std::string& file_name) const {
    for (const auto& i : installations)
        if (i.installed && file_key(i.uninstaller) == file_key(file_name)) return &i;
    return nullptr;
}

// Listed means the uninstaller may act for the numbered installation; used and before_ledger come
// with number 0. Which tests apply depends on whether the file carries a mark.
UninstallerStanding Ledger::standing_of(const std::string& mark_id, const ContentDigest& digest,
                                        const std::string& file_name) const {
    using Kind = UninstallerStanding::Kind;
    if (!mark_id.empty()) {
        const LedgerInstallation* i = find_id(mark_id);
        // The mark alone is not enough: the installation must still be installed and the file's
        // digest must be the recorded one. A marked file that fails any of these counts as used
        // and is not tried by digest or name.
        if (i && i->installed && i->uninstaller_digest == digest) return {Kind::listed, i->number};
        return {Kind::used, 0};
    }
    // Without a mark the file is known by what it is: a copy under another name is the same
    // uninstaller, and the latest installation with its digest is the one it belongs to.
    const LedgerInstallation* found = nullptr;
    // No break here: the last match wins, and with numbers rising through the list that is the
    // latest installation.
    for (const auto& i : installations)
        if (i.uninstaller_digest == digest) found = &i;
    if (found) return {found->installed ? Kind::listed : Kind::used, found->installed ? found->number : 0};
    // An installed uninstaller has this name but other contents, so the file is not taken for one
    // from before the ledger.
    if (installed_named(file_name)) return {Kind::used, 0};
    return {Kind::before_ledger, 0};
}

// Drops removed installations that nothing needs any more and returns how many. References are
// gathered before anything is erased, so those of an installation dropped now still count: if 2
// names 1 and both are removed, one call can drop 2 and only a later one drops 1.
int Ledger::compact(const std::function<bool(const LedgerInstallation&)>& gone) {
    // Taken before erasing, or dropping the highest installation would free its number: with 1, 2
    // and 3 listed and 3 dropped, the next number stays 4.
    const int keep_next = next_number();
    std::vector<int> referred;
    for (const auto& i : installations)
        for (const auto& p : i.pieces)
            if (p.from != 0) referred.push_back(p.from);
    std::sort(referred.begin(), referred.end());
    const auto before = installations.size();
    std::erase_if(installations, [&](const LedgerInstallation& i) {
        // An installation without an id is kept. So is one a piece still names, since the parser
        // refuses a ledger whose piece names an unlisted installation. The caller's test comes
        // last and is asked only about those that pass the rest.
        return !i.installed && !i.id.empty() && !std::binary_search(referred.begin(), referred.end(), i.number) &&
               gone(i);
    });
    next = keep_next;
    return static_cast<int>(before - installations.size());
}

// Walks the installations in list order and lets later entries overwrite earlier ones, so each key
// ends with its latest writer. Removed installations own nothing.
LedgerOwners::LedgerOwners(const Ledger& ledger) {
    for (const auto& i : ledger.installations) {
        if (!i.installed) continue;
        for (const auto& p : i.pieces) {
            // Edits are keyed by file and digest of the written line, not by place, so several
            // edits of one file stand side by side and are found by the line now there.
            if (p.kind == PieceKind::edit) edits_[file_key(p.where) + "|" + digest_text(p.written)] = i.number;
            else latest_[place(p)] = {i.number, p.written};
        }
    }
}

// Returns 0 when nobody owns the content, which includes a spot where nothing is now.
int LedgerOwners::owner_of(const LedgerPiece& piece, const std::optional<ContentDigest>& current) const {
    if (!current) return 0;
    if (piece.kind == PieceKind::edit) {
        auto at = edits_.find(file_key(piece.where) + "|" + digest_text(*current));
        return at == edits_.end() ? 0 : at->second;
    }
    auto at = latest_.find(place(piece));
    // Only the latest writer of a place is compared. If installation 2 wrote A and 5 then wrote B,
    // finding A there again gives 0, not 2.
    return at != latest_.end() && at->second.second == *current ? at->second.first : 0;
}

std::string ledger_path(const std::string& game_folder) {
    return marvenko_folder(game_folder) + "\\installations.ledger";
}
std::string ledger_copy_path(const std::string& game_folder) { return ledger_path(game_folder) + ".copy"; }
std::string originals_folder(const std::string& game_folder) { return marvenko_folder(game_folder) + "\\originals"; }
std::string kept_folder(const std::string& game_folder) { return marvenko_folder(game_folder) + "\\kept"; }

// Every line ends in CR LF and every free text goes through escape(). The field order and counts
// here are the ones Parser::line() checks, so the two must change together.
std::string format_ledger(const Ledger& ledger) {
    std::string out(kMagic);
    // Writes the computed next number, not the stored field, because the parser refuses an
    // installation whose number is not below it.
    out += "\t" + std::to_string(ledger.next_number()) + "\r\n";
    for (const auto& i : ledger.installations) {
        // An absent id is written as "-", which is_hex_id() can never accept as an id.
        out += "inst\t" + std::to_string(i.number) + "\t" + (i.installed ? "installed" : "removed") + "\t" +
               escape(i.uninstaller) + "\t" + digest_text(i.uninstaller_digest) + "\t" +
               (i.mod_loader ? "modloader" : "game") + "\t" + (i.id.empty() ? "-" : i.id) + "\r\n";
        for (const auto& p : i.pieces) {
            out += "piece\t" + std::string(piece_kind_name(p.kind)) + "\t" + escape(p.where) + "\t" + escape(p.what) +
                   "\t" + digest_text(p.written) + "\t" + digest_text(p.replaced) + "\t" + std::to_string(p.from) + "\t";
            // Seven fields come before the original. It adds four for own, one for absent and two
            // for stored or text, giving the totals 11, 8 and 9 that the parser uses to tell whole
            // records from cut ones.
            switch (p.original.kind) {
                case PieceOriginal::Kind::own:
                    out += "own\t" + std::string(section_info(p.original.section).key) + "\t" + std::to_string(p.original.index) + "\t" +
                           std::to_string(p.original.rule);
                    break;
                case PieceOriginal::Kind::absent:
                    out += "absent";
                    break;
                case PieceOriginal::Kind::stored:
                    out += "stored\t" + escape(p.original.value);
                    break;
                case PieceOriginal::Kind::text:
                    out += "text\t" + escape(p.original.value);
                    break;
            }
            out += "\r\n";
        }
    }
    char end[32];
    // The checksum covers everything before the end line, first line included, and has to be taken
    // before that line is appended.
    std::snprintf(end, sizeof end, "end\t%08X\r\n", static_cast<unsigned>(crc32_update(0, out.data(), out.size())));
    return out + end;
}

namespace {

// The text as the program wrote it: a byte-order mark dropped, and LF or CR line ends (an editor's,
// a version control's) back to CR LF, so that the checksum is over the bytes it was made of.
std::string as_written(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            // Skips the LF of a CR LF pair so that it counts as one line end. "a\rb\nc\r\n" thus
            // comes out with three.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

bool is_hex_id(std::string_view s) {
    return s.size() == 32 && std::all_of(s.begin(), s.end(), [](char c) { return hex_value(c) >= 0; });
}

// The explicit length of 3 is needed for the zero byte to be part of the set; from the plain
// literal the view would stop before it.
bool holds_line_break(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

// What this program writes of a piece, and nothing else: its paths inside the game folder, an
// entry's name a name, a line a single line, an original of the kind its piece has.
std::string piece_refused(const LedgerPiece& p) {
    auto path = [](const std::string& where) {
        Status s = check_relative_path(where, "its path");
        return s ? std::string() : s.message();
    };
    std::string why;
    switch (p.kind) {
        case PieceKind::entry:
            why = path(p.where);
            // An entry name has 1 to 24 bytes, none of them a control character.
            if (why.empty() && (p.what.empty() || p.what.size() > 24 ||
                                std::any_of(p.what.begin(), p.what.end(), [](char c) { return static_cast<unsigned char>(c) < 32; })))
                why = "its entry name is not one an archive holds";
            break;
        case PieceKind::line:
            if (!ledger_line_kind(p)) why = "it names no data file";
            else if (p.what.empty() || holds_line_break(p.what)) why = "it names no vehicle";
            break;
        case PieceKind::edit:
            why = path(p.where);
            if (why.empty() && holds_line_break(p.what)) why = "its line holds a line break";
            break;
        case PieceKind::file:
        case PieceKind::folder:
            why = path(p.where);
            if (why.empty() && !p.what.empty()) why = "it names more than a path";
            break;
    }
    if (!why.empty()) return why;
    const PieceOriginal& o = p.original;
    if (o.kind == PieceOriginal::Kind::text && holds_line_break(o.value)) return "its original line holds a line break";
    if (o.kind == PieceOriginal::Kind::text && p.kind != PieceKind::line && p.kind != PieceKind::edit)
        return "it keeps a line for what is no line";
    // A stored original is the name of a saved file, so only a plain name will do: no separators,
    // no device name, and not "." or "..", which would lead out of the folder. Lines and edits
    // keep their original as text instead.
    if (o.kind == PieceOriginal::Kind::stored &&
        (p.kind == PieceKind::line || p.kind == PieceKind::edit || o.value.empty() ||
         !std::all_of(o.value.begin(), o.value.end(), file_name_character) || is_device_name(o.value) ||
         o.value.find_first_not_of('.') == std::string::npos))
        return "a stored original outside its folder";
    if (o.kind == PieceOriginal::Kind::own) {
        const CountField sec = o.section;
        // The section must be one whose records can describe this kind of piece. A folder matches
        // none of them and can only have been absent before.
        const bool fits = (p.kind == PieceKind::entry && sec == CountField::img_import) ||
                          (p.kind == PieceKind::file && sec == CountField::file_copy) ||
                          (p.kind == PieceKind::line && (sec == CountField::settings_line || sec == CountField::text_edit)) ||
                          (p.kind == PieceKind::edit && sec == CountField::text_edit);
        if (!fits) return "its original is a record of another kind";
    }
    if (p.kind == PieceKind::folder && o.kind != PieceOriginal::Kind::absent) return "a folder with an original";
    return {};
}

// Holds what must be remembered between lines: the ledger so far, the version and whether the end
// was reached. Pieces attach to the installation read last, so lines must come in file order.
struct Parser {
    Ledger ledger;
    bool ended = false;
    bool v1 = false;
    // A mark lists one installation, whose pieces may name the earlier ones of its ledger.
    bool lone = false;
    int line_no = 0;

    // One line (without its line end); an error says why it is not a line of a ledger.
    std::string line(std::string_view line, std::string_view text, std::size_t line_start) {
        ++line_no;
        if (ended) return "text after the end";
        if (line_no == 1) {
            if (line == kMagicV1) {
                v1 = true;
                return {};
            }
            // At least a tab and one more character must follow the version. In "MVLEDGER 20" the
            // character after the matched part is "0", not a tab, so a longer version number is
            // not mistaken for this one.
            if (line.substr(0, kMagic.size()) != kMagic || line.size() < kMagic.size() + 2 || line[kMagic.size()] != '\t')
                return "it is not a ledger of installations (or of a later version)";
            auto n = small_number(line.substr(kMagic.size() + 1));
            if (!n) return "a damaged first line";
            ledger.next = *n;
            return {};
        }
        auto f = split(line, '\t');
        if (f[0] == "end") {
            auto crc = f.size() == 2 && f[1].size() == 8 ? number(f[1], 16) : std::nullopt;
            if (!crc) return "a damaged end line";
            if (*crc != crc32_update(0, text.data(), line_start))
                return "the checksum does not match: the file was changed or damaged";
            ended = true;
            return {};
        }
        if (f[0] == "inst") {
            if (f.size() != (v1 ? 6u : 7u)) return "an installation line needs " + std::string(v1 ? "6" : "7") + " fields";
            LedgerInstallation i;
            auto n = small_number(f[1]);
            auto name = unescape(f[3]);
            auto digest = parse_digest(f[4]);
            // Number 0 is refused because a piece's `from` uses 0 for "no earlier installation".
            if (!n || *n == 0 || !name || name->empty() || !digest || (f[2] != "installed" && f[2] != "removed") ||
                (f[5] != "game" && f[5] != "modloader") || (!v1 && f[6] != "-" && !is_hex_id(f[6])))
                return "a damaged installation line";
            if (!std::all_of(name->begin(), name->end(), file_name_character) || is_device_name(*name) ||
                name->find_first_not_of('.') == std::string::npos)
                return "an uninstaller name that is not a file's name in the Marvenko folder";
            // Strictly rising numbers rule out duplicates and are what the halving search in
            // Ledger::find() relies on.
            if (!ledger.installations.empty() && *n <= ledger.installations.back().number)
                return "installations out of order";
            if (ledger.next != 0 && *n >= ledger.next) return "an installation past the next number";
            i.number = *n;
            i.installed = f[2] == "installed";
            i.uninstaller = *name;
            i.uninstaller_digest = *digest;
            i.mod_loader = f[5] == "modloader";
            if (!v1 && f[6] != "-") i.id = std::string(f[6]);
            if (!i.id.empty() && ledger.find_id(i.id)) return "an installation id listed twice";
            ledger.installations.push_back(std::move(i));
            return {};
        }
        if (f[0] == "piece") {
            if (ledger.installations.empty()) return "a piece before any installation";
            if (f.size() < 8) return "a piece line needs at least 8 fields";
            LedgerPiece p;
            auto kind = std::find(std::begin(kKinds), std::end(kKinds), f[1]);
            auto where = unescape(f[2]);
            auto what = unescape(f[3]);
            auto digest = parse_digest(f[4]);
            auto replaced = parse_digest(f[5]);
            auto from = small_number(f[6]);
            if (kind == std::end(kKinds) || !where || !what || !digest || !replaced || !from)
                return "a damaged piece line";
            p.kind = static_cast<PieceKind>(kind - std::begin(kKinds));
            p.where = *where;
            p.what = *what;
            p.written = *digest;
            p.replaced = *replaced;
            p.from = *from;
            // A piece can only have replaced something older than its own installation, so its own
            // number is refused too. 0 always passes, as installation numbers start at 1.
            if (p.from >= ledger.installations.back().number) return "a piece replaced a later installation's";
            if (p.from != 0 && !lone && !ledger.find(p.from))
                return "a piece names installation " + std::to_string(p.from) + ", which is not listed before it";
            const std::string_view o = f[7];
            if (o == "own" && f.size() == 11) {
                auto section = section_keyed(f[8]);
                auto index = small_number(f[9]);
                auto rule = small_number(f[10]);
                if (!section || !index || !rule) return "a damaged record of the uninstaller";
                p.original.kind = PieceOriginal::Kind::own;
                p.original.section = *section;
                p.original.index = *index;
                p.original.rule = *rule;
            } else if (o == "absent" && f.size() == 8) {
                p.original.kind = PieceOriginal::Kind::absent;
            } else if ((o == "stored" || o == "text") && f.size() == 9) {
                auto value = unescape(f[8]);
                if (!value) return "a damaged original";
                p.original.kind = o == "stored" ? PieceOriginal::Kind::stored : PieceOriginal::Kind::text;
                p.original.value = *value;
            } else {
                return "an original of an unknown kind";
            }
            // Well-formed fields may still describe something no installation does; this keeps
            // such a piece from reaching code that acts on its paths.
            if (std::string why = piece_refused(p); !why.empty()) return "a piece the program does not write: " + why;
            ledger.installations.back().pieces.push_back(std::move(p));
            return {};
        }
        return "an unknown line";
    }
};

}  // namespace

namespace {

// All or nothing: the first refused line ends the reading. `lone` is set for a mark.
Result<Ledger> parse(std::string_view raw, bool lone) {
    const std::string text = as_written(raw);
    Parser parser;
    parser.lone = lone;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t eol = text.find("\r\n", at);
        if (eol == std::string::npos)
            return make_error("line " + std::to_string(parser.line_no + 1) + ": the file ends inside a line");
        const std::size_t line_start = at;
        at = eol + 2;
        std::string why = parser.line(std::string_view(text).substr(line_start, eol - line_start), text, line_start);
        if (!why.empty()) {
            // A bad first line says what the file as a whole is not, so it gets no line number.
            if (parser.line_no == 1) return make_error(why);
            return make_error("line " + std::to_string(parser.line_no) + ": " + why);
        }
    }
    // Text cut exactly between two lines looks whole up to here, and so does an empty file; only
    // the end line proves completeness.
    if (!parser.ended) return make_error("the file ends before its end line");
    return std::move(parser.ledger);
}

}  // namespace

Result<Ledger> parse_ledger(std::string_view raw) { return parse(raw, false); }

// Gives up single installations instead of the whole ledger. With a damaged piece in installation
// 2 of 3, installation 2 goes into `lost` and 1 and 3 stay, unless a piece of 3 names 2: the
// parser then finds 2 unlisted and 3 is dropped as well.
Ledger salvage_ledger(std::string_view raw, std::vector<std::string>& lost) {
    const std::string text = as_written(raw);
    Parser parser;
    // A first line damaged beyond reading is taken for the present version's.
    bool dropping = false;  // the installation being read lost a line: its lines go with it
    std::size_t at = 0;
    auto drop_current = [&](const std::string& why) {
        if (!dropping && !parser.ledger.installations.empty()) {
            lost.push_back("installation " + std::to_string(parser.ledger.installations.back().number) + " (" +
                           parser.ledger.installations.back().uninstaller + "): line " +
                           std::to_string(parser.line_no) + ": " + why);
            parser.ledger.installations.pop_back();
        } else if (!dropping) {
            lost.push_back("line " + std::to_string(parser.line_no) + ": " + why);
        }
        dropping = true;
    };
    while (at < text.size()) {
        std::size_t eol = text.find("\r\n", at);
        const std::size_t line_start = at;
        const std::size_t line_end = eol == std::string::npos ? text.size() : eol;
        at = eol == std::string::npos ? text.size() : eol + 2;
        std::string_view line = std::string_view(text).substr(line_start, line_end - line_start);
        if (eol == std::string::npos) {
            ++parser.line_no;
            drop_current("the file ends inside a line");
            break;
        }
        const bool inst = line.substr(0, 5) == "inst\t";
        if (inst) dropping = false;
        if (dropping) {
            // The parser does not see skipped lines, so they are counted here to keep later
            // messages on the right line.
            ++parser.line_no;
            continue;
        }
        const int before = parser.line_no;
        std::string why = parser.line(line, text, line_start);
        if (why.empty()) continue;
        if (before == 0) {
            parser.v1 = false;  // the first line: taken as the present version's, and read on
            continue;
        }
        if (line.substr(0, 4) == "end\t" || parser.ended) {
            parser.ended = true;  // a checksum that does not match: what parsed stands
            continue;
        }
        // A refused installation line was never added, and the one before it is complete.
        // drop_current() would remove that one, so only the line is reported and the pieces that
        // follow are skipped.
        if (inst) {
            lost.push_back("line " + std::to_string(parser.line_no) + ": " + why);
            dropping = true;
        } else {
            drop_current(why);
        }
    }
    return std::move(parser.ledger);
}

// Makes the id from the installation's own record, so the same record always gives the same id.
// The installed state is fixed so that removal does not alter it, and the uninstaller's digest is
// left out because the file carries the id in its mark.
std::string installation_id_of(const LedgerInstallation& inst) {
    LedgerInstallation bare = inst;
    bare.id.clear();
    bare.uninstaller_digest = {};
    bare.installed = true;
    Ledger one;
    one.installations.push_back(std::move(bare));
    const std::string text = format_ledger(one);
    // Half of the 64 digits are kept, then raised to upper case, since is_hex_id() accepts exactly
    // 32 upper-case digits.
    std::string id = sha256_hex(text.data(), text.size()).substr(0, 32);
    for (char& c : id)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    return id;
}

// Length and magic come after the text so that read_mark() can find the mark from the end of a
// file of any size. The digest is blanked because it covers the file the mark is part of;
// take_in_marks() fills it in from the file.
std::string format_mark(const LedgerInstallation& inst) {
    Ledger one;
    one.installations.push_back(inst);
    one.installations.back().uninstaller_digest = {};
    std::string text = format_ledger(one);
    std::uint8_t length[4];
    store_u32(length, static_cast<std::uint32_t>(text.size()));
    text.append(reinterpret_cast<const char*>(length), 4);
    text += kMarkMagic;
    return text;
}

// No mark is an empty optional, not an error; errors are for failed reads and for a mark that is
// there but damaged. In a file of 100000 bytes with a text of 500, the last 12 bytes start at
// 99988 and the text at 99488.
Result<std::optional<LedgerInstallation>> read_mark(File& file) {
    using Out = std::optional<LedgerInstallation>;
    auto size = file.size();
    if (!size) return size.error();
    const std::uint64_t tail = 4 + kMarkMagic.size();
    if (*size < tail) return Out();
    std::uint8_t end[12];
    MV_TRY(file.read_exact(*size - tail, end, tail, "the uninstaller"));
    if (std::string_view(reinterpret_cast<const char*>(end + 4), kMarkMagic.size()) != kMarkMagic) return Out();
    const std::uint64_t length = load_u32(end);
    // The size was found to be at least `tail`, so the subtraction cannot wrap, and passing this
    // test keeps the next read's offset from going below zero.
    if (length > kMaxMarkSize || length > *size - tail)
        return make_error("the uninstaller's mark claims more bytes than it has");
    std::string text(static_cast<std::size_t>(length), '\0');
    MV_TRY(file.read_exact(*size - tail - length, text.data(), text.size(), "the uninstaller"));
    auto one = parse(text, true);
    if (!one) return make_error("the uninstaller's mark is damaged: " + one.message());
    if (one->installations.size() != 1 || one->installations[0].id.empty())
        return make_error("the uninstaller's mark names no single installation");
    return Out(std::move(one->installations[0]));
}

namespace {

struct ReadText {
    // Tells a missing file from an empty one; an empty one counts as damaged.
    bool there = false;
    std::string text;
};

// Only a missing file gives `there` as false. One that exists but cannot be read is an error, so
// load_ledger() stops instead of rebuilding over a ledger that may be good.
Result<ReadText> read_ledger_file(FileSystem& fs, const std::string& game_folder, const std::string& path) {
    ReadText out;
    if (!fs.file_exists(path)) {
        // A link to nothing still is a link: nothing is read or written through it.
        MV_TRY(no_link_below(fs, game_folder, path));
        return out;
    }
    auto cannot = [&](const std::string& why) {
        return make_error("the ledger of installations \"" + path + "\" cannot be used (" + why + "); it was not changed");
    };
    auto f = open_read_back(fs, game_folder, path, kMaxLedgerSize);
    if (!f) return cannot(f.message());
    auto size = (*f)->size();
    if (!size) return cannot(size.message());
    out.text.resize(static_cast<std::size_t>(*size));
    if (Status s = (*f)->read_exact(0, out.text.data(), out.text.size(), path); !s) return cannot(s.message());
    out.there = true;
    return out;
}

// Installations the uninstallers in the Marvenko folder carry in their marks that `ledger` lacks.
// Their digests are their files'. Returns one line for each installation taken in.
Result<std::vector<std::string>> take_in_marks(FileSystem& fs, const std::string& game_folder, Ledger& ledger) {
    std::vector<std::string> taken;
    const std::string folder = marvenko_folder(game_folder);
    if (!fs.folder_exists(folder)) return taken;
    MV_TRY(no_link_below(fs, game_folder, folder + "\\x"));
    auto names = fs.list_folder(folder);
    if (!names) return names.error();
    for (const auto& name : *names) {
        if (name.size() < 5 || file_key(name.substr(name.size() - 4)) != ".exe") continue;
        const std::string path = folder + "\\" + name;
        auto f = open_read_back(fs, game_folder, path, ~std::uint64_t(0));
        if (!f) continue;  // not a plain file: no uninstaller of a run
        // A file without a mark or with an unreadable one is passed over, while a failure to
        // measure or digest a marked file ends the whole search.
        auto mark = read_mark(**f);
        if (!mark || !*mark) continue;
        LedgerInstallation inst = std::move(**mark);
        // The id is looked up among removed installations too, so an uninstaller left behind after
        // a removal does not bring its installation back.
        if (ledger.find_id(inst.id)) continue;
        auto size = (*f)->size();
        if (!size) return size.error();
        auto digest = digest_of(ByteSource::of(**f, 0, *size), "\"" + path + "\"");
        if (!digest) return digest.error();
        inst.uninstaller = name;
        inst.uninstaller_digest = *digest;
        inst.installed = true;
        // The number may have gone to another installation. If the mark says 2 and the ledger
        // already lists 1, 2 and 3 with no higher `next`, this one becomes 4.
        if (ledger.find(inst.number)) inst.number = ledger.next_number();
        taken.push_back(std::to_string(inst.number) + " " + name);
        ledger.installations.push_back(std::move(inst));
    }
    // Installations were appended in folder order; a ledger written that way would be refused as
    // out of order.
    std::sort(ledger.installations.begin(), ledger.installations.end(),
              [](const LedgerInstallation& a, const LedgerInstallation& b) { return a.number < b.number; });
    // An earlier installation a piece names may be lost: its content is then no one's it knows.
    for (auto& i : ledger.installations)
        for (auto& p : i.pieces)
            if (p.from != 0 && (p.from >= i.number || !ledger.find(p.from))) p.from = 0;
    ledger.next = ledger.next_number();
    return taken;
}

}  // namespace

// `rewrite` asks the caller to write the ledger again and `mended` tells what was repaired. A
// ledger that parses is used even when the copy differs from it.
Result<LedgerState> load_ledger(FileSystem& fs, const std::string& game_folder) {
    LedgerState state;
    auto main = read_ledger_file(fs, game_folder, ledger_path(game_folder));
    if (!main) return main.error();
    auto copy = read_ledger_file(fs, game_folder, ledger_copy_path(game_folder));
    if (!copy) return copy.error();
    state.found = main->there || copy->there;
    std::string main_damage;
    if (main->there) {
        auto parsed = parse_ledger(main->text);
        if (parsed) {
            state.ledger = std::move(*parsed);
            // The copy is written anew with the ledger's next change when it differs.
            state.rewrite = !copy->there || as_written(copy->text) != as_written(main->text);
            return state;
        }
        main_damage = parsed.message();
    }
    if (copy->there) {
        auto parsed = parse_ledger(copy->text);
        if (parsed) {
            state.ledger = std::move(*parsed);
            state.rewrite = true;
            state.mended = "\"" + ledger_path(game_folder) + "\": " + (main->there ? main_damage : "missing") +
                           "; its copy \"" + ledger_copy_path(game_folder) + "\" was used";
            return state;
        }
    }
    // Neither can be used whole: what can be read of them, and what the uninstallers carry.
    std::vector<std::string> lost;
    if (main->there || copy->there) {
        std::vector<std::string> lost_main, lost_copy;
        Ledger from_main = main->there ? salvage_ledger(main->text, lost_main) : Ledger{};
        Ledger from_copy = copy->there ? salvage_ledger(copy->text, lost_copy) : Ledger{};
        // The two salvaged ledgers are not merged: the one with more installations is taken, the
        // main one on a tie, and only its own losses are reported.
        const bool take_copy = from_copy.installations.size() > from_main.installations.size();
        state.ledger = take_copy ? std::move(from_copy) : std::move(from_main);
        lost = take_copy ? lost_copy : lost_main;
    }
    // Runs even when neither file exists, so a deleted ledger can be rebuilt from the uninstallers
    // alone.
    auto taken = take_in_marks(fs, game_folder, state.ledger);
    if (!taken) return taken.error();
    if (!state.found && taken->empty()) return state;  // no ledger, and nothing to make one of
    state.found = true;
    state.rewrite = true;
    std::string mended = "\"" + ledger_path(game_folder) + "\": " +
                         (main->there ? main_damage : std::string("missing")) +
                         "; it was made anew from what could still be read";
    for (const auto& l : lost) mended += "\n  left out: " + l;
    for (const auto& t : *taken) mended += "\n  taken from the uninstaller of installation " + t;
    state.mended = mended;
    return state;
}

// Each file is written in full under a scratch name and then moved into place, the ledger before
// its copy. If the run stops between the two, load_ledger() uses the new ledger and sees that the
// copy differs.
Status write_ledger(FileSystem& fs, const std::string& game_folder, const Ledger& ledger) {
    const std::string text = format_ledger(ledger);
    // Written whole, a ledger past the cap would stop every later run that reads it.
    MV_TRY(within_cap(text.size(), kMaxLedgerSize, "the ledger of installations"));
    const std::string paths[] = {ledger_path(game_folder), ledger_copy_path(game_folder)};
    // Both replacements are said before either begins: the undo journal then has everything they
    // change on the disk with one wait, not one for each.
    for (const std::string& path : paths) {
        const std::string scratch = path + ".new";
        // A scratch file left by an interrupted run would stand in the way of the exclusive create
        // below.
        if (fs.file_exists(scratch)) MV_TRY(fs.remove_file(scratch));
        MV_TRY(fs.will_replace(path));
        MV_TRY(fs.will_replace(scratch));
    }
    for (const std::string& path : paths) {
        const std::string scratch = path + ".new";
        auto f = fs.open(scratch, OpenMode::create_exclusive);
        if (!f) return f.error();
        MV_TRY((*f)->write_at(0, text.data(), text.size()));
        // The bytes must be on the disk before the file takes over the real name, or a power cut
        // could leave that name with incomplete contents.
        MV_TRY((*f)->sync());
        MV_TRY((*f)->close());
        // Lets go of the file object before the rename, as Windows can refuse to move a file that
        // is still open.
        f->reset();
        MV_TRY(fs.replace_file(scratch, path));
    }
    return {};
}

}  // namespace mv
