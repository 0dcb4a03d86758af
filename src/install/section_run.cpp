#include "install/section_run.h"

#include <algorithm>
#include <span>

#include "archive/img.h"
#include "base/codepage.h"
#include "base/crc32.h"
#include "datafiles/data_file_check.h"
#include "datafiles/line_file.h"
#include "datafiles/model_names.h"
#include "datafiles/text_edit.h"
#include "datafiles/vehicle_lines.h"
#include "games/games.h"
#include "install/ledger_removal.h"
#include "install/messages.h"
#include "install/mod_loader.h"
#include "language/language.h"
#include "package/paths.h"

namespace mv {

// The archive path of a record joined to the game folder, with no second backslash after "C:\".
std::string archive_full_path(const std::string& game_folder, const std::string& archive) {
    return game_path(game_folder, archive);
}

// Loose files always get a backslash after the folder, as typed.
std::string loose_full_path(const std::string& game_folder, const std::string& path) {
    return game_folder + "\\" + path;
}

// Paths in a package are in the ANSI code page of the system that made it; the core's are UTF-8.
std::string package_path(const LengthText& t) { return package_relative_path(t.text()); }

// The uninstaller an installation for the chosen model writes.
std::string uninstaller_path_for(const EngineRequest& req) {
    return uninstaller_path(req.game_folder, req.executable, cp1251_to_utf8(req.chosen_model));
}

std::string uninstaller_path(const std::string& game_folder, const std::string& executable, const std::string& model) {
    return marvenko_folder(game_folder) + "\\Uninstall " + executable_stem(executable) + " " + model + ".exe";
}

// An installer package that changes something is installed with an uninstaller.
bool records_uninstaller(const PackageHeader& h) {
    return h.install_mode == kInstallerMode &&
           (h.count(CountField::img_import) || h.count(CountField::file_copy) || h.count(CountField::text_edit) ||
            h.count(CountField::settings_line));
}

ImportName import_name(const PackageContents& p, const EngineRequest& req, const std::string& raw_name) {
    const std::string text = entry_name_text(raw_name);
    RenamedEntry r = rename_entry(text, p.header.model_name.text(), req.chosen_model, req.game_index, true);
    if (r.name == text) return {raw_name, text, r.import};
    const bool nul_terminated = game_traits(req.game_index).entry_names == EntryNameForm::nul_terminated;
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
        ImportName target = import_name(p, req, r.entry_name);
        if (target.import) planned.push_back({target.name, r.data.size});
    }
    for (const auto& r : p.img_removes) {
        const std::string path = package_path(r.archive_path);
        archives.try_emplace(file_key(path), path, std::vector<ImgPlannedPut>{});
    }
    for (const auto& [key, archive] : archives) {
        std::string full = archive_full_path(req.game_folder, archive.first);
        auto img = sessions.look(full, req.game_index);
        if (!img) return refuse(img.message());
        // An archive the game could no longer read whole is refused now, not half-way.
        if (Status room = (*img)->check_room(archive.second); !room)
            return refuse(room.message(), room.error().code);
    }
    if (auto problem = check_package_text_files(fs, req.game_folder, p, req.chosen_model)) {
        if (problem->code == ErrorCode::no_access) {
            EngineFailure f{text_file_access_message(problem->path), problem->code};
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
    ModLoaderLayout layout = mod_loader_layout(fs, req.game_folder, p, req.game_index, req.chosen_model);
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

ByteSource SectionRun::digested_entry(const LedgerPiece& piece, const DataRef& data) {
    auto d = std::make_shared<EntryDigest>();
    d->piece = piece;
    d->data = data;
    entry_digests_.push_back(d);
    File& exe = exe_;
    return ByteSource::pulled(data.size, [d, &exe](std::uint64_t at, std::uint8_t* out, std::size_t n) -> Result<std::size_t> {
        auto got = exe.read_at(d->data.offset + at, out, n);
        if (!got) return got;
        if (at == d->next) {
            d->crc = crc32_update(d->crc, out, *got);
            d->next += *got;
        } else if (at > d->next) {
            d->in_order = false;
        }
        return got;
    });
}

// Once the archives are closed every held put has been carried out: the pieces get what they
// wrote. The data and zeros to its sector's end; read again only when the copy took it in another
// order than from the start to the end.
Status SectionRun::finish_entry_digests() {
    for (const auto& d : entry_digests_) {
        ContentDigest written{d->crc, d->next};
        if (!d->in_order || d->next != d->data.size) {
            auto again = digest_of(ByteSource::of(exe_, d->data.offset, d->data.size), "the installer");
            if (!again) return again.error();
            written = *again;
        }
        for (auto& p : pieces_)
            if (same_place(p, d->piece)) p.written = padded_digest(written);
    }
    entry_digests_.clear();
    return {};
}

// A name written twice by one installation is one piece: the original is the first one's, what
// stands is the last.
void SectionRun::add_piece(LedgerPiece piece) {
    for (auto& p : pieces_)
        if (same_place(p, piece)) {
            p.written = piece.written;
            return;
        }
    const bool replaced_none = piece.replaced == ContentDigest{} && piece.original.kind == PieceOriginal::Kind::absent;
    piece.from = owners_ ? owners_->owner_of(piece, replaced_none ? std::nullopt
                                                                  : std::optional<ContentDigest>(piece.replaced))
                         : 0;
    pieces_.push_back(std::move(piece));
}

// The folders a loose file needs that are not there yet, each a piece of its own.
Status SectionRun::folders_made(const std::string& relative_file) {
    std::vector<std::string> missing;
    for (std::size_t cut = relative_file.find_last_of('\\'); cut != std::string::npos && cut > 0;
         cut = relative_file.find_last_of('\\', cut - 1)) {
        const std::string folder = relative_file.substr(0, cut);
        if (fs_.folder_exists(loose_full_path(req_.game_folder, folder))) break;
        missing.push_back(folder);
    }
    for (const auto& folder : missing) {
        LedgerPiece p;
        p.kind = PieceKind::folder;
        p.where = folder;
        pieces_.push_back(p);
    }
    return {};
}

Result<ImgSession*> SectionRun::archive(const LengthText& path) {
    return archives_.open(archive_full_path(req_.game_folder, package_path(path)), req_.game_index);
}

Status SectionRun::create_uninstaller(EngineOutcome& out) {
    std::string folder = marvenko_folder(req_.game_folder);
    if (!fs_.folder_exists(folder)) MV_TRY(fs_.create_folders(folder));
    std::string stem = executable_stem(req_.executable);
    std::string model = cp1251_to_utf8(req_.chosen_model);
    out.uninstaller = uninstaller_path_for(req_);
    const std::string links =
        req_.shell && req_.shell->can_make_shortcuts() ? links_folder_of(req_.shell) : std::string();
    const std::string link = links + "\\Uninstall " + stem + " " + model + ".lnk";
    // What making the uninstaller changes is said first, so that the journal waits for the disk once
    // for all of it: the file, the Start-menu link and its folder. A folder of links that cannot be
    // made only goes without the link, as below.
    MV_TRY(fs_.will_replace(out.uninstaller));
    bool links_ok = !links.empty() && (fs_.folder_exists(links) || journal_.will_create_folders(links).is_ok());
    if (links_ok) MV_TRY(journal_.will_change_outside(link));
    if (fs_.file_exists(out.uninstaller)) (void)fs_.set_normal_attributes(out.uninstaller);
    auto f = fs_.open(out.uninstaller, OpenMode::create_truncate);
    if (!f) return f.error();
    uninstaller_file_ = std::move(*f);
    uninstaller_ = std::make_unique<UninstallerWriter>(*uninstaller_file_, req_.package_offset, p_.header,
                                                       req_.chosen_model, req_.game_index);
    MV_TRY(uninstaller_->head(exe_));
    for (const auto& t : p_.thumbnails)
        MV_TRY(uninstaller_->writer().thumbnail(t.extension, data_in(exe_, t.data)));

    // The Start-menu shortcut: failures here do not stop the installation.
    if (links_ok) {
        bool ok = fs_.folder_exists(links) || fs_.create_folders(links).is_ok();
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
        const ImportName target = import_name(p_, req_, r.entry_name);
        const std::string& name = target.name;
        const std::string& text = target.text;
        const bool import = target.import;
        LedgerPiece piece;
        piece.kind = PieceKind::entry;
        piece.where = package_path(r.archive_path);
        piece.what = text;
        if (recording_) {
            if ((*img)->find(text)) {
                if (pieces_on_ && import) {
                    auto before = entry_digest(**img, text);
                    if (!before) return before.error();
                    piece.replaced = *before;
                    piece.original = {PieceOriginal::Kind::own, "img_import", uninstaller_->entries_saved(), 0, {}};
                }
                MV_TRY(uninstaller_->saved_entry(r.archive_path, name, **img));
            } else {
                uninstaller_->added_entry(r.archive_path, name);
            }
        }
        if (import && recording_ && pieces_on_) {
            // What the entry holds once the batch is written comes in when the archive is closed.
            MV_TRY((*img)->put(name, digested_entry(piece, r.data)));
            add_piece(std::move(piece));
        } else if (import) {
            MV_TRY((*img)->put(name, ByteSource::of(exe_, r.data.offset, r.data.size)));
        }
        progress_.advance(5);
    }
    if (recording_ && c > 0) MV_TRY(uninstaller_->finish_entries());
    return {};
}

Status SectionRun::remove_entries() {
    const unsigned c = static_cast<unsigned>(p_.img_removes.size());
    for (unsigned i = 0; i < c; ++i) {
        const auto& r = p_.img_removes[i];
        progress_.item(lang_text(Text::removing_from_archive), static_cast<int>(i), static_cast<int>(c));
        auto img = archive(r.archive_path);
        if (!img) return img.error();
        // An installer's removal takes out every entry of the name, or the game would read the next
        // one; an uninstaller's takes out the one its installation added, the first of the name then.
        const std::string text = entry_name_text(r.entry_name);
        do {
            MV_TRY((*img)->remove(text));
        } while (p_.header.install_mode == kInstallerMode && (*img)->find(text));
        progress_.advance(5);
    }
    return {};
}

Status SectionRun::copy_files() {
    const unsigned c = static_cast<unsigned>(p_.file_copies.size());
    for (unsigned i = 0; i < c; ++i) {
        const auto& r = p_.file_copies[i];
        progress_.item(lang_text(Text::copying), static_cast<int>(i), static_cast<int>(c));
        std::string target = loose_full_path(req_.game_folder, package_path(r.path));
        std::string folder = target.substr(0, target.find_last_of('\\'));
        const bool pieces = recording_ && pieces_on_;
        if (!fs_.folder_exists(folder)) {
            if (pieces) MV_TRY(folders_made(package_path(r.path)));
            MV_TRY(fs_.create_folders(folder));
        }
        bool existed = fs_.file_exists(target);
        LedgerPiece piece;
        piece.kind = PieceKind::file;
        piece.where = package_path(r.path);
        if (existed && pieces) {
            auto before = file_digest(fs_, target);
            if (!before) return before.error();
            piece.replaced = **before;
            piece.original = {PieceOriginal::Kind::own, "file_copy", uninstaller_->files_saved(), 0, {}};
        }
        if (existed && recording_) MV_TRY(uninstaller_->saved_file(r.path, fs_, target));
        if (existed) MV_TRY(fs_.set_normal_attributes(target));
        auto f = fs_.open(target, OpenMode::create_truncate);
        if (!f) return f.error();
        MV_TRY(copy_bytes(data_in(exe_, r.data), **f, 0, "the installer"));
        MV_TRY((*f)->close());
        if (r.delete_on_uninstall == 1 && recording_ && !existed) uninstaller_->added_file(r.path);
        // A new file the uninstaller leaves (delete_on_uninstall 0) is the player's from now on.
        if (pieces && (existed || r.delete_on_uninstall == 1)) {
            auto written = digest_of(data_in(exe_, r.data), "the installer");
            if (!written) return written.error();
            piece.written = *written;
            add_piece(std::move(piece));
        }
        progress_.advance(3);
    }
    if (recording_ && c > 0) MV_TRY(uninstaller_->finish_files());
    return {};
}

Status SectionRun::delete_files() {
    const unsigned c = static_cast<unsigned>(p_.file_deletes.size());
    std::vector<std::string> removed;
    for (unsigned i = 0; i < c; ++i) {
        progress_.item(lang_text(Text::removing_files), static_cast<int>(i), static_cast<int>(c));
        std::string target = loose_full_path(req_.game_folder, package_path(p_.file_deletes[i].path));
        if (fs_.file_exists(target)) {
            MV_TRY(fs_.set_normal_attributes(target));
            MV_TRY(fs_.remove_file(target));
            removed.push_back(target);
        }
        progress_.advance(3);
    }
    if (p_.header.install_mode == kUninstallerMode) MV_TRY(prune_mod_loader_folders(removed));
    return {};
}

// A Mod Loader mod is taken out with its folder: the folders its files were in go when they are
// left empty, up to the mod's own folder (never modloader\ itself).
Status SectionRun::prune_mod_loader_folders(const std::vector<std::string>& removed) {
    const std::string root = join_path(req_.game_folder, kModLoaderFolder);
    const std::string root_key = file_key(root) + "\\";
    std::vector<std::string> folders;
    for (const std::string& file : removed) {
        if (file_key(file).rfind(root_key, 0) != 0) continue;
        for (std::string folder = file.substr(0, file.find_last_of("\\/"));
             file_key(folder).size() > root_key.size() && file_key(folder).rfind(root_key, 0) == 0;
             folder = folder.substr(0, folder.find_last_of("\\/")))
            folders.push_back(folder);
    }
    // The deepest first, so a folder's subfolders have gone before it is looked at.
    std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    });
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    for (const std::string& folder : folders) {
        if (!fs_.folder_exists(folder)) continue;
        auto names = fs_.list_folder(folder);
        if (names && names->empty()) MV_TRY(fs_.remove_folder(folder));
    }
    return {};
}

Status SectionRun::write_mod_file(const std::string& relative, const std::function<Status(File&)>& fill) {
    const std::string target = loose_full_path(req_.game_folder, package_relative_path(relative));
    const std::string folder = target.substr(0, target.find_last_of('\\'));
    if (!fs_.folder_exists(folder)) MV_TRY(fs_.create_folders(folder));
    // The mod's folder is new; a file there already is one this run wrote (a name twice in the
    // package: the later one stands, as in an archive).
    if (fs_.file_exists(target)) MV_TRY(fs_.set_normal_attributes(target));
    auto f = fs_.open(target, OpenMode::create_truncate);
    if (!f) return f.error();
    MV_TRY(fill(**f));
    MV_TRY((*f)->close());
    if (recording_ && mod_files_written_.insert(file_key(target)).second)
        uninstaller_->added_file(LengthText::composed(relative));
    return {};
}

Status SectionRun::entries_as_mod_files() {
    const unsigned imports = static_cast<unsigned>(p_.img_imports.size());
    for (unsigned i = 0; i < imports; ++i) {
        const auto& r = p_.img_imports[i];
        progress_.item(lang_text(Text::importing), static_cast<int>(i), static_cast<int>(imports));
        const ImportName target = import_name(p_, req_, r.entry_name);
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
    if (recording_) MV_TRY(uninstaller_->finish_files());
    return {};
}

Status SectionRun::edit_text_files() {
    const unsigned c = static_cast<unsigned>(p_.text_edits.size());
    for (unsigned i = 0; i < c; ++i) {
        progress_.item(lang_text(Text::changing_text_files), static_cast<int>(i), static_cast<int>(c));
        auto reversed = apply_text_edit(fs_, req_.game_folder, p_.text_edits[i], recording_);
        if (!reversed) return reversed.error();
        if (recording_) MV_TRY(uninstaller_->writer().text_edit(*reversed));
        if (recording_ && pieces_on_) {
            // The file as the record left it, read once, when a rule needs it.
            std::optional<Lines> now;
            for (std::size_t j = 0; j < reversed->rules.size(); ++j) {
                const auto& rule = reversed->rules[j];
                const std::string line = until_nul(rule.pattern);
                if (line.empty()) continue;
                // A replace whose line already read as it wanted, or that found none, changed
                // nothing; the first still wants its line there (an earlier installation may have
                // written the same one), the second wrote nothing.
                if (rule.action == ActionCode::replace && until_nul(rule.new_text) == line) {
                    if (!now) {
                        auto lines = read_text_file(fs_, text_edit_path(req_.game_folder, *reversed));
                        if (!lines) return lines.error();
                        now = std::move(*lines);
                    }
                    if (std::find(now->begin(), now->end(), line) == now->end()) continue;
                }
                LedgerPiece piece;
                piece.kind = PieceKind::edit;
                piece.where = package_path(reversed->path);
                piece.what = line;
                piece.written = digest_of(line);
                if (rule.action == ActionCode::replace) {
                    piece.replaced = digest_of(until_nul(rule.new_text));
                    piece.original = {PieceOriginal::Kind::own, "text_edit", static_cast<int>(i), static_cast<int>(j), {}};
                }
                add_piece(std::move(piece));
            }
        }
        progress_.advance(1);
    }
    return {};
}

Status SectionRun::replace_settings_lines() {
    const unsigned c = static_cast<unsigned>(p_.settings_lines.size());
    std::vector<std::pair<DataFileKind, std::string>> results;
    for (unsigned i = 0; i < c; ++i) {
        const auto& r = p_.settings_lines[i];
        progress_.item(lang_text(Text::replacing_settings), static_cast<int>(i), static_cast<int>(c));
        const Result<DataFileKind> known = settings_line_kind(r, i);  // validate_package took it already
        if (!known) return known.error();
        const DataFileKind kind = *known;
        std::string text = until_nul(r.text);
        auto old = apply_vehicle_line(fs_, req_.game_folder, req_.chosen_model, kind, text, p_.header.install_mode);
        if (!old) return old.error();
        if (recording_ && old->find('\0') != std::string::npos)
            return make_error("the former " + data_file_path(kind) +
                              " line holds a zero byte, which the uninstaller could not restore");
        results.emplace_back(kind, *old);
        LedgerPiece piece;
        piece.kind = PieceKind::line;
        piece.where = ledger_line_where(kind);
        piece.what = req_.chosen_model;
        if (!old->empty()) {
            piece.replaced = digest_of(*old);
            int saved = 0;
            for (std::size_t k = 0; k + 1 < results.size(); ++k) saved += !results[k].second.empty();
            piece.original = {PieceOriginal::Kind::own, "settings_line", saved, 0, {}};
            auto line = compose_vehicle_line(req_.chosen_model, kind, text);
            if (recording_ && pieces_on_ && line) {
                piece.written = digest_of(*line);
                add_piece(std::move(piece));
            }
        }
        if (recording_ && old->empty()) {
            // Only a line that is now in the file was added; a vehicle without a line and without
            // a section to put one in got none, and its uninstaller has nothing to take away.
            auto line = compose_vehicle_line(req_.chosen_model, kind, text);
            if (line) {
                auto lines = read_text_file(fs_, join_path(req_.game_folder, data_file_path(kind)));
                if (!lines) return lines.error();
                if (std::find(lines->begin(), lines->end(), *line) != lines->end()) {
                    MV_TRY(uninstaller_->added_line(kind, *line));
                    if (pieces_on_) {
                        piece.written = digest_of(*line);
                        add_piece(std::move(piece));
                    }
                }
            }
        }
        progress_.advance(1);
    }
    // The lines put back follow the lines taken out (text-edit records, before them in the file).
    if (recording_)
        for (const auto& [kind, line] : results)
            if (!line.empty()) MV_TRY(uninstaller_->replaced_line(kind, line));
    return {};
}

Status SectionRun::go(EngineOutcome& out) {
    const auto& h = p_.header;
    out.install_mode = h.install_mode;
    if (mod_loader_)
        out.mod_loader_folder = loose_full_path(
            req_.game_folder, package_relative_path(std::string(kModLoaderFolder) + "\\" + mod_loader_->folder));
    int total = 5 * (h.count(CountField::img_import) + h.count(CountField::img_remove)) +
                3 * (h.count(CountField::file_copy) + h.count(CountField::file_delete)) +
                h.count(CountField::text_edit) + h.count(CountField::settings_line) + 5;
    progress_.begin(lang_text(Text::installing), lang_text(Text::importing), total);
    recording_ = records_uninstaller(h);
    if (recording_) {
        progress_.item(lang_text(Text::making_uninstaller), 0, 1);
        MV_TRY(create_uninstaller(out));
        progress_.advance(5);
    }
    if (h.install_mode == kUninstallerMode && req_.events) req_.events->removal_begun();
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
    MV_TRY(finish_entry_digests());
    if (uninstaller_file_ && pieces_on_) {
        // Behind the package the uninstaller's mark: what it wrote, so that it is known by what it
        // is, and a lost ledger can be made anew from the uninstallers.
        LedgerInstallation inst;
        inst.number = number_;
        inst.uninstaller = file_name_of(out.uninstaller);
        inst.mod_loader = mod_loader_ != nullptr;
        inst.pieces = pieces_;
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
    if (h.install_mode == kUninstallerMode && req_.shell && req_.shell->can_make_shortcuts()) {
        std::string links = links_folder_of(req_.shell);
        if (!links.empty()) {
            std::string link = links + "\\" + executable_stem(req_.executable) + ".lnk";
            if (fs_.file_exists(link)) MV_TRY(fs_.remove_file(link));
        }
    }
    if (req_.events) req_.events->changes_made();
    progress_.end();
    return {};
}

}  // namespace mv
