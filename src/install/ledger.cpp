#include "install/ledger.h"

#include <algorithm>
#include <cstdio>

#include "archive/img.h"
#include "base/crc32.h"
#include "catalogue/vehicles.h"
#include "install/journal.h"

namespace mv {
namespace {

constexpr std::string_view kMagic = "MVLEDGER 1";
constexpr std::uint64_t kMaxLedgerSize = 64ull << 20;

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

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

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
        if (i + 2 >= s.size()) return std::nullopt;
        int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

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
    if (s.empty() || s.size() > 20) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        int d = base == 16 ? hex_value(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (d < 0 || d >= base) return std::nullopt;
        if (v > (~std::uint64_t(0) - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base)) return std::nullopt;
        v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    }
    return v;
}

std::optional<int> small_number(std::string_view s) {
    auto v = number(s);
    if (!v || *v > 1000000000) return std::nullopt;
    return static_cast<int>(*v);
}

std::optional<ContentDigest> parse_digest(std::string_view s) {
    auto colon = s.find(':');
    if (colon != 8) return std::nullopt;
    auto crc = number(s.substr(0, 8), 16);
    auto size = number(s.substr(9));
    if (!crc || !size) return std::nullopt;
    return ContentDigest{static_cast<std::uint32_t>(*crc), *size};
}

constexpr const char* kKinds[] = {"entry", "line", "edit", "file", "folder"};
constexpr const char* kSections[] = {"img_import", "img_remove", "file_copy", "file_delete", "text_edit",
                                     "settings_line"};

std::string lower_ascii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// What a data line is known by in its file: the vehicle's key there.
std::string line_place(const LedgerPiece& p) {
    const std::optional<DataFileKind> kind = ledger_line_kind(p);
    auto key = kind ? vehicle_key_for(p.what, *kind) : std::nullopt;
    return p.where + "|" + lower_ascii(std::string(key ? *key : std::string_view(p.what)));
}

std::string place(const LedgerPiece& p) {
    switch (p.kind) {
        case PieceKind::entry:
            return "entry|" + file_key(p.where) + "|" + img_name_key(p.what);
        case PieceKind::line:
            return "line|" + line_place(p);
        case PieceKind::edit:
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

std::optional<DataFileKind> ledger_line_kind(const LedgerPiece& piece) {
    if (piece.where.size() != 1) return std::nullopt;
    return data_file_kind(piece.where[0] - '0');
}

const char* piece_kind_name(PieceKind kind) { return kKinds[static_cast<int>(kind)]; }

std::string digest_text(const ContentDigest& d) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%08X:%llu", static_cast<unsigned>(d.crc), static_cast<unsigned long long>(d.size));
    return buf;
}

bool same_place(const LedgerPiece& a, const LedgerPiece& b) { return a.kind == b.kind && place(a) == place(b); }

int Ledger::next_number() const {
    int n = 0;
    for (const auto& i : installations) n = std::max(n, i.number);
    return n + 1;
}

LedgerInstallation* Ledger::find(int number) {
    for (auto& i : installations)
        if (i.number == number) return &i;
    return nullptr;
}

const LedgerInstallation* Ledger::find(int number) const { return const_cast<Ledger*>(this)->find(number); }

const LedgerInstallation* Ledger::of_uninstaller(const std::string& file_name, const ContentDigest& digest) const {
    const LedgerInstallation* found = nullptr;
    for (const auto& i : installations)
        if (i.uninstaller_digest == digest && file_key(i.uninstaller) == file_key(file_name)) found = &i;
    return found;
}

const LedgerInstallation* Ledger::installed_named(const std::string& file_name) const {
    for (const auto& i : installations)
        if (i.installed && file_key(i.uninstaller) == file_key(file_name)) return &i;
    return nullptr;
}

int Ledger::owner_of(const LedgerPiece& piece, const std::optional<ContentDigest>& current) const {
    if (!current) return 0;
    for (auto i = installations.rbegin(); i != installations.rend(); ++i) {
        if (!i->installed) continue;
        for (const auto& p : i->pieces) {
            // A text edit's line is known by what it holds: the line an installation wrote.
            if (piece.kind == PieceKind::edit) {
                if (p.kind == PieceKind::edit && file_key(p.where) == file_key(piece.where) && p.written == *current)
                    return i->number;
            } else if (same_place(p, piece)) {
                return p.written == *current ? i->number : 0;
            }
        }
    }
    return 0;
}

std::string ledger_path(const std::string& game_folder) {
    return marvenko_folder(game_folder) + "\\installations.ledger";
}
std::string originals_folder(const std::string& game_folder) { return marvenko_folder(game_folder) + "\\originals"; }
std::string kept_folder(const std::string& game_folder) { return marvenko_folder(game_folder) + "\\kept"; }

std::string format_ledger(const Ledger& ledger) {
    std::string out(kMagic);
    out += "\r\n";
    for (const auto& i : ledger.installations) {
        out += "inst\t" + std::to_string(i.number) + "\t" + (i.installed ? "installed" : "removed") + "\t" +
               escape(i.uninstaller) + "\t" + digest_text(i.uninstaller_digest) + "\t" +
               (i.mod_loader ? "modloader" : "game") + "\r\n";
        for (const auto& p : i.pieces) {
            out += "piece\t" + std::string(piece_kind_name(p.kind)) + "\t" + escape(p.where) + "\t" + escape(p.what) +
                   "\t" + digest_text(p.written) + "\t" + digest_text(p.replaced) + "\t" + std::to_string(p.from) + "\t";
            switch (p.original.kind) {
                case PieceOriginal::Kind::own:
                    out += "own\t" + p.original.section + "\t" + std::to_string(p.original.index) + "\t" +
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
    std::snprintf(end, sizeof end, "end\t%08X\r\n", static_cast<unsigned>(crc32_update(0, out.data(), out.size())));
    return out + end;
}

Result<Ledger> parse_ledger(std::string_view text) {
    Ledger ledger;
    std::size_t at = 0;
    int line_no = 0;
    bool ended = false;
    auto bad = [&](const std::string& why) { return make_error("line " + std::to_string(line_no) + ": " + why); };
    while (at < text.size()) {
        std::size_t eol = text.find("\r\n", at);
        if (eol == std::string_view::npos) {
            ++line_no;
            return bad("the file ends inside a line");
        }
        std::string_view line = text.substr(at, eol - at);
        const std::size_t line_start = at;
        at = eol + 2;
        ++line_no;
        if (ended) return bad("text after the end");
        if (line_no == 1) {
            if (line != kMagic) return make_error("it is not a ledger of installations (or of a later version)");
            continue;
        }
        auto f = split(line, '\t');
        if (f[0] == "end") {
            auto crc = f.size() == 2 && f[1].size() == 8 ? number(f[1], 16) : std::nullopt;
            if (!crc) return bad("a damaged end line");
            if (*crc != crc32_update(0, text.data(), line_start)) return bad("the checksum does not match: the file was changed or damaged");
            ended = true;
        } else if (f[0] == "inst") {
            if (f.size() != 6) return bad("an installation line needs 6 fields");
            LedgerInstallation i;
            auto n = small_number(f[1]);
            auto name = unescape(f[3]);
            auto digest = parse_digest(f[4]);
            if (!n || *n == 0 || !name || name->empty() || !digest || (f[2] != "installed" && f[2] != "removed") ||
                (f[5] != "game" && f[5] != "modloader"))
                return bad("a damaged installation line");
            if (name->find_first_of("\\/:") != std::string::npos) return bad("an uninstaller name holds a folder");
            if (ledger.find(*n)) return bad("installation " + std::to_string(*n) + " is listed twice");
            if (!ledger.installations.empty() && *n <= ledger.installations.back().number)
                return bad("installations out of order");
            i.number = *n;
            i.installed = f[2] == "installed";
            i.uninstaller = *name;
            i.uninstaller_digest = *digest;
            i.mod_loader = f[5] == "modloader";
            ledger.installations.push_back(std::move(i));
        } else if (f[0] == "piece") {
            if (ledger.installations.empty()) return bad("a piece before any installation");
            if (f.size() < 8) return bad("a piece line needs at least 8 fields");
            LedgerPiece p;
            auto kind = std::find(std::begin(kKinds), std::end(kKinds), f[1]);
            auto where = unescape(f[2]);
            auto what = unescape(f[3]);
            auto digest = parse_digest(f[4]);
            auto replaced = parse_digest(f[5]);
            auto from = small_number(f[6]);
            if (kind == std::end(kKinds) || !where || !what || !digest || !replaced || !from)
                return bad("a damaged piece line");
            p.kind = static_cast<PieceKind>(kind - std::begin(kKinds));
            p.where = *where;
            p.what = *what;
            p.written = *digest;
            p.replaced = *replaced;
            p.from = *from;
            if (p.from != 0 && !ledger.find(p.from)) return bad("a piece names installation " + std::to_string(p.from) + ", which is not listed before it");
            if (p.from >= ledger.installations.back().number) return bad("a piece replaced a later installation's");
            const std::string_view o = f[7];
            if (o == "own" && f.size() == 11) {
                auto section = std::find(std::begin(kSections), std::end(kSections), f[8]);
                auto index = small_number(f[9]);
                auto rule = small_number(f[10]);
                if (section == std::end(kSections) || !index || !rule) return bad("a damaged record of the uninstaller");
                p.original.kind = PieceOriginal::Kind::own;
                p.original.section = *section;
                p.original.index = *index;
                p.original.rule = *rule;
            } else if (o == "absent" && f.size() == 8) {
                p.original.kind = PieceOriginal::Kind::absent;
            } else if ((o == "stored" || o == "text") && f.size() == 9) {
                auto value = unescape(f[8]);
                if (!value) return bad("a damaged original");
                p.original.kind = o == "stored" ? PieceOriginal::Kind::stored : PieceOriginal::Kind::text;
                p.original.value = *value;
                // A stored original is a plain file name in the originals folder.
                if (o == "stored" && (value->empty() || value->find_first_of("\\/:") != std::string::npos ||
                                      *value == "." || *value == ".."))
                    return bad("a stored original outside its folder");
            } else {
                return bad("an original of an unknown kind");
            }
            ledger.installations.back().pieces.push_back(std::move(p));
        } else {
            return bad("an unknown line");
        }
    }
    if (!ended) return make_error("the file ends before its end line");
    return ledger;
}

Result<std::optional<Ledger>> read_ledger(FileSystem& fs, const std::string& game_folder) {
    const std::string path = ledger_path(game_folder);
    if (!fs.file_exists(path)) return std::optional<Ledger>();
    auto damaged = [&](const std::string& why) {
        return make_error("the ledger of installations \"" + path + "\" cannot be used (" + why +
                          "); it was not changed");
    };
    if (!fs.regular_file(path)) return damaged("it is not a plain file");
    auto f = fs.open(path, OpenMode::read);
    if (!f) return damaged(f.message());
    auto size = (*f)->size();
    if (!size) return damaged(size.message());
    if (*size > kMaxLedgerSize) return damaged("it is larger than any ledger the program writes");
    std::string text(static_cast<std::size_t>(*size), '\0');
    if (Status s = (*f)->read_exact(0, text.data(), text.size(), path); !s) return damaged(s.message());
    auto ledger = parse_ledger(text);
    if (!ledger) return damaged(ledger.message());
    return std::optional<Ledger>(std::move(*ledger));
}

Status write_ledger(FileSystem& fs, const std::string& game_folder, const Ledger& ledger) {
    const std::string path = ledger_path(game_folder);
    const std::string scratch = path + ".new";
    const std::string text = format_ledger(ledger);
    if (fs.file_exists(scratch)) MV_TRY(fs.remove_file(scratch));
    MV_TRY(fs.will_replace(path));
    auto f = fs.open(scratch, OpenMode::create_exclusive);
    if (!f) return f.error();
    MV_TRY((*f)->write_at(0, text.data(), text.size()));
    MV_TRY((*f)->sync());
    MV_TRY((*f)->close());
    f->reset();
    return fs.replace_file(scratch, path);
}

}  // namespace mv
