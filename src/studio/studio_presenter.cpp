#include "studio/studio_presenter.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <random>

#include "authoring/manifest.h"
#include "catalogue/vehicles.h"
#include "games/data_files.h"
#include "games/games.h"
#include "package/stub.h"
#include "studio/list_sections.h"
#include "studio/try_run.h"

namespace mv::studio {

using ui::Backend;
using ui::Control;
using T = StudioText;

namespace {

// The checks and the preview follow this long after the last change, not at every key.
constexpr int kFindingsDelay = 300;  // ms
constexpr ui::Color kTooLong{192, 0, 0};
constexpr ui::Color kFits{96, 96, 96};
constexpr std::array<TextField, 8> kTextFields = {TextField::mod_name, TextField::description, TextField::model_name,
                                                  TextField::author,   TextField::email,       TextField::site,
                                                  TextField::converter, TextField::uploader};
constexpr std::size_t kModelField = 2;
// The model box's lines that are no catalogue row.
constexpr int kNoModel = -1;
constexpr int kGroupCaption = -2;

std::string file_name(const std::string& path) {
    auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "2.4 MB", "512 KB", "900 bytes".
std::string size_text(std::uint64_t bytes) {
    char buf[32];
    if (bytes >= 1024 * 1024)
        std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    else if (bytes >= 1024)
        std::snprintf(buf, sizeof buf, "%llu KB", static_cast<unsigned long long>((bytes + 1023) / 1024));
    else
        std::snprintf(buf, sizeof buf, "%llu bytes", static_cast<unsigned long long>(bytes));
    return buf;
}

// The kinds of file the Open dialogs offer, which a file dropped on the window is sorted by too.
constexpr FileKind kModelFiles{StudioText::model_filter, "*.dff;*.txd;*.col"};
constexpr FileKind kPictureFiles{StudioText::picture_filter, "*.jpg;*.jpeg;*.png;*.bmp;*.gif"};
constexpr FileKind kAnyFile{StudioText::any_filter, "*.*"};
// A mod as downloaded (authoring::is_mod_archive's extensions).
constexpr FileKind kModArchives{StudioText::archive_filter, "*.zip;*.7z;*.rar"};

// A folder of the studio's own under the temporary folder (an import's, a try's), made new with a
// name no one can foresee, so nothing another process put there is read as its own.
Result<std::string> make_own_folder(FileSystem& fs, Shell* shell, const char* kind) {
    if (!shell) return make_error("there is no temporary folder");
    auto temp = shell->special_folder(SpecialFolder::temp);
    if (!temp) return temp.error();
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char name[48];
        std::snprintf(name, sizeof name, "marvenko-%s-%08x%08x", kind, static_cast<unsigned>(random()),
                      static_cast<unsigned>(random()));
        const std::string folder = join_path(*temp, name);
        if (fs.file_exists(folder) || fs.folder_exists(folder)) continue;
        MV_TRY(fs.create_folders(folder));
        return folder;
    }
    return make_error("no folder of its own could be made in \"" + *temp + "\"");
}

// The name a download goes by: its last piece, whatever separators end it.
std::string download_name(std::string path) {
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    return file_name(path);
}

// Whether a file's name ends in one of the patterns' extensions ("*.dff;*.txd"), in any case.
bool matches(const std::string& path, std::string_view patterns) {
    std::string name = file_name(path);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    for (std::size_t at = 0; at < patterns.size();) {
        std::size_t end = std::min(patterns.find(';', at), patterns.size());
        std::string_view ext = patterns.substr(at + 1, end - at - 1);  // ".dff"
        if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0) return true;
        at = end + 1;
    }
    return false;
}

// A file name made of the mod's name: the characters no file name takes become "_".
std::string installer_name(const std::string& mod_name) {
    std::string out;
    for (char ch : mod_name) out += std::string("\\/:*?\"<>|").find(ch) != std::string::npos || (ch >= 0 && ch < 32) ? '_' : ch;
    while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
    while (!out.empty() && out.front() == ' ') out.erase(out.begin());
    return out.empty() ? "installer" : out;
}

// Puts lines into a list, keeping the selection where it still exists (or choosing `select`).
void fill(Control& list, std::vector<std::string> lines, std::optional<int> select = std::nullopt) {
    const int keep = select ? *select : list.selected();
    list.set_items(std::move(lines));
    list.set_selected(std::min<int>(keep, static_cast<int>(list.items().size()) - 1));
}

// A text as a list's line shows it: tabs and line breaks as blanks.
std::string one_line(std::string text) {
    for (char& ch : text)
        if (ch == '\t' || ch == '\r' || ch == '\n') ch = ' ';
    return text;
}

std::size_t chosen(const Control& list) { return static_cast<std::size_t>(list.selected()); }

bool has_choice(const Control& list) { return list.selected() >= 0; }

// A file's path inside the game folder it lies in (the nearest folder above it that holds
// models\gta3.img); none when it lies in no game folder.
std::optional<std::string> path_in_game_folder(FileSystem& fs, const std::string& file) {
    for (std::string folder = authoring::folder_of(file); folder.size() > 1;) {
        if (fs.file_exists(join_path(folder, "models\\gta3.img"))) return file.substr(std::min(file.size(), folder.size() + 1));
        const std::string up = authoring::folder_of(folder);
        if (up == folder || up == ".") break;
        folder = up;
    }
    return std::nullopt;
}

}  // namespace

