/*
 * Takes one installation out of a game folder, either piece by piece as the ledger tells it or
 * section by section as its uninstaller would. A Removal object does both: piece() settles what
 * happens to one piece, close() writes the archives and lets go of the files they read from, and
 * folders() looks last at the folders the installation made. In the ledger's way each piece is
 * restored, handed over to a later installation or kept in a file for the player, by comparing
 * digests of what the game holds now with what was written. GameContent answers that question for
 * the game's files and remembers what it has read. The ledger is changed in memory only, and
 * saving it is left to the caller.
 */
#include "install/ledger_removal.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "archive/img.h"
#include "base/codepage.h"
#include "base/crc32.h"
#include "catalogue/vehicles.h"
#include "datafiles/line_file.h"
#include "datafiles/text_edit.h"
#include "datafiles/vehicle_lines.h"
#include "install/mod_loader.h"
#include "journal/journal.h"
#include "language/language.h"
#include "package/paths.h"

namespace mv {
namespace {

// The name is turned from Windows-1251 into UTF-8 because messages are UTF-8, as the other
// messages here are.
Error names_no_line(const LedgerPiece& piece) {
    return make_error("the ledger names a line of \"" + cp1251_to_utf8(piece.what) + "\", which has none");
}

}  // namespace

// Continues the CRC over the zero bytes that fill data up to a whole sector, so the result can be
// compared with entry_digest, which reads whole sectors. With a sector of S bytes, S+1 bytes of
// data get S-1 zeros; the outer remainder makes the padding 0, not S, when the size is already a
// multiple, and empty data stays empty.
ContentDigest padded_digest(const ContentDigest& data) {
    ContentDigest d = data;
    static const std::uint8_t zeros[kImgSectorSize] = {};
    const std::uint64_t rest = (kImgSectorSize - data.size % kImgSectorSize) % kImgSectorSize;
    d.crc = crc32_update(d.crc, zeros, static_cast<std::size_t>(rest));
    d.size += rest;
    return d;
}

// Digests an entry with its padding, since the archive's directory gives sizes in sectors and not
// in bytes. The count is widened to 64 bits before the multiplication so that it cannot overflow.
// A missing entry is an error here, so callers that allow for one look with find first.
Result<ContentDigest> entry_digest(ImgSession& img, const std::string& name) {
    auto index = img.find(name);
    if (!index) return make_error("the archive has no entry \"" + cp1251_to_utf8(name) + "\"");
    const std::uint64_t size = std::uint64_t(img.entries()[*index].size) * kImgSectorSize;
    auto pull = [&img, name](std::uint64_t at, std::uint8_t* out, std::size_t n) { return img.read(name, at, out, n); };
    return digest_of(ByteSource::pulled(size, pull), "the archive entry \"" + cp1251_to_utf8(name) + "\"");
}

// A missing file is a success with no value; an error means that a file is there and could not be
// read. Callers rely on the difference: "gone" leads to keeping the original, an error stops the
// removal.
Result<std::optional<ContentDigest>> file_digest(FileSystem& fs, const std::string& path) {
    if (!fs.file_exists(path)) return std::optional<ContentDigest>();
    auto f = fs.open(path, OpenMode::read);
    if (!f) return f.error();
    auto size = (*f)->size();
    if (!size) return size.error();
    auto d = digest_of(ByteSource::of(**f, 0, *size), "\"" + path + "\"");
    if (!d) return d.error();
    return std::optional<ContentDigest>(*d);
}

namespace {


// One rule applied to a text file, through the engine's text-edit code.
Status edit_line(FileSystem& fs, const std::string& game_folder, const std::string& relative, ActionCode action,
                 const std::string& pattern, const std::string& new_text) {
    // A record of one rule is made up so that the ledger's edits run through the same code as a
    // package's. The ledger's path is UTF-8 while a record's is Windows-1251, and the rule's texts
    // carry the closing NUL that until_nul looks for in a package's.
    TextEditRecord r;
    r.path = LengthText::composed(utf8_to_cp1251(relative));
    r.rules.push_back({MatchCode::equals, action, pattern + '\0',
                       action == ActionCode::replace ? new_text + '\0' : std::string()});
    auto done = apply_text_edit(fs, game_folder, r, false);
    if (!done) return done.error();
    return {};
}

class Removal {
public:
    // `as_uninstaller`: the pieces are the uninstaller's (uninstaller_pieces), put back as it would.
    Removal(FileSystem& fs, RunArchives& archives, const std::string& game, Ledger& ledger, LedgerInstallation& inst,
            File& exe, const PackageContents& p, int game_index, const std::string& stem, bool as_uninstaller)
        : fs_(fs), game_(game), ledger_(ledger), inst_(inst), exe_(exe), p_(p), game_index_(game_index),
          stem_(stem), as_uninstaller_(as_uninstaller), archives_(archives) {}

