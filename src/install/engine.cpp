#include "install/engine.h"

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "games/games.h"
#include "install/apps_entry.h"
#include "install/ledger.h"
#include "install/ledger_removal.h"
#include "install/messages.h"
#include "install/mod_loader.h"
#include "install/model_check.h"
#include "install/run_checks.h"
#include "install/section_run.h"
#include "journal/journal.h"
#include "journal/read_back.h"
#include "language/extra_texts.h"
#include "language/language.h"
#include "package/package.h"
#include "package/paths.h"
#include "package/stub.h"

namespace mv {

std::string executable_stem(const std::string& executable_path) {
    const std::string name = file_name_of(executable_path);
    return name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
}

std::optional<Text> check_game_folder(FileSystem& fs, const std::string& edit_text, int game_index) {
    return GameFolder(edit_text, game_index).check(fs);
}

std::string links_folder_of(Shell* shell) {
    if (!shell || !shell->can_make_shortcuts()) return {};
    auto programs = shell->special_folder(SpecialFolder::programs);
    if (!programs) return {};
    return *programs + "\\Marvenko";
}

namespace {

RecoveryNotice recover_journals(FileSystem& fs, const std::string& game_folder, const std::string& links_folder,
                                const std::string& shadow_folder);

// A ledger that had to be mended is written so at once, in a journaled run of its own, and the
// player told. One that cannot be written now is mended by the next run that changes the folder.
// `loaded` gets the ledger as the folder holds it afterwards, for a run that reads it next.
std::string mend_ledger(FileSystem& fs, const std::string& game_folder, std::optional<Result<LedgerState>>& loaded) {
    loaded = load_ledger(fs, game_folder);
    Result<LedgerState>& state = *loaded;
    if (!state || state->mended.empty()) return {};
    JournalFileSystem journal(fs, game_folder);
    Status s = journal.begin();
    if (s) s = write_ledger(journal, game_folder, state->ledger);
    if (s) s = journal.commit();
    if (!s) {
        (void)journal.roll_back();
        return {};
    }
    const std::string told = extra_text(ExtraText::ledger_mended, state->mended);
    // Written, the ledger and its copy are whole again.
    state->mended.clear();
    state->rewrite = false;
    return told;
}

// Recovery by a run that holds the folder's lock; `ledger` gets the ledger as recovery left it.
RecoveryNotice recover_locked(FileSystem& fs, const std::string& game_folder, const std::string& links_folder,
                              const std::string& shadow_folder, std::optional<Result<LedgerState>>* ledger = nullptr) {
    RecoveryNotice notice = recover_journals(fs, game_folder, links_folder, shadow_folder);
    if (notice.failed()) return notice;
    std::optional<Result<LedgerState>> loaded;
    if (std::string mended = mend_ledger(fs, game_folder, loaded); !mended.empty())
        notice.message += (notice.message.empty() ? "" : "\n\n") + mended;
    if (ledger) *ledger = std::move(loaded);
    return notice;
}

}  // namespace

namespace {

// Puts back what interrupted runs left.
RecoveryNotice recover_journals(FileSystem& fs, const std::string& game_folder, const std::string& links_folder,
                                const std::string& shadow_folder) {
    RecoveryNotice notice;
    Recovery r = recover_game_folder(fs, game_folder, links_folder, shadow_folder);
    if (!r.kept.empty() || !r.problem.empty()) {
        std::string where;
        for (const auto& k : r.kept) where += (where.empty() ? "" : "\n") + k;
        if (where.empty()) where = marvenko_folder(game_folder);
        notice.failure = ErrorCode::failed;
        notice.message = extra_text(ExtraText::interrupted_undo_failed, where);
        if (!r.problem.empty()) notice.message += "\n\n" + r.problem;
        return notice;
    }
    if (r.undone > 0) notice.message = extra_text(ExtraText::interrupted_undone);
    if (!r.left_changed.empty()) {
        std::string files;
        for (const auto& f : r.left_changed) files += (files.empty() ? "" : "\n") + f;
        notice.message += (notice.message.empty() ? "" : "\n\n") + extra_text(ExtraText::interrupted_left_changed, files);
    }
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
            notice.failure = ErrorCode::busy;
            notice.message = extra_text(ExtraText::folder_busy);
        } else if (journals) {
            notice.failure = ErrorCode::failed;
            notice.message = extra_text(ExtraText::interrupted_undo_failed, marvenko_folder(game_folder)) + "\n\n" +
                             lock.message();
        }
        return notice;
    }
    return recover_locked(fs, game_folder, links_folder_of(shell),
                          virtual_store_path(virtual_store_places(shell), game_folder));
}