StudioPresenter::StudioPresenter(StudioWindow& window, StudioServices services)
    : window_(window), c_(window.layout()), services_(std::move(services)) {
    // Vehicles first, then weapons and items, each by name: typing a name's first letters finds it.
    std::vector<int> vehicles, others;
    for (int row = 0; row < kVehicleCount; ++row)
        (is_vehicle_category(kVehicleCatalogue[static_cast<std::size_t>(row)].category) ? vehicles : others).push_back(row);
    auto by_name = [](int a, int b) {
        return std::string_view(kVehicleCatalogue[static_cast<std::size_t>(a)].display_name) <
               std::string_view(kVehicleCatalogue[static_cast<std::size_t>(b)].display_name);
    };
    std::sort(vehicles.begin(), vehicles.end(), by_name);
    std::sort(others.begin(), others.end(), by_name);
    model_rows_ = {kNoModel, kGroupCaption};
    model_rows_.insert(model_rows_.end(), vehicles.begin(), vehicles.end());
    model_rows_.push_back(kGroupCaption);
    model_rows_.insert(model_rows_.end(), others.begin(), others.end());
    fill_model_box();
    // A new mod replaces the catalogue's first model unless another is chosen first.
    c_.model->set_selected(model_line(kVehicleCatalogue[0].display_name));
    std::vector<std::string> kinds;
    for (std::string_view word : authoring::data_file_words()) kinds.emplace_back(word);
    c_.line_kind->set_items(std::move(kinds));
    findings_timer_ = &window_.add_timer("findings_timer");
    findings_timer_->on_timer = [this] {
        findings_timer_->set_interval(0);
        refresh_findings();
        if (face_pending_ && on_face_changed) on_face_changed();
        face_pending_ = false;
    };
    try_timer_ = &window_.add_timer("try_timer");
    try_timer_->on_timer = [this] { follow_try(); };
    window_.set_accepts_files(true);
    bind();
    show_document();
}

// ---- binding ----

void StudioPresenter::bind() {
    c_.new_mod->on_click = [this](Control&) {
        if (!may_close()) return;
        // Where the new mod's manifest goes: its folder is the mod's, made when it is not there yet.
        auto where = window_.backend().save_file(window_, text(T::new_folder_title),
                                                 {{text(T::manifest_filter), "*.json"}}, join_path(start_folder(), "mod.json"));
        if (!where) return;
        const std::string model = model_at(c_.model->selected());
        create(authoring::folder_of(*where), model.empty() ? std::string(kVehicleCatalogue[0].display_name) : model);
    };
    c_.open_mod->on_click = [this](Control&) {
        if (!may_close()) return;
        auto chosen_files = window_.backend().open_files(
            window_, text(T::open_title), {{text(T::manifest_filter), "*.json"}, {text(T::any_filter), "*.*"}}, false);
        if (!chosen_files.empty()) open(chosen_files.front());
    };
    c_.import_mod->on_click = [this](Control&) {
        if (!may_close()) return;
        if (auto source = ask_import_source()) import_download(*source);
    };
    c_.save->on_click = [this](Control&) { save(); };
    c_.build->on_click = [this](Control&) { build(); };
    c_.try_it->on_click = [this](Control&) {
        if (trying()) return cancel_try();
        if (!document_) return;
        // The game folder given on the settings lines' page, or asked for when it holds no game.
        std::string game = c_.game_folder->caption();
        if (!holds_game(game)) {
            auto chosen_folder = window_.backend().browse_folder(window_, text(T::try_title), game);
            if (!chosen_folder) return;
            game = *chosen_folder;
            c_.game_folder->set_caption(game);
        }
        try_on_game(game);
    };
    c_.preview->on_click = [this](Control&) {
        if (toggle_preview) toggle_preview();
    };
    c_.language->on_change = [this](Control& box) { set_language(box.selected()); };
    c_.findings->on_change = [this](Control& list) {
        c_.finding->set_caption(has_choice(list) ? list.items()[chosen(list)] : std::string());
        // The import's notes come first; they point at the download, not at a field.
        const std::size_t notes = import_notes().size();
        if (has_choice(list) && chosen(list) >= notes) show_finding(chosen(list) - notes);
    };
    c_.findings->on_click = c_.findings->on_change;
    c_.choose_model->on_click = [this](Control&) {
        if (open_picker) open_picker(model_at(c_.model->selected()));
    };
    c_.model->on_change = [this](Control& box) {
        if (filling_ || !document_) return;
        // A group's caption is no model: the box goes back to the mod's.
        if (box.selected() >= 0 && model_rows_[chosen(box)] == kGroupCaption) return show_texts();
        choose_model(model_at(box.selected()));
    };
    window_.on_files_dropped = [this](ui::Form&, const std::vector<std::string>& paths, int, int) {
        // A download dropped alone is a mod to import; among other files it is a file like them.
        if (paths.size() == 1 && (authoring::is_mod_archive(paths[0]) || services_.fs->folder_exists(paths[0]))) {
            if (may_close()) import_download(paths[0]);
            return;
        }
        if (!document_) return;
        // Pictures go to the pictures, model files to the model files, anything else to the files
        // copied into the game folder; the page of the last kind dropped is shown.
        for (const std::string& path : paths) {
            const ListSection& s = section(matches(path, kPictureFiles.patterns) ? Section::thumbnails
                                           : matches(path, kModelFiles.patterns) ? Section::img_imports
                                                                                 : Section::file_copies);
            window_.show_page(s.page);
            auto added = (this->*s.adding.file)(path);
            if (!added) continue;
            show_document();
            (c_.*s.list)->set_selected(static_cast<int>(*added));
        }
        show_document();
        changed(true);
    };
    bind_texts();
    bind_sections();
    bind_extras();
}

void StudioPresenter::bind_texts() {
    for (std::size_t i = 0; i < kTextFields.size(); ++i) {
        if (i == kModelField) continue;
        c_.text_edit[i]->on_change = [this, i](Control& edit) {
            if (filling_ || !document_) return;
            document_->set_text_field(kTextFields[i], edit.caption());
            show_limit(i);
            changed(true);
        };
    }
}

