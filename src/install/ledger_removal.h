// Taking one installation out of a game that may hold others written over it (install/ledger.h):
// each piece the installation wrote is put back, handed over to the installation that wrote over
// it, or, when something else changed it since, left as it is with its original kept in a file.
// Every removal goes through here: one the ledger lists with its pieces, and one whose pieces only
// its uninstaller knows (uninstaller_pieces: an uninstaller made before the ledger, a Mod Loader
// mod), whose pieces are put back as that uninstaller always put them back.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "install/ledger.h"
#include "install/progress.h"
#include "install/run_archives.h"
#include "journal/read_back.h"
#include "package/package.h"
#include "platform/files.h"

namespace mv {

// What the game holds at pieces' places now. Each archive and text file is read once for all the
// pieces asked about (`marvenko list` asks for every piece of the ledger); so ask again through a
// new one once the game has changed.
class GameContent {
public:
    GameContent(FileSystem& fs, const std::string& game_folder, int game_index);
    ~GameContent();
    // A digest of the entry, file or line at the piece's place; none when there is nothing. An
    // edit's place holds its line or nothing. `line` receives a data line's text. Nothing is read
    // through a link.
    Result<std::optional<ContentDigest>> at(const LedgerPiece& piece, std::string* line = nullptr);

private:
    struct Text {
        bool there = false;
        std::vector<std::string> lines;
    };
    Result<ImgSession*> archive(const std::string& path);
    Result<const Text*> text(const std::string& path);

    FileSystem& fs_;
    std::string game_;
    int game_index_;
    std::map<std::string, std::unique_ptr<ImgSession>> archives_;
    std::map<std::string, Text> texts_;
};

// The same for one piece.
Result<std::optional<ContentDigest>> current_content(FileSystem& fs, const std::string& game_folder,
                                                     const LedgerPiece& piece, int game_index,
                                                     std::string* line = nullptr);

// A digest of an archive entry's whole sectors (it must be there), and of a file (none: no file).
Result<ContentDigest> entry_digest(ImgSession& img, const std::string& name);
// The digest of an entry that holds data of this digest: the data, then zeros to the end of its
// last sector.
ContentDigest padded_digest(const ContentDigest& data);
Result<std::optional<ContentDigest>> file_digest(FileSystem& fs, const std::string& path);

struct RemovalReport {
    // What was left as something else changed it, one line each (UTF-8), and where its original is.
    std::vector<std::string> kept;
};

// An installation's pieces as its uninstaller's records give them, in the uninstaller's order:
// each saved entry, file and data line put back, each added entry and file taken out, each text
// edit undone (a piece for each rule; the record is applied whole), and the folders its files
// leave empty under modloader\ (a Mod Loader mod goes with its folder, never modloader\ itself).
// They carry no digests: such a removal puts back what the uninstaller holds, whatever the game
// holds there now. `put_as` gives the name a saved entry goes back under (as its directory field
// takes it); none: it stays out (a tuning part the vehicle has no slot for).
std::vector<LedgerPiece> uninstaller_pieces(const PackageContents& uninstaller,
                                            const std::function<std::optional<std::string>(const std::string&)>& put_as);

// Takes installation `number` out of the game through `fs` (the run's journal), reading the
// originals it saved from its uninstaller (`uninstaller`, whose package is `contents`), and marks
// it removed in `ledger` (the caller writes the ledger). `stem` names the folder kept originals go
// into. The archives are the run's (opened through `fs` too); they are closed when it is done.
Result<RemovalReport> remove_installation(FileSystem& fs, RunArchives& archives, const std::string& game_folder,
                                          Ledger& ledger, int number, File& uninstaller,
                                          const PackageContents& contents, int game_index, const std::string& stem,
                                          Progress& progress);

// Takes out the installation whose pieces `pieces` are (uninstaller_pieces of `contents`, the
// package of `uninstaller`), as its uninstaller would: every piece put back, none handed over or
// kept. `listed` is its entry in `ledger` (a Mod Loader mod's, marked removed) or none (an
// uninstaller made before the ledger).
Result<RemovalReport> remove_as_uninstaller(FileSystem& fs, RunArchives& archives, const std::string& game_folder,
                                            Ledger& ledger, LedgerInstallation* listed, File& uninstaller,
                                            const PackageContents& contents, std::vector<LedgerPiece> pieces,
                                            int game_index, Progress& progress);

}  // namespace mv