namespace {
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
    removal.chosen_model = ChosenModel::from_bytes(p.header.model_name.text());
    removal.mod_loader = false;
    if (!shown) {
        removal.events = nullptr;
        removal.progress = nullptr;
    }
    return removal;
}

// Takes out the installation of the uninstaller `removal.executable` (open as `file`) in the run's
// journal: installation `number` of the ledger, or 0 for one the ledger does not list (made before
// it). One the ledger lists with its pieces comes out piece by piece as the ledger says; one whose
// pieces only its uninstaller knows (made before the ledger, or a Mod Loader mod, which only
// deletes the files it wrote into its own folder) comes out as that uninstaller says. A refusal of
// its checks comes back in `refused`, with nothing changed.
Status remove_installed(FileSystem& view, JournalFileSystem& journal, RunArchives& archives,
                        const EngineRequest& removal, Ledger& ledger, int number, File& file, std::uint64_t size,
                        const PackageContents& p, std::vector<std::string>& kept,
                        std::optional<EngineFailure>& refused) {
    LedgerInstallation* inst = number ? ledger.find(number) : nullptr;
    refused = preflight(view, archives, removal, p);
    if (refused) return {};
    std::vector<LedgerPiece> own;
    if (!inst || inst->mod_loader)
        own = uninstaller_pieces(p, [&](const std::string& raw) -> std::optional<std::string> {
            ImportName target = import_name(p, removal.chosen_model, removal.game_index, raw);
            return target.import ? std::optional<std::string>(target.name) : std::nullopt;
        });
    const int steps = static_cast<int>(inst && !inst->mod_loader ? inst->pieces.size() : own.size());
    Progress progress(removal.progress, size);
    progress.begin(lang_text(Text::installing), lang_text(Text::removing_files), steps + 1);
    if (removal.events) removal.events->removal_begun();
    // Its Start-menu link goes with it, and the program's folder of links when it is left empty.
    // Said now, the link's saved copy goes to the disk with the removal's first records.
    const std::string links = links_folder_of(removal.shell);
    const std::string link = links.empty() ? std::string() : links + "\\" + executable_stem(removal.executable) + ".lnk";
    const bool linked = !link.empty() && journal.file_exists(link);
    if (linked) MV_TRY(journal.will_change_outside(link));
    auto report = inst && !inst->mod_loader
                      ? remove_installation(view, archives, removal.game_folder.path(), ledger, number, file, p,
                                            removal.game_index, executable_stem(removal.executable), progress)
                      : remove_as_uninstaller(view, archives, removal.game_folder.path(), ledger, inst, file, p,
                                              std::move(own), removal.game_index, progress);
    if (!report) return report.error();
    kept.insert(kept.end(), report->kept.begin(), report->kept.end());
    if (linked && journal.file_exists(link)) MV_TRY(journal.remove_file(link));
    if (removal.events) removal.events->changes_made();
    progress.end();
    return {};
}

// What the ledger says of the uninstaller at `path`: by its mark, else by its digest.
struct Standing {
    UninstallerStanding standing;
    ContentDigest digest;
};
// The same of an uninstaller open as `file`, whose digest may be known already.
Result<Standing> standing_of(File& file, const Ledger& ledger, const std::string& path,
                             std::optional<ContentDigest> digest = std::nullopt) {
    if (!digest) {
        auto size = file.size();
        if (!size) return size.error();
        auto d = digest_of(ByteSource::of(file, 0, *size), "\"" + path + "\"");
        if (!d) return d.error();
        digest = *d;
    }
    auto mark = read_mark(file);
    if (!mark) return mark.error();
    return Standing{ledger.standing_of(*mark ? (*mark)->id : std::string(), *digest, file_name_of(path)), *digest};
}