// ---- the lists: one editor over the table of sections ----

const std::vector<ListSection>& StudioPresenter::sections() {
    using C = StudioControls;
    using P = StudioPresenter;
    constexpr const char* kFrom = "  \xE2\x86\x90  ";  // " <- "
    static const std::vector<ListSection> rows = {
        // Model files: the entry name's room beside it; a name cut to fit on Add is said.
        typed({.section = Section::img_imports, .page = StudioPage::models, .list = &C::models, .add = &C::add_models,
               .remove = &C::remove_model, .adding = {.title = T::models_title, .kind = &kModelFiles, .file = &P::add_model_file},
               .shown = &P::show_entry_limit},
              listed<&ModDocument::model_files, &ModDocument::set_model_file, Section::img_imports>(),
              [](const ModelFile& f) { return f.name + kFrom + f.file; },
              {text_field(&C::entry_name, &ModelFile::name, "name"), text_field(&C::archive, &ModelFile::archive, "archive"),
               shown_field(&C::model_source, &ModelFile::file)}),
        // The entries taken out of an archive, named by files of the same names.
        typed({.section = Section::img_removes, .page = StudioPage::models, .list = &C::removes, .add = &C::add_remove,
               .remove = &C::remove_remove,
               .adding = {.title = T::removes_title, .kind = &kModelFiles, .file = &P::add_archive_removal},
               .focus = &C::remove_name, .shown = &P::show_toolbars_again},
              listed<&ModDocument::archive_removals, &ModDocument::set_archive_removal, Section::img_removes>(),
              [](const ArchiveEntry& e) { return e.archive + ": " + e.name; },
              {text_field(&C::remove_archive, &ArchiveEntry::archive), text_field(&C::remove_name, &ArchiveEntry::name)}),
        // Loose files copied into the game folder.
        typed({.section = Section::file_copies, .page = StudioPage::files, .list = &C::loose, .add = &C::add_loose,
               .remove = &C::remove_loose, .adding = {.title = T::files_title, .kind = &kAnyFile, .file = &P::add_loose_file},
               .shown = &P::show_toolbars_again},
              listed<&ModDocument::loose_files, &ModDocument::set_loose_file, Section::file_copies>(),
              [](const LooseFile& f) { return f.path + kFrom + f.file; },
              {text_field(&C::target_path, &LooseFile::path, "path"), check_field(&C::delete_on_removal, &LooseFile::delete_on_uninstall)}),
        // Files deleted, chosen where they lie in a game folder.
        typed({.section = Section::file_deletes, .page = StudioPage::files, .list = &C::deletes, .add = &C::add_delete,
               .remove = &C::remove_delete,
               .adding = {.title = T::deletes_title, .kind = &kAnyFile, .file = &P::add_file_deletion},
               .focus = &C::delete_path, .shown = &P::show_toolbars_again},
              listed<&ModDocument::file_deletions, &ModDocument::set_file_deletion, Section::file_deletes>(),
              [](const std::string& path) { return path; }, {whole_text_field(&C::delete_path)}),
        // Settings lines: Add makes a blank vehicles.ide line ("Take the stock lines" is the page's own).
        typed({.section = Section::settings_lines, .page = StudioPage::settings, .list = &C::lines, .add = &C::add_line,
               .remove = &C::remove_line, .adding = {.item = &P::add_settings_line}, .focus = &C::line_text},
              listed<&ModDocument::settings_lines, &ModDocument::set_settings_line, Section::settings_lines>(),
              [](const SettingsLine& l) { return std::string(authoring::data_file_word(l.kind)) + ": " + one_line(l.text); },
              {choice_field(&C::line_kind, &SettingsLine::kind),
               text_field(&C::line_text, &SettingsLine::text, {}, &without_line_breaks)}),
        // Text edits, a line a rule: Add proposes a rule.
        typed({.section = Section::text_edits, .page = StudioPage::edits, .list = &C::rules, .add = &C::add_rule,
               .remove = &C::remove_rule, .adding = {.item = &P::add_rule}, .line_of = &rule_line_of},
              rule_lines(),
              [](const RuleLine& r) {
                  return r.path + ": " + std::string(code_name(r.match)) + " \"" + r.pattern + "\" \xE2\x86\x92 " +
                         std::string(code_name(r.action)) + (r.new_text.empty() ? "" : " \"" + r.new_text + "\"");
              },
              {text_field(&C::rule_file, &RuleLine::path, "path"), choice_field(&C::rule_match, &RuleLine::match),
               choice_field(&C::rule_action, &RuleLine::action), text_field(&C::rule_pattern, &RuleLine::pattern, "pattern"),
               text_field(&C::rule_new_text, &RuleLine::new_text, "new_text")}),
        // Pictures: the chosen one shown with its size; the preview's gallery shows them.
        typed({.section = Section::thumbnails, .page = StudioPage::pictures, .list = &C::pictures, .add = &C::add_pictures,
               .remove = &C::remove_picture, .adding = {.title = T::pictures_title, .kind = &kPictureFiles, .file = &P::add_picture},
               .face = true, .shown = &P::show_thumbnail},
              listed<&ModDocument::pictures, &ModDocument::set_picture, Section::thumbnails>(),
              [](const std::string& file) { return file; }, {}),
    };
    return rows;
}

const ListSection& StudioPresenter::section(Section which) {
    const auto& rows = sections();
    return *std::find_if(rows.begin(), rows.end(), [which](const ListSection& s) { return s.section == which; });
}

