// What the authors' window does: a mod made new or opened, every field of its manifest shown and
// taken back into the document as the author types, the findings of the checks `marvenko check`
// runs kept up to date (a finding chosen selects its field), Save, Build (the same bytes as
// `marvenko build`), the try on a copy of the game's files, and a mod as downloaded imported the way
// `marvenko import` does it. The window owns no behaviour; this
// owns no controls.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "authoring/checks.h"
#include "authoring/mod_import.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "studio/document.h"
#include "studio/studio_window.h"
#include "studio/try_run.h"
#include "ui/startup.h"

namespace mv::studio {

struct StudioServices {
    FileSystem* fs = nullptr;
    // For the try on a game folder copy (the installation's shortcuts and the like).
    Shell* shell = nullptr;
    // The stub installers are built from (installer.exe beside the studio); empty: none.
    std::string stub;
    // The folder of the stock data files the checks compare settings lines with; empty: the
    // built-in layouts.
    std::string reference_data;
};

// A kind of file an Open dialog offers: its name in the list of types and its patterns.
struct FileKind {
    StudioText name;
    const char* patterns;  // "*.dff;*.txd"
};

// A list of the document as a page edits it: a row of the presenter's table of sections
// (studio/list_sections.h).
struct ListSection;

class StudioPresenter {
public:
    StudioPresenter(StudioWindow& window, StudioServices services);

    // The mod open, or none.
    const ModDocument* document() const { return document_ ? &*document_ : nullptr; }
    const std::vector<authoring::Finding>& findings() const { return findings_; }

    // Opens a manifest; tells the author why not and keeps what was open when it cannot.
    bool open(const std::string& manifest_path);
    // A new mod in `folder` replacing a catalogue model (its display name).
    bool create(const std::string& folder, const std::string& model);
    // A downloaded mod (its folder, or a .zip, .7z or .rar archive) made into a mod, as `marvenko
    // import` makes one, and opened as a new document that is not saved: it lives in a folder of
    // its own under the shell's temporary folder (an archive is extracted below it too) until Save
    // asks where it goes, and that folder goes when the document does. The import's notes are
    // listed before the findings until then. A source that cannot be imported (no mod, a hostile
    // archive) is refused with the reason, and what was open stays.
    bool import_download(const std::string& source);
    // Whether the mod open is an import not saved yet, and what the import said of it.
    bool imported() const { return imported_.has_value(); }
    const std::vector<authoring::ImportNote>& import_notes() const;
    // Saves the mod; false (the author told why) when it could not be written. An import not saved
    // yet asks where first, as New does: a new or empty folder, where the mod continues.
    bool save();
    // Saves the mod and builds its installer next to the manifest; the installer's path, or none
    // (the author told why: errors among the findings, no stub, a write that failed).
    std::optional<std::string> build();
    // Builds, then, on a thread of its own, copies what the mod touches of the game folder into a
    // temporary folder of the studio's, installs into that copy and removes again, and says whether
    // the copy is back as it was, or what differs. The game folder is only read. While it runs the
    // status line says how far it is, the Try button is Cancel and Build waits; the copy goes when
    // it ends, however it ends.
    void try_on_game(const std::string& game_folder);
    // Whether a try runs, and Cancel: it stops at its next safe point.
    bool trying() const { return try_work_ != nullptr; }
    void cancel_try();
    // The model the mod replaces, chosen in a picker or the choice box.
    void choose_model(const std::string& display_name);
    // Runs the checks again now (the window runs them a moment after the last change).
    void refresh_findings();
    // Selects the field a finding of the list points at.
    void show_finding(std::size_t index);
    // The interface language (0 Russian, 1 English, 2 French, 3 German) of the window and the preview.
    void set_language(int language);
    // Whether the window may close (or another mod take its place): true when nothing is unsaved,
    // or the author saved the changes or let them go; false when the author stepped back (Cancel).
    bool may_close();
    // The window goes (after may_close): an import not saved goes with its temporary folder.
    void close();
    ~StudioPresenter();
    StudioPresenter(const StudioPresenter&) = delete;
    StudioPresenter& operator=(const StudioPresenter&) = delete;