Result<Standing> standing_of(FileSystem& fs, const std::string& game_folder, const Ledger& ledger,
                             const std::string& path) {
    auto f = open_read_back(fs, game_folder, path, ~std::uint64_t(0));
    if (!f) return f.error();
    return standing_of(**f, ledger, path);
}

// Uninstallers of removed installations still on the disk (a removal that could not delete its
// own program, a running one on Windows) go at the next run: the ledger says they are used up.
// Then the removed installations whose uninstallers are gone leave the ledger.
bool delete_used_uninstallers(FileSystem& fs, const std::string& game_folder, Ledger& ledger) {
    for (const auto& i : ledger.installations) {
        if (i.installed) continue;
        const std::string path = marvenko_folder(game_folder) + "\\" + i.uninstaller;
        if (!fs.regular_file(path) || ledger.installed_named(i.uninstaller)) continue;
        auto found = standing_of(fs, game_folder, ledger, path);
        if (found && found->standing.kind == UninstallerStanding::Kind::used && found->digest == i.uninstaller_digest)
            (void)fs.remove_file(path);
    }
    return ledger.compact([&](const LedgerInstallation& i) {
        const std::string path = marvenko_folder(game_folder) + "\\" + i.uninstaller;
        if (!fs.file_exists(path) || ledger.installed_named(i.uninstaller)) return true;
        auto d = file_digest(fs, path);
        return d && (!*d || **d != i.uninstaller_digest);
    }) > 0;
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
    for (const auto& [key, path] : run_targets(req.game_folder, req.mod_loader, p)) out.push_back(path);
    const std::string earlier_path = uninstaller_path_for(req);
    if (records_uninstaller(p.header) && real.file_exists(earlier_path)) {
        if (auto earlier = load_program_package(real, earlier_path)) {
            const EngineRequest removal =
                removal_request(req, earlier_path, static_cast<std::uint64_t>(earlier->stub.package_offset),
                                earlier->stub.game_index, earlier->contents, false);
            for (const auto& [key, path] : run_targets(removal.game_folder, removal.mod_loader, earlier->contents))
                out.push_back(path);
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
        EngineFailure f = EngineFailure::refusal(
            extra_text(ExtraText::virtual_store_copies, describe_virtual_store_shadows(shadows)), ErrorCode::virtual_store);
        f.refused = true;
        for (const auto& s : shadows) f.shadows.push_back(s.shadow);
        return f;
    }
    for (const auto& s : shadows) {
        auto link = real.link_below(shadow_folder, s.shadow);
        if (link && link->empty()) continue;
        EngineFailure f = EngineFailure::refusal(
            !link ? link.message() : extra_text(ExtraText::link_in_game_folder, "\"" + *link + "\""),
            link ? ErrorCode::link : ErrorCode::failed);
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

namespace {

// One run of the engine, in the order it happens: what it finds out before it changes anything,
// the changes, and how it ends (standing, or put back).
class EngineRun {
public:
    explicit EngineRun(const EngineRequest& request) : req_(request), real_(*request.fs) {}

    // Reads and checks the package, locks the game folder, puts back what an interrupted run left,
    // reads the ledger and begins the journal. A refusal here has changed nothing.
    std::optional<EngineFailure> open();
    // Every change, through the journal: an earlier installation of the same mod taken out, then
    // this package installed, or, run from an uninstaller, its installation taken out; then the
    // ledger and the commit. A failure or refusal leaves the run to be undone.
    Status change();
    bool refused() const { return refused_.has_value(); }
    // The run stands: what the player is told, the used uninstaller deleted, the programs list.
    EngineOutcome finish();
    // Puts back everything the run changed, and says why it stopped.
    EngineFailure undo(const Status& s);

private:
    static EngineFailure refusal(const Error& e);
    // The same mod installed for the same model before: its uninstaller takes it out first, or the
    // new uninstaller would keep the modded files as the originals.
    Status take_out_earlier();
    Status install();

    const EngineRequest& req_;
    FileSystem& real_;
    std::unique_ptr<File> exe_;
    std::uint64_t exe_size_ = 0;
    PackageContents contents_;
    bool removal_ = false;
    // The uninstaller's own place: the file given as its home, or the executable itself.
    std::string home_;
    std::unique_ptr<FileLock> lock_;
    std::string links_;
    RecoveryNotice notice_;
    Ledger ledger_;
    // The installation this uninstaller takes out, when the ledger lists it.
    int listed_ = 0;
    std::optional<ContentDigest> own_digest_;
    std::optional<ShadowFileSystem> real_view_;
    std::optional<JournalFileSystem> journal_;
    std::optional<ShadowFileSystem> view_;
    // Each archive the run looks into or changes is opened once, through the journal.
    std::optional<RunArchives> archives_;

    EngineOutcome outcome_;
    std::optional<EngineFailure> refused_;
    std::vector<std::string> kept_;
    bool ledger_changed_ = false;
    // What the player is told of a ledger that had to be mended; empty: it was whole.
    std::string ledger_mended_;
};

EngineFailure EngineRun::refusal(const Error& e) {
    EngineFailure f = EngineFailure::refusal(e.is(ErrorCode::busy)     ? extra_text(ExtraText::folder_busy)
                                             : e.is(ErrorCode::in_use) ? extra_text(ExtraText::file_in_use, e.message)
                                                                       : e.message,
                                             e.code);
    f.refused = true;
    return f;
}

std::optional<EngineFailure> EngineRun::open() {
    auto exe = real_.open(req_.executable, OpenMode::read);
    if (!exe) return refusal(exe.error());
    exe_ = std::move(*exe);
    auto exe_size = exe_->size();
    if (!exe_size) return refusal(exe_size.error());
    exe_size_ = *exe_size;
    // The whole package is read and checked before anything changes.
    auto contents = req_.contents ? Result<PackageContents>(*req_.contents)
                                 : read_package(*exe_, req_.package_offset, req_.game_index);
    if (!contents) return refusal(contents.error());
    contents_ = std::move(*contents);
    // Its paths stay inside the game folder before any of them is looked at there (the access
    // check below tries each target's folder).
    if (Status valid = validate_package(contents_); !valid) return refusal(valid.error());
    if (auto model = unloadable_model_file(*exe_, contents_, req_.game_index)) return refusal(make_error(*model));
    removal_ = contents_.header.install_mode == kUninstallerMode;
    // An uninstaller in a game's Marvenko folder removes from that game only.
    home_ = req_.uninstaller_home.empty() ? req_.executable : req_.uninstaller_home;
    if (removal_) {
        auto own = uninstaller_game_folder(home_);
        if (own && file_key(*own) != file_key(req_.game_folder.path()))
            return refusal(make_error(extra_text(ExtraText::uninstaller_other_game, *own)));
    }
    // A program run from a copy names its original, which a removal deletes once it stands: only
    // this uninstaller's own file, in the Marvenko folder of the game it serves, is taken.
    if (!req_.uninstaller_home.empty()) {
        auto own = uninstaller_game_folder(home_);
        bool same = removal_ && own && file_key(*own) == file_key(req_.game_folder.path());
        if (same) {
            auto theirs = open_read_back(real_, *own, home_, ~std::uint64_t(0));
            auto their_size = theirs ? (*theirs)->size() : Result<std::uint64_t>(theirs.error());
            same = their_size && *their_size == exe_size_;
            if (same) {
                auto their_digest = digest_of(ByteSource::of(**theirs, 0, *their_size), home_);
                auto mine = digest_of(ByteSource::of(*exe_, 0, exe_size_), req_.executable);
                same = their_digest && mine && *their_digest == *mine;
                if (mine) own_digest_ = *mine;
            }
        }
        if (!same) return refusal(make_error(extra_text(ExtraText::uninstaller_home_refused, home_)));
    }

    // One run at a time on a game folder, from the first look into it to the last change: the
    // lock is made in the folder, which must be there (a missing one is not made for it).
    if (!real_.folder_exists(req_.game_folder.path()))
        return refusal(make_error("the game folder \"" + req_.game_folder.path() + "\" is not there"));
    auto lock = req_.game_folder.lock(real_, req_.lock_wait_ms);
    if (!lock) return refusal(lock.error());
    lock_ = std::move(*lock);

    if (Status linked = check_no_links(real_, req_, contents_); !linked) return refusal(linked.error());
    // What an interrupted run left is put back before anything else happens to the folder.
    links_ = links_folder_of(req_.shell);
    const VirtualStorePlaces places = virtual_store_places(req_.shell);
    const std::string shadow_folder = virtual_store_path(places, req_.game_folder.path());
    std::optional<Result<LedgerState>> recovered_ledger;
    notice_ = recover_locked(real_, req_.game_folder.path(), links_, shadow_folder, &recovered_ledger);
    if (notice_.failed()) {
        EngineFailure f{notice_.message, ErrorCode::failed, true};
        f.detail = notice_.message;
        return f;
    }
    if (!notice_.message.empty() && req_.events) req_.events->notify(notice_.message);

    // The ledger of installations decides what a removal puts back. A damaged or missing one is
    // mended from its copy, from what can be read of it and from the uninstallers' marks; one
    // that cannot be read at all (not a plain file, a link) stops the run, naming it.
    // Recovery read it already (and wrote it mended): it is not read twice.
    Result<LedgerState> read =
        recovered_ledger ? std::move(*recovered_ledger) : load_ledger(real_, req_.game_folder.path());
    if (!read) return refusal(read.error());
    ledger_ = std::move(read->ledger);
    ledger_changed_ = read->rewrite;
    if (!read->mended.empty()) {
        ledger_mended_ = extra_text(ExtraText::ledger_mended, read->mended);
        if (req_.events) req_.events->notify(ledger_mended_);
    }
    // A mended ledger keeps every uninstaller it cannot place: nothing is deleted on its word.
    if (read->mended.empty() && delete_used_uninstallers(real_, req_.game_folder.path(), ledger_))
        ledger_changed_ = true;
    if (removal_) {
        // The running program, open since the start (its digest taken once).
        auto found = standing_of(*exe_, ledger_, req_.executable, own_digest_);
        if (!found) return refusal(found.error());
        own_digest_ = found->digest;
        if (found->standing.kind == UninstallerStanding::Kind::used)
            return refusal(make_error(extra_text(ExtraText::uninstaller_used)));
        if (found->standing.kind == UninstallerStanding::Kind::listed) listed_ = found->standing.number;
    }

    // The game reads the user's VirtualStore copies of its files in place of the files: found now,
    // after recovery has put back any copy an interrupted run changed.
    const std::vector<VirtualStoreShadow> shadows =
        find_virtual_store_shadows(real_, places, files_changed(real_, req_, contents_));
    if (auto refused_copies = check_shadows(real_, req_, shadows, shadow_folder)) return *refused_copies;

    real_view_.emplace(real_, shadows, shadow_folder);
    journal_.emplace(real_, req_.game_folder.path());
    journal_->set_links_folder(links_);
    journal_->set_shadow_folder(shadow_folder);
    view_.emplace(*journal_, shadows, shadow_folder);
    archives_.emplace(*view_);
    // Whether this user may change the folder at all: the journal is the first thing the run
    // writes there, and each file the package changes must open for writing.
    if (Status begun = journal_->begin(); !begun) return refusal(begun.error());
    if (Status writable = check_write_access(*real_view_, *view_, req_, contents_); !writable) {
        EngineFailure f = refusal(writable.error());
        if (Status undone = journal_->roll_back(); !undone) {
            f.refused = false;
            f.restore_failed = true;
        }
        return f;
    }
    outcome_.recovery_notice = notice_.message;
    return std::nullopt;
}

Status EngineRun::take_out_earlier() {
    const std::string earlier_path = uninstaller_path_for(req_);
    if (!real_.file_exists(earlier_path)) return {};
    auto earlier = load_program_package(real_, earlier_path);
    auto found = earlier ? standing_of(real_, req_.game_folder.path(), ledger_, earlier_path)
                         : Result<Standing>(earlier.error());
    if (earlier && !found) earlier = found.error();
    if (!earlier) {
        refused_ = EngineFailure::refusal(
            "an earlier installation of this mod left the uninstaller \"" + earlier_path + "\", which cannot be used (" +
            earlier.message() + "). Run it, or delete it if the mod is no longer installed.");
        return {};
    }
    const EngineRequest removal =
        removal_request(req_, earlier_path, static_cast<std::uint64_t>(earlier->stub.package_offset),
                        earlier->stub.game_index, earlier->contents, false);
    // The new uninstaller takes the earlier one's file: said now, the journal's copy of it goes to
    // the disk with the removal's first records instead of costing a wait of its own.
    MV_TRY(journal_->will_replace(earlier_path));
    // One the ledger does not know (left by an older version) comes out as its uninstaller says.
    if (found->standing.kind == UninstallerStanding::Kind::used) return {};
    const int number = found->standing.kind == UninstallerStanding::Kind::listed ? found->standing.number : 0;
    if (number) ledger_changed_ = true;
    return remove_installed(*view_, *journal_, *archives_, removal, ledger_, number, *earlier->file, earlier->size,
                            earlier->contents, kept_, refused_);
}

Status EngineRun::install() {
    // The checks try whether each text file's folder takes a new file; through the journal, a
    // probe whose removal fails is removed again when the run is undone.
    // A Mod Loader mod's folder is named now, after an earlier installation has taken its own
    // out: a reinstallation gets the same name back.
    ModLoaderPlan plan;
    refused_ = req_.mod_loader ? preflight_mod_loader(*view_, req_, contents_, plan)
                               : preflight(*view_, *archives_, req_, contents_);
    if (refused_) return {};
    SectionRun run(req_, *view_, *journal_, *archives_, *exe_, contents_, exe_size_, req_.mod_loader ? &plan : nullptr);
    const int number = ledger_.next_number();
    if (records_uninstaller(contents_.header)) run.record_pieces(&ledger_, number);
    MV_TRY(run.go(outcome_));
    if (outcome_.uninstaller.empty()) return {};
    // The installation joins the ledger, with what it wrote.
    auto digest = file_digest(*journal_, outcome_.uninstaller);
    if (!digest) return digest.error();
    LedgerInstallation inst;
    inst.number = number;
    inst.id = run.installation_id();
    inst.uninstaller = file_name_of(outcome_.uninstaller);
    inst.uninstaller_digest = **digest;
    inst.mod_loader = req_.mod_loader;
    inst.pieces = run.pieces();
    ledger_.installations.push_back(std::move(inst));
    ledger_changed_ = true;
    return {};
}

Status EngineRun::change() {
    // The run's uninstallers are closed when each part ends, its archives when the last has (their
    // sessions go on from one part to the next), before anything is put back: Windows lets no one
    // write to a file another handle holds open for writing.
    if (records_uninstaller(contents_.header)) MV_TRY(take_out_earlier());
    if (refused_) return {};
    if (removal_) {
        const EngineRequest removal =
            removal_request(req_, req_.executable, req_.package_offset, req_.game_index, contents_, true);
        MV_TRY(remove_installed(*view_, *journal_, *archives_, removal, ledger_, listed_, *exe_, exe_size_, contents_,
                                kept_, refused_));
        if (listed_) ledger_changed_ = true;
        outcome_.install_mode = kUninstallerMode;
        // An uninstaller from before the ledger offers the extras its toolbar programs make, as
        // it always did.
        if (!listed_) {
            outcome_.toolbar_a_position = contents_.toolbar_a.data.offset - 4;
            outcome_.toolbar_b_position = contents_.toolbar_b.data.offset - 4;
        }
    } else {
        MV_TRY(install());
    }
    if (refused_) return {};
    // Each archive's session served every part of the run; it is closed before the commit syncs
    // the file (Windows lets no one write a file another handle holds open for writing).
    MV_TRY(archives_->close_all());
    if (ledger_changed_) MV_TRY(write_ledger(*journal_, req_.game_folder.path(), ledger_));
    return journal_->commit();
}

EngineOutcome EngineRun::finish() {
    if (!ledger_mended_.empty()) outcome_.notice = ledger_mended_;
    if (!journal_->left_behind().empty()) {
        const std::string text =
            journal_->untidied().empty()
                ? extra_text(ExtraText::journal_left_finished, journal_->left_behind())
                : extra_text(ExtraText::journal_left_final, journal_->left_behind() + "\n" + journal_->untidied());
        outcome_.notice = outcome_.notice.empty() ? text : outcome_.notice + "\n\n" + text;
        if (req_.events) req_.events->notify(text);
    }
    if (!kept_.empty()) {
        std::string lines;
        for (const auto& k : kept_) lines += "\n" + k;
        const std::string text = extra_text(ExtraText::removal_left_changed, lines.substr(1));
        outcome_.notice = outcome_.notice.empty() ? text : outcome_.notice + "\n\n" + text;
        if (req_.events) req_.events->notify(text);
    }
    if (listed_) {
        // The removal stands: its uninstaller is used up. A program that cannot delete itself
        // (a running one on Windows) is deleted by the next run; the ledger refuses it till then.
        // The file given as its home goes only when it is that uninstaller in this game.
        exe_.reset();
        auto own = uninstaller_game_folder(home_);
        const LedgerInstallation* removed = ledger_.find(listed_);
        // Run in place, it is the file read at the start, held open since.
        auto digest = file_key(home_) == file_key(req_.executable) && own_digest_
                          ? Result<std::optional<ContentDigest>>(own_digest_)
                          : file_digest(real_, home_);
        if (own && file_key(*own) == file_key(req_.game_folder.path()) && removed && digest && *digest &&
            **digest == removed->uninstaller_digest) {
            // Run from a copy, the uninstaller itself may still be closing when a quick removal
            // is done: it is given a few seconds.
            for (int tries = req_.uninstaller_home.empty() ? 1 : 20; tries > 0; --tries) {
                if (real_.remove_file(home_) || !real_.file_exists(home_)) break;
                if (tries > 1) std::this_thread::sleep_for(std::chrono::milliseconds(250));
            }
        }
        remove_empty_links_folder(real_, req_.shell);
    }
    // Only a run that stands is listed or unlisted; the list is a convenience, and a registry
    // that refuses it does not make the run a failure.
    if (req_.settings)
        (void)update_apps_entry(*req_.settings, real_, contents_, req_.executable, req_.chosen_model.name(),
                                req_.game_folder.path(), outcome_.uninstaller);
    return outcome_;
}

EngineFailure EngineRun::undo(const Status& s) {
    if (!refused_ && req_.progress) req_.progress->hide();
    exe_.reset();
    archives_->drop_all();
    Status undone = journal_->roll_back();
    std::string kept_message;
    if (!undone)
        kept_message = "\n" + undone.message() + "\n\n" + extra_text(ExtraText::undo_kept, journal_->journal_path());
    if (refused_) {
        EngineFailure f = *refused_;
        f.refused = undone.is_ok();
        if (!undone) {
            f.restore_failed = true;
            f.message += kept_message;
        }
        return f;
    }
    EngineFailure f{engine_message_failed(s.message(), undone.is_ok()), ErrorCode::failed, !undone.is_ok()};
    f.detail = s.message();
    f.message += kept_message;
    return f;
}

}  // namespace

EngineFailure EngineFailure::refusal(const std::string& detail, ErrorCode code) {
    EngineFailure f{engine_message_refused(detail), code};
    f.detail = detail;
    return f;
}

EngineResult apply_package(const EngineRequest& req) {
    EngineRun run(req);
    if (auto refused = run.open()) return *refused;
    Status s = run.change();
    if (s && !run.refused()) return run.finish();
    return run.undo(s);
}

}  // namespace mv
