#include "install/engine.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <thread>

#include "archive/img.h"
#include "base/crc32.h"
#include "base/codepage.h"
#include "datafiles/data_file_check.h"
#include "datafiles/line_file.h"
#include "datafiles/model_names.h"
#include "datafiles/text_edit.h"
#include "datafiles/vehicle_lines.h"
#include "games/games.h"
#include "install/apps_entry.h"
#include "install/journal.h"
#include "install/ledger.h"
#include "install/ledger_removal.h"
#include "install/model_check.h"
#include "install/messages.h"
#include "install/mod_loader.h"
#include "language/extra_texts.h"
#include "language/language.h"
#include "package/package.h"
#include "package/paths.h"
#include "package/stub.h"

namespace mv {
namespace {

// The archive path of a record joined to the game folder: a backslash only when the folder is
// longer than three characters, so "C:\" is not followed by a second one.
std::string archive_full_path(const std::string& game_folder, const std::string& archive) {
    return game_folder.size() > 3 ? game_folder + "\\" + archive : game_folder + archive;
}

// Loose files always get a backslash after the folder, as typed.
std::string loose_full_path(const std::string& game_folder, const std::string& path) {
    return game_folder + "\\" + path;
}

// Paths in a package are in the ANSI code page of the system that made it; the core's are UTF-8.
std::string package_path(const LengthText& t) { return package_relative_path(t.text()); }

// The uninstaller an installation for the chosen model writes.
std::string uninstaller_path_for(const EngineRequest& req) {
    return marvenko_folder(req.game_folder) + "\\Uninstall " + executable_stem(req.executable) + " " +
           cp1251_to_utf8(req.chosen_model) + ".exe";
}

// An installer package that changes something is installed with an uninstaller.
bool records_uninstaller(const PackageHeader& h) {
    return h.install_mode == kInstallerMode &&
           (h.count(CountField::img_import) || h.count(CountField::file_copy) || h.count(CountField::text_edit) ||
            h.count(CountField::settings_line));
}

// The uninstaller as it is written during an installation.
class UninstallerWriter {
public:
    UninstallerWriter(File& out, std::uint64_t package_offset, const PackageHeader& installer_header,
                      const std::string& chosen_model, int game_index)
        : out_(out), offset_(package_offset), header_(installer_header), writer_(out, package_offset, game_index) {
        header_.model_name.set(chosen_model);
        header_.install_mode = kUninstallerMode;
        // Provisional counts; each is final when its section turns out empty.
        const auto& c = installer_header.counts;
        header_.counts = {c[0], 0, 0, c[2], c[4], c[5]};
    }

    Status head(File& exe) {
        MV_TRY(copy_bytes(ByteSource::of(exe, 0, offset_), out_, 0, "the installer"));
        return writer_.header(header_);
    }
    PackageWriter& writer() { return writer_; }
    // How many records of each kind are written so far: the index of the next one.
    int entries_saved() const { return entries_saved_; }
    int files_saved() const { return files_saved_; }

    Status saved_entry(const LengthText& archive, const std::string& name, ImgSession& img) {
        const std::string key = entry_name_text(name);
        auto index = img.find(key);
        const std::uint64_t size = std::uint64_t(img.entries()[*index].size) * kImgSectorSize;
        auto pull = [&img, key](std::uint64_t at, std::uint8_t* out, std::size_t n) { return img.read(key, at, out, n); };
        MV_TRY(writer_.img_import(archive, name, ByteSource::pulled(size, pull),
                                  "the saved archive entry \"" + cp1251_to_utf8(key) + "\""));
        ++entries_saved_;
        return {};
    }
    void added_entry(const LengthText& archive, const std::string& name) {
        added_entries_.push_back({archive, name});
    }
    Status finish_entries() {
        for (const auto& r : added_entries_) MV_TRY(writer_.img_remove(r.archive_path, r.entry_name));
        MV_TRY(count(CountField::img_import, entries_saved_));
        return count(CountField::img_remove, static_cast<std::uint16_t>(added_entries_.size()));
    }

    Status saved_file(const LengthText& path, FileSystem& fs, const std::string& target) {
        auto f = fs.open(target, OpenMode::read);
        if (!f) return f.error();
        auto size = (*f)->size();
        if (!size) return size.error();
        if (*size > kMaxDataSize) return make_error("\"" + target + "\" is too large to be saved for the uninstaller");
        auto pull = [&f](std::uint64_t at, std::uint8_t* out, std::size_t n) { return (*f)->read_at(at, out, n); };
        MV_TRY(writer_.file_copy(path, ByteSource::pulled(*size, pull), 1, "the saved file \"" + target + "\""));
        ++files_saved_;
        return {};
    }
    void added_file(const LengthText& path) { added_files_.push_back({path}); }
    Status finish_files() {
        MV_TRY(count(CountField::file_copy, files_saved_));
        MV_TRY(count(CountField::file_delete, static_cast<std::uint16_t>(added_files_.size())));
        for (const auto& r : added_files_) MV_TRY(writer_.file_delete(r.path));
        return {};
    }

    Status added_line(DataFileKind kind, const std::string& line) {
        TextEditRecord r;
        r.path = LengthText::composed(data_file_path(kind));
        r.rules.push_back({MatchCode::equals, ActionCode::remove, line + '\0', ""});
        MV_TRY(writer_.text_edit(r));
        ++lines_added_;
        return {};
    }
    Status finish_lines(const std::vector<std::pair<DataFileKind, std::string>>& replaced, std::uint16_t text_edits) {
        std::uint16_t n = 0;
        for (const auto& [kind, line] : replaced) {
            if (line.empty()) continue;
            MV_TRY(writer_.settings_line({data_file_number(kind), line + '\0'}));
            ++n;
        }
        MV_TRY(count(CountField::settings_line, n));
        return count(CountField::text_edit, static_cast<std::uint16_t>(text_edits + lines_added_));
    }

private:
    Status count(CountField f, std::uint16_t value) {
        return rewrite_count(out_, offset_, header_.description_length(), f, value);
    }

