// The mod's manifest (mod.json, docs/manifest.md) as the authors' window edits it.
//
// The document holds the JSON object as read, every key in its order, and an edit changes only the
// values it touches: keys the window has no field for, a thumbnail written as {"file", "extension"},
// a delete_on_uninstall given as a byte value, a code given as a number, keys inside list items, all
// stay as the author wrote them. A key that is absent stays absent while the value set for it is
// empty; a key that is added takes its place in the order docs/manifest.md lists the fields.
//
// Paths the document writes into the manifest are relative to its folder, with forward slashes
// ("files/admiral.dff"). Files the author adds from outside the mod's folder go there when the
// document is saved (model files, loose files and toolbar programs into files/, pictures into
// pictures/): until then the document names them by where they lie (file_path), so a mod closed
// without saving leaves its folder as it was.
//
// The checks are authoring's, run on the text the document would save (findings()).
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "authoring/checks.h"
#include "base/result.h"
#include "games/data_files.h"
#include "package/package.h"
#include "platform/files.h"

namespace mv::studio {

enum class TextField { mod_name, description, model_name, author, email, site, converter, uploader };
// The field's key in the manifest ("mod_name"), and the field a key names.
std::string_view field_key(TextField f);
std::optional<TextField> field_named(std::string_view key);

// A text's size as the package stores it: bytes in Windows-1251 against the field's room.
struct TextLimit {
    std::size_t used = 0;
    std::size_t max = 0;
    bool fits = true;       // used <= max
    bool encodable = true;  // every character has a Windows-1251 form
    bool operator==(const TextLimit&) const = default;
};

// The manifest's lists, in the order of their keys.
enum class Section { thumbnails, img_imports, img_removes, file_copies, file_deletes, text_edits, settings_lines };
// The list's key in the manifest ("img_imports"), and the list a key names (a FieldPlace's section).
std::string_view section_key(Section s);
std::optional<Section> section_named(std::string_view key);

// img_imports[i]
struct ModelFile {
    std::string file;     // in the mod's folder
    std::string archive;  // in the game folder: "models\\gta3.img"
    std::string name;     // the archive entry
    bool operator==(const ModelFile&) const = default;
};
// img_removes[i]
struct ArchiveEntry {
    std::string archive;
    std::string name;
    bool operator==(const ArchiveEntry&) const = default;
};
// file_copies[i]
struct LooseFile {
    std::string file;  // in the mod's folder
    std::string path;  // in the game folder: "data\\x.dat"
    bool delete_on_uninstall = false;
    bool operator==(const LooseFile&) const = default;
};
// settings_lines[i]
struct SettingsLine {
    DataFileKind kind = DataFileKind::vehicles;
    std::string text;
    bool operator==(const SettingsLine&) const = default;
};
// text_edits[i].rules[k]; an empty text is no text.
struct EditRule {
    MatchCode match = MatchCode::begins;
    ActionCode action = ActionCode::replace;
    std::string pattern;
    std::string new_text;
    bool operator==(const EditRule&) const = default;
};
// text_edits[i]
struct TextEdit {
    std::string path;  // in the game folder: "data\\carmods.dat"
    std::vector<EditRule> rules;
    bool operator==(const TextEdit&) const = default;
};

// toolbar_a (English, French, German) and toolbar_b (Russian).
enum class Toolbar { a, b };

class ModDocument {
public:
    // A new mod in `folder` replacing the catalogue model `display_name`, its text that of
    // authoring::new_manifest_text (reference_data: the stock data files' folder, or empty), except
    // that example pictures and model files that are not in the folder are left out: a new mod's
    // lists start empty there, and adding the model's files proposes its entry names. Creates the
    // folder with files/ and pictures/ when missing; refuses one that holds a mod.json already. The
    // manifest is written by save(): until then the document is modified.
    static Result<ModDocument> create(FileSystem& fs, const std::string& folder, const std::string& display_name,
                                      const std::string& reference_data);
    // Refuses, with a message that names the file, one that cannot be read, is not JSON or holds
    // something else than a JSON object.
    static Result<ModDocument> open(FileSystem& fs, const std::string& manifest_path);

