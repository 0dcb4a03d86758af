// A mod as it is downloaded (a folder of model files, a readme, pictures, maybe a tree laid out as
// the game's folder) turned into a mod folder as `marvenko new` makes one: mod.json, files/ and
// pictures/. Every decision is a note with the place it came from (file and line), so the author
// sees what was taken from where and what to look at.
//
// What it promises: the plan is made from the source's files alone (read, never changed); writing
// touches nothing outside the output folder and refuses one that exists and holds anything; every
// path it writes is made by the importer from names it checked, never a name taken as it came. What
// it trusts: nothing of the source; sizes are capped before a file is read whole, pictures are
// refused by their header before they are decoded, links are not followed. What a caller does: an
// archive (.zip, .7z, .rar) is extracted into a work folder first, whose files are imported as a
// folder's are, with the archive's name as the mod's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "authoring/checks.h"
#include "base/bytes.h"
#include "base/result.h"
#include "platform/files.h"

namespace mv::authoring {

enum class NoteLevel { decision, warning, error };

// What a note is about, for front ends that group them and for tests.
enum class NoteCode {
    source,              // the source itself: a link passed over, too many files, an unreadable folder
    model_chosen,        // the model the files replace (or none)
    models_ambiguous,    // files of several models and nothing to choose by: refused
    model_file,          // a model file taken as an archive entry
    model_left_out,      // a model file of another model, or named after none
    model_check,         // the model check's finding on a file taken
    file_conflict,       // two different files for one archive entry or game path
    line_taken,          // a settings line or a text edit taken
    line_same_as_stock,  // a modified data file's line equal to the game's own
    line_without_stock,  // a modified data file's line taken with no stock file to compare with
    line_other_vehicle,  // a line for another vehicle, not taken
    line_conflict,       // two different lines of one kind for the vehicle
    line_left_out,       // a line for the vehicle that cannot be taken
    loose_file,          // a file copied into the game folder
    file_left_out,       // a program, script, archive or other game's file, or a file of no known use
    picture,             // a picture taken, shrunk or as it is
    picture_left_out,    // a picture that cannot be read or claims an absurd size
    text_taken,          // mod_name, description, author, email, site
    text_cut,            // a text cut to its field's limit
    text_not_cp1251,     // characters the installer cannot store
    text_file,           // a text file that cannot be read, or its encoding
};

struct ImportNote {
    NoteLevel level;
    NoteCode code;
    std::string file;  // relative to the source folder; empty for the source as a whole
    int line = 0;      // 1 for the first line; 0 when the note is about the whole file
    std::string message;
};

// "error: cars\readme.txt:12: message", "note: message".
std::string format_note(const ImportNote& note);

struct ImportRequest {
    std::string folder;              // the source: a mod's folder, or the work folder of an archive
    std::string name;                // the download's name (the folder's or the archive's), for mod_name
    std::vector<std::string> files;  // the source's files, relative to `folder`, with backslashes
    std::string model;               // the model the author names; empty: decided by the files
    std::string reference_data;      // the folder of the game's stock data files, or empty
};

// A file of the mod folder: copied from `source` (a path), or written from `data` when source is
// empty (a shrunk picture).
struct ImportFile {
    std::string target;  // relative to the mod folder, with '/': "files/admiral.dff"
    std::string source;
    Bytes data;
};

struct ModImport {
    bool refused = false;   // nothing can be made; the notes say why
    std::string manifest;   // the text of mod.json
    std::vector<ImportFile> files;
    std::vector<ImportNote> notes;
};

// Limits of a source: files looked at, folder depth, a text file read whole, a picture read whole.
inline constexpr std::size_t kImportMaxFiles = 20000;
inline constexpr int kImportMaxDepth = 32;
inline constexpr std::uint64_t kImportMaxTextFile = 4u << 20;
inline constexpr std::uint64_t kImportMaxPicture = 64u << 20;

// Every regular file below the folder, relative to it with backslashes, in name order. Links are
// passed over (a note each), and so is what lies beyond the limits above.
Result<std::vector<std::string>> list_source_files(FileSystem& fs, const std::string& folder,
                                                   std::vector<ImportNote>& notes);

// The mod folder's plan: what the manifest says, which files go where, and why.
ModImport plan_import(FileSystem& fs, const ImportRequest& request);

struct ImportOutcome {
    ModImport plan;
    std::vector<Finding> findings;  // the checks on the mod folder written (none when refused)
};

// Lists the source when `request.files` is empty, plans, writes the mod folder (files first,
// mod.json last) and runs check_manifest on it. Refuses an output folder that is a file or holds
// anything, before anything is read. When a write fails, what was written is removed again.
Result<ImportOutcome> import_mod(FileSystem& fs, ImportRequest request, const std::string& out_folder);

// Whether a source is read as a downloaded archive (.zip, .7z, .rar, by its name's extension).
bool is_mod_archive(const std::string& path);

// A download as the author names it, a folder or an archive, imported into `out_folder`. An archive
// is extracted first into a fresh work folder below `scratch` (modarchive/mod_archive.h: members
// confined, links refused, sizes capped, encryption refused), which is removed again before this
// returns, whatever happens; the notes then name the archive's members. `request.folder`,
// `request.name` and `request.files` are filled from the source.
Result<ImportOutcome> import_download(FileSystem& fs, const std::string& source, ImportRequest request,
                                      const std::string& out_folder, const std::string& scratch);

// Whether the import left the author an error: a refusal, an error note, or an error of the checks.
bool import_has_errors(const ImportOutcome& outcome);

// The mod's name from a download's name: underscores and dots between words become blanks, a
// version's dots ("v1.2", "2.0") stay, blanks are collapsed.
std::string mod_name_from(std::string_view download_name);

}  // namespace mv::authoring