void StudioPresenter::bind_sections() {
    for (const ListSection& s : sections()) {
        Control& list = *(c_.*s.list);
        list.on_change = [this, &s](Control&) { show_detail(s); };
        (c_.*s.add)->on_click = [this, &s](Control&) { add_to(s); };
        (c_.*s.remove)->on_click = [this, &s, &list](Control&) {
            if (!document_ || !has_choice(list)) return;
            s.erase(*document_, chosen(list));
            show_section(s);
            changed(s.face);
        };
        for (const DetailField& f : s.fields) {
            if (f.kind == FieldKind::shown) continue;
            (c_.*f.control)->on_change = [this, &s, &list](Control&) {
                if (filling_ || !document_ || !has_choice(list)) return;
                s.take(*document_, chosen(list), c_);
                show_section(s);
                changed(s.face);
            };
        }
    }
}

void StudioPresenter::show_section(const ListSection& s) {
    fill(*(c_.*s.list), document_ ? s.lines(*document_) : std::vector<std::string>{});
    show_detail(s);
}

void StudioPresenter::show_detail(const ListSection& s) {
    const Control& list = *(c_.*s.list);
    std::optional<std::size_t> at;
    if (document_ && has_choice(list) && chosen(list) < list.items().size()) at = chosen(list);
    filling_ = true;
    s.show(document_ ? &*document_ : nullptr, at, c_);
    // The fields beside a list are the chosen line's: without one they are empty and greyed out.
    for (const DetailField& f : s.fields)
        if (f.kind != FieldKind::shown) (c_.*f.control)->set_enabled(at.has_value());
    (c_.*s.remove)->set_enabled(at.has_value());
    if (s.shown) (this->*s.shown)(at);
    filling_ = false;
}

void StudioPresenter::add_to(const ListSection& s) {
    if (!document_) return;
    std::optional<std::size_t> last;
    if (const FileKind* kind = s.adding.kind) {
        std::vector<Backend::FileFilter> filters = {{text(kind->name), kind->patterns}};
        if (kind->name != kAnyFile.name) filters.push_back({text(kAnyFile.name), kAnyFile.patterns});
        for (const std::string& f : window_.backend().open_files(window_, text(s.adding.title), filters, true))
            if (auto added = (this->*s.adding.file)(f)) last = added;
    } else {
        last = (this->*s.adding.item)();
    }
    if (!last) return;
    // Shown with the item added chosen, its fields with it.
    show_section(s);
    (c_.*s.list)->set_selected(static_cast<int>(*last));
    show_section(s);
    changed(s.face);
}

std::optional<std::size_t> StudioPresenter::added(Result<std::size_t> result) {
    if (!result) {
        tell(text(T::cannot_add, result.message()));
        return std::nullopt;
    }
    return *result;
}

std::optional<std::size_t> StudioPresenter::add_model_file(const std::string& path) {
    auto added_file = document_->add_model_file(*services_.fs, path);
    // A name cut to fit the archive is said, so the author knows what the entry is called.
    if (added_file) {
        const std::string entry = document_->model_files()[*added_file].name;
        if (file_name_of(path).size() > kEntryNameFieldSize && entry != file_name_of(path))
            told_ = {T::entry_shortened, file_name_of(path) + " \xE2\x86\x92 " + entry};
    }
    return added(std::move(added_file));
}

std::optional<std::size_t> StudioPresenter::add_loose_file(const std::string& path) {
    return added(document_->add_loose_file(*services_.fs, path));
}

std::optional<std::size_t> StudioPresenter::add_file_deletion(const std::string& path) {
    // The files to delete are chosen where they lie, in a game folder: their paths in it go in.
    auto in_game = path_in_game_folder(*services_.fs, path);
    if (!in_game) {
        tell(text(T::not_in_game_folder, path));
        return std::nullopt;
    }
    return added(document_->add_file_deletion(*in_game));
}

std::optional<std::size_t> StudioPresenter::add_archive_removal(const std::string& path) {
    // The entries to remove are named by files of the same names (an archive's entries are model
    // files); they come out of the archive the fields name, the game's main one at first.
    const std::string archive = has_choice(*c_.removes) && !c_.remove_archive->caption().empty()
                                    ? c_.remove_archive->caption()
                                    : std::string("models\\gta3.img");
    return added(document_->add_archive_removal({archive, file_name(path)}));
}

std::optional<std::size_t> StudioPresenter::add_picture(const std::string& path) {
    return added(document_->add_picture(*services_.fs, path));
}

std::optional<std::size_t> StudioPresenter::add_settings_line() {
    return added(document_->add_settings_line({DataFileKind::vehicles, ""}));
}

std::optional<std::size_t> StudioPresenter::add_rule() {
    const auto edits = document_->text_edits();
    const auto at = has_choice(*c_.rules) ? rule_at(edits, chosen(*c_.rules)) : std::nullopt;
    EditRule rule;
    if (at) {
        // Another rule of the chosen rule's file.
        TextEdit e = edits[at->first];
        e.rules.push_back(rule);
        document_->set_text_edit(at->first, e);
        return rule_line(*document_, at->first, e.rules.size() - 1);
    }
    // A rule that passes its own checks to start from: the model's carmods.dat line, which the
    // author then changes (a folder or an empty pattern would stop the installer).
    auto key = vehicle_key_for(document_->text_field(TextField::model_name), DataFileKind::carmods);
    const std::string model = key && !key->empty() ? std::string(*key) : std::string("admiral");
    rule.pattern = model + ",";
    rule.new_text = model + ",";
    auto edit = added(document_->add_text_edit({"data\\carmods.dat", {rule}}));
    if (!edit) return std::nullopt;
    return rule_line(*document_, *edit, 0);
}

void StudioPresenter::show_entry_limit(std::optional<std::size_t> line) {
    const std::string name = line ? document_->model_files()[*line].name : std::string();
    c_.entry_limit->set_caption(line ? text(T::bytes_of, std::to_string(name.size()) + " / " + std::to_string(kEntryNameFieldSize))
                                     : std::string());
    // The archive's directory holds a name of 24 bytes without a closing zero.
    c_.entry_limit->set_font_color(name.size() <= kEntryNameFieldSize ? kFits : kTooLong);
}