    File& out_;
    std::uint64_t offset_;
    PackageHeader header_;
    PackageWriter writer_;
    // Entries and files the installation adds: listed after what it saved, once that is known.
    std::vector<ImgRemoveRecord> added_entries_;
    std::vector<FileDeleteRecord> added_files_;
    std::uint16_t entries_saved_ = 0, files_saved_ = 0, lines_added_ = 0;
};

// The entry an import record is put as: renamed for the chosen model (the package model's model
// file, texture dictionary and numbered dictionaries become the chosen model's; whole names,
// compared with case), and a tuning part moved to the chosen vehicle's slot. The uninstaller saves
// or removes the entry under that name, or the part would outlive the removal.
struct ImportName {
    std::string name;  // as the directory field takes it
    std::string text;  // up to its first NUL
    bool import = true;  // false: a tuning part the chosen vehicle has no slot for
};

ImportName import_name(const PackageContents& p, const EngineRequest& req, const std::string& raw_name) {
    const std::string text = entry_name_text(raw_name);
    RenamedEntry r = rename_entry(text, p.header.model_name.text(), req.chosen_model, req.game_index, true);
    if (r.name == text) return {raw_name, text, r.import};
    const bool nul_terminated = game_traits(req.game_index).entry_names == EntryNameForm::nul_terminated;
    return {nul_terminated ? r.name + '\0' : fixed_entry_name(r.name), r.name, r.import};
}

// Everything about the package that must hold before the first change.
std::optional<EngineFailure> preflight(FileSystem& fs, const EngineRequest& req, const PackageContents& p) {
    auto refuse = [](const std::string& why, ErrorCode code = ErrorCode::failed) {
        return EngineFailure{engine_message_refused(why), code};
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
        auto img = ImgSession::open(fs, full, ImgSession::Access::read, ImgOptions{req.game_index});
        if (!img) return refuse(img.message());
        // An archive the game could no longer read whole is refused now, not half-way.
        if (Status room = (*img)->check_room(archive.second); !room)
            return refuse(room.message(), room.error().code);
    }
    if (auto problem = check_package_text_files(fs, req.game_folder, p, req.chosen_model)) {
        if (problem->no_access) return EngineFailure{text_file_access_message(problem->path), ErrorCode::no_access};
        return refuse(problem->reason);
    }
    return std::nullopt;
}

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

// An entry name with a character no file name holds on Windows cannot be a file.
bool usable_file_name(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (!file_name_character(c)) return false;
    return true;
}

// Everything about an installation as a Mod Loader mod that must hold before the first change.
std::optional<EngineFailure> preflight_mod_loader(FileSystem& fs, const EngineRequest& req, const PackageContents& p,
                                                  ModLoaderPlan& plan) {
    auto refuse = [](const std::string& why) { return EngineFailure{engine_message_refused(why)}; };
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

class Run {
public:
    // `fs` is the journal, or a view of it that sends the game's files to the copies the game
    // reads (install/virtual_store.h).
    Run(const EngineRequest& req, FileSystem& fs, JournalFileSystem& journal, File& exe, const PackageContents& p,
        std::uint64_t exe_size, const ModLoaderPlan* mod_loader = nullptr)
        : req_(req), fs_(fs), journal_(journal), exe_(exe), p_(p), progress_(req.progress, exe_size),
          mod_loader_(mod_loader) {}

    Status go(EngineOutcome& out);
    // What the installation wrote, for the ledger; `ledger` tells whose content each piece replaced.
    void record_pieces(const Ledger* ledger) {
        ledger_ = ledger;
        pieces_on_ = true;
    }
    const std::vector<LedgerPiece>& pieces() const { return pieces_; }

private:
    void add_piece(LedgerPiece piece);
    // The installer's bytes of an entry as the archive takes them, digested on the way.
    ByteSource digested_entry(const LedgerPiece& piece, const DataRef& data);
    Status finish_entry_digests();
    Status folders_made(const std::string& relative_file);
    Status create_uninstaller(EngineOutcome& out);
    // The package's sections in their order, each applied with the undo of it recorded.
    Status put_entries();             // archive entries put in (replaced or added)
    Status remove_entries();          // archive entries taken out
    Status copy_files();              // loose files written
    Status delete_files();            // loose files deleted
    Status edit_text_files();         // text-edit rules
    Status replace_settings_lines();  // the vehicle's data lines
    Status mod_loader_files();
    Status write_mod_file(const std::string& relative, const std::function<Status(File&)>& fill,
                          std::set<std::string>& written);
    Status prune_mod_loader_folders(const std::vector<std::string>& removed);
    Result<ImgSession*> archive(const LengthText& path);

    const EngineRequest& req_;
    FileSystem& fs_;
    JournalFileSystem& journal_;
    File& exe_;
    const PackageContents& p_;
    Progress progress_;
    bool recording_ = false;
    std::unique_ptr<File> uninstaller_file_;
    std::unique_ptr<UninstallerWriter> uninstaller_;
    // One session per archive file, however the package spells its path.
    std::map<std::string, std::unique_ptr<ImgSession>> archives_;
    const ModLoaderPlan* mod_loader_;
    bool pieces_on_ = false;
    const Ledger* ledger_ = nullptr;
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

ByteSource Run::digested_entry(const LedgerPiece& piece, const DataRef& data) {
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
Status Run::finish_entry_digests() {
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
void Run::add_piece(LedgerPiece piece) {
    for (auto& p : pieces_)
        if (same_place(p, piece)) {
            p.written = piece.written;
            return;
        }
    piece.from = ledger_ ? ledger_->owner_of(piece, piece.replaced == ContentDigest{} && piece.original.kind ==
                                                               PieceOriginal::Kind::absent
                                                           ? std::nullopt
                                                           : std::optional<ContentDigest>(piece.replaced))
                         : 0;
    pieces_.push_back(std::move(piece));
}

// The folders a loose file needs that are not there yet, each a piece of its own.
Status Run::folders_made(const std::string& relative_file) {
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

Result<ImgSession*> Run::archive(const LengthText& path) {
    std::string full = archive_full_path(req_.game_folder, package_path(path));
    auto it = archives_.find(file_key(full));
    if (it != archives_.end()) return it->second.get();
    auto s = open_archive_for_changes(fs_, full, req_.game_index);
    if (!s) return s.error();
    ImgSession* raw = s->get();
    archives_.emplace(file_key(full), std::move(*s));
    return raw;
}

Status Run::create_uninstaller(EngineOutcome& out) {
    std::string folder = marvenko_folder(req_.game_folder);
    if (!fs_.folder_exists(folder)) MV_TRY(fs_.create_folders(folder));
    std::string stem = executable_stem(req_.executable);
    std::string model = cp1251_to_utf8(req_.chosen_model);
    out.uninstaller = uninstaller_path_for(req_);
    if (fs_.file_exists(out.uninstaller)) (void)fs_.set_normal_attributes(out.uninstaller);
    auto f = fs_.open(out.uninstaller, OpenMode::create_truncate);
    if (!f) return f.error();
    uninstaller_file_ = std::move(*f);
    PackageHeader header = p_.header;
    if (mod_loader_) {
        // Its uninstaller deletes the files it wrote, and that is all: no entry, line or file of
        // the game's is saved or put back.
        header.counts = {};
        header.count(CountField::file_copy) = static_cast<std::uint16_t>(
            std::min<std::size_t>(0xFFFF, p_.img_imports.size() + p_.file_copies.size() + 1));
    }
    uninstaller_ = std::make_unique<UninstallerWriter>(*uninstaller_file_, req_.package_offset, header,
                                                       req_.chosen_model, req_.game_index);
    MV_TRY(uninstaller_->head(exe_));
    for (const auto& t : p_.thumbnails)
        MV_TRY(uninstaller_->writer().thumbnail(t.extension, data_in(exe_, t.data)));

    // The Start-menu shortcut: failures here do not stop the installation.
    if (req_.shell && req_.shell->can_make_shortcuts()) {
        std::string links = links_folder_of(req_.shell);
        if (!links.empty()) {
            bool ok = fs_.folder_exists(links) || fs_.create_folders(links).is_ok();
            std::string link = links + "\\Uninstall " + stem + " " + model + ".lnk";
            // The shell writes the link itself: the journal keeps what was there before it does.
            if (ok) MV_TRY(journal_.before_outside_change(link));
            if (ok && req_.shell->create_shortcut(link, out.uninstaller, folder)) out.shortcut = link;
        }
    }
    return {};
}

Status Run::put_entries() {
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

Status Run::remove_entries() {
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

Status Run::copy_files() {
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

Status Run::delete_files() {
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
Status Run::prune_mod_loader_folders(const std::vector<std::string>& removed) {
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

Status Run::write_mod_file(const std::string& relative, const std::function<Status(File&)>& fill,
                           std::set<std::string>& written) {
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
    if (recording_ && written.insert(file_key(target)).second)
        uninstaller_->added_file(LengthText::composed(relative));
    return {};
}

Status Run::mod_loader_files() {
    std::set<std::string> written;
    const unsigned imports = static_cast<unsigned>(p_.img_imports.size());
    for (unsigned i = 0; i < imports; ++i) {
        const auto& r = p_.img_imports[i];
        progress_.item(lang_text(Text::importing), static_cast<int>(i), static_cast<int>(imports));
        const ImportName target = import_name(p_, req_, r.entry_name);
        if (target.import) {
            auto fill = [&](File& f) { return copy_bytes(data_in(exe_, r.data), f, 0, "the installer"); };
            MV_TRY(write_mod_file(mod_loader_->relative(std::string(kModLoaderEntryFolder) + "\\" + target.text), fill,
                                  written));
        }
        progress_.advance(5);
    }
    const unsigned copies = static_cast<unsigned>(p_.file_copies.size());
    for (unsigned i = 0; i < copies; ++i) {
        const auto& r = p_.file_copies[i];
        progress_.item(lang_text(Text::copying), static_cast<int>(i), static_cast<int>(copies));
        auto fill = [&](File& f) { return copy_bytes(data_in(exe_, r.data), f, 0, "the installer"); };
        MV_TRY(write_mod_file(mod_loader_->relative(r.path.text()), fill, written));
        progress_.advance(3);
    }
    if (!mod_loader_->readme.empty()) {
        progress_.item(lang_text(Text::replacing_settings), 0, 1);
        auto fill = [&](File& f) { return f.write_at(0, mod_loader_->readme.data(), mod_loader_->readme.size()); };
        MV_TRY(write_mod_file(mod_loader_->relative(mod_loader_->readme_name()), fill, written));
    }
    progress_.advance(1);
    if (recording_) MV_TRY(uninstaller_->finish_files());
    return {};
}

Status Run::edit_text_files() {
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

Status Run::replace_settings_lines() {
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
    if (recording_ && c > 0) MV_TRY(uninstaller_->finish_lines(results, p_.header.count(CountField::text_edit)));
    return {};
}

Status Run::go(EngineOutcome& out) {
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
    if (h.install_mode == kUninstallerMode && req_.window) req_.window->set_finished_text(lang_text(Text::removed));
    if (mod_loader_) {
        MV_TRY(mod_loader_files());
    } else {
        MV_TRY(put_entries());
        MV_TRY(remove_entries());
        MV_TRY(copy_files());
        MV_TRY(delete_files());
        MV_TRY(edit_text_files());
        MV_TRY(replace_settings_lines());
    }
    out.toolbar_a_position = p_.toolbar_a.data.offset - 4;
    out.toolbar_b_position = p_.toolbar_b.data.offset - 4;
    if (recording_) {
        MV_TRY(uninstaller_->writer().toolbar(data_in(exe_, p_.toolbar_a.data)));
        MV_TRY(uninstaller_->writer().toolbar(data_in(exe_, p_.toolbar_b.data)));
    }
    for (auto& [path, img] : archives_) MV_TRY(img->close());
    MV_TRY(finish_entry_digests());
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
    if (req_.window) req_.window->hide_change_button();
    progress_.end();
    return {};
}

}  // namespace

std::string executable_stem(const std::string& executable_path) {
    const std::string name = file_name_of(executable_path);
    return name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
}

std::optional<Text> check_game_folder(FileSystem& fs, const std::string& edit_text, int game_index) {
    if (edit_text.empty()) return Text::no_folder;
    const GameRecord* game = game_record(game_index);
    if (!game) return Text::no_game;
    std::string path = edit_text.size() > 3 ? edit_text + "\\" : edit_text;
    path += game->img_archive;
    if (fs.file_exists(path)) return std::nullopt;
    return Text::no_game;
}

std::string links_folder_of(Shell* shell) {
    if (!shell || !shell->can_make_shortcuts()) return {};
    auto programs = shell->special_folder(SpecialFolder::programs);
    if (!programs) return {};
    return *programs + "\\Marvenko";
}

namespace {

// Recovery by a run that holds the folder's lock.
RecoveryNotice recover_locked(FileSystem& fs, const std::string& game_folder, const std::string& links_folder,
                              const std::string& shadow_folder) {
    RecoveryNotice notice;
    Recovery r = recover_game_folder(fs, game_folder, links_folder, shadow_folder);
    if (!r.kept.empty() || !r.problem.empty()) {
        std::string where;
        for (const auto& k : r.kept) where += (where.empty() ? "" : "\n") + k;
        if (where.empty()) where = marvenko_folder(game_folder);
        notice.failed = true;
        notice.message = extra_text(ExtraText::interrupted_undo_failed, where);
        if (!r.problem.empty()) notice.message += "\n\n" + r.problem;
        return notice;
    }
    if (r.undone > 0) notice.message = extra_text(ExtraText::interrupted_undone);
    return notice;
}

}  // namespace

RecoveryNotice recover_interrupted_run(FileSystem& fs, const std::string& game_folder, Shell* shell, int lock_wait_ms) {
    RecoveryNotice notice;
    // Nothing a run left (no Marvenko folder): the folder is not locked at all, so a look from a
    // player who may not write it (a game under Program Files) costs nothing.
    const bool journals = has_journals(fs, game_folder);
    if (!journals && !fs.folder_exists(marvenko_folder(game_folder))) return notice;
    auto lock = lock_game_folder(fs, game_folder, lock_wait_ms);
    if (!lock) {
        if (lock.error().is(ErrorCode::busy)) {
            notice.failed = true;
            notice.busy = true;
            notice.message = extra_text(ExtraText::folder_busy);
        } else if (journals) {
            notice.failed = true;
            notice.message = extra_text(ExtraText::interrupted_undo_failed, marvenko_folder(game_folder)) + "\n\n" +
                             lock.message();
        }
        return notice;
    }
    return recover_locked(fs, game_folder, links_folder_of(shell),
                          virtual_store_path(virtual_store_places(shell), game_folder));
}

namespace {

// The files a run of the package changes, each once however it is spelt (key -> path).
std::map<std::string, std::string> run_targets(const EngineRequest& req, const PackageContents& p) {
    std::map<std::string, std::string> targets;
    auto add = [&](const std::string& path) { targets.emplace(file_key(path), path); };
    if (req.mod_loader) return targets;
    for (const auto& r : p.img_imports) add(archive_full_path(req.game_folder, package_path(r.archive_path)));
    for (const auto& r : p.img_removes) add(archive_full_path(req.game_folder, package_path(r.archive_path)));
    for (const auto& r : p.file_copies) add(loose_full_path(req.game_folder, package_path(r.path)));
    for (const auto& r : p.file_deletes) add(loose_full_path(req.game_folder, package_path(r.path)));
    for (const auto& r : p.text_edits) add(text_edit_path(req.game_folder, r));
    for (const auto& r : p.settings_lines)
        if (auto kind = data_file_kind(r.file_type)) add(join_path(req.game_folder, data_file_path(*kind)));
    return targets;
}

// A link, junction or other reparse point on the way to anything the run writes, before the
// first change: the run is refused, naming it. (Every change checks again as it is made.)
Status check_no_links(FileSystem& real, const EngineRequest& req, const PackageContents& p) {
    auto targets = run_targets(req, p);
    targets.emplace("", marvenko_folder(req.game_folder) + "\\undo.journal");
    if (records_uninstaller(p.header)) targets.emplace("", uninstaller_path_for(req));
    if (req.mod_loader) targets.emplace("", join_path(req.game_folder, std::string(kModLoaderFolder) + "\\new"));
    for (const auto& [key, path] : targets) {
        auto link = real.link_below(req.game_folder, path);
        if (!link) return link.error();
        if (!link->empty())
            return make_error(extra_text(ExtraText::link_in_game_folder, "\"" + *link + "\""), ErrorCode::link);
    }
    return {};
}

// Every existing file the package changes must open for writing (a read-only flag is what the run
// clears anyway), and every folder a new file goes into must take one: a scratch file made and
// removed through the journal shows it. The first refusal comes back with its kind. A file
// another program holds (the running game) is refused here, before anything changes, once the
// file system has waited for it a few seconds.
Status check_write_access(FileSystem& real, FileSystem& journal, const EngineRequest& req, const PackageContents& p) {
    std::map<std::string, std::string> targets = run_targets(req, p);
    std::map<std::string, std::string> folders;
    if (req.mod_loader) {
        // Everything goes into a new folder under modloader\: modloader\ must take it.
        const std::string mods = join_path(req.game_folder, kModLoaderFolder);
        if (real.folder_exists(mods)) folders.emplace(file_key(mods), mods);
    }
    for (const auto& [key, path] : targets) {
        if (!real.file_exists(path)) {
            // The nearest folder that is there already takes the new file, or the folders for it.
            std::string folder = path;
            do {
                std::size_t cut = folder.find_last_of("\\/");
                if (cut == std::string::npos || cut == 0) break;
                folder.resize(cut);
            } while (!real.folder_exists(folder));
            if (real.folder_exists(folder)) folders.emplace(file_key(folder), folder);
            continue;
        }
        auto f = real.open(path, OpenMode::read_write);
        if (!f && f.error().is(ErrorCode::access_denied)) {
            (void)real.set_normal_attributes(path);
            f = real.open(path, OpenMode::read_write);
        }
        if (!f) {
            if (f.error().is(ErrorCode::access_denied) || f.error().is(ErrorCode::in_use)) return f.error();
            continue;  // other troubles are the checks' and the run's to report
        }
        (void)(*f)->close();
    }
    for (const auto& [key, folder] : folders) {
        std::string probe;
        for (int i = 0; i < 16 && (probe.empty() || real.file_exists(probe)); ++i)
            probe = folder + "\\marvenko-probe" + std::to_string(i) + ".tmp";
        auto f = journal.open(probe, OpenMode::create_exclusive);
        if (!f) {
            if (f.error().is(ErrorCode::access_denied)) return f.error();
            continue;
        }
        (void)(*f)->close();
        f->reset();
        MV_TRY(journal.remove_file(probe));
    }
    return {};
}

// A package read from a program file of its own (an earlier installation's uninstaller).
struct LoadedPackage {
    std::unique_ptr<File> file;
    std::uint64_t size = 0;
    StubInfo stub;
    PackageContents contents;
};

Result<LoadedPackage> load_program_package(FileSystem& fs, const std::string& path) {
    LoadedPackage out;
    auto stub = find_stub_constants(fs, path);
    if (!stub) return stub.error();
    if (stub->package_offset <= 0) return make_error("it carries no package");
    out.stub = *stub;
    auto f = fs.open(path, OpenMode::read);
    if (!f) return f.error();
    out.file = std::move(*f);
    auto size = out.file->size();
    if (!size) return size.error();
    out.size = *size;
    auto contents = read_package(*out.file, static_cast<std::uint64_t>(stub->package_offset), stub->game_index);
    if (!contents) return contents.error();
    if (contents->header.install_mode != kUninstallerMode) return make_error("it is not an uninstaller");
    out.contents = std::move(*contents);
    return out;
}


// The request of a removal by the uninstaller at `path` (its package at `offset`) made inside
// `req`'s run; `shown`: with the run's window and progress.
EngineRequest removal_request(const EngineRequest& req, const std::string& path, std::uint64_t offset, int game_index,
                              const PackageContents& p, bool shown) {
    EngineRequest removal = req;
    removal.executable = path;
    removal.package_offset = offset;
    removal.game_index = game_index;
    removal.chosen_model = p.header.model_name.text();
    removal.mod_loader = false;
    if (!shown) {
        removal.window = nullptr;
        removal.progress = nullptr;
    }
    return removal;
}

// Takes out an installation the ledger lists, in the run's journal, reading the originals from its
// uninstaller (`removal.executable`, open as `file`). A Mod Loader mod only deletes the files it
// wrote into its own folder: its uninstaller does that as it always did. A refusal of its checks
// comes back in `refused`, with nothing changed.
Status remove_listed(FileSystem& view, JournalFileSystem& journal, const EngineRequest& removal, Ledger& ledger,
                     int number, File& file, std::uint64_t size, const PackageContents& p,
                     std::vector<std::string>& kept, std::optional<EngineFailure>& refused) {
    LedgerInstallation* inst = ledger.find(number);
    refused = preflight(view, removal, p);
    if (refused) return {};
    if (inst->mod_loader) {
        Run run(removal, view, journal, file, p, size);
        EngineOutcome ignored;
        MV_TRY(run.go(ignored));
        inst->installed = false;
        return {};
    }
    Progress progress(removal.progress, size);
    progress.begin(lang_text(Text::installing), lang_text(Text::removing_files),
                   static_cast<int>(inst->pieces.size()) + 1);
    if (removal.window) removal.window->set_finished_text(lang_text(Text::removed));
    auto report = remove_installation(view, removal.game_folder, ledger, number, file, p, removal.game_index,
                                      executable_stem(removal.executable), progress);
    if (!report) return report.error();
    kept.insert(kept.end(), report->kept.begin(), report->kept.end());
    // Its Start-menu link goes with it, and the program's folder of links when it is left empty.
    const std::string links = links_folder_of(removal.shell);
    if (!links.empty()) {
        const std::string link = links + "\\" + executable_stem(removal.executable) + ".lnk";
        if (journal.file_exists(link)) MV_TRY(journal.remove_file(link));
    }
    if (removal.window) removal.window->hide_change_button();
    progress.end();
    return {};
}

// Uninstallers of removed installations still on the disk (a removal that could not delete its
// own program, a running one on Windows) go at the next run: the ledger says they are used up.
void delete_used_uninstallers(FileSystem& fs, const std::string& game_folder, const Ledger& ledger) {
    for (const auto& i : ledger.installations) {
        if (i.installed) continue;
        const std::string path = marvenko_folder(game_folder) + "\\" + i.uninstaller;
        if (!fs.regular_file(path) || ledger.installed_named(i.uninstaller)) continue;
        auto d = file_digest(fs, path);
        if (d && *d && **d == i.uninstaller_digest) (void)fs.remove_file(path);
    }
}

// The Start-menu folder of the program's links goes when the last link in it has.
void remove_empty_links_folder(FileSystem& fs, Shell* shell) {
    const std::string links = links_folder_of(shell);
    if (links.empty() || !fs.folder_exists(links)) return;
    auto names = fs.list_folder(links);
    if (names && names->empty()) (void)fs.remove_folder(links);
}

// The game's files a run of the package changes, with those of an earlier installation's
// uninstaller that the run takes out first (see apply_package).
std::vector<std::string> files_changed(FileSystem& real, const EngineRequest& req, const PackageContents& p) {
    std::vector<std::string> out;
    for (const auto& [key, path] : run_targets(req, p)) out.push_back(path);
    const std::string earlier_path = uninstaller_path_for(req);
    if (records_uninstaller(p.header) && real.file_exists(earlier_path)) {
        if (auto earlier = load_program_package(real, earlier_path)) {
            const EngineRequest removal =
                removal_request(req, earlier_path, static_cast<std::uint64_t>(earlier->stub.package_offset),
                                earlier->stub.game_index, earlier->contents, false);
            for (const auto& [key, path] : run_targets(removal, earlier->contents)) out.push_back(path);
        }
    }
    return out;
}

// Copies the game reads in place of files the run changes: refused unless the request says to
// change the copies, and then never through a link below the store's copy of the game folder.
std::optional<EngineFailure> check_shadows(FileSystem& real, const EngineRequest& req,
                                           const std::vector<VirtualStoreShadow>& shadows,
                                           const std::string& shadow_folder) {
    if (shadows.empty()) return std::nullopt;
    if (!req.use_virtual_store) {
        EngineFailure f{engine_message_refused(
            extra_text(ExtraText::virtual_store_copies, describe_virtual_store_shadows(shadows)))};
        f.refused = true;
        f.code = ErrorCode::virtual_store;
        for (const auto& s : shadows) f.shadows.push_back(s.shadow);
        return f;
    }
    for (const auto& s : shadows) {
        auto link = real.link_below(shadow_folder, s.shadow);
        if (link && link->empty()) continue;
        EngineFailure f{engine_message_refused(!link ? link.message()
                                                     : extra_text(ExtraText::link_in_game_folder, "\"" + *link + "\"")),
                        link ? ErrorCode::link : ErrorCode::failed};
        f.refused = true;
        return f;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> uninstaller_game_folder(const std::string& uninstaller_path) {
    std::size_t name = uninstaller_path.find_last_of("\\/");
    if (name == std::string::npos) return std::nullopt;
    std::string folder = uninstaller_path.substr(0, name);
    std::size_t up = folder.find_last_of("\\/");
    if (up == std::string::npos || file_key(folder.substr(up + 1)) != "marvenko") return std::nullopt;
    return folder.substr(0, up);
}

EngineResult apply_package(const EngineRequest& request) {
    // The run writes the model into entry names, data lines and the uninstaller's header, all of
    // them Windows-1251 bytes; Mod Loader's checks and the list of programs take the request's text.
    EngineRequest req = request;
    req.chosen_model = utf8_to_cp1251(request.chosen_model);
    FileSystem& real = *req.fs;
    auto exe = real.open(req.executable, OpenMode::read);
    auto refusal = [](const Error& e) {
        EngineFailure f{engine_message_refused(e.is(ErrorCode::busy)     ? extra_text(ExtraText::folder_busy)
                                               : e.is(ErrorCode::in_use) ? extra_text(ExtraText::file_in_use, e.message)
                                                                         : e.message)};
        f.code = e.code;
        f.refused = true;
        return f;
    };
    if (!exe) return refusal(exe.error());
    auto exe_size = (*exe)->size();
    if (!exe_size) return refusal(exe_size.error());
    // The whole package is read and checked before anything changes.
    auto contents = req.package ? Result<PackageContents>(*req.package) : read_package(**exe, req.package_offset, req.game_index);
    if (!contents) return refusal(contents.error());
    // Its paths stay inside the game folder before any of them is looked at there (the access
    // check below tries each target's folder).
    if (Status valid = validate_package(*contents); !valid) return refusal(valid.error());
    if (auto model = unloadable_model_file(**exe, *contents, req.game_index)) return refusal(make_error(*model));
    const bool removal = contents->header.install_mode == kUninstallerMode;
    // An uninstaller in a game's Marvenko folder removes from that game only.
    const std::string home = req.uninstaller_home.empty() ? req.executable : req.uninstaller_home;
    if (removal) {
        auto own = uninstaller_game_folder(home);
        if (own && file_key(*own) != file_key(req.game_folder))
            return refusal(make_error(extra_text(ExtraText::uninstaller_other_game, *own)));
    }

    // One run at a time on a game folder, from the first look into it to the last change: the
    // lock is made in the folder, which must be there (a missing one is not made for it).
    if (!real.folder_exists(req.game_folder))
        return refusal(make_error("the game folder \"" + req.game_folder + "\" is not there"));
    auto lock = lock_game_folder(real, req.game_folder, req.lock_wait_ms);
    if (!lock) return refusal(lock.error());

    if (Status linked = check_no_links(real, req, *contents); !linked) return refusal(linked.error());
    // What an interrupted run left is put back before anything else happens to the folder.
    const std::string links = links_folder_of(req.shell);
    const VirtualStorePlaces places = virtual_store_places(req.shell);
    const std::string shadow_folder = virtual_store_path(places, req.game_folder);
    RecoveryNotice notice = recover_locked(real, req.game_folder, links, shadow_folder);
    if (notice.failed) return EngineFailure{notice.message, ErrorCode::failed, true};
    if (!notice.message.empty() && req.window) req.window->notify(notice.message);

    // The ledger of installations decides what a removal puts back; one that cannot be read
    // stops the run, since guessing could put back the wrong things.
    auto read = read_ledger(real, req.game_folder);
    if (!read) return refusal(read.error());
    Ledger ledger = read->value_or(Ledger{});
    delete_used_uninstallers(real, req.game_folder, ledger);
    // The installation this uninstaller takes out, when the ledger lists it.
    int listed = 0;
    std::optional<ContentDigest> own_digest;
    if (removal) {
        auto digest = file_digest(real, req.executable);
        if (!digest) return refusal(digest.error());
        own_digest = *digest;
        const std::string name = file_name_of(home);
        const LedgerInstallation* mine = ledger.of_uninstaller(name, **digest);
        if ((mine && !mine->installed) || (!mine && ledger.installed_named(name)))
            return refusal(make_error(extra_text(ExtraText::uninstaller_used)));
        if (mine) listed = mine->number;
    }

    // The game reads the user's VirtualStore copies of its files in place of the files: found now,
    // after recovery has put back any copy an interrupted run changed.
    const std::vector<VirtualStoreShadow> shadows =
        find_virtual_store_shadows(real, places, files_changed(real, req, *contents));
    if (auto refused_copies = check_shadows(real, req, shadows, shadow_folder)) return *refused_copies;

    ShadowFileSystem real_view(real, shadows, shadow_folder);
    JournalFileSystem journal(real, req.game_folder);
    journal.set_links_folder(links);
    journal.set_shadow_folder(shadow_folder);
    ShadowFileSystem view(journal, shadows, shadow_folder);
    // Whether this user may change the folder at all: the journal is the first thing the run
    // writes there, and each file the package changes must open for writing.
    if (Status begun = journal.begin(); !begun) return refusal(begun.error());
    if (Status writable = check_write_access(real_view, view, req, *contents); !writable) {
        EngineFailure f = refusal(writable.error());
        if (Status undone = journal.roll_back(); !undone) {
            f.refused = false;
            f.restore_failed = true;
        }
        return f;
    }
    EngineOutcome outcome;
    outcome.recovery_notice = notice.message;
    std::optional<EngineFailure> refused;
    Status s;
    std::vector<std::string> kept;
    bool ledger_changed = false;
    // The run's files (archives, uninstallers) are closed when each part ends, before anything is
    // put back: Windows lets no one write to a file another handle holds open for writing.
    if (records_uninstaller(contents->header)) {
        // The same mod installed for the same model before: its uninstaller takes it out first,
        // or the new uninstaller would keep the modded files as the originals.
        const std::string earlier_path = uninstaller_path_for(req);
        const LedgerInstallation* earlier_listed = ledger.installed_named(file_name_of(earlier_path));
        if (real.file_exists(earlier_path)) {
            auto earlier = load_program_package(real, earlier_path);
            auto digest = file_digest(real, earlier_path);
            if (!earlier) {
                refused = EngineFailure{engine_message_refused(
                    "an earlier installation of this mod left the uninstaller \"" + earlier_path +
                    "\", which cannot be used (" + earlier.message() +
                    "). Run it, or delete it if the mod is no longer installed.")};
            } else if (earlier_listed && digest && *digest && **digest == earlier_listed->uninstaller_digest) {
                const EngineRequest removal = removal_request(
                    req, earlier_path, static_cast<std::uint64_t>(earlier->stub.package_offset),
                    earlier->stub.game_index, earlier->contents, false);
                s = remove_listed(view, journal, removal, ledger, earlier_listed->number, *earlier->file, earlier->size,
                                  earlier->contents, kept, refused);
                ledger_changed = true;
            } else if (!earlier_listed && !ledger.of_uninstaller(file_name_of(earlier_path), digest && *digest ? **digest : ContentDigest{})) {
                const EngineRequest removal_req = removal_request(
                    req, earlier_path, static_cast<std::uint64_t>(earlier->stub.package_offset),
                    earlier->stub.game_index, earlier->contents, false);
                refused = preflight(view, removal_req, earlier->contents);
                if (!refused) {
                    Run run(removal_req, view, journal, *earlier->file, earlier->contents, earlier->size);
                    EngineOutcome ignored;
                    s = run.go(ignored);
                }
            }
        }
    }
    if (!refused && s && listed) {
        const EngineRequest removal =
            removal_request(req, req.executable, req.package_offset, req.game_index, *contents, true);
        s = remove_listed(view, journal, removal, ledger, listed, **exe, *exe_size, *contents, kept, refused);
        ledger_changed = true;
        outcome.install_mode = kUninstallerMode;
    } else if (!refused && s) {
        // The checks try whether each text file's folder takes a new file; through the journal, a
        // probe whose removal fails is removed again below.
        // A Mod Loader mod's folder is named now, after an earlier installation has taken its own
        // out: a reinstallation gets the same name back.
        ModLoaderPlan plan;
        refused = req.mod_loader ? preflight_mod_loader(view, request, *contents, plan)
                                 : preflight(view, req, *contents);
        if (!refused) {
            Run run(req, view, journal, **exe, *contents, *exe_size, req.mod_loader ? &plan : nullptr);
            if (records_uninstaller(contents->header)) run.record_pieces(&ledger);
            s = run.go(outcome);
            if (s && !outcome.uninstaller.empty()) {
                // The installation joins the ledger, with what it wrote.
                auto digest = file_digest(journal, outcome.uninstaller);
                if (!digest) s = digest.error();
                else {
                    LedgerInstallation inst;
                    inst.number = ledger.next_number();
                    inst.uninstaller = file_name_of(outcome.uninstaller);
                    inst.uninstaller_digest = **digest;
                    inst.mod_loader = req.mod_loader;
                    inst.pieces = run.pieces();
                    ledger.installations.push_back(std::move(inst));
                    ledger_changed = true;
                }
            }
        }
    }
    if (!refused && s && ledger_changed) s = write_ledger(journal, req.game_folder, ledger);
    if (!refused && s) s = journal.commit();
    if (!refused && s && !journal.left_behind().empty()) {
        outcome.notice = extra_text(ExtraText::journal_left_finished, journal.left_behind());
        if (req.window) req.window->notify(outcome.notice);
    }
    if (!refused && s) {
        if (!kept.empty()) {
            std::string lines;
            for (const auto& k : kept) lines += "\n" + k;
            const std::string text = extra_text(ExtraText::removal_left_changed, lines.substr(1));
            outcome.notice = outcome.notice.empty() ? text : outcome.notice + "\n\n" + text;
            if (req.window) req.window->notify(text);
        }
        if (listed) {
            // The removal stands: its uninstaller is used up. A program that cannot delete itself
            // (a running one on Windows) is deleted by the next run; the ledger refuses it till then.
            // The file given as its home goes only when it is that uninstaller in this game.
            exe->reset();
            auto own = uninstaller_game_folder(home);
            const LedgerInstallation* removed = ledger.find(listed);
            // Run in place, it is the file read at the start, held open since.
            auto digest = file_key(home) == file_key(req.executable) && own_digest
                              ? Result<std::optional<ContentDigest>>(own_digest)
                              : file_digest(real, home);
            if (own && file_key(*own) == file_key(req.game_folder) && removed && digest && *digest &&
                **digest == removed->uninstaller_digest) {
                // Run from a copy, the uninstaller itself may still be closing when a quick removal
                // is done: it is given a few seconds.
                for (int tries = req.uninstaller_home.empty() ? 1 : 20; tries > 0; --tries) {
                    if (real.remove_file(home) || !real.file_exists(home)) break;
                    if (tries > 1) std::this_thread::sleep_for(std::chrono::milliseconds(250));
                }
            }
            remove_empty_links_folder(real, req.shell);
        }
        // Only a run that stands is listed or unlisted; the list is a convenience, and a registry
        // that refuses it does not make the run a failure.
        if (req.settings)
            (void)update_apps_entry(*req.settings, real, *contents, req.executable, request.chosen_model,
                                    req.game_folder, outcome.uninstaller);
        return outcome;
    }

    if (!refused && req.progress) req.progress->hide();
    exe->reset();
    Status undone = journal.roll_back();
    std::string kept_message;
    if (!undone)
        kept_message = "\n" + undone.message() + "\n\n" + extra_text(ExtraText::undo_kept, journal.journal_path());
    if (refused) {
        refused->refused = undone.is_ok();
        if (!undone) {
            refused->restore_failed = true;
            refused->message += kept_message;
        }
        return *refused;
    }
    EngineFailure f{engine_message_failed(s.message(), undone.is_ok()), ErrorCode::failed, !undone.is_ok()};
    f.message += kept_message;
    return f;
}

std::vector<ModLoaderShadow> mod_loader_shadows_of(FileSystem& fs, const std::string& game_folder,
                                                   const PackageContents& package, int game_index,
                                                   const std::string& chosen_model) {
    if (package.header.install_mode != kInstallerMode) return {};
    EngineRequest req;
    req.game_index = game_index;
    req.chosen_model = chosen_model.empty() ? package.header.model_name.text() : utf8_to_cp1251(chosen_model);
    ModLoaderTargets targets;
    targets.chosen_model = req.chosen_model;
    for (const auto& r : package.img_imports) {
        const ImportName target = import_name(package, req, r.entry_name);
        if (target.import) targets.entries.push_back(target.text);
    }
    for (const auto& r : package.settings_lines)
        if (auto kind = data_file_kind(r.file_type)) targets.line_kinds.push_back(*kind);
    return mod_loader_shadows(fs, game_folder, targets);
}

std::string describe_mod_loader_shadows(const std::vector<ModLoaderShadow>& shadows, const char* before_each) {
    std::string out;
    for (const auto& s : shadows) out += before_each + s.mod + "\\" + s.file + ": " + s.hides;
    return out;
}

std::vector<VirtualStoreShadow> virtual_store_shadows_of(FileSystem& fs, Shell* shell, const std::string& game_folder,
                                                         const PackageContents& package, int game_index,
                                                         const std::string& chosen_model) {
    EngineRequest req;
    req.game_index = game_index;
    req.game_folder = game_folder;
    req.chosen_model = chosen_model.empty() ? package.header.model_name.text() : utf8_to_cp1251(chosen_model);
    std::vector<std::string> files;
    for (const auto& [key, path] : run_targets(req, package)) files.push_back(path);
    return find_virtual_store_shadows(fs, virtual_store_places(shell), files);
}

std::vector<std::string> game_read_warnings(FileSystem& fs, const std::string& game_folder,
                                            const PackageContents& package, int game_index,
                                            const std::string& chosen_model, Shell* shell) {
    std::vector<std::string> out;
    if (package.header.install_mode != kInstallerMode) return out;
    EngineRequest req;
    req.game_index = game_index;
    req.game_folder = game_folder;
    req.chosen_model = chosen_model.empty() ? package.header.model_name.text() : utf8_to_cp1251(chosen_model);
    const GameRecord* game = game_record(game_index);
    const std::string first_archive = game ? std::string(game->img_archive) : std::string();
    std::map<std::string, std::unique_ptr<ImgSession>> archives;
    auto open = [&](const std::string& archive) -> ImgSession* {
        auto it = archives.find(file_key(archive));
        if (it == archives.end()) {
            auto img = ImgSession::open(fs, archive_full_path(game_folder, archive), ImgSession::Access::read,
                                        ImgOptions{game_index});
            if (!img) out.push_back(img.message());
            it = archives.emplace(file_key(archive), img ? std::move(*img) : nullptr).first;
        }
        return it->second.get();
    };
    std::set<std::string> said;
    for (const auto& r : package.img_imports) {
        const ImportName target = import_name(package, req, r.entry_name);
        const std::string archive = package_path(r.archive_path);
        if (!target.import || !said.insert(file_key(archive) + "|" + img_name_key(target.text)).second) continue;
        std::string shown = cp1251_to_utf8(target.text);
        shown.insert(0, 1, '"');
        shown += '"';
        if (ImgSession* img = open(archive)) {
            std::size_t n = 0;
            for (const auto& e : img->entries())
                n += img_name_key(std::string_view(e.name.data(), kImgNameSize)) == img_name_key(target.text);
            if (n > 1)
                out.push_back(archive + " holds " + std::to_string(n) + " entries named " + shown +
                              ": the game reads the first, which the installation replaces; the others stay");
        }
        if (!first_archive.empty() && file_key(archive) != file_key(first_archive))
            if (ImgSession* first = open(first_archive); first && first->find(target.text))
                out.push_back(first_archive + " holds " + shown + " too: the game reads that one, not the entry put into " +
                              archive);
    }
    for (const auto& s : mod_loader_shadows_of(fs, game_folder, package, game_index, chosen_model))
        out.push_back("Mod Loader: " + s.mod + "\\" + s.file + " hides " + s.hides);
    for (const auto& s : virtual_store_shadows_of(fs, shell, game_folder, package, game_index, chosen_model))
        out.push_back("VirtualStore: the game reads " + s.shadow + " in place of " + s.file);
    return out;
}

}  // namespace mv
