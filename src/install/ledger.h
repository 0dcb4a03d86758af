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
// The ledger is a text file in the Marvenko folder, "installations.ledger", changed only through
// the undo journal (it is replaced whole, as the data files are). A folder others can write holds
// it, so it is read as input: every line must parse and a checksum closes the file; a damaged
// ledger stops the runs that need it, naming it. Uninstallers made before the ledger existed are in
// none, and work as they always did.
//
//   MVLEDGER 1
//   inst <n> <installed|removed> <uninstaller file name> <uninstaller digest> <game|modloader>
//   piece <kind> <where> <what> <written digest> <replaced digest> <from> <original> [<detail>]
//   ...
//   end <CRC-32 of every byte before this line, 8 hex digits>
//
// Fields are separated by one TAB; bytes below 0x21, 0x7F and above, and '%' are written as %XX, so
// every field is one word of ASCII. A digest is "<CRC-32 in 8 hex digits>:<length>". `from` is 0
// for the game's own content (or content no installation in the ledger explains), otherwise the
// number of the installation whose piece was replaced. The original is one of
//   own <section> <index> [<rule>]   the installation's uninstaller holds it in that record
//   absent                           there was none: the piece is taken out
//   stored <file>                    handed over: a file under Marvenko\originals holds the bytes
//   text <line>                      handed over: the line itself
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "games/data_files.h"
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
    // own: the uninstaller's record ("img_import", "img_remove", "file_copy", "file_delete",
    // "text_edit", "settings_line"), its index and, for a text edit, the rule.
    std::string section;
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
    bool installed = true;
    std::string uninstaller;  // its file name in the Marvenko folder (UTF-8)
    ContentDigest uninstaller_digest;
    bool mod_loader = false;
    std::vector<LedgerPiece> pieces;
};

struct Ledger {
    std::vector<LedgerInstallation> installations;

    int next_number() const;
    LedgerInstallation* find(int number);
    const LedgerInstallation* find(int number) const;
    // The installation an uninstaller of this name and digest belongs to (installed or removed;
    // the latest when several match); none when the ledger does not know it.
    const LedgerInstallation* of_uninstaller(const std::string& file_name, const ContentDigest& digest) const;
    // The installed installation of this uninstaller name; none when there is none.
    const LedgerInstallation* installed_named(const std::string& file_name) const;
    // The latest installed installation with a piece at the same place whose written digest is
    // `current`: whose content the game holds there now. 0 when none.
    int owner_of(const LedgerPiece& piece, const std::optional<ContentDigest>& current) const;
};

// "<game>\Marvenko\installations.ledger", and the folders of handed-over and kept originals.
std::string ledger_path(const std::string& game_folder);
std::string originals_folder(const std::string& game_folder);
std::string kept_folder(const std::string& game_folder);

std::string format_ledger(const Ledger& ledger);
// Fails, naming the line, on anything the program does not write.
Result<Ledger> parse_ledger(std::string_view text);

// The game folder's ledger; none when there is no ledger file. A damaged one fails, naming the file.
Result<std::optional<Ledger>> read_ledger(FileSystem& fs, const std::string& game_folder);
// Replaces the ledger file whole through a scratch file (through the journal, `fs`).
Status write_ledger(FileSystem& fs, const std::string& game_folder, const Ledger& ledger);

const char* piece_kind_name(PieceKind kind);
std::string digest_text(const ContentDigest& d);

}  // namespace mv