    // The mod.json and its folder (authoring::folder_of), which the manifest's paths start from.
    const std::string& path() const { return path_; }
    std::string folder() const;

    // What save() writes. A document as it was read or last saved gives that file's bytes; once
    // changed, the layout new_manifest_text writes: a field a line, two spaces of indent, a list
    // item a line, "\n" line ends and a final one. Opening that text and saving it again gives the
    // same bytes.
    std::string text() const;
    // Whether the value differs from the one read or last saved (an edit taken back is none).
    bool modified() const;
    // Copies the files added from outside into the folder, then writes text() to path() + ".part"
    // and renames it over the manifest, so a failure leaves the manifest as it was (and takes the
    // files it copied back). A document that is not modified writes nothing. A file that appeared
    // in the folder since it was added, with other bytes, is refused, never written over.
    Status save(FileSystem& fs);
    // Saves the mod into another folder, new or empty (refused otherwise, before anything is
    // written): every file below folder() but the manifest is copied there, folders and all, then
    // text() is written as its mod.json, and the document continues from there. When a write
    // fails, what was written is removed again and the document stays where it was. The old
    // folder is left as it is.
    Status save_into(FileSystem& fs, const std::string& new_folder);

    // ---- the header's texts (UTF-8; "" when absent) ----
    std::string text_field(TextField f) const;
    void set_text_field(TextField f, const std::string& utf8);
    TextLimit limit(TextField f) const;
    // The field's room in the package (docs/manifest.md): mod_name 254, description 255, ...
    static std::size_t max_bytes(TextField f);

    // ---- the lists ----
    // An item of a list that is absent, or that is not a list, reads as nothing; so does a field of
    // an item that is not there. set_* and remove/move with an index outside the list change
    // nothing. add_* return the new item's index, or an error with nothing changed (a file that
    // cannot be read or copied, a list key that holds something else than a list).
    std::size_t count(Section s) const;
    void remove(Section s, std::size_t i);
    // Moves item `from` to place `to` (the pictures' order is the gallery's).
    void move(Section s, std::size_t from, std::size_t to);

    // Where a file the manifest names (relative to the folder) lies now: in the folder, or, added
    // and not yet saved, where the author added it from.
    std::string file_path(const std::string& relative) const;

    // thumbnails: the pictures' files, copied into pictures/. A picture listed already is not
    // listed again: its index is given.
    std::vector<std::string> pictures() const;
    Result<std::size_t> add_picture(FileSystem& fs, const std::string& source_path);
    void set_picture(std::size_t i, const std::string& file);

    // img_imports. A file from outside the mod's folder is copied into files/ (refused when a
    // different file of that name is there already; the same bytes are taken as they are). The
    // archive is models\gta3.img; the entry name proposed is the model's own (model_name, see
    // datafiles/model_names.h) for the first .dff and the first .txd not yet imported under those
    // names, and the file's own name for anything else (a tuning part, a second dictionary) or
    // when the mod names no model, shortened to the archive's 24 bytes when longer (the stem cut,
    // the extension kept, "~2" and on against a name taken). A name the author types that is too
    // long is still set: findings() shows it.
    std::vector<ModelFile> model_files() const;
    Result<std::size_t> add_model_file(FileSystem& fs, const std::string& source_path);
    void set_model_file(std::size_t i, const ModelFile& f);

    // img_removes
    std::vector<ArchiveEntry> archive_removals() const;
    Result<std::size_t> add_archive_removal(const ArchiveEntry& e);
    void set_archive_removal(std::size_t i, const ArchiveEntry& e);

