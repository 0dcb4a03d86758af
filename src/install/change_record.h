// What an installation changes, one record for each change, as the appliers of
// install/section_run.h make them. The record says what was done; the two readers of the stream
// each derive their own view of it with one function: the uninstaller's record
// (UninstallerWriter::record, install/uninstaller_writer.h) and the ledger's piece
// (InstallationPieces::record, below). The table of kinds says, for each, the uninstaller's
// section that holds its undo and the piece the ledger lists; a new kind of change is one applier
// and one row.
//
// A record is handed on at the moment of its change, before the change when it points at the old
// content (an entry still in its archive, a file still at its place), after it when it names
// what now stands (a text edit reversed, a data line): the readers take what they need from the
// game then, and keep nothing that points into it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/img.h"
#include "base/result.h"
#include "games/data_files.h"
#include "install/ledger.h"
#include "package/package.h"
#include "platform/files.h"

namespace mv {

enum class ChangeKind {
    entry_replaced,  // an archive entry that was there, overwritten (or, a part with no slot, left)
    entry_added,     // an archive entry that was not there
    file_replaced,   // a loose file that was there, overwritten
    file_added,      // a loose file that was not there, which its removal takes away
    folder_made,     // a folder made for a loose file
    text_edited,     // a text-edit record applied to its file
    line_added,      // a vehicle's data line where it had none
    line_replaced,   // a vehicle's data line in place of its former one
    mod_file_added,  // a file written into a Mod Loader mod's own folder
};

struct ChangeKindInfo {
    ChangeKind kind;
    // The uninstaller's section that holds the undo; none: the uninstaller holds nothing of it.
    std::optional<CountField> section;
    // Written into the uninstaller as it comes (it holds the old content, which the change is
    // about to overwrite), or once no record of an earlier section can come: an uninstaller's
    // sections keep the package's order, what it takes out after what it puts back.
    bool at_once;
    // The ledger's piece; none: the ledger lists nothing of it (a Mod Loader mod is its folder).
    std::optional<PieceKind> piece;
    // Where the piece's original is: the uninstaller's record (own) or nowhere (absent). A text
    // edit's rule that deleted or inserted has none either.
    PieceOriginal::Kind original;
};

inline constexpr std::array<ChangeKindInfo, 9> kChangeKinds = {{
    {ChangeKind::entry_replaced, CountField::img_import, true, PieceKind::entry, PieceOriginal::Kind::own},
    {ChangeKind::entry_added, CountField::img_remove, false, PieceKind::entry, PieceOriginal::Kind::absent},
    {ChangeKind::file_replaced, CountField::file_copy, true, PieceKind::file, PieceOriginal::Kind::own},
    {ChangeKind::file_added, CountField::file_delete, false, PieceKind::file, PieceOriginal::Kind::absent},
    {ChangeKind::folder_made, std::nullopt, true, PieceKind::folder, PieceOriginal::Kind::absent},
    {ChangeKind::text_edited, CountField::text_edit, true, PieceKind::edit, PieceOriginal::Kind::own},
    // The uninstaller deletes an added line with a text edit of its own, after the reversed ones.
    {ChangeKind::line_added, CountField::text_edit, true, PieceKind::line, PieceOriginal::Kind::absent},
    {ChangeKind::line_replaced, CountField::settings_line, false, PieceKind::line, PieceOriginal::Kind::own},
    {ChangeKind::mod_file_added, CountField::file_delete, false, std::nullopt, PieceOriginal::Kind::absent},
}};

constexpr bool change_kinds_in_order() {
    for (std::size_t i = 0; i < kChangeKinds.size(); ++i)
        if (kChangeKinds[i].kind != static_cast<ChangeKind>(i)) return false;
    return true;
}
static_assert(change_kinds_in_order(), "a row for each change kind, in the enum's order");

constexpr const ChangeKindInfo& change_kind_info(ChangeKind kind) { return kChangeKinds[static_cast<std::size_t>(kind)]; }

struct ChangeRecord {
    ChangeKind kind = ChangeKind::file_added;
    // The place, as the package names it (its bytes go back into the uninstaller as read): the
    // archive of an entry, a loose file or Mod Loader file; a data line's file is `data_file`.
    LengthText path;
    // The place relative to the game folder as the ledger takes it (UTF-8): the archive, file or
    // folder; a text edit's file.
    std::string where;
    // entry: its name as the directory field takes it; line: the vehicle (its display name,
    // Windows-1251).
    std::string name;
    DataFileKind data_file = DataFileKind::vehicles;
    // The old content while it is still there: an entry in `archive` (entry_replaced), a file at
    // `target` (file_replaced, a full path).
    ImgSession* archive = nullptr;
    std::string target;
    // What the change writes: the installer's block (entries, files), the line now in the file
    // (line_added, line_replaced; empty: the vehicle has none the program can compose).
    DataRef data;
    std::string line;
    // line_replaced: the former line.
    std::string former;
    // text_edited: the record as reversed (the uninstaller applies it), valid while it is handed on.
    const TextEditRecord* reversed = nullptr;
    // entry: false for a tuning part the chosen vehicle has no slot for, recorded but not put in.
    bool placed = true;
};

// The ledger's view of the stream: the pieces the installation wrote, each with what it replaced,
// whose content that was (`owners`, none: the game's) and where its original is.
class InstallationPieces {
public:
    InstallationPieces(FileSystem& fs, const std::string& game_folder, File& installer,
                       const std::optional<LedgerOwners>& owners)
        : fs_(fs), game_(game_folder), installer_(installer), owners_(owners) {}

    // The pieces of one record; `index` is its place in its uninstaller section.
    Status record(const ChangeRecord& r, int index);
    // The installer's bytes of an entry as the archive takes them, digested on the way: the
    // piece gets what the entry holds once the archive has written it.
    ByteSource entry_data(const ChangeRecord& r);
    // Once the archives are closed: every entry's piece gets what it wrote.
    Status finish();
    const std::vector<LedgerPiece>& pieces() const { return pieces_; }

private:
    void add(LedgerPiece piece);
    Status edit_pieces(const ChangeRecord& r, int index);

    FileSystem& fs_;
    std::string game_;
    File& installer_;
    const std::optional<LedgerOwners>& owners_;
    std::vector<LedgerPiece> pieces_;
    // What an entry's data digests to, as the archive's copy reads it from the start to the end
    // (a held put is carried out later than the piece is recorded).
    struct EntryDigest {
        LedgerPiece piece;
        DataRef data;
        std::uint64_t next = 0;  // bytes digested
        std::uint32_t crc = 0;
        bool in_order = true;
    };
    std::vector<std::shared_ptr<EntryDigest>> entry_digests_;
};

}  // namespace mv