    // What the installer's main window would show of the mod now, for the preview.
    ui::ModFace face() const;
    // Called a moment after changes the preview shows (texts, model, pictures), and at once after a
    // language change.
    std::function<void()> on_face_changed;
    // Opens the picker of a model's category (the car picker for none) with that model marked.
    std::function<void(const std::string& model)> open_picker;
    // Shows or hides the preview (the Preview button).
    std::function<void()> toggle_preview;

private:
    void bind();
    void bind_texts();
    // Binds every row of the table of sections once: a line chosen shows its item in the detail
    // fields, a field edited writes the item and draws its line again, Add and Remove.
    void bind_sections();
    // What the pages hold besides their lists: the toolbar programs' pickers, the game folder and
    // the stock settings lines taken from it.
    void bind_extras();
    // The document changed: title, findings soon, preview.
    void changed(bool face_too);
    void show_document();
    void show_texts();
    void show_limit(std::size_t field);
    // The table of sections (one row a list of the pages), and the row of a list of the manifest.
    static const std::vector<ListSection>& sections();
    static const ListSection& section(Section which);
    // A list's lines from the document, keeping its selection, and the chosen item's fields.
    void show_section(const ListSection& s);
    void show_detail(const ListSection& s);
    void add_to(const ListSection& s);
    // The hooks of the rows. Add's: one file taken in, or one item made; the new item's line, or
    // none (the author was told why).
    std::optional<std::size_t> added(Result<std::size_t> result);
    // A model file; an entry name cut to fit the archive is said in the status line.
    std::optional<std::size_t> add_model_file(const std::string& path);
    std::optional<std::size_t> add_loose_file(const std::string& path);
    std::optional<std::size_t> add_file_deletion(const std::string& path);
    std::optional<std::size_t> add_archive_removal(const std::string& path);
    std::optional<std::size_t> add_picture(const std::string& path);
    std::optional<std::size_t> add_settings_line();
    std::optional<std::size_t> add_rule();
    // What a row shows of its chosen item beside its fields (none chosen: nothing): the entry
    // name's room in the archive; the picture and its size.
    void show_entry_limit(std::optional<std::size_t> line);
    void show_thumbnail(std::optional<std::size_t> line);
    // The toolbar programs' boxes, as the document has them: shown again with the lists of the
    // Other files page and the entries to remove, so a path typed there and not taken (only an
    // empty one is) goes back to the document's.
    void show_toolbars_again(std::optional<std::size_t> line);
    void show_toolbars();
    void show_findings();
    void tell(const std::string& text);
    void show_title();
    // The document open from now on; an import it takes the place of goes with its folder.
    void take(ModDocument document);
    void let_go_import();
    bool save_imported();
    // Asks for the source of an import: an archive in an Open dialog, or a folder.
    std::optional<std::string> ask_import_source();
    // The status line: a text of the window's, said again in the language chosen later, or one
    // given whole.
    void status(StudioText which, const std::string& detail = {});
    void status(const std::string& text);
    void show_status();
    // After a change of the document: what the status line said of it before is no longer true;
    // an installer built before is out of date.
    void say_how_it_stands();
    std::string output_path() const;
    // The installer beside the manifest: the one built last in this session, else the one the
    // mod's name gives (which may not be there).
    std::string installer_beside() const;
    // The model box: "(nothing)", the vehicles, then the weapons and items, each group by name
    // under its caption, in the window's language; and the line of a model (0: none).
    void fill_model_box();
    int model_line(const std::string& display_name) const;
    std::string model_at(int line) const;
    // Where the New dialog starts: the folder the last mod lay in, else the author's documents.
    std::string start_folder() const;
    std::string text(StudioText which, const std::string& detail = {}) const { return window_.text(which, detail); }
    // Whether a folder holds the game the stub serves (its archive), as the installer asks.
    bool holds_game(const std::string& folder) const;
    // The try's timer: how far it is, and its end.
    void follow_try();
    void end_try();
    // Drops the try when it runs: cancelled, waited for, its copy gone.
    void stop_try();

    StudioWindow& window_;
    const StudioControls& c_;
    StudioServices services_;
    std::optional<ModDocument> document_;
    std::vector<authoring::Finding> findings_;
    // The mod open came from an import and is not saved yet.
    struct Imported {
        std::string temp;  // the folder of its own, holding the mod in "mod"
        std::string name;  // the download's name
        std::vector<authoring::ImportNote> notes;
    };
    std::optional<Imported> imported_;
    // The status line's text and its detail; a text given whole has no text of the window's.
    std::optional<StudioText> status_text_;
    std::string status_detail_;
    std::vector<TryDifference> status_left_;
    mutable std::optional<int> stub_game_;  // the game row of the stub, once holds_game asked it
    std::optional<std::pair<StudioText, std::string>> told_;  // said by a change, shown by changed()  // what the last try left different, named after the text
    // The manifest's text the last installer of this session was built from.
    std::optional<std::string> built_from_;
    std::string built_path_;
    // The folder that holds the last mod's folder.
    std::string last_folder_;
    // The catalogue row of each line of the model box; kNoModel and kGroupCaption for the others.
    std::vector<int> model_rows_;
    ui::Timer* findings_timer_ = nullptr;
    // The try running: what its thread leaves for the window's (try_run.h), and its handle.
    struct TryState;
    std::shared_ptr<TryState> try_;
    std::unique_ptr<ui::Backend::Work> try_work_;
    ui::Timer* try_timer_ = nullptr;
    // While the fields are filled from the document, their change handlers stay quiet.
    bool filling_ = false;
    bool face_pending_ = false;
};

}  // namespace mv::studio
