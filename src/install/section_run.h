// The parts of an engine run below apply_package (install/engine.h): where a record's path lies in
// the game folder, the checks a package must pass before the first change, and the run that
// applies its sections one after another. Each applier makes its changes and hands on one record
// of each (install/change_record.h); the uninstaller and the ledger's entry are derived from them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "install/change_record.h"
#include "install/engine.h"
#include "install/ledger.h"
#include "install/progress.h"
#include "install/run_archives.h"
#include "install/uninstaller_writer.h"
#include "journal/journal.h"
#include "package/package.h"

namespace mv {

// Paths in a package are in the ANSI code page of the system that made it; the core's are UTF-8.
std::string package_path(const LengthText& t);

// The uninstaller an installation for the chosen model writes.
std::string uninstaller_path_for(const EngineRequest& req);

// An installer package that changes something is installed with an uninstaller.
bool records_uninstaller(const PackageHeader& h);

// The entry an import record is put as: renamed for the chosen model (the package model's model
// file, texture dictionary and numbered dictionaries become the chosen model's; whole names,
// compared with case), and a tuning part moved to the chosen vehicle's slot. The uninstaller saves
// or removes the entry under that name, or the part would outlive the removal.
struct ImportName {
    std::string name;  // as the directory field takes it
    std::string text;  // up to its first NUL
    bool import = true;  // false: a tuning part the chosen vehicle has no slot for
};
ImportName import_name(const PackageContents& p, const ChosenModel& chosen, int game_index,
                       const std::string& raw_name);

// Everything about the package that must hold before the first change.
std::optional<EngineFailure> preflight(FileSystem& fs, RunArchives& sessions, const EngineRequest& req,
                                       const PackageContents& p);

// An installation as a Mod Loader mod: the mod's folder and what goes into it.
struct ModLoaderPlan {
    std::string folder;  // the folder's name under modloader\, Windows-1251 as package paths are
    std::string readme;  // the data lines' text file; empty: none is written
    // A path inside the mod's folder as a package path (Windows-1251, relative to the game folder).
    std::string relative(const std::string& inside) const {
        return std::string(kModLoaderFolder) + "\\" + folder + "\\" + inside;
    }
    std::string readme_name() const { return folder + ".txt"; }
};

// Everything about an installation as a Mod Loader mod that must hold before the first change.
std::optional<EngineFailure> preflight_mod_loader(FileSystem& fs, const EngineRequest& req, const PackageContents& p,
                                                  ModLoaderPlan& plan);

// Applies an installer package's sections to the game folder (or, as a Mod Loader mod, to the mod's
// folder), recording the undo of each change in the uninstaller it writes. An uninstaller's package
// is never applied here: every removal goes through install/ledger_removal.h.
class SectionRun {
public:
    // `fs` is the journal, or a view of it that sends the game's files to the copies the game
    // reads (install/virtual_store.h).
    SectionRun(const EngineRequest& req, FileSystem& fs, JournalFileSystem& journal, RunArchives& archives, File& exe,
               const PackageContents& p, std::uint64_t exe_size, const ModLoaderPlan* mod_loader = nullptr)
        : req_(req), fs_(fs), journal_(journal), archives_(archives), exe_(exe), p_(p),
          progress_(req.progress, exe_size), mod_loader_(mod_loader) {}

    Status go(EngineOutcome& out);
    // What the installation wrote, for the ledger; `ledger` tells whose content each piece replaced.
    // The uninstaller carries the installation's entry (`number`, `id`, the pieces) as its mark.
    void record_pieces(const Ledger* ledger, int number) {
        if (ledger) owners_.emplace(*ledger);
        pieces_on_ = true;
        number_ = number;
    }
    // The installation's id in the uninstaller's mark; empty before the run has gone.
    const std::string& installation_id() const { return id_; }
    const std::vector<LedgerPiece>& pieces() const { return pieces_ ? pieces_->pieces() : no_pieces_; }

private:
    // A change made, to the uninstaller and the ledger's entry when the run records them.
    Status changed(const ChangeRecord& r);
    // The installer's bytes of an entry as the archive takes them.
    ByteSource entry_data(const ChangeRecord& r);
    Status folders_made(const LengthText& path);
    Status create_uninstaller(EngineOutcome& out);
    // The package's sections in their order, each applied with the undo of it recorded.
    Status put_entries();             // archive entries put in (replaced or added)
    Status remove_entries();          // archive entries taken out
    Status copy_files();              // loose files written
    Status delete_files();            // loose files deleted
    Status edit_text_files();         // text-edit rules
    Status replace_settings_lines();  // the vehicle's data lines
    // The same as a Mod Loader mod, in a folder of its own that the game's files do not see.
    Status entries_as_mod_files();    // archive entries as files of the mod's folder
    Status files_into_mod_folder();   // loose files, at their paths inside it
    Status lines_into_mod_text();     // the vehicle's data lines, in a text file there
    Status write_mod_file(const std::string& relative, const std::function<Status(File&)>& fill);
    Result<ImgSession*> archive(const LengthText& path);

    const EngineRequest& req_;
    FileSystem& fs_;
    JournalFileSystem& journal_;
    RunArchives& archives_;
    File& exe_;
    const PackageContents& p_;
    Progress progress_;
    bool recording_ = false;
    std::unique_ptr<File> uninstaller_file_;
    std::unique_ptr<UninstallerWriter> uninstaller_;
    const ModLoaderPlan* mod_loader_;
    // The mod folder's files written so far (a name twice in the package is one file).
    std::set<std::string> mod_files_written_;
    bool pieces_on_ = false;
    std::optional<LedgerOwners> owners_;
    int number_ = 0;
    std::string id_;
    std::optional<InstallationPieces> pieces_;
    static inline const std::vector<LedgerPiece> no_pieces_{};
};

}  // namespace mv