void StudioPresenter::show_thumbnail(std::optional<std::size_t> line) {
    ui::Picture picture;
    if (line) picture = window_.backend().load_picture(document_->file_path(document_->pictures()[*line]));
    c_.thumbnail->set_picture(picture);
    c_.picture_size->set_caption(picture ? std::to_string(picture->width()) + " x " + std::to_string(picture->height())
                                         : std::string());
    const bool too_large = picture && (picture->width() > authoring::kPreviewWidth || picture->height() > authoring::kPreviewHeight);
    c_.picture_size->set_font_color(too_large ? kTooLong : kFits);
}

void StudioPresenter::bind_extras() {
    FileSystem& fs = *services_.fs;

    // The toolbar programs.
    for (Toolbar which : {Toolbar::a, Toolbar::b}) {
        Control& edit = which == Toolbar::a ? *c_.toolbar_a : *c_.toolbar_b;
        Control& browse = which == Toolbar::a ? *c_.browse_toolbar_a : *c_.browse_toolbar_b;
        browse.on_click = [this, &fs, which](Control&) {
            if (!document_) return;
            auto files = window_.backend().open_files(window_, text(T::files_title),
                                                      {{"*.exe", "*.exe"}, {text(T::any_filter), "*.*"}}, false);
            if (files.empty()) return;
            if (Status s = document_->set_toolbar(fs, which, files.front()); !s) tell(text(T::cannot_add, s.message()));
            show_toolbars();
            changed(false);
        };
        edit.on_change = [this, &fs, which](Control& e) {
            if (filling_ || !document_) return;
            // A path typed is the manifest's own (relative to its folder); only an empty one is
            // taken here, as "no program".
            if (e.caption().empty()) (void)document_->set_toolbar(fs, which, "");
            changed(false);
        };
    }

    // The settings lines' game folder, and the stock lines taken from it.
    c_.browse_game->on_click = [this](Control&) {
        auto folder = window_.backend().browse_folder(window_, text(T::game_title), c_.game_folder->caption());
        if (folder) c_.game_folder->set_caption(*folder);
    };
    c_.take_stock->on_click = [this, &fs](Control&) {
        if (!document_) return;
        if (Status s = document_->prefill_settings_lines(fs, c_.game_folder->caption()); !s)
            return tell(text(T::cannot_add, s.message()));
        show_section(section(Section::settings_lines));
        changed(false);
    };
}

// ---- the document ----

bool StudioPresenter::open(const std::string& manifest_path) {
    auto opened = ModDocument::open(*services_.fs, manifest_path);
    if (!opened) {
        tell(text(T::cannot_open, opened.message()));
        return false;
    }
    take(std::move(*opened));
    last_folder_ = authoring::folder_of(document_->folder());
    show_document();
    changed(true);
    return true;
}

bool StudioPresenter::create(const std::string& folder, const std::string& model) {
    auto made = ModDocument::create(*services_.fs, folder, model, services_.reference_data);
    if (!made) {
        tell(text(T::cannot_open, made.message()));
        return false;
    }
    take(std::move(*made));
    last_folder_ = authoring::folder_of(document_->folder());
    // A new mod is on disk at once, so that what the author adds has a folder to go to.
    save();
    show_document();
    changed(true);
    return true;
}

bool StudioPresenter::save() {
    if (!document_) return false;
    if (imported_) return save_imported();
    if (Status s = document_->save(*services_.fs); !s) {
        tell(text(T::build_failed, s.message()));
        return false;
    }
    status(T::saved, document_->path());
    show_title();
    return true;
}

// ---- a mod as downloaded ----

std::optional<std::string> StudioPresenter::ask_import_source() {
    // The system's Open dialog chooses files only, so a folder is asked for by its own browser.
    Backend& backend = window_.backend();
    auto which = backend.ask_choice(text(T::import_which), text(T::title), text(T::import_archive),
                                    text(T::import_folder), "");
    if (which.cancelled) return std::nullopt;
    if (!which.first) return backend.browse_folder(window_, text(T::import_folder_title), "");
    auto files = backend.open_files(window_, text(T::import_title),
                                    {{text(kModArchives.name), kModArchives.patterns}, {text(kAnyFile.name), kAnyFile.patterns}},
                                    false);
    if (files.empty()) return std::nullopt;
    return files.front();
}

bool StudioPresenter::import_download(const std::string& source) {
    FileSystem& fs = *services_.fs;
    auto folder = make_own_folder(fs, services_.shell, "studio");
    if (!folder) {
        tell(text(T::cannot_import, folder.message()));
        return false;
    }
    authoring::ImportRequest request;
    request.reference_data = services_.reference_data;
    const std::string mod = join_path(*folder, "mod");
    // The archive's work folder goes below the import's own too, and is gone again when this returns.
    auto outcome = authoring::import_download(fs, source, request, mod, *folder);
    std::string why;
    std::optional<ModDocument> opened;
    if (!outcome) {
        why = outcome.message();
    } else if (outcome->plan.refused) {
        for (const authoring::ImportNote& n : outcome->plan.notes)
            if (n.level == authoring::NoteLevel::error) {
                if (!why.empty()) why += '\n';
                why += authoring::format_note(n);
            }
    } else if (auto doc = ModDocument::open(fs, join_path(mod, "mod.json")); !doc) {
        why = doc.message();
    } else {
        opened = std::move(*doc);
    }
    if (!opened) {
        remove_tree(fs, *folder);
        tell(text(T::cannot_import, why));
        return false;
    }
    take(std::move(*opened));
    imported_ = Imported{*folder, download_name(source), std::move(outcome->plan.notes)};
    window_.show_page(StudioPage::mod);
    show_document();
    // The notes and findings are there at once, as `marvenko import` prints them.
    refresh_findings();
    changed(true);
    status("");
    return true;
}

