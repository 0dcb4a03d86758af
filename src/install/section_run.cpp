#include "install/section_run.h"

#include <algorithm>
#include <span>

#include "archive/img.h"
#include "datafiles/data_file_check.h"
#include "datafiles/line_file.h"
#include "datafiles/model_names.h"
#include "datafiles/text_edit.h"
#include "datafiles/vehicle_lines.h"
#include "games/games.h"
#include "install/messages.h"
#include "install/mod_loader.h"
#include "language/extra_texts.h"
#include "language/language.h"
#include "package/paths.h"

namespace mv {

// Paths in a package are in the ANSI code page of the system that made it; the core's are UTF-8.
std::string package_path(const LengthText& t) { return package_relative_path(t.text()); }

// The uninstaller an installation for the chosen model writes.
std::string uninstaller_path_for(const EngineRequest& req) {
    return req.game_folder.uninstaller(req.executable, req.chosen_model);
}

// An installer package that changes something is installed with an uninstaller.
bool records_uninstaller(const PackageHeader& h) {
    return h.install_mode == kInstallerMode &&
           (h.count(CountField::img_import) || h.count(CountField::file_copy) || h.count(CountField::text_edit) ||
            h.count(CountField::settings_line));
}

ImportName import_name(const PackageContents& p, const ChosenModel& chosen, int game_index,
                       const std::string& raw_name) {
    const std::string text = entry_name_text(raw_name);
    RenamedEntry r = rename_entry(text, p.header.model_name.text(), chosen.bytes(), game_index, true);
    if (r.name == text) return {raw_name, text, r.import};
    const bool nul_terminated = game_traits(game_index).entry_names == EntryNameForm::nul_terminated;
    return {nul_terminated ? r.name + '\0' : fixed_entry_name(r.name), r.name, r.import};
}

// Everything about the package that must hold before the first change.
std::optional<EngineFailure> preflight(FileSystem& fs, RunArchives& sessions, const EngineRequest& req,
                                       const PackageContents& p) {
    auto refuse = [](const std::string& why, ErrorCode code = ErrorCode::failed) {
        return EngineFailure::refusal(why, code);
    };
    std::int8_t mode = p.header.install_mode;
    if (mode != kInstallerMode && mode != kUninstallerMode)
        return refuse("the package's mode byte is " + std::to_string(mode) + ", neither an installer (1) nor an uninstaller (2)");
    if (Status valid = validate_package(p); !valid) return refuse(valid.message());
    // Each archive once, however its path is spelt, with the puts it is to take.
    std::map<std::string, std::pair<std::string, std::vector<ImgPlannedPut>>> archives;
    for (const auto& r : p.img_imports) {
        const std::string path = package_path(r.archive_path);
        auto& planned = archives.try_emplace(file_key(path), path, std::vector<ImgPlannedPut>{}).first->second.second;
        ImportName target = import_name(p, req.chosen_model, req.game_index, r.entry_name);
        if (target.import) planned.push_back({target.name, r.data.size});
    }
    for (const auto& r : p.img_removes) {
        const std::string path = package_path(r.archive_path);
        archives.try_emplace(file_key(path), path, std::vector<ImgPlannedPut>{});
    }
    for (const auto& [key, archive] : archives) {
        std::string full = req.game_folder.archive(archive.first);
        auto img = sessions.look(full, req.game_index);
        if (!img) return refuse(img.message());
        // An archive the game could no longer read whole is refused now, not half-way.
        if (Status room = (*img)->check_room(archive.second); !room)
            return refuse(room.message(), room.error().code);
    }
    if (auto problem = check_package_text_files(fs, req.game_folder.path(), p, req.chosen_model.bytes())) {
        if (problem->code == ErrorCode::no_access) {
            // The player's language, as the run's other messages are.
            EngineFailure f{extra_text(ExtraText::text_file_no_access, problem->path), problem->code};
            f.detail = f.message;
            return f;
        }
        return refuse(problem->reason);
    }
    return std::nullopt;
}

namespace {

// An entry name with a character no file name holds on Windows cannot be a file.
bool usable_file_name(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (!file_name_character(c)) return false;
    return true;
}

}  // namespace

// Everything about an installation as a Mod Loader mod that must hold before the first change.
std::optional<EngineFailure> preflight_mod_loader(FileSystem& fs, const EngineRequest& req, const PackageContents& p,
                                                  ModLoaderPlan& plan) {
    auto refuse = [](const std::string& why) { return EngineFailure::refusal(why); };
    if (p.header.install_mode != kInstallerMode) return refuse("an uninstaller is never installed as a Mod Loader mod");
    if (Status valid = validate_package(p); !valid) return refuse(valid.message());
    ModLoaderLayout layout = mod_loader_layout(fs, req.game_folder.path(), p, req.game_index, req.chosen_model.name());
    if (!layout.presence.installed)
        return refuse("the game folder does not run Mod Loader (" + layout.presence.missing + " is missing)");
    if (layout.why) return refuse(*layout.why);
    plan.folder = layout.folder;
    plan.readme = layout.readme;
    for (std::size_t i = 0; i < p.img_imports.size(); ++i) {
        const std::string text = entry_name_text(p.img_imports[i].entry_name);
        if (text.size() > kImgNameSize || !usable_file_name(text))
            return refuse(record_name(CountField::img_import, i) + " has no entry name a file can take");
        if (Status s = check_relative_path(package_relative_path(plan.relative(text)),
                                           record_name(CountField::img_import, i) + ": entry name");
            !s)
            return refuse(s.message());
    }
    return std::nullopt;
}

Status SectionRun::changed(const ChangeRecord& r) {
    int index = -1;
    if (uninstaller_) {
        auto at = uninstaller_->record(r);
        if (!at) return at.error();
        index = *at;
    }
    if (pieces_) MV_TRY(pieces_->record(r, index));
    return {};
}

ByteSource SectionRun::entry_data(const ChangeRecord& r) {
    return pieces_ ? pieces_->entry_data(r) : ByteSource::of(exe_, r.data.offset, r.data.size);
}

// The folders a loose file needs that are not there yet, each a change of its own.
Status SectionRun::folders_made(const LengthText& path) {
    const std::string relative_file = package_path(path);
    std::vector<std::string> missing;
    for (std::size_t cut = relative_file.find_last_of('\\'); cut != std::string::npos && cut > 0;
         cut = relative_file.find_last_of('\\', cut - 1)) {
        const std::string folder = relative_file.substr(0, cut);
        if (fs_.folder_exists(req_.game_folder.loose(folder))) break;
        missing.push_back(folder);
    }
    for (const auto& folder : missing) {
        ChangeRecord r;
        r.kind = ChangeKind::folder_made;
        r.where = folder;
        MV_TRY(changed(r));
    }
    return {};
}

Result<ImgSession*> SectionRun::archive(const LengthText& path) {
    return archives_.open(req_.game_folder.archive(package_path(path)), req_.game_index);
}

Status SectionRun::create_uninstaller(EngineOutcome& out) {
    std::string folder = req_.game_folder.marvenko();
    if (!fs_.folder_exists(folder)) MV_TRY(fs_.create_folders(folder));
    std::string stem = executable_stem(req_.executable);
    const std::string& model = req_.chosen_model.name();
    out.uninstaller = uninstaller_path_for(req_);
    const std::string links =
        req_.shell && req_.shell->can_make_shortcuts() ? links_folder_of(req_.shell) : std::string();
    const std::string link = links + "\\Uninstall " + stem + " " + model + ".lnk";
    // What making the uninstaller changes is said first, so that the journal waits for the disk once
    // for all of it: the file, the Start-menu link and its folder. A folder of links that cannot be
    // made only goes without the link, as below.
    MV_TRY(fs_.will_replace(out.uninstaller));
    const bool links_there = !links.empty() && fs_.folder_exists(links);
    bool links_ok = links_there || (!links.empty() && journal_.will_create_folders(links).is_ok());
    if (links_ok) MV_TRY(journal_.will_change_outside(link));
    if (fs_.file_exists(out.uninstaller)) (void)fs_.set_normal_attributes(out.uninstaller);
    auto f = fs_.open(out.uninstaller, OpenMode::create_truncate);
    if (!f) return f.error();
    uninstaller_file_ = std::move(*f);
    uninstaller_ = std::make_unique<UninstallerWriter>(*uninstaller_file_, fs_, req_.package_offset, p_.header,
                                                       req_.chosen_model.bytes(), req_.game_index);
    MV_TRY(uninstaller_->head(exe_));
    for (const auto& t : p_.thumbnails)
        MV_TRY(uninstaller_->writer().thumbnail(t.extension, data_in(exe_, t.data)));

    // The Start-menu shortcut: failures here do not stop the installation.
    if (links_ok) {
        bool ok = links_there || fs_.create_folders(links).is_ok();
        // The shell writes the link itself: the journal keeps what was there before it does.
        if (ok) MV_TRY(journal_.before_outside_change(link));
        if (ok && req_.shell->create_shortcut(link, out.uninstaller, folder)) out.shortcut = link;
    }
    return {};
}

Status SectionRun::put_entries() {
    const unsigned c = static_cast<unsigned>(p_.img_imports.size());
    for (unsigned i = 0; i < c; ++i) {
        const auto& r = p_.img_imports[i];
        progress_.item(lang_text(Text::importing), static_cast<int>(i), static_cast<int>(c));
        auto img = archive(r.archive_path);
        if (!img) return img.error();
        const ImportName target = import_name(p_, req_.chosen_model, req_.game_index, r.entry_name);
        // Saved or listed as new under the name it is put as, before it is put.
        ChangeRecord change;
        change.kind = (*img)->find(target.text) ? ChangeKind::entry_replaced : ChangeKind::entry_added;
        change.path = r.archive_path;
        change.where = package_path(r.archive_path);
        change.name = target.name;
        change.archive = *img;
        change.data = r.data;
        change.placed = target.import;
        MV_TRY(changed(change));
        if (target.import) MV_TRY((*img)->put(target.name, entry_data(change)));
        progress_.advance(5);
    }
    return {};
}

Status SectionRun::remove_entries() {
    const unsigned c = static_cast<unsigned>(p_.img_removes.size());
    for (unsigned i = 0; i < c; ++i) {
        const auto& r = p_.img_removes[i];
        progress_.item(lang_text(Text::removing_from_archive), static_cast<int>(i), static_cast<int>(c));
        auto img = archive(r.archive_path);
        if (!img) return img.error();
        // Every entry of the name goes, or the game would read the next one.
        const std::string text = entry_name_text(r.entry_name);
        do {
            MV_TRY((*img)->remove(text));
        } while ((*img)->find(text));
        progress_.advance(5);
    }
    return {};
}

Status SectionRun::copy_files() {
    const unsigned c = static_cast<unsigned>(p_.file_copies.size());
    for (unsigned i = 0; i < c; ++i) {
        const auto& r = p_.file_copies[i];
        progress_.item(lang_text(Text::copying), static_cast<int>(i), static_cast<int>(c));
        std::string target = req_.game_folder.loose(package_path(r.path));
        std::string folder = target.substr(0, target.find_last_of('\\'));
        if (!fs_.folder_exists(folder)) {
            MV_TRY(folders_made(r.path));
            MV_TRY(fs_.create_folders(folder));
        }
        bool existed = fs_.file_exists(target);
        // A new file the uninstaller leaves (delete_on_uninstall 0) is the player's from now on.
        if (existed || r.delete_on_uninstall == 1) {
            ChangeRecord change;
            change.kind = existed ? ChangeKind::file_replaced : ChangeKind::file_added;
            change.path = r.path;
            change.where = package_path(r.path);
            change.target = target;
            change.data = r.data;
            MV_TRY(changed(change));
        }
        if (existed) MV_TRY(fs_.set_normal_attributes(target));
        auto f = fs_.open(target, OpenMode::create_truncate);
        if (!f) return f.error();
        MV_TRY(copy_bytes(data_in(exe_, r.data), **f, 0, "the installer"));
        MV_TRY((*f)->close());
        progress_.advance(3);
    }
    return {};
}

Status SectionRun::delete_files() {
    const unsigned c = static_cast<unsigned>(p_.file_deletes.size());
    for (unsigned i = 0; i < c; ++i) {
        progress_.item(lang_text(Text::removing_files), static_cast<int>(i), static_cast<int>(c));
        std::string target = req_.game_folder.loose(package_path(p_.file_deletes[i].path));
        if (fs_.file_exists(target)) {
            MV_TRY(fs_.set_normal_attributes(target));
            MV_TRY(fs_.remove_file(target));
        }
        progress_.advance(3);
    }
    return {};
}

Status SectionRun::write_mod_file(const std::string& relative, const std::function<Status(File&)>& fill) {
    const std::string target = req_.game_folder.loose(package_relative_path(relative));
    const std::string folder = target.substr(0, target.find_last_of('\\'));
    if (!fs_.folder_exists(folder)) MV_TRY(fs_.create_folders(folder));
    // The mod's folder is new; a file there already is one this run wrote (a name twice in the
    // package: the later one stands, as in an archive).
    if (fs_.file_exists(target)) MV_TRY(fs_.set_normal_attributes(target));
    auto f = fs_.open(target, OpenMode::create_truncate);
    if (!f) return f.error();
    MV_TRY(fill(**f));
    MV_TRY((*f)->close());
    if (!mod_files_written_.insert(file_key(target)).second) return {};
    ChangeRecord change;
    change.kind = ChangeKind::mod_file_added;
    change.path = LengthText::composed(relative);
    change.where = package_relative_path(relative);
    return changed(change);
}

Status SectionRun::entries_as_mod_files() {
    const unsigned imports = static_cast<unsigned>(p_.img_imports.size());
    for (unsigned i = 0; i < imports; ++i) {
        const auto& r = p_.img_imports[i];
        progress_.item(lang_text(Text::importing), static_cast<int>(i), static_cast<int>(imports));
        const ImportName target = import_name(p_, req_.chosen_model, req_.game_index, r.entry_name);
        if (target.import) {
            auto fill = [&](File& f) { return copy_bytes(data_in(exe_, r.data), f, 0, "the installer"); };
            MV_TRY(write_mod_file(mod_loader_->relative(std::string(kModLoaderEntryFolder) + "\\" + target.text), fill));
        }
        progress_.advance(5);
    }
    return {};
}

Status SectionRun::files_into_mod_folder() {
    const unsigned copies = static_cast<unsigned>(p_.file_copies.size());
    for (unsigned i = 0; i < copies; ++i) {
        const auto& r = p_.file_copies[i];
        progress_.item(lang_text(Text::copying), static_cast<int>(i), static_cast<int>(copies));
        auto fill = [&](File& f) { return copy_bytes(data_in(exe_, r.data), f, 0, "the installer"); };
        MV_TRY(write_mod_file(mod_loader_->relative(r.path.text()), fill));
        progress_.advance(3);
    }
    return {};
}

// The last of the mod's files: its uninstaller deletes them all, and that is all it does (no
// entry, line or file of the game's is saved or put back).
Status SectionRun::lines_into_mod_text() {
    if (!mod_loader_->readme.empty()) {
        progress_.item(lang_text(Text::replacing_settings), 0, 1);
        auto fill = [&](File& f) { return f.write_at(0, mod_loader_->readme.data(), mod_loader_->readme.size()); };
        MV_TRY(write_mod_file(mod_loader_->relative(mod_loader_->readme_name()), fill));
    }
    progress_.advance(1);
    return {};
}

Status SectionRun::edit_text_files() {
    const unsigned c = static_cast<unsigned>(p_.text_edits.size());
    for (unsigned i = 0; i < c; ++i) {
        progress_.item(lang_text(Text::changing_text_files), static_cast<int>(i), static_cast<int>(c));
        // With an uninstaller to write, an edit whose undo it could not hold is refused before
        // its file is rewritten.
        auto reversed = apply_text_edit(fs_, req_.game_folder.path(), p_.text_edits[i], uninstaller_ != nullptr);
        if (!reversed) return reversed.error();
        ChangeRecord change;
        change.kind = ChangeKind::text_edited;
        change.path = reversed->path;
        change.where = package_path(reversed->path);
        change.reversed = &*reversed;
        MV_TRY(changed(change));
        progress_.advance(1);
    }
    return {};
}

Status SectionRun::replace_settings_lines() {
    const unsigned c = static_cast<unsigned>(p_.settings_lines.size());
    for (unsigned i = 0; i < c; ++i) {
        const auto& r = p_.settings_lines[i];
        progress_.item(lang_text(Text::replacing_settings), static_cast<int>(i), static_cast<int>(c));
        const Result<DataFileKind> known = settings_line_kind(r, i);  // validate_package took it already
        if (!known) return known.error();
        const DataFileKind kind = *known;
        std::string text = until_nul(r.text);
        auto old = apply_vehicle_line(fs_, req_.game_folder.path(), req_.chosen_model.bytes(), kind, text,
                                      p_.header.install_mode);
        if (!old) return old.error();
        ChangeRecord change;
        change.kind = old->empty() ? ChangeKind::line_added : ChangeKind::line_replaced;
        change.data_file = kind;
        change.name = req_.chosen_model.bytes();
        change.former = *old;
        auto line = compose_vehicle_line(req_.chosen_model.bytes(), kind, text);
        if (line) change.line = *line;
        // Only a line that is now in the file was added; a vehicle without a line and without a
        // section to put one in got none, and its uninstaller has nothing to take away.
        bool made = !old->empty();
        if (!made && line) {
            auto lines = read_text_file(fs_, req_.game_folder.data_file(kind));
            if (!lines) return lines.error();
            made = std::find(lines->begin(), lines->end(), *line) != lines->end();
        }
        if (made) MV_TRY(changed(change));
        progress_.advance(1);
    }
    return {};
}

Status SectionRun::go(EngineOutcome& out) {
    const auto& h = p_.header;
    out.install_mode = h.install_mode;
    if (mod_loader_)
        out.mod_loader_folder =
            req_.game_folder.loose(package_relative_path(std::string(kModLoaderFolder) + "\\" + mod_loader_->folder));
    int total = 5 * (h.count(CountField::img_import) + h.count(CountField::img_remove)) +
                3 * (h.count(CountField::file_copy) + h.count(CountField::file_delete)) +
                h.count(CountField::text_edit) + h.count(CountField::settings_line) + 5;
    progress_.begin(lang_text(Text::installing), lang_text(Text::importing), total);
    recording_ = records_uninstaller(h);
    if (recording_) {
        progress_.item(lang_text(Text::making_uninstaller), 0, 1);
        MV_TRY(create_uninstaller(out));
        if (pieces_on_) pieces_.emplace(fs_, req_.game_folder.path(), exe_, owners_);
        progress_.advance(5);
    }
    // The package's sections in their order, as the target takes them.
    using Applier = Status (SectionRun::*)();
    static constexpr Applier kGameFiles[] = {&SectionRun::put_entries,   &SectionRun::remove_entries,  &SectionRun::copy_files,
                                             &SectionRun::delete_files,  &SectionRun::edit_text_files, &SectionRun::replace_settings_lines};
    static constexpr Applier kModLoaderMod[] = {&SectionRun::entries_as_mod_files, &SectionRun::files_into_mod_folder,
                                                &SectionRun::lines_into_mod_text};
    const std::span<const Applier> appliers = mod_loader_ ? std::span<const Applier>(kModLoaderMod) : kGameFiles;
    for (Applier apply : appliers) MV_TRY((this->*apply)());
    out.toolbar_a_position = p_.toolbar_a.data.offset - 4;
    out.toolbar_b_position = p_.toolbar_b.data.offset - 4;
    if (recording_) MV_TRY(uninstaller_->finish(exe_, p_));
    MV_TRY(archives_.renew_all());
    if (pieces_) MV_TRY(pieces_->finish());
    if (uninstaller_file_ && pieces_) {
        // Behind the package the uninstaller's mark: what it wrote, so that it is known by what it
        // is, and a lost ledger can be made anew from the uninstallers.
        LedgerInstallation inst;
        inst.number = number_;
        inst.uninstaller = file_name_of(out.uninstaller);
        inst.mod_loader = mod_loader_ != nullptr;
        inst.pieces = pieces_->pieces();
        inst.id = id_ = installation_id_of(inst);
        const std::string mark = format_mark(inst);
        auto end = uninstaller_file_->size();
        if (!end) return end.error();
        MV_TRY(uninstaller_file_->write_at(*end, mark.data(), mark.size()));
    }
    if (uninstaller_file_) {
        MV_TRY(uninstaller_file_->sync());
        MV_TRY(uninstaller_file_->close());
    }
    if (req_.events) req_.events->changes_made();
    progress_.end();
    return {};
}

}  // namespace mv