    // file_copies: copied into files/ as model files are; the game path proposed is
    // "data\\<file name>", deleted on uninstall.
    std::vector<LooseFile> loose_files() const;
    Result<std::size_t> add_loose_file(FileSystem& fs, const std::string& source_path);
    void set_loose_file(std::size_t i, const LooseFile& f);

    // file_deletes: paths in the game folder.
    std::vector<std::string> file_deletions() const;
    Result<std::size_t> add_file_deletion(const std::string& game_path);
    void set_file_deletion(std::size_t i, const std::string& game_path);

    // text_edits. Setting an edit changes its rules one by one: a rule keeps its other keys, and a
    // code given as a number keeps it while it names the same match or action.
    std::vector<TextEdit> text_edits() const;
    Result<std::size_t> add_text_edit(const TextEdit& e);
    void set_text_edit(std::size_t i, const TextEdit& e);

    // settings_lines. A file_type the document does not know reads as vehicles.ide; one given as a
    // number stays so while it names the same file.
    std::vector<SettingsLine> settings_lines() const;
    Result<std::size_t> add_settings_line(const SettingsLine& l);
    void set_settings_line(std::size_t i, const SettingsLine& l);
    // The model's lines in a game folder's stock data\vehicles.ide, data\handling.cfg and
    // data\carcols.dat, each without its leading key (as the installer wants them), take the place
    // of the document's lines of those kinds; a kind the game holds no line of the model for keeps
    // the document's lines. The game's files are only read. Fails, with nothing changed, when the
    // mod names no vehicle of the catalogue, a file cannot be read, or no file holds its line.
    Status prefill_settings_lines(FileSystem& fs, const std::string& game_folder);

    // toolbar_a / toolbar_b: the program's file ("" for none), copied into files/ as model files
    // are. An empty source path takes the program out.
    std::string toolbar(Toolbar t) const;
    Status set_toolbar(FileSystem& fs, Toolbar t, const std::string& source_path);

    // authoring::check_manifest on text(), the paths resolved against folder(). A refusal of the
    // build (one error for the whole file) gets the place its message names as `where`.
    std::vector<authoring::Finding> findings(FileSystem& fs, const std::string& reference_data) const;

private:
    ModDocument() = default;

    // A file for a list: its path relative to the folder when it lies inside it, else the path it
    // gets in `subfolder`, where save() copies it.
    Result<std::string> bring_in(FileSystem& fs, const std::string& source_path, const std::string& subfolder);
    // Copies the files added from outside that the manifest still names into `folder`; what it
    // wrote goes into `made`.
    Status copy_added(FileSystem& fs, const std::string& folder, std::vector<std::string>& made) const;
    // Fails when the list's key holds something else than a list, which an add would lose.
    Status check_list(Section s) const;
    // The list, created empty in its place when absent (check_list first).
    nlohmann::ordered_json& list_for_adding(Section s);
    Result<std::size_t> append(Section s, nlohmann::ordered_json value);
    nlohmann::ordered_json* item(Section s, std::size_t i);
    const nlohmann::ordered_json* list(Section s) const;

    std::string path_;
    nlohmann::ordered_json json_ = nlohmann::ordered_json::object();
    // As read or last saved: the value and the file's bytes (none for a document not yet saved).
    nlohmann::ordered_json saved_json_;
    std::string saved_text_;
    // Files added from outside, not yet copied: the manifest's path ("files/x.dff") -> where the
    // file lies.
    std::map<std::string, std::string> added_;
};

// Where a finding points, from its JSON path: "img_imports[1].name" -> {"img_imports", 1, "name"},
// "text_edits[0].rules[2].pattern" -> {"text_edits", 0, "rules[2].pattern"}, "mod_name" ->
// {"mod_name", -1, ""}, "" -> {"", -1, ""} (the whole file).
struct FieldPlace {
    std::string section;
    int index = -1;
    std::string key;
    bool operator==(const FieldPlace&) const = default;
};
FieldPlace place_of(const std::string& where);

}  // namespace mv::studio