bool StudioPresenter::save_imported() {
    auto where = window_.backend().save_file(window_, text(T::new_folder_title), {{text(T::manifest_filter), "*.json"}},
                                             join_path(start_folder(), "mod.json"));
    if (!where) return false;
    FileSystem& fs = *services_.fs;
    const std::string folder = authoring::folder_of(*where);
    if (fs.folder_exists(folder)) {
        auto held = fs.list_folder(folder);
        if (held && !held->empty()) {
            tell(text(T::folder_not_empty, folder));
            return false;
        }
    }
    if (Status s = document_->save_into(fs, folder); !s) {
        tell(text(T::cannot_save, s.message()));
        return false;
    }
    let_go_import();
    last_folder_ = authoring::folder_of(document_->folder());
    status(T::saved, document_->path());
    show_title();
    show_findings();
    return true;
}

const std::vector<authoring::ImportNote>& StudioPresenter::import_notes() const {
    static const std::vector<authoring::ImportNote> none;
    return imported_ ? imported_->notes : none;
}

void StudioPresenter::take(ModDocument document) {
    let_go_import();
    document_ = std::move(document);
    // Nothing said of the mod before holds for this one.
    built_from_.reset();
    built_path_.clear();
    status_text_.reset();
    status_detail_.clear();
    show_status();
}

void StudioPresenter::let_go_import() {
    if (imported_) remove_tree(*services_.fs, imported_->temp);
    imported_.reset();
}

void StudioPresenter::close() {
    stop_try();
    let_go_import();
}

StudioPresenter::~StudioPresenter() {
    stop_try();
    let_go_import();
}

std::string StudioPresenter::output_path() const {
    return join_path(document_->folder(), installer_name(document_->text_field(TextField::mod_name)) + ".exe");
}

std::optional<std::string> StudioPresenter::build() {
    if (!document_) return std::nullopt;
    FileSystem& fs = *services_.fs;
    if (services_.stub.empty() || !fs.file_exists(services_.stub)) {
        tell(text(T::no_stub, services_.stub));
        return std::nullopt;
    }
    if (!save()) return std::nullopt;
    refresh_findings();
    if (authoring::has_errors(findings_)) {
        // An installer of an earlier build stays beside the manifest: it is not this mod any more.
        const std::string older = installer_beside();
        if (fs.file_exists(older)) status(T::not_built_older, file_name(older));
        else status(T::not_built);
        return std::nullopt;
    }
    // The same steps as `marvenko build`: the manifest as saved, read for the stub's game.
    auto stub = find_stub_constants(fs, services_.stub);
    if (!stub) {
        status(T::build_failed, stub.message());
        return std::nullopt;
    }
    auto manifest = authoring::read_manifest(fs, document_->path(), stub->game_index);
    if (!manifest) {
        status(T::build_failed, manifest.message());
        return std::nullopt;
    }
    const std::string out = output_path();
    if (Status s = authoring::write_installer(fs, services_.stub, *manifest, out); !s) {
        status(T::build_failed, s.message());
        return std::nullopt;
    }
    auto size = fs.size_of(out);
    built_from_ = document_->text();
    built_path_ = out;
    status(T::built, out + " (" + (size ? size_text(*size) : std::string("?")) + ")");
    return out;
}

// What the try's thread leaves for the window's: how far it is and how it ended. The window's
// timer reads it; only Cancel writes from that side.
struct StudioPresenter::TryState {
    std::atomic<bool> cancel{false};
    std::mutex mutex;
    TryStep step = TryStep::copying;
    int percent = 0;
    std::optional<Result<TryReport>> result;
};

namespace {
// How often the window looks at the try, in ms.
constexpr int kTryPoll = 100;
}  // namespace

bool StudioPresenter::holds_game(const std::string& folder) const {
    // The game of the stub installers are built from, found in it once: the stub does not change.
    if (!stub_game_) {
        auto stub = find_stub_constants(*services_.fs, services_.stub);
        stub_game_ = stub ? stub->game_index : kSanAndreas;
    }
    const GameRecord* row = game_record(*stub_game_);
    return !folder.empty() && row && services_.fs->file_exists(game_path(folder, row->img_archive));
}

void StudioPresenter::try_on_game(const std::string& game_folder) {
    if (trying()) return;
    if (!holds_game(game_folder)) return status(T::try_no_game, game_folder);
    auto built = build();
    if (!built) return;
    FileSystem& fs = *services_.fs;
    auto scratch = make_own_folder(fs, services_.shell, "try");
    if (!scratch) return status(T::try_failed, scratch.message());
    InstallerContext context;
    context.fs = &fs;
    context.executable = *built;
    try_ = std::make_shared<TryState>();
    c_.try_it->set_caption(text(T::try_cancel));
    c_.build->set_enabled(false);
    status(T::try_copying, "0%");
    auto state = try_;
    try_work_ = window_.backend().run_in_background([state, context, game_folder, folder = *scratch] {
        TryWatch watch;
        watch.cancel = &state->cancel;
        watch.progress = [&state](TryStep step, int percent) {
            std::lock_guard<std::mutex> hold(state->mutex);
            state->step = step;
            state->percent = percent;
        };
        auto report = try_installer(context, game_folder, folder, watch);
        std::lock_guard<std::mutex> hold(state->mutex);
        state->result = std::move(report);
    });
    try_timer_->set_interval(kTryPoll);
}

