// The ledger of installations: which installations a game folder holds, in the order they were
// made, and for every piece each one wrote (an archive entry, a vehicle's data line, a line a text
// edit wrote, a loose file, a folder it made) a digest of what it wrote, whose content it replaced
// (the game's own or an earlier installation's) and where the original to put back is now.
//
// With it a removal in any order brings back the right thing: a piece still as its installation
// wrote it goes back to its original; a piece a later installation wrote over stays, and the
// original is handed over to that installation, whose own removal puts it back later; a piece
// something else changed since stays as it is, and the original is kept in a file for the player.
// An installation removed stays in the ledger, marked so, and its uninstaller (or a copy of it)
// can never act again.
//
// The ledger is a text file in the Marvenko folder, "installations.ledger", with a copy beside it,
// "installations.ledger.copy", both changed only through the undo journal (each replaced whole, as
// the data files are). A folder others can write holds them, so they are read as input
// (journal/read_back.h): every line must parse, every path stays inside the game folder, and a
// checksum closes the file. A damaged ledger never strands the player: an editor's line ends or
// byte-order mark are taken as they are, a damaged file gives way to its copy, and when both are
// gone or damaged the ledger is made anew from what can still be read of them and from the
// uninstallers, each of which carries its own installation's entry (its mark, below).
// Uninstallers made before the ledger existed carry no mark, are in none, and work as they
// always did.
//
//   MVLEDGER 2 <the next installation's number>
//   inst <n> <installed|removed> <uninstaller file name> <uninstaller digest> <game|modloader> <id>
//   piece <kind> <where> <what> <written digest> <replaced digest> <from> <original> [<detail>]
//   ...
//   end <CRC-32 of every byte before this line, 8 hex digits>
//
// Version 1 ledgers (no number on the first line, no id) are read as well. An installation removed
// is dropped once its uninstaller is gone and no piece refers to it; one with no id (made under
// version 1) stays, marked removed, so that a copy of its uninstaller stays refused.
//
// Fields are separated by one TAB; bytes below 0x21, 0x7F and above, and '%' are written as %XX, so
// every field is one word of ASCII. A digest is "<CRC-32 in 8 hex digits>:<length>". `from` is 0
// for the game's own content (or content no installation in the ledger explains), otherwise the
// number of the installation whose piece was replaced. The original is one of
//   own <section> <index> [<rule>]   the installation's uninstaller holds it in that record
//   absent                           there was none: the piece is taken out
//   stored <file>                    handed over: a file under Marvenko\originals holds the bytes
//   text <line>                      handed over: the line itself
//
// An uninstaller knows its installation by its mark, appended behind its package: a ledger of that
// one installation as it was written (its number, its id and its pieces, its own digest left
// zero), its length (u32) and "MVLMARK1". The ledger knows an uninstaller by that id, whatever its
// name or folder, and one without a mark by its digest.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "games/data_files.h"
#include "package/package.h"
#include "platform/byte_source.h"
#include "platform/files.h"

namespace mv {

struct ContentDigest {
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    bool operator==(const ContentDigest&) const = default;
};
ContentDigest digest_of(std::string_view bytes);
Result<ContentDigest> digest_of(const ByteSource& source, const std::string& what);

enum class PieceKind { entry, line, edit, file, folder };

struct PieceOriginal {
    enum class Kind { own, absent, stored, text };
    Kind kind = Kind::absent;
    // own: the uninstaller's record (its section, named in the ledger by the section's key,
    // package/package.h), its index and, for a text edit, the rule.
    CountField section = CountField::img_import;
    int index = 0;
    int rule = 0;
    // stored: the file's name under Marvenko\originals; text: the line.
    std::string value;
};

struct LedgerPiece {
    PieceKind kind = PieceKind::file;
    // entry: the archive (a path relative to the game folder); line: the data file's number ("0" to
    // "3", ledger_line_where); edit, file, folder: the path relative to the game folder. UTF-8.
    std::string where;
    // entry: the entry's name; line: the vehicle's display name (Windows-1251, the catalogue's);
    // edit: the line written (raw bytes); file, folder: empty.
    std::string what;
    ContentDigest written;
    // What it replaced: the content there before it was written ({0, 0} when there was none).
    ContentDigest replaced;
    int from = 0;
    PieceOriginal original;
};

// A line piece's `where` for a data file, and the data file it names (none for another text).
std::string ledger_line_where(DataFileKind kind);
std::optional<DataFileKind> ledger_line_kind(const LedgerPiece& piece);

// Whether two pieces are the same place in the game (paths and entry names without regard to case,
// a data line by the vehicle's key in its file).
bool same_place(const LedgerPiece& a, const LedgerPiece& b);

struct LedgerInstallation {
    int number = 0;
    // 32 hex digits (installation_id_of), also in its uninstaller's mark; empty for one listed by
    // version 1.
    std::string id;
    bool installed = true;
    std::string uninstaller;  // its file name in the Marvenko folder (UTF-8)
    ContentDigest uninstaller_digest;
    bool mod_loader = false;
    std::vector<LedgerPiece> pieces;
};

// What the ledger says of an uninstaller it is shown.
struct UninstallerStanding {
    enum class Kind {
        listed,         // it takes out installation `number`, which is installed
        used,           // its installation was removed, or it is not the file its installation left
        before_ledger,  // made before the ledger: its own sections take it out
    };
    Kind kind = Kind::before_ledger;
    int number = 0;
};

struct Ledger {
    std::vector<LedgerInstallation> installations;
    // The number the next installation gets (numbers are never given twice); 0: one past the
    // highest listed.
    int next = 0;