    Status piece(LedgerPiece& piece);
    Status folders();
    Status close() {
        // The archives come first: their pending puts read from the held files, so closing those
        // earlier would cut off the bytes still to be written.
        MV_TRY(archives_.renew_all());
        for (auto& f : held_) MV_TRY(f->close());
        held_.clear();
        return {};
    }
    // Filled by keep() alone, so it stays empty when the pieces are put back as the uninstaller
    // would.
    RemovalReport report;

private:
    Result<ImgSession*> archive(const std::string& relative);
    // No value means that nothing is at the piece's place. `line` receives the text found there
    // for a line piece and is left alone for the other kinds.
    Result<std::optional<ContentDigest>> current(const LedgerPiece& piece, std::string* line);
    // The bytes of an original held by the uninstaller or stored: `fill` gets them as a source.
    Status with_bytes(const LedgerPiece& piece, const std::function<Status(const ByteSource&)>& use);
    Status restore(const LedgerPiece& piece, const std::string& line_now);
    Status put_back(const LedgerPiece& piece);
    Status hand_over(const LedgerPiece& piece, const LedgerInstallation& to, LedgerPiece& theirs);
    Status keep(const LedgerPiece& piece);
    Status write_file(const std::string& path, const ByteSource& data);

    FileSystem& fs_;
    const std::string& game_;
    Ledger& ledger_;
    LedgerInstallation& inst_;
    File& exe_;
    const PackageContents& p_;
    int game_index_;
    std::string stem_;
    bool as_uninstaller_;
    // The uninstaller's text-edit records applied so far (each once, whole).
    std::set<int> edits_applied_;
    // Stored originals an archive's held puts still read from (they outlive the sessions).
    std::vector<std::unique_ptr<File>> held_;
    RunArchives& archives_;
};

Result<ImgSession*> Removal::archive(const std::string& relative) {
    const std::string path = game_path(game_, relative);
    // The way to the archive is checked for links before it is opened, because the path comes from
    // the ledger or a package and the archive will be written to.
    MV_TRY(no_link_below(fs_, game_, path));
    return archives_.open(path, game_index_);
}

Result<std::optional<ContentDigest>> Removal::current(const LedgerPiece& piece, std::string* line) {
    // Entries are looked up in the run's own session, the one restore() puts to and removes from,
    // and not in a second one opened for reading. The other kinds are read afresh from the disk
    // for each piece, so a line that an earlier piece put back is seen by the next.
    if (piece.kind == PieceKind::entry) {
        auto img = archive(piece.where);
        if (!img) return img.error();
        if (!(*img)->find(piece.what)) return std::optional<ContentDigest>();
        auto d = entry_digest(**img, piece.what);
        if (!d) return d.error();
        return std::optional<ContentDigest>(*d);
    }
    return current_content(fs_, game_, piece, game_index_, line);
}

// Passes the original's bytes to `use` as a source and returns its status. Callers deal with an
// absent original first: its section and index still have their defaults, img_import and 0, and
// would pick the first record.
Status Removal::with_bytes(const LedgerPiece& piece, const std::function<Status(const ByteSource&)>& use) {
    const PieceOriginal& o = piece.original;
    if (o.kind == PieceOriginal::Kind::stored) {
        const std::string path = originals_folder(game_) + "\\" + o.value;
        auto f = open_read_back(fs_, game_, path, kMaxDataSize);
        if (!f) return make_error("the original kept in \"" + path + "\" cannot be read: " + f.message());
        auto size = (*f)->size();
        if (!size) return size.error();
        // An archive holds its puts until its batch is written: the file stays open till then.
        File& file = **f;
        // Moving the pointer leaves the file where it is, so `file` stays valid. It is held before
        // `use` runs because a put only remembers the source.
        held_.push_back(std::move(*f));
        return use(ByteSource::of(file, 0, *size));
    }
    // A negative index turns into a huge number in this cast and so fails the bounds checks below,
    // like one past the end.
    const std::size_t i = static_cast<std::size_t>(o.index);
    if (o.section == CountField::img_import && i < p_.img_imports.size()) return use(data_in(exe_, p_.img_imports[i].data));
    if (o.section == CountField::file_copy && i < p_.file_copies.size()) return use(data_in(exe_, p_.file_copies[i].data));
    return make_error("the ledger names record " + std::to_string(i) + " of " + section_info(o.section).key +
                      ", which the uninstaller does not hold");
}

// The former line an original stands for; none: the line was not there.
Result<std::optional<std::string>> original_line(const LedgerPiece& piece, const PackageContents& p) {
    // An absent original gives no line, a handed-over one gives its text, and an own one is looked
    // up in the uninstaller's records. There is no value when undoing the piece means taking its
    // line out.
    const PieceOriginal& o = piece.original;
    if (o.kind == PieceOriginal::Kind::absent) return std::optional<std::string>();
    if (o.kind == PieceOriginal::Kind::text) return std::optional<std::string>(o.value);
    const std::size_t i = static_cast<std::size_t>(o.index);
    const std::size_t rule = static_cast<std::size_t>(o.rule);
    if (o.section == CountField::settings_line && i < p.settings_lines.size())
        return std::optional<std::string>(until_nul(p.settings_lines[i].text));
    if (o.section == CountField::text_edit && i < p.text_edits.size() && rule < p.text_edits[i].rules.size()) {
        const auto& r = p.text_edits[i].rules[rule];
        // The record is the uninstaller's, so its action is the undoing one. If it does not
        // replace, the installation had added the line and nothing stood there before.
        if (r.action != ActionCode::replace) return std::optional<std::string>();
        return std::optional<std::string>(until_nul(r.new_text));
    }
    return make_error("the ledger names a line of record " + std::to_string(i) + " of " + section_info(o.section).key +
                      ", which the uninstaller does not hold");
}

Status Removal::write_file(const std::string& path, const ByteSource& data) {
    // The path must contain a backslash; without one the whole path would be taken for the folder.
    const std::string folder = path.substr(0, path.find_last_of('\\'));
    if (!fs_.folder_exists(folder)) MV_TRY(fs_.create_folders(folder));
    // Windows refuses to overwrite a read-only file, so the attributes are cleared before it is
    // opened for truncation.
    if (fs_.file_exists(path)) MV_TRY(fs_.set_normal_attributes(path));
    auto f = fs_.open(path, OpenMode::create_truncate);
    if (!f) return f.error();
    MV_TRY(copy_bytes(data, **f, 0, "the original of \"" + path + "\""));
    // The status of the close is returned because a write can still fail at that point.
    return (*f)->close();
}

// Undoes a piece on the understanding that the game still holds what it wrote; piece() has checked
// that, and put_back() comes here without checking. `line_now` is the vehicle's line as it stands
// in the file, needed because the ledger keeps only a line's digest.
Status Removal::restore(const LedgerPiece& piece, const std::string& line_now) {
    const bool absent = piece.original.kind == PieceOriginal::Kind::absent;
    switch (piece.kind) {
        case PieceKind::entry: {
            auto img = archive(piece.where);
            if (!img) return img.error();
            if (absent) return (*img)->remove(piece.what);
            return with_bytes(piece, [&](const ByteSource& s) { return (*img)->put(fixed_entry_name(piece.what), s); });
        }
        case PieceKind::file: {
            const std::string path = game_path(game_, piece.where);
            if (absent) {
                MV_TRY(fs_.set_normal_attributes(path));
                return fs_.remove_file(path);
            }
            return with_bytes(piece, [&](const ByteSource& s) { return write_file(path, s); });
        }
        case PieceKind::line: {
            // The line was found in its file first (vehicle_line_now): the piece names a data file.
            const std::optional<DataFileKind> kind = ledger_line_kind(piece);
            if (!kind) return names_no_line(piece);
            auto former = original_line(piece, p_);
            if (!former) return former.error();
            // With no former line the present one is taken out by its exact text; otherwise the
            // vehicle's line is found by the vehicle and replaced.
            if (!*former) return edit_line(fs_, game_, data_file_path(*kind), ActionCode::remove, line_now, {});
            auto done = apply_vehicle_line(fs_, game_, piece.what, *kind, **former, kUninstallerMode);
            if (!done) return done.error();
            return {};
        }
        // The edit runs backwards: if the installation changed line "a" to "b", `what` is "b" and
        // the former line is "a", so "b" is looked for and "a" is written. A line that was added
        // has no former one and is removed.
        case PieceKind::edit: {
            auto former = original_line(piece, p_);
            if (!former) return former.error();
            return *former ? edit_line(fs_, game_, piece.where, ActionCode::replace, piece.what, **former)
                           : edit_line(fs_, game_, piece.where, ActionCode::remove, piece.what, {});
        }
        // Folders wait for folders(), since they can go only after the files in them.
        case PieceKind::folder:
            return {};
    }
    return {};
}

// As the uninstaller puts it back, whatever the game holds there now: what is not there is not
// taken out, and a text edit is undone by its record, applied whole.
Status Removal::put_back(const LedgerPiece& piece) {
    const bool absent = piece.original.kind == PieceOriginal::Kind::absent;
    switch (piece.kind) {
        case PieceKind::entry: {
            if (!absent) {
                auto img = archive(piece.where);
                if (!img) return img.error();
                // Uses the name that uninstaller_pieces left in the original's value, whereas
                // restore() builds a fixed name from `what`.
                return with_bytes(piece, [&](const ByteSource& s) { return (*img)->put(piece.original.value, s); });
            }
            break;
        }
        case PieceKind::file:
            if (absent) {
                const std::string path = game_path(game_, piece.where);
                // A file already gone is as good as removed; restore() would go on to remove it
                // regardless.
                if (!fs_.file_exists(path)) return {};
                MV_TRY(fs_.set_normal_attributes(path));
                return fs_.remove_file(path);
            }
            break;
        case PieceKind::edit: {
            const int i = piece.original.index;
            // There is one piece for each rule, but the record is applied whole. Of three pieces
            // from record 0 the first does the work and the other two return here, so no rule runs
            // twice.
            if (!edits_applied_.insert(i).second) return {};
            if (i < 0 || static_cast<std::size_t>(i) >= p_.text_edits.size())
                return make_error("the uninstaller holds no text edit record " + std::to_string(i + 1));
            auto done = apply_text_edit(fs_, game_, p_.text_edits[static_cast<std::size_t>(i)], false);
            if (!done) return done.error();
            return {};
        }
        case PieceKind::line:
        case PieceKind::folder:
            break;
    }
    // The empty line does no harm for pieces from uninstaller_pieces: a line piece there has a
    // settings record as its original, which gives a former line, so the branch that needs the
    // present text is not taken.
    return restore(piece, {});
}

// Closes the gap this installation leaves in the chain. Say 1 wrote A over the game's X and 2
// wrote B over A: removing 1 leaves B in the game, and 2's piece now says it replaced X, from 0,
// with X as its original. Removing 2 later brings back X.
Status Removal::hand_over(const LedgerPiece& piece, const LedgerInstallation& to, LedgerPiece& theirs) {
    // The later piece now replaced what this one had replaced, and puts that back in the end.
    theirs.from = piece.from;
    theirs.replaced = piece.replaced;
    PieceOriginal o = piece.original;
    if (o.kind == PieceOriginal::Kind::own) {
        // Lines are short enough to live in the ledger itself as text. Resetting the original
        // makes it absent, and it stays so when there was no former line.
        if (piece.kind == PieceKind::line || piece.kind == PieceKind::edit) {
            auto former = original_line(piece, p_);
            if (!former) return former.error();
            o = {};
            if (*former) {
                o.kind = PieceOriginal::Kind::text;
                o.value = **former;
            }
        } else {
            // The uninstaller goes with this removal: its bytes move to a file of their own.
            const std::string folder = originals_folder(game_);
            if (!fs_.folder_exists(folder)) MV_TRY(fs_.create_folders(folder));
            std::string name;
            // The empty name forces the first round, after which the number grows until no file
            // has that name. If "2-0.original" exists, installation 2 gets "2-1.original". Opening
            // with create_exclusive then makes sure that an existing original is never
            // overwritten.
            for (int n = 0; name.empty() || fs_.file_exists(folder + "\\" + name); ++n)
                name = std::to_string(to.number) + "-" + std::to_string(n) + ".original";
            const std::string path = folder + "\\" + name;
            MV_TRY(with_bytes(piece, [&](const ByteSource& s) -> Status {
                auto f = fs_.open(path, OpenMode::create_exclusive);
                if (!f) return f.error();
                MV_TRY(copy_bytes(s, **f, 0, "the original of \"" + piece.where + "\""));
                return (*f)->close();
            }));
            o = {};
            o.kind = PieceOriginal::Kind::stored;
            o.value = name;
        }
    }
    // A stored original changes hands whole; the file stays.
    theirs.original = o;
    return {};
}

// A line piece's data file relative to the game folder; empty when it names none.
std::string line_file(const LedgerPiece& piece) {
    const std::optional<DataFileKind> kind = ledger_line_kind(piece);
    return kind ? data_file_path(*kind) : std::string();
}

// An archive entry's name may hold characters a file name cannot, so each such byte becomes an
// underscore. Two names that differ only in those bytes end up the same.
std::string safe_name(std::string s) {
    for (char& c : s)
        if (!file_name_character(c)) c = '_';
    return s;
}

// Leaves the game's content as it is and saves the original under the kept folder, in a subfolder
// named by the stem. The report gets a line for the piece in either case, with " -> " and the path
// only when something was saved; an absent original has nothing to save.
Status Removal::keep(const LedgerPiece& piece) {
    const std::string folder = kept_folder(game_) + "\\" + stem_;
    // Its lines files are read before they grow: never through a link.
    MV_TRY(no_link_below(fs_, game_, folder + "\\x"));
    std::string shown = piece.where;
    if (piece.kind == PieceKind::entry) shown += "\\" + cp1251_to_utf8(piece.what);
    if (piece.kind == PieceKind::line) shown = line_file(piece) + ": " + cp1251_to_utf8(piece.what);
    if (piece.kind == PieceKind::edit) shown += ": \"" + cp1251_to_utf8(piece.what) + "\"";
    std::string where;
    if (piece.original.kind != PieceOriginal::Kind::absent) {
        if (piece.kind == PieceKind::entry || piece.kind == PieceKind::file) {
            // An entry's archive path becomes a folder: entry "c.dff" of "a\b.img" is kept as
            // "a\b.img\c.dff", so entries of the same name from two archives do not collide.
            const std::string path = folder + "\\" +
                                     (piece.kind == PieceKind::entry
                                          ? piece.where + "\\" + safe_name(cp1251_to_utf8(piece.what))
                                          : piece.where);
            MV_TRY(with_bytes(piece, [&](const ByteSource& s) { return write_file(path, s); }));
            where = path;
        } else {
            auto former = original_line(piece, p_);
            if (!former) return former.error();
            if (*former) {
                const std::string path = folder + "\\" +
                                         (piece.kind == PieceKind::line ? line_file(piece) : piece.where) +
                                         ".lines.txt";
                std::string text;
                // Lines kept from the same data file share one text file. write_file truncates, so
                // what is already there is read first and written back with the new line at its
                // end.
                if (fs_.file_exists(path)) {
                    auto old = read_text_file(fs_, path);
                    if (!old) return old.error();
                    for (const auto& l : *old) text += l + "\r\n";
                }
                text += **former + "\r\n";
                MV_TRY(write_file(path, ByteSource::of(text.data(), text.size())));
                where = path;
            }
        }
    }
    report.kept.push_back(shown + (where.empty() ? std::string() : " -> " + where));
    return {};
}

// Looks for a later installation at the same place before it looks at the game. One that replaced
// exactly this piece takes over the original; otherwise the piece is restored only if it is still
// as written, and kept in every other case.
Status Removal::piece(LedgerPiece& piece) {
    if (piece.kind == PieceKind::folder) return {};
    if (as_uninstaller_) return put_back(piece);
    // Who wrote over this piece since: an installation that replaced exactly this content.
    LedgerInstallation* successor = nullptr;
    LedgerPiece* theirs = nullptr;
    bool overwritten = false;
    // The ledger lists installations in the order they were made, so only those listed after this
    // one can have written over it.
    bool after = false;
    for (auto& i : ledger_.installations) {
        if (i.number == inst_.number) {
            after = true;
            continue;
        }
        // Removed installations are passed over, and the search ends at the first successor: with
        // 1, 2 and 3 at one place, 2 replaced 1's content and is the one to inherit from it.
        if (!after || !i.installed || successor) continue;
        for (auto& p : i.pieces) {
            // An edit that replaces another's line has a different text, so its text cannot tie
            // the two together. They are matched by file, by the digest of the line replaced and
            // by the number it came from. An edit therefore never sets `overwritten`.
            const bool same = piece.kind == PieceKind::edit
                                  ? p.kind == PieceKind::edit && file_key(p.where) == file_key(piece.where) &&
                                        p.replaced == piece.written && p.from == inst_.number
                                  : same_place(p, piece);
            if (!same) continue;
            if (p.from == inst_.number) {
                successor = &i;
                theirs = &p;
            } else {
                // A later installation wrote here, but over something other than this piece, for
                // example after the file had been changed by hand. What is there now belongs to
                // that installation.
                overwritten = true;
            }
            break;
        }
    }
    if (successor) return hand_over(piece, *successor, *theirs);
    std::string line_now;
    auto now = current(piece, &line_now);
    if (!now) return now.error();
    // `overwritten` is tested besides the digest because the later installation may have written
    // identical bytes, and restoring would then destroy its piece. A piece that is gone has no
    // digest and is kept too.
    if (!overwritten && *now && **now == piece.written) return restore(piece, line_now);
    return keep(piece);
}

// Folders the installation made go when nothing is left in them, the deepest first; one that still
// holds a later installation's file is handed to it.
Status Removal::folders() {
    std::vector<LedgerPiece*> made;
    for (auto& p : inst_.pieces)
        if (p.kind == PieceKind::folder) made.push_back(&p);
    // A folder's path is longer than its parent's, so sorting by length empties children before
    // parents: "m\a\b" goes before "m\a", which may then be empty itself. Equal lengths go by
    // name, for a fixed order.
    std::sort(made.begin(), made.end(), [](const LedgerPiece* a, const LedgerPiece* b) {
        return a->where.size() != b->where.size() ? a->where.size() > b->where.size() : a->where < b->where;
    });
    for (LedgerPiece* p : made) {
        const std::string path = game_path(game_, p->where);
        if (!fs_.folder_exists(path)) continue;
        auto names = fs_.list_folder(path);
        if (!names && as_uninstaller_) continue;
        if (!names) return names.error();
        if (names->empty()) {
            MV_TRY(fs_.remove_folder(path));
            continue;
        }
        // An uninstaller's folder that is not empty stays as it is; no installation is told.
        if (as_uninstaller_) continue;
        // The closing backslash keeps folder "m\a" from claiming files in "m\ab".
        const std::string prefix = file_key(p->where) + "\\";
        LedgerInstallation* heir = nullptr;
        // The loop does not stop at a match, so the last installed one listed becomes the heir. If
        // there is none, the folder stays and no installation records it.
        for (auto& i : ledger_.installations) {
            if (!i.installed || i.number == inst_.number) continue;
            for (const auto& q : i.pieces)
                if ((q.kind == PieceKind::file || q.kind == PieceKind::folder) && file_key(q.where).rfind(prefix, 0) == 0)
                    heir = &i;
        }
        // `made` points into this installation's own pieces. The heir is never this installation,
        // so adding to its list cannot move the elements those pointers refer to.
        if (heir) heir->pieces.push_back(*p);
    }
    return {};
}

}  // namespace

GameContent::GameContent(FileSystem& fs, const std::string& game_folder, int game_index)
    : fs_(fs), game_(game_folder), game_index_(game_index) {}

GameContent::~GameContent() = default;

// Opens each archive once, for reading, and keeps the session for later pieces. A failed opening
// takes its empty slot out of the map again, so no null session stays behind.
Result<ImgSession*> GameContent::archive(const std::string& path) {
    auto& img = archives_[file_key(path)];
    if (!img) {
        auto opened = ImgSession::open(fs_, path, ImgSession::Access::read, ImgOptions{game_index_});
        if (!opened) {
            archives_.erase(file_key(path));
            return opened.error();
        }
        img = std::move(*opened);
    }
    return img.get();
}

// Reads each text file once. A missing file is remembered as not there, while a failed read is
// returned and not remembered. Changes made to a file after its first reading are not seen, so an
// object must not be used across writes to the same text.
Result<const GameContent::Text*> GameContent::text(const std::string& path) {
    const std::string key = file_key(path);
    if (auto at = texts_.find(key); at != texts_.end()) return &at->second;
    Text t;
    if (fs_.file_exists(path)) {
        auto read = read_text_file(fs_, path);
        if (!read) return read.error();
        t.there = true;
        t.lines = std::move(*read);
    }
    return &texts_.emplace(key, std::move(t)).first->second;
}

// Gives the digest of what is at the piece's place, or no value when nothing is. `line` may be
// null and is set only for a line piece that is found.
Result<std::optional<ContentDigest>> GameContent::at(const LedgerPiece& piece, std::string* line) {
    using Out = std::optional<ContentDigest>;
    // Nothing is read through a link: the ledger's paths are checked when it is read, the way to
    // them here.
    const std::optional<DataFileKind> kind = ledger_line_kind(piece);
    const std::string path = game_path(game_, piece.kind == PieceKind::line ? (kind ? data_file_path(*kind) : std::string())
                                                                            : piece.where);
    // A line piece that names no data file has no path to check; it gets its error in the line
    // case below.
    if (piece.kind != PieceKind::line || kind) MV_TRY(no_link_below(fs_, game_, path));
    switch (piece.kind) {
        case PieceKind::entry: {
            auto img = archive(path);
            if (!img) return img.error();
            if (!(*img)->find(piece.what)) return Out();
            auto d = entry_digest(**img, piece.what);
            if (!d) return d.error();
            return Out(*d);
        }
        case PieceKind::file:
            return file_digest(fs_, path);
        case PieceKind::line: {
            // The vehicle's line in its data file, found as the installation finds it.
            auto key = kind ? vehicle_key_for(piece.what, *kind) : std::nullopt;
            if (!key || key->empty()) return names_no_line(piece);
            auto t = text(path);
            if (!t) return t.error();
            if (!(*t)->there) {
                // The data file is missing: the file system's words say so.
                auto read = read_text_file(fs_, path);
                // The file can have appeared between the two readings, and the second then gives
                // no error to pass on.
                return read ? make_error("\"" + path + "\" is not there") : read.error();
            }
            auto now = find_vehicle_line((*t)->lines, *kind, *key);
            if (!now) return Out();
            if (line) *line = *now;
            return Out(digest_of(*now));
        }
        case PieceKind::edit: {
            auto t = text(path);
            if (!t) return t.error();
            const auto& lines = (*t)->lines;
            // Only an exactly equal line counts, so an edit is either as written or not there. A
            // line changed by a single character gives no value, and the caller keeps its
            // original.
            return std::find(lines.begin(), lines.end(), piece.what) != lines.end() ? Out(digest_of(piece.what)) : Out();
        }
        case PieceKind::folder:
            return Out();
    }
    return Out();
}

Result<std::optional<ContentDigest>> current_content(FileSystem& fs, const std::string& game_folder,
                                                     const LedgerPiece& piece, int game_index, std::string* line) {
    // The object lives for this one call, so nothing remembered from before an earlier piece was
    // undone can mislead the comparison.
    return GameContent(fs, game_folder, game_index).at(piece, line);
}

namespace {

// The pieces in `order`, then the archives closed and the folders made looked at.
Status take_out(Removal& removal, std::vector<LedgerPiece>& pieces, const std::vector<std::size_t>& order,
                Progress& progress) {
    // `order` holds places in `pieces`, and only those count towards the progress. Folder pieces
    // need not be in it, as folders() finds them in the installation itself.
    const int count = static_cast<int>(order.size());
    for (int i = 0; i < count; ++i) {
        progress.item(lang_text(Text::removing_files), i, count);
        MV_TRY(removal.piece(pieces[order[static_cast<std::size_t>(i)]]));
        progress.advance(1);
    }
    // Once this returns, the archives have written their puts and the stored originals are closed,
    // which the caller needs before it deletes any of those originals.
    MV_TRY(removal.close());
    return removal.folders();
}

// A removal's folder pieces for the files it takes out of a Mod Loader mod's folder: each folder
// from the file's up to the mod's own.
void mod_folders(const std::string& file, std::vector<LedgerPiece>& out) {
    // With R as the mods' root, "R\car\x\a.dff" gives "R\car\x" and then "R\car". The climb ends
    // there because "R" is shorter than "R\", so the root is never listed. A file directly in R
    // adds nothing, nor does one outside it.
    const std::string root_key = file_key(kModLoaderFolder) + "\\";
    if (file_key(file).rfind(root_key, 0) != 0) return;
    for (std::string folder = file.substr(0, file.find_last_of('\\')); folder.size() > root_key.size();
         folder = folder.substr(0, folder.find_last_of('\\'))) {
        const bool known = std::any_of(out.begin(), out.end(), [&](const LedgerPiece& p) {
            return p.kind == PieceKind::folder && file_key(p.where) == file_key(folder);
        });
        // Skips only this folder: the climb goes on, and files that share folders list each of
        // them once.
        if (known) continue;
        LedgerPiece p;
        p.kind = PieceKind::folder;
        p.where = folder;
        out.push_back(p);
    }
}

}  // namespace

// Turns the uninstaller's sections into pieces in the order they are undone. The digests stay
// zero, so the pieces suit put_back(), which compares nothing, and not the ledger's way. `put_as`
// gives the name an entry is put back under, or no value to leave that record out.
std::vector<LedgerPiece> uninstaller_pieces(const PackageContents& u,
                                            const std::function<std::optional<std::string>(const std::string&)>& put_as) {
    std::vector<LedgerPiece> out;
    auto own = [](CountField section, std::size_t index, std::size_t rule = 0) {
        return PieceOriginal{PieceOriginal::Kind::own, section, static_cast<int>(index), static_cast<int>(rule), {}};
    };
    for (std::size_t i = 0; i < u.img_imports.size(); ++i) {
        const auto& r = u.img_imports[i];
        auto name = put_as(r.entry_name);
        if (!name) continue;
        LedgerPiece p;
        p.kind = PieceKind::entry;
        p.where = package_relative_path(r.archive_path.text());
        p.what = entry_name_text(*name);
        // The index is the record's own place in its section, not the piece's: if record 0 was
        // left out, the first piece still points to record 1.
        p.original = own(CountField::img_import, i);
        p.original.value = *name;
        out.push_back(p);
    }
    // The original is left at its default, absent, which is what makes put_back() take the entry
    // out. The deleted files below work the same way.
    for (const auto& r : u.img_removes) {
        LedgerPiece p;
        p.kind = PieceKind::entry;
        p.where = package_relative_path(r.archive_path.text());
        p.what = entry_name_text(r.entry_name);
        out.push_back(p);
    }
    for (std::size_t i = 0; i < u.file_copies.size(); ++i) {
        LedgerPiece p;
        p.kind = PieceKind::file;
        p.where = package_relative_path(u.file_copies[i].path.text());
        p.original = own(CountField::file_copy, i);
        out.push_back(p);
    }
    std::vector<LedgerPiece> folders;
    for (const auto& r : u.file_deletes) {
        LedgerPiece p;
        p.kind = PieceKind::file;
        p.where = package_relative_path(r.path.text());
        mod_folders(p.where, folders);
        out.push_back(p);
    }
    // Gathered apart while the files were listed, so that each folder appears once however many
    // files it had.
    out.insert(out.end(), folders.begin(), folders.end());
    for (std::size_t i = 0; i < u.text_edits.size(); ++i) {
        const auto& t = u.text_edits[i];
        for (std::size_t j = 0; j < t.rules.size(); ++j) {
            LedgerPiece p;
            p.kind = PieceKind::edit;
            p.where = package_relative_path(t.path.text());
            // The pattern is the line the undoing rule looks for, that is, the one the
            // installation wrote.
            p.what = until_nul(t.rules[j].pattern);
            p.original = own(CountField::text_edit, i, j);
            out.push_back(p);
        }
    }
    for (std::size_t i = 0; i < u.settings_lines.size(); ++i) {
        const auto kind = data_file_kind(u.settings_lines[i].file_type);
        if (!kind) continue;  // validate_package refuses such a record
        LedgerPiece p;
        p.kind = PieceKind::line;
        p.where = ledger_line_where(*kind);
        p.what = u.header.model_name.text();
        p.original = own(CountField::settings_line, i);
        out.push_back(p);
    }
    return out;
}

Result<RemovalReport> remove_as_uninstaller(FileSystem& fs, RunArchives& archives, const std::string& game_folder,
                                            Ledger& ledger, LedgerInstallation* listed, File& uninstaller,
                                            const PackageContents& contents, std::vector<LedgerPiece> pieces,
                                            int game_index, Progress& progress) {
    // A stand-alone installation carries the pieces, so the listed one's own pieces are not
    // touched. Its number is 0 when the ledger does not list the uninstaller.
    LedgerInstallation own;
    own.number = listed ? listed->number : 0;
    own.pieces = std::move(pieces);
    Removal removal(fs, archives, game_folder, ledger, own, uninstaller, contents, game_index, {}, true);
    // In the uninstaller's own order, section by section.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < own.pieces.size(); ++i)
        if (own.pieces[i].kind != PieceKind::folder) order.push_back(i);
    MV_TRY(take_out(removal, own.pieces, order, progress));
    // Marked only after everything succeeded; an error above returns with the entry still
    // installed.
    if (listed) listed->installed = false;
    return removal.report;
}

// The ledger is changed as the pieces go. An error part of the way may leave later installations
// with originals already handed over while this one still counts as installed, so the ledger is
// fit to be written only after a success.
Result<RemovalReport> remove_installation(FileSystem& fs, RunArchives& archives, const std::string& game_folder,
                                          Ledger& ledger, int number, File& uninstaller,
                                          const PackageContents& contents, int game_index, const std::string& stem,
                                          Progress& progress) {
    LedgerInstallation* inst = ledger.find(number);
    if (!inst || !inst->installed) return make_error("installation " + std::to_string(number) + " is not installed");
    Removal removal(fs, archives, game_folder, ledger, *inst, uninstaller, contents, game_index, stem, false);
    // The kinds in the reverse of the order the installation wrote them, so a piece it wrote over
    // itself (a text edit's line that its own data line replaced) comes back before the older one
    // is looked at. Within a kind, in the order written, and the entries put back before the added
    // ones are taken out: the archive then gets every saved entry back into the gap it left, byte
    // for byte as its uninstaller would.
    std::vector<std::size_t> order;
    // Folders are absent from this list because folders() handles them. For pieces 0 (added
    // entry), 1 (replaced entry), 2 (line) and 3 (file) the order becomes 2, 3, 1, 0.
    for (PieceKind kind : {PieceKind::line, PieceKind::edit, PieceKind::file, PieceKind::entry})
        for (int pass = 0; pass < 2; ++pass)
            for (std::size_t i = 0; i < inst->pieces.size(); ++i) {
                const LedgerPiece& p = inst->pieces[i];
                const bool taken_out = p.original.kind == PieceOriginal::Kind::absent;
                // The second pass matters to entries alone: the first takes those with an
                // original, the second the added ones. Other kinds are all taken in the first
                // pass.
                if (p.kind == kind && (kind != PieceKind::entry ? pass == 0 : taken_out == (pass == 1)))
                    order.push_back(i);
            }
    MV_TRY(take_out(removal, inst->pieces, order, progress));
    // Originals this installation held that no one took over are not needed any more.
    std::vector<std::string> still_used;
    // A handed-over original keeps its file name, and this installation's piece goes on naming it
    // as well. Only a look through the other installed ones tells whether the file is still
    // needed.
    for (const auto& i : ledger.installations)
        if (i.installed && i.number != number)
            for (const auto& p : i.pieces)
                if (p.original.kind == PieceOriginal::Kind::stored) still_used.push_back(p.original.value);
    for (const auto& p : inst->pieces) {
        if (p.original.kind != PieceOriginal::Kind::stored) continue;
        if (std::find(still_used.begin(), still_used.end(), p.original.value) != still_used.end()) continue;
        const std::string path = originals_folder(game_folder) + "\\" + p.original.value;
        // The file may already be gone, for instance when two pieces name the same one.
        if (fs.file_exists(path)) MV_TRY(fs.remove_file(path));
    }
    const std::string originals = originals_folder(game_folder);
    if (fs.folder_exists(originals)) {
        auto names = fs.list_folder(originals);
        // A folder that cannot be listed is left where it is; that is no reason to fail a finished
        // removal.
        if (names && names->empty()) MV_TRY(fs.remove_folder(originals));
    }
    inst->installed = false;
    return removal.report;
}

}  // namespace mv