void StudioPresenter::follow_try() {
    if (!try_) return try_timer_->set_interval(0);
    TryStep step;
    int percent;
    {
        std::lock_guard<std::mutex> hold(try_->mutex);
        if (try_->result) return end_try();
        step = try_->step;
        percent = try_->percent;
    }
    if (try_->cancel) return status(T::try_cancelling);
    const std::string how_far = std::to_string(percent) + "%";
    switch (step) {
        case TryStep::copying: return status(T::try_copying, how_far);
        case TryStep::installing: return status(T::try_installing);
        case TryStep::removing: return status(T::try_removing);
        case TryStep::comparing: return status(T::try_comparing, how_far);
    }
}

void StudioPresenter::end_try() {
    try_timer_->set_interval(0);
    // Its thread has left its result: waiting for it ends at once.
    try_work_.reset();
    Result<TryReport> report = std::move(*try_->result);
    try_.reset();
    c_.try_it->set_caption(text(T::try_it));
    c_.build->set_enabled(document_.has_value());
    if (!report) return status(T::try_failed, report.message());
    if (report->cancelled) return status(T::try_cancelled);
    if (!report->installed) return status(T::try_failed, report->installed.message);
    if (report->removed && !*report->removed) return status(T::try_failed, report->removed->message);
    if (report->back()) return status(T::try_back);
    status(T::try_not_back);
    // Each difference is named in the window's language, again after a switch.
    status_left_ = std::move(report->left);
    show_status();
}

void StudioPresenter::cancel_try() {
    if (!try_) return;
    try_->cancel = true;
    status(T::try_cancelling);
}

void StudioPresenter::stop_try() {
    if (!try_) return;
    try_->cancel = true;
    try_work_.reset();
    try_.reset();
    try_timer_->set_interval(0);
}

void StudioPresenter::choose_model(const std::string& display_name) {
    if (!document_) {
        // Before New: the model the new mod will replace.
        c_.model->set_selected(model_line(display_name));
        return;
    }
    document_->set_text_field(TextField::model_name, display_name);
    show_texts();
    changed(true);
}

bool StudioPresenter::may_close() {
    if (!document_ || (!document_->modified() && !imported_)) return true;
    auto answer = window_.backend().ask_choice(text(T::ask_save, imported_ ? imported_->name : document_->path()),
                                               text(T::title), text(T::save), text(T::dont_save), "");
    if (answer.cancelled) return false;
    return answer.first ? save() : true;
}

void StudioPresenter::show_title() {
    if (imported_) return window_.set_title(text(T::imported, imported_->name), true);
    window_.set_title(document_ ? document_->path() : std::string(), document_ && document_->modified());
}

void StudioPresenter::changed(bool face_too) {
    show_title();
    // What the change itself told (a name cut to fit) stands until the next change.
    if (told_) status(told_->first, told_->second);
    else if (document_ && (document_->modified() || built_from_)) say_how_it_stands();
    told_.reset();
    findings_timer_->set_interval(kFindingsDelay);
    face_pending_ = face_pending_ || face_too;
}

void StudioPresenter::set_language(int language) {
    window_.set_language(language);
    if (trying()) c_.try_it->set_caption(text(T::try_cancel));
    fill_model_box();
    show_document();
    show_status();
    if (on_face_changed) on_face_changed();
}

// ---- showing the document ----

void StudioPresenter::show_document() {
    show_title();
    // Without a mod only New, Open, the language, the findings and the model (which New takes)
    // take input.
    for (const auto& owned : window_.controls()) {
        Control& control = *owned;
        const auto kind = control.kind();
        const bool input = kind == ui::ControlKind::edit || kind == ui::ControlKind::list_box ||
                           kind == ui::ControlKind::combo_box || kind == ui::ControlKind::check_box ||
                           kind == ui::ControlKind::button;
        if (input && &control != c_.new_mod && &control != c_.open_mod && &control != c_.import_mod &&
            &control != c_.language &&
            &control != c_.findings && &control != c_.model && &control != c_.choose_model)
            control.set_enabled(document_.has_value());
    }
    // A try runs the installer Build would write over; its button is Cancel meanwhile.
    if (trying()) {
        c_.build->set_enabled(false);
        c_.try_it->set_enabled(true);
    }
    show_texts();
    for (const ListSection& s : sections()) show_section(s);
    show_toolbars();
    show_findings();
    if (!document_) status(T::start_hint);
}

void StudioPresenter::show_texts() {
    filling_ = true;
    for (std::size_t i = 0; i < kTextFields.size(); ++i) {
        if (i == kModelField) continue;
        c_.text_edit[i]->set_caption(document_ ? document_->text_field(kTextFields[i]) : std::string());
        show_limit(i);
    }
    if (document_) c_.model->set_selected(model_line(document_->text_field(TextField::model_name)));
    filling_ = false;
}

void StudioPresenter::show_limit(std::size_t i) {
    Control* label = c_.text_limit[i];
    if (!label) return;
    if (!document_) return label->set_caption("");
    const TextLimit l = document_->limit(kTextFields[i]);
    label->set_caption(l.encodable ? text(T::bytes_of, std::to_string(l.used) + " / " + std::to_string(l.max))
                                   : text(T::not_encodable));
    label->set_font_color(l.fits && l.encodable ? kFits : kTooLong);
    label->set_hint(label->caption(), true);
}

void StudioPresenter::show_toolbars_again(std::optional<std::size_t>) { show_toolbars(); }

void StudioPresenter::show_toolbars() {
    c_.toolbar_a->set_caption(document_ ? document_->toolbar(Toolbar::a) : std::string());
    c_.toolbar_b->set_caption(document_ ? document_->toolbar(Toolbar::b) : std::string());
}

// ---- findings ----

void StudioPresenter::refresh_findings() {
    findings_timer_->set_interval(0);
    findings_ = document_ ? document_->findings(*services_.fs, services_.reference_data) : std::vector<authoring::Finding>{};
    show_findings();
}