    int next_number() const;
    LedgerInstallation* find(int number);
    const LedgerInstallation* find(int number) const;
    const LedgerInstallation* find_id(const std::string& id) const;
    // The installed installation of this uninstaller name; none when there is none.
    const LedgerInstallation* installed_named(const std::string& file_name) const;
    // An uninstaller by its mark's id (empty: it has none), its digest and its file name: one with
    // a mark is listed only when the ledger lists that id as installed with this digest; one
    // without, when an installation has its digest (any name). An unmarked one the ledger does not
    // know is from before the ledger, unless an installed one of its name is listed.
    UninstallerStanding standing_of(const std::string& mark_id, const ContentDigest& digest,
                                    const std::string& file_name) const;
    // Drops removed installations with an id whose uninstaller `gone` says is gone and that no
    // piece refers to. Returns how many went.
    int compact(const std::function<bool(const LedgerInstallation&)>& gone);
};

// Whose content each place of the game holds, worked out once for a ledger (in one pass, so that
// asking for every piece of a large one stays linear).
class LedgerOwners {
public:
    explicit LedgerOwners(const Ledger& ledger);
    // The latest installed installation with a piece at the same place whose written digest is
    // `current` (a text edit's line: at the same file): whose content the game holds there now.
    // 0 when none.
    int owner_of(const LedgerPiece& piece, const std::optional<ContentDigest>& current) const;

private:
    // place -> the latest installed piece there (its installation's number and what it wrote)
    std::map<std::string, std::pair<int, ContentDigest>> latest_;
    // an edit's file and written digest -> the latest installed installation that wrote it
    std::map<std::string, int> edits_;
};

// "<game>\Marvenko\installations.ledger", and the folders of handed-over and kept originals.
std::string ledger_path(const std::string& game_folder);
std::string originals_folder(const std::string& game_folder);
std::string kept_folder(const std::string& game_folder);

std::string ledger_copy_path(const std::string& game_folder);

std::string format_ledger(const Ledger& ledger);
// Fails, naming the line, on anything the program does not write. A byte-order mark and line ends
// other than CR LF are taken as an editor leaves them.
Result<Ledger> parse_ledger(std::string_view text);
// What can still be read of a damaged ledger: every installation whose lines all parse, whatever
// the checksum says. `lost` gets one line for each installation or line left out.
Ledger salvage_ledger(std::string_view text, std::vector<std::string>& lost);

// An installation's id: 32 hex digits of a SHA-256 of its number, uninstaller name and pieces. No
// two installations of one ledger share a number, so none share an id, and the same run made again
// makes the same bytes.
std::string installation_id_of(const LedgerInstallation& inst);
// The mark an uninstaller carries behind its package, and the installation read back from one
// (none: the file has no mark; an error: it has a damaged one).
std::string format_mark(const LedgerInstallation& inst);
Result<std::optional<LedgerInstallation>> read_mark(File& file);

// The game folder's ledger as a run finds it, mended where it has to be.
struct LedgerState {
    Ledger ledger;
    bool found = false;     // a ledger, its copy or a marked uninstaller was there
    bool rewrite = false;   // the ledger or its copy must be written anew (the run does so)
    std::string mended;     // what was mended and how, for the player (UTF-8); empty: nothing
};
// Reads the ledger, else its copy, else what can be read of them and of the uninstallers in the
// Marvenko folder. Fails only when a file cannot be read at all or is not a plain file reached
// without a link; the message names it.
Result<LedgerState> load_ledger(FileSystem& fs, const std::string& game_folder);
// Replaces the ledger and its copy whole through scratch files (through the journal, `fs`).
// Refused, before anything is written, when the ledger would pass the size any reader takes.
Status write_ledger(FileSystem& fs, const std::string& game_folder, const Ledger& ledger);

const char* piece_kind_name(PieceKind kind);
std::string digest_text(const ContentDigest& d);

}  // namespace mv