void StudioPresenter::show_findings() {
    std::vector<std::string> lines;
    for (const authoring::ImportNote& n : import_notes()) {
        const T level = n.level == authoring::NoteLevel::error     ? T::error
                        : n.level == authoring::NoteLevel::warning ? T::warning
                                                                   : T::note;
        std::string line = text(level);
        line += ": ";
        if (!n.file.empty()) {
            line += n.file;
            if (n.line > 0) line += ':' + std::to_string(n.line);
            line += ": ";
        }
        line += n.message;
        lines.push_back(std::move(line));
    }
    // In the window's language: shown again when it changes.
    for (const authoring::Finding& f : findings_) lines.push_back(authoring::format_finding(f, window_.language()));
    if (document_ && findings_.empty()) lines.push_back(text(T::no_findings));
    fill(*c_.findings, std::move(lines), -1);
    c_.finding->set_caption("");
}

void StudioPresenter::show_finding(std::size_t index) {
    if (index >= findings_.size() || !document_) return;
    const FieldPlace place = place_of(findings_[index].where);
    auto focus = [this](StudioPage page, Control* list, int item, Control* field) {
        window_.show_page(page);
        if (list && item >= 0 && item < static_cast<int>(list->items().size())) {
            list->set_selected(item);
            if (list->on_change) list->on_change(*list);
        }
        if (field) window_.focus_control(*field);
    };
    for (std::size_t i = 0; i < kTextFields.size(); ++i)
        if (place.section == field_key(kTextFields[i]))
            return focus(StudioPage::mod, nullptr, -1, i == kModelField ? c_.model : c_.text_edit[i]);
    if (place.section == "toolbar_a") return focus(StudioPage::files, nullptr, -1, c_.toolbar_a);
    if (place.section == "toolbar_b") return focus(StudioPage::files, nullptr, -1, c_.toolbar_b);
    for (const ListSection& s : sections()) {
        if (place.section != section_key(s.section)) continue;
        // The field of the key named, else the row's own choice.
        Control* field = c_.*(s.focus ? s.focus : s.list);
        for (const DetailField& f : s.fields)
            if (names_key(place.key, f.key)) field = c_.*f.control;
        return focus(s.page, c_.*s.list, s.line_of ? s.line_of(*document_, place) : place.index, field);
    }
}

// ---- what the author is told ----

void StudioPresenter::tell(const std::string& message) { window_.backend().message_box(message, text(T::title)); }

void StudioPresenter::status(StudioText which, const std::string& detail) {
    status_text_ = which;
    status_detail_ = detail;
    status_left_.clear();
    show_status();
}

void StudioPresenter::status(const std::string& message) {
    status_text_.reset();
    status_detail_ = message;
    status_left_.clear();
    show_status();
}

void StudioPresenter::show_status() {
    std::string detail = status_detail_;
    for (const TryDifference& d : status_left_) {
        detail += '\n';
        detail += text(d.kind == TryDifference::Kind::changed   ? T::try_changed
                       : d.kind == TryDifference::Kind::missing ? T::try_missing
                                                                : T::try_added,
                       d.path);
    }
    c_.status->set_caption(status_text_ ? text(*status_text_, detail) : detail);
}

std::string StudioPresenter::installer_beside() const {
    // The one built last, under the mod's name then, is the one a later change leaves behind.
    if (!built_path_.empty() && services_.fs->file_exists(built_path_)) return built_path_;
    return output_path();
}

void StudioPresenter::say_how_it_stands() {
    const std::string installer = installer_beside();
    const bool since = built_from_ ? *built_from_ != document_->text() : document_->modified();
    if (since && services_.fs->file_exists(installer)) return status(T::installer_out_of_date, file_name(installer));
    status(std::string());
}

void StudioPresenter::fill_model_box() {
    std::vector<std::string> lines;
    int captions = 0;
    for (int row : model_rows_) {
        if (row == kNoModel) lines.push_back(text(T::no_model));
        else if (row == kGroupCaption) lines.push_back(text(captions++ == 0 ? T::model_vehicles : T::model_weapons));
        else lines.emplace_back(kVehicleCatalogue[static_cast<std::size_t>(row)].display_name);
    }
    const int line = c_.model->selected();
    c_.model->set_items(std::move(lines));
    c_.model->set_selected(line);
}

int StudioPresenter::model_line(const std::string& display_name) const {
    const int row = find_vehicle_index(display_name);
    if (row < 0) return 0;
    return static_cast<int>(std::find(model_rows_.begin(), model_rows_.end(), row) - model_rows_.begin());
}

std::string StudioPresenter::model_at(int line) const {
    if (line < 0 || line >= static_cast<int>(model_rows_.size())) return {};
    const int row = model_rows_[static_cast<std::size_t>(line)];
    return row >= 0 ? std::string(kVehicleCatalogue[static_cast<std::size_t>(row)].display_name) : std::string();
}

std::string StudioPresenter::start_folder() const {
    if (!last_folder_.empty() && services_.fs->folder_exists(last_folder_)) return last_folder_;
    if (services_.shell)
        if (auto documents = services_.shell->special_folder(SpecialFolder::documents)) return *documents;
    return last_folder_;
}

ui::ModFace StudioPresenter::face() const {
    ui::ModFace face;
    if (!document_) return face;
    face.texts = {document_->text_field(TextField::mod_name),  document_->text_field(TextField::description),
                  document_->text_field(TextField::model_name), document_->text_field(TextField::author),
                  document_->text_field(TextField::email),      document_->text_field(TextField::site),
                  document_->text_field(TextField::converter),  document_->text_field(TextField::uploader)};
    for (const std::string& picture : document_->pictures())
        face.thumbnail_paths.push_back(document_->file_path(picture));
    return face;
}

}  // namespace mv::studio
