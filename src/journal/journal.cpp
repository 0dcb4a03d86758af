#include "journal/journal.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "archive/img.h"
#include "base/bytes.h"
#include "base/crc32.h"
#include "games/games.h"
#include "journal/read_back.h"
#include "package/paths.h"
#include "platform/byte_source.h"
#include "platform/memory_file.h"

namespace mv {
namespace {

constexpr char kMagic[8] = {'M', 'V', 'U', 'N', 'D', 'O', '1', '\0'};
// A finished run's journal that could not be removed: it undoes nothing.
constexpr char kDoneMagic[8] = {'M', 'V', 'D', 'O', 'N', 'E', '1', '\0'};
constexpr std::uint64_t kRecordFixed = 20;  // kind, relative flag, path length, position, data length

void store_u64(std::uint8_t* p, std::uint64_t v) {
    store_u32(p, static_cast<std::uint32_t>(v));
    store_u32(p + 4, static_cast<std::uint32_t>(v >> 32));
}
std::uint64_t load_u64(const std::uint8_t* p) { return load_u32(p) | (std::uint64_t{load_u32(p + 4)} << 32); }

// What paths below the game folder begin with, as the engines build them ("%s\\%s", or no second
// backslash behind a folder that ends in one).
std::string game_prefix(const std::string& game_folder) {
    if (game_folder.empty()) return {};
    char last = game_folder.back();
    return last == '\\' || last == '/' ? game_folder : game_folder + "\\";
}

class JournalFile final : public File {
public:
    JournalFile(JournalFileSystem& fs, std::string path, std::unique_ptr<File> inner)
        : fs_(fs), path_(std::move(path)), inner_(std::move(inner)) {}

    // A file whose end waits to be cut reads as if it were cut.
    Result<std::size_t> read_at(std::uint64_t pos, void* buf, std::size_t n) override {
        if (auto end = fs_.cut_pending(path_)) {
            if (pos >= *end) return std::size_t{0};
            n = static_cast<std::size_t>(std::min<std::uint64_t>(n, *end - pos));
        }
        return inner_->read_at(pos, buf, n);
    }
    Status write_at(std::uint64_t pos, const void* buf, std::size_t n) override {
        MV_TRY(fs_.cut_now(path_, *inner_));
        MV_TRY(fs_.before_write(path_, *inner_, pos, n));
        MV_TRY(fs_.before_change(path_));
        return inner_->write_at(pos, buf, n);
    }
    Result<std::uint64_t> size() override { return fs_.as_cut(path_, inner_->size()); }
    // On the disk, the journal puts the file back whatever order its writes reach the disk in, and
    // its commit syncs every changed file once: a wait asked for on the way (data before the
    // directory that points at it, a scratch file before its rename) only costs the player time.
    Status sync() override {
        if (fs_.syncs_at_commit()) return {};
        MV_TRY(inner_->sync());
        fs_.synced(path_);
        return {};
    }
    Status close() override { return inner_->close(); }
    Status resize(std::uint64_t size) override {
        MV_TRY(fs_.cut_now(path_, *inner_));
        auto now = inner_->size();
        if (!now) return now.error();
        if (size < *now) MV_TRY(fs_.before_write(path_, *inner_, size, *now - size));
        MV_TRY(fs_.before_change(path_));
        return inner_->resize(size);
    }
    // The undo of every range goes into the journal now; the first write waits for the disk once.
    Status will_write(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges) override {
        MV_TRY(fs_.cut_now(path_, *inner_));
        for (const auto& [pos, n] : ranges) MV_TRY(fs_.before_write(path_, *inner_, pos, n));
        return {};
    }
    Result<bool> cut_when_final(std::uint64_t size) override { return fs_.cut_at_commit(path_, *inner_, size); }

private:
    JournalFileSystem& fs_;
    std::string path_;
    std::unique_ptr<File> inner_;
};

// The cut of a run that is final, made on a file only while it is as long as the run left it: one
// of any other length has been cut already, or changed since by someone else, and stays as it is.
Status cut_if_as_left(FileSystem& fs, const std::string& path, std::uint64_t from, std::uint64_t to) {
    if (!fs.file_exists(path)) return {};
    auto size = fs.size_of(path);
    if (!size) return size.error();
    if (*size != from || to >= from) return {};
    (void)fs.set_normal_attributes(path);
    auto f = fs.open(path, OpenMode::read_write);
    if (!f) return f.error();
    MV_TRY((*f)->resize(to));
    MV_TRY((*f)->sync());
    return (*f)->close();
}

std::string random_name() {
    static const char* digits = "0123456789abcdef";
    std::random_device rd;
    std::mt19937_64 rng((std::uint64_t{rd()} << 32) ^ rd() ^
                        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::uint64_t v = rng();
    std::string s = "undo-";
    for (int i = 0; i < 16; ++i) s += digits[(v >> (4 * i)) & 15];
    return s + ".journal";
}

}  // namespace

std::string marvenko_folder(const std::string& game_folder) { return game_folder + "\\Marvenko"; }

bool is_journal_name(const std::string& name) {
    const std::string tail = ".journal";
    return name.size() > 5 + tail.size() && name.compare(0, 5, "undo-") == 0 &&
           name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

Result<std::unique_ptr<FileLock>> lock_game_folder(FileSystem& fs, const std::string& game_folder, int wait_ms) {
    constexpr int kStepMs = 100;
    for (int waited = 0;; waited += kStepMs) {
        auto lock = fs.try_lock(game_folder);
        if (lock || !lock.error().is(ErrorCode::busy) || waited >= wait_ms) return lock;
        std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
    }
}

bool has_journals(FileSystem& fs, const std::string& game_folder) {
    auto names = fs.list_folder(marvenko_folder(game_folder));
    if (!names) return false;
    return std::any_of(names->begin(), names->end(), is_journal_name);
}

JournalFileSystem::JournalFileSystem(FileSystem& inner) : inner_(inner) {}

JournalFileSystem::JournalFileSystem(FileSystem& inner, const std::string& game_folder)
    : inner_(inner), game_folder_(game_folder), on_disk_(true) {}

// A journal still open here belongs to a run that neither finished nor was undone: it stays on
// the disk for the next start to replay.
JournalFileSystem::~JournalFileSystem() = default;

Status JournalFileSystem::ensure_journal() {
    if (journal_) return {};
    if (!on_disk_) {
        journal_ = std::make_unique<MemoryFile>();
    } else {
        const std::string folder = marvenko_folder(game_folder_);
        // Making the Marvenko folder would make a missing game folder as well.
        if (!inner_.folder_exists(game_folder_))
            return make_error("the game folder \"" + game_folder_ + "\" is not there");
        MV_TRY(check_no_link(folder + "\\undo.journal"));
        if (!inner_.folder_exists(folder)) {
            MV_TRY(inner_.create_folders(folder));
            made_journal_folder_ = true;
        }
        Error last = make_error("cannot make an undo journal in \"" + folder + "\"");
        for (int i = 0; i < 8 && !journal_; ++i) {
            std::string path = folder + "\\" + random_name();
            auto f = inner_.open(path, OpenMode::create_exclusive);
            if (!f) {
                last = f.error();
                continue;
            }
            journal_ = std::move(*f);
            journal_path_ = path;
        }
        if (!journal_) return last;
    }
    ByteWriter w;
    w.raw(kMagic, sizeof kMagic);
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch()).count();
    std::uint8_t t[8];
    store_u64(t, static_cast<std::uint64_t>(now));
    w.raw(t, 8);
    w.u32(static_cast<std::uint32_t>(game_folder_.size()));
    w.raw(game_folder_);
    w.u32(crc32_update(0, w.bytes().data(), w.bytes().size()));
    // The header goes to the disk with the first records, before the first change (settle()).
    Status s = journal_->write_at(0, w.bytes().data(), w.bytes().size());
    if (!s) {
        // Nothing has changed yet: the journal that could not be started goes again.
        Error e = make_error("cannot write the undo journal \"" + journal_path_ + "\": " + s.message());
        if (s.error().is(ErrorCode::access_denied)) e.code = ErrorCode::access_denied;
        if (on_disk_) {
            (void)journal_->close();
            (void)inner_.remove_file(journal_path_);
            drop_journal_folder();
        }
        forget();
        return e;
    }
    journal_size_ = w.bytes().size();
    unsynced_ = on_disk_;
    folder_synced_ = false;
    return {};
}

// The write-ahead rule: no change begins before every record appended so far is on the disk. The
// records of a batch of changes so cost one wait together, however many there are; the first
// also makes the journal's name in the Marvenko folder durable.
Status JournalFileSystem::settle() {
    if (!unsynced_ || !journal_) return {};
    MV_TRY(journal_->sync());
    synced_size_ = journal_size_;
    if (!folder_synced_) {
        MV_TRY(inner_.sync_folder(marvenko_folder(game_folder_)));
        folder_synced_ = true;
    }
    unsynced_ = false;
    return {};
}

Status JournalFileSystem::before_change(const std::string& path) {
    auto last = record_end_.find(file_key(path));
    if (last == record_end_.end() || last->second > synced_size_ || !folder_synced_) MV_TRY(settle());
    auto it = tracked_.find(file_key(path));
    if (it != tracked_.end()) it->second.dirty = true;
    return {};
}

void JournalFileSystem::synced(const std::string& path) {
    auto it = tracked_.find(file_key(path));
    if (it != tracked_.end()) it->second.dirty = false;
}

// The Marvenko folder goes again when the journal made it and nothing else came into it.
void JournalFileSystem::drop_journal_folder() {
    if (!made_journal_folder_) return;
    made_journal_folder_ = false;
    const std::string folder = marvenko_folder(game_folder_);
    auto names = inner_.list_folder(folder);
    if (names && names->empty()) (void)inner_.remove_folder(folder);
}

Status JournalFileSystem::record(Kind kind, const std::string& path, std::uint64_t pos, File* from,
                                 std::uint64_t from_pos, std::uint64_t n) {
    MV_TRY(ensure_journal());
    const std::string prefix = game_prefix(game_folder_);
    const bool relative = !prefix.empty() && path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
    const std::string stored = relative ? path.substr(prefix.size()) : path;
    if (stored.size() > 0xFFFF) return make_error("\"" + path + "\" is too long a path for the undo journal");

    std::uint8_t head[4 + kRecordFixed];
    store_u32(head, 0);
    const std::uint64_t length = kRecordFixed + stored.size() + n;
    if (length > 0xFFFFFFFFull) return make_error("\"" + path + "\" is too large to be saved in the undo journal");
    store_u32(head, static_cast<std::uint32_t>(length));
    head[4] = static_cast<std::uint8_t>(kind);
    head[5] = relative ? 1 : 0;
    store_u16(head + 6, static_cast<std::uint16_t>(stored.size()));
    store_u64(head + 8, pos);
    store_u64(head + 16, n);

    const std::string what = "cannot write the undo journal";
    std::uint64_t at = journal_size_;
    std::uint32_t crc = crc32_update(0, head, sizeof head);
    crc = crc32_update(crc, stored.data(), stored.size());
    Bytes start(head, head + sizeof head);
    start.insert(start.end(), stored.begin(), stored.end());
    MV_TRY(journal_->write_at(at, start.data(), start.size()));
    at += start.size();
    if (n > 0) {
        const ByteSource old = ByteSource::of(*from, from_pos, n);
        const std::string source = "\"" + path + "\"";
        std::vector<std::uint8_t> buf(static_cast<std::size_t>(std::min<std::uint64_t>(n, kCopyChunk)));
        MV_TRY(for_each_chunk(n, [&](std::uint64_t done, std::size_t k) -> Status {
            MV_TRY(old.read(done, buf.data(), k, source));
            crc = crc32_update(crc, buf.data(), k);
            MV_TRY(journal_->write_at(at, buf.data(), k));
            at += k;
            return {};
        }));
    }
    std::uint8_t tail[4];
    store_u32(tail, crc);
    MV_TRY(journal_->write_at(at, tail, 4));
    at += 4;
    // Written ahead: the change may begin only once its undo is on the disk, which settle() sees to
    // before the next change.
    unsynced_ = on_disk_;
    journal_size_ = at;
    record_end_[file_key(path)] = at;
    ++records_;
    return {};
}

Result<JournalFileSystem::Tracked*> JournalFileSystem::track(const std::string& path, bool& first) {
    const std::string key = file_key(path);
    auto [it, inserted] = tracked_.try_emplace(key);
    first = inserted;
    Tracked* t = &it->second;
    if (first) {
        t->existed = inner_.file_exists(path);
        if (t->existed) {
            // Without its length nothing of the file could be put back: refuse the change.
            auto size = inner_.size_of(path);
            if (!size) {
                tracked_.erase(it);
                return size.error();
            }
            t->original_size = *size;
        }
        spelling_.emplace(key, path);
    }
    return t;
}

namespace {

bool saved_whole(const std::map<std::uint64_t, std::uint64_t>& saved, std::uint64_t original_size) {
    return saved.size() == 1 && saved.begin()->first == 0 && saved.begin()->second >= original_size;
}

}  // namespace

Status JournalFileSystem::save_file(const std::string& path) {
    auto f = inner_.open(path, OpenMode::read);
    if (!f) return f.error();
    auto size = (*f)->size();
    if (!size) return size.error();
    return record(Kind::old_file, path, 0, f->get(), 0, *size);
}

Status JournalFileSystem::save_whole(const std::string& path, Tracked& t) {
    if (!t.existed || saved_whole(t.saved, t.original_size)) return {};
    MV_TRY(save_file(path));
    t.saved.clear();
    t.saved[0] = t.original_size;
    return {};
}

Status JournalFileSystem::check_no_link(const std::string& path) {
    if (!on_disk_) return {};
    const std::string shadows = file_key(shadow_folder_) + "\\";
    const bool shadow = !shadow_folder_.empty() && file_key(path).rfind(shadows, 0) == 0;
    auto link = inner_.link_below(shadow ? shadow_folder_ : game_folder_, path);
    if (!link) return link.error();
    if (!link->empty())
        return make_error("\"" + *link + "\" is a link to another place; nothing is changed through it",
                          ErrorCode::link);
    return {};
}

Result<std::uint64_t> JournalFileSystem::size_of(const std::string& path) { return as_cut(path, inner_.size_of(path)); }

Result<std::uint64_t> JournalFileSystem::as_cut(const std::string& path, Result<std::uint64_t> size) const {
    if (!size) return size;
    auto end = cut_pending(path);
    return end ? std::min(*size, *end) : *size;
}

std::optional<std::uint64_t> JournalFileSystem::cut_pending(const std::string& path) const {
    if (cuts_.empty()) return std::nullopt;
    auto it = cuts_.find(file_key(path));
    if (it == cuts_.end()) return std::nullopt;
    return it->second.to;
}

Result<bool> JournalFileSystem::cut_at_commit(const std::string& path, File& file, std::uint64_t size) {
    if (!on_disk_ || !tracked_.count(file_key(path))) return false;
    auto now = file.size();
    if (!now) return now.error();
    auto it = cuts_.find(file_key(path));
    if (it != cuts_.end()) {
        it->second.to = std::min(it->second.to, size);
        return true;
    }
    if (size >= *now) return true;
    cuts_[file_key(path)] = Cut{path, size, *now};
    return true;
}

Status JournalFileSystem::cut_now(const std::string& path, File& file) {
    if (cuts_.empty()) return {};
    auto it = cuts_.find(file_key(path));
    if (it == cuts_.end()) return {};
    const Cut c = it->second;
    cuts_.erase(it);
    auto now = file.size();
    if (!now) return now.error();
    if (*now <= c.to) return {};
    MV_TRY(before_write(path, file, c.to, *now - c.to));
    MV_TRY(before_change(path));
    return file.resize(c.to);
}

Status JournalFileSystem::cut_now(const std::string& path) {
    if (!cut_pending(path)) return {};
    auto f = inner_.open(path, OpenMode::read_write);
    if (!f) return f.error();
    MV_TRY(cut_now(path, **f));
    return (*f)->close();
}

Result<std::unique_ptr<File>> JournalFileSystem::open(const std::string& path, OpenMode mode) {
    if (mode == OpenMode::read) {
        auto f = inner_.open(path, mode);
        if (!f || !cut_pending(path)) return f;
        return std::unique_ptr<File>(new JournalFile(*this, path, std::move(*f)));
    }
    MV_TRY(check_no_link(path));
    MV_TRY(cut_now(path));
    bool first = false;
    auto tracked = track(path, first);
    if (!tracked) return tracked.error();
    Tracked* t = *tracked;
    // Truncation loses everything at once: the whole original is kept before it happens.
    bool truncates = mode == OpenMode::create_truncate && t->existed && !saved_whole(t->saved, t->original_size);
    if (first && t->existed && !truncates) MV_TRY(record(Kind::old_length, path, t->original_size, nullptr, 0, 0));
    if (truncates) MV_TRY(save_whole(path, *t));
    if (first && !t->existed) MV_TRY(record(Kind::created_file, path, 0, nullptr, 0, 0));
    if (mode == OpenMode::append && t->existed) {
        // Appending never overwrites: the old length is all there is to restore.
        t->saved.clear();
        t->saved[0] = t->original_size;
    }
    // Opening for reading and writing changes nothing yet; every other mode may make or empty it.
    if (mode != OpenMode::read_write) MV_TRY(before_change(path));
    auto f = inner_.open(path, mode);
    if (!f) return f.error();
    return std::unique_ptr<File>(new JournalFile(*this, path, std::move(*f)));
}

Status JournalFileSystem::before_write(const std::string& path, File& file, std::uint64_t pos, std::uint64_t n) {
    auto it = tracked_.find(file_key(path));
    if (it == tracked_.end() || !it->second.existed || n == 0) return {};
    Tracked& t = it->second;
    std::uint64_t end = std::min<std::uint64_t>(pos + n, t.original_size);
    std::uint64_t at = pos;
    while (at < end) {
        // Skip what is saved already; save the next gap.
        auto next = t.saved.upper_bound(at);
        if (next != t.saved.begin()) {
            auto prev = std::prev(next);
            if (prev->second > at) {
                at = prev->second;
                continue;
            }
        }
        std::uint64_t gap_end = next == t.saved.end() ? end : std::min(end, next->first);
        MV_TRY(record(Kind::old_range, path, at, &file, at, gap_end - at));
        t.saved[at] = gap_end;
        // Merge neighbours so lookups stay short.
        auto self = t.saved.find(at);
        if (self != t.saved.begin()) {
            auto prev = std::prev(self);
            if (prev->second == at) {
                prev->second = gap_end;
                t.saved.erase(self);
                self = prev;
            }
        }
        auto after = std::next(self);
        if (after != t.saved.end() && after->first == self->second) {
            self->second = after->second;
            t.saved.erase(after);
        }
        at = gap_end;
    }
    return {};
}

Status JournalFileSystem::create_folders(const std::string& path) {
    MV_TRY(will_create_folders(path));
    MV_TRY(settle());
    Status made = inner_.create_folders(path);
    // Made now: a later making of any of them (after the run removed it) is recorded again.
    for (auto it = announced_folders_.begin(); it != announced_folders_.end();)
        it = file_key(path).rfind(*it, 0) == 0 ? announced_folders_.erase(it) : std::next(it);
    return made;
}

Status JournalFileSystem::will_create_folders(const std::string& path) {
    // Each level that is new is recorded before it is made, so an undo removes exactly those. The
    // journal comes first: it may make the Marvenko folder itself, which is then not the run's.
    MV_TRY(ensure_journal());
    MV_TRY(check_no_link(path));
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '\\' && path[i] != '/') continue;
        std::string prefix = path.substr(0, i);
        if (prefix.empty() || prefix.back() == ':' || prefix.back() == '\\' || prefix.back() == '/') continue;
        if (inner_.folder_exists(prefix) || announced_folders_.count(file_key(prefix))) continue;
        MV_TRY(record(Kind::created_folder, prefix, 0, nullptr, 0, 0));
        announced_folders_.insert(file_key(prefix));
    }
    return {};
}

Status JournalFileSystem::remove_folder(const std::string& path) {
    MV_TRY(check_no_link(path));
    MV_TRY(record(Kind::removed_folder, path, 0, nullptr, 0, 0));
    MV_TRY(settle());
    return inner_.remove_folder(path);
}

Status JournalFileSystem::remove_file(const std::string& path) {
    MV_TRY(check_no_link(path));
    MV_TRY(cut_now(path));
    bool first = false;
    auto t = track(path, first);
    if (!t) return t.error();
    MV_TRY(save_whole(path, **t));
    MV_TRY(settle());
    return inner_.remove_file(path);
}

Status JournalFileSystem::replace_file(const std::string& from, const std::string& to) {
    MV_TRY(will_replace(from));
    MV_TRY(will_replace(to));
    // The file keeps its contents under the new name: synced under the old one, it needs no
    // further sync at the commit.
    bool from_dirty = true;
    if (auto it = tracked_.find(file_key(from)); it != tracked_.end()) from_dirty = it->second.dirty;
    MV_TRY(before_change(from));
    MV_TRY(before_change(to));
    MV_TRY(inner_.replace_file(from, to));
    if (auto it = tracked_.find(file_key(to)); it != tracked_.end()) it->second.dirty = from_dirty;
    return {};
}

Status JournalFileSystem::will_replace(const std::string& path) {
    MV_TRY(check_no_link(path));
    return save_for_replacement(path);
}

Status JournalFileSystem::save_for_replacement(const std::string& path) {
    MV_TRY(cut_now(path));
    bool first = false;
    auto t = track(path, first);
    if (!t) return t.error();
    if (first && !(*t)->existed) MV_TRY(record(Kind::created_file, path, 0, nullptr, 0, 0));
    return save_whole(path, **t);
}

Status JournalFileSystem::before_outside_change(const std::string& path) {
    MV_TRY(save_for_replacement(path));
    // The shell writes it as soon as this returns.
    return before_change(path);
}

Status JournalFileSystem::mark_finished() {
    auto f = inner_.open(journal_path_, OpenMode::read_write);
    if (!f) return f.error();
    MV_TRY((*f)->write_at(0, kDoneMagic, sizeof kDoneMagic));
    MV_TRY((*f)->sync());
    return (*f)->close();
}

void JournalFileSystem::forget() {
    cuts_.clear();
    cut_records_at_ = 0;
    record_end_.clear();
    synced_size_ = 0;
    tracked_.clear();
    spelling_.clear();
    announced_folders_.clear();
    journal_.reset();
    journal_path_.clear();
    journal_size_ = 0;
    records_ = 0;
    made_journal_folder_ = false;
    unsynced_ = false;
}

Status JournalFileSystem::roll_back() {
    if (!journal_) return {};
    if (cut_records_at_ != 0) {
        // Found by a later start, cut records would finish the run this undoes: out they go first.
        // When even that fails nothing is undone here, and the next start decides from what it
        // finds (all the cuts: the run is finished; fewer: it is undone).
        MV_TRY(journal_->resize(cut_records_at_));
        MV_TRY(journal_->sync());
        journal_size_ = cut_records_at_;
        cut_records_at_ = 0;
    }
    Status s = replay_own();
    if (!on_disk_) {
        forget();
        return s;
    }
    // A late write failure of the journal matters no more: its records have been replayed.
    (void)journal_->close();
    journal_.reset();
    const std::string path = journal_path_;
    if (!s) {
        // What could not be put back is still saved in the journal: a later start tries again.
        tracked_.clear();
        spelling_.clear();
        return s;
    }
    if (Status removed = inner_.remove_file(path); !removed && !inner_.remove_file(path)) {
        forget();
        journal_path_ = path;
        return removed;
    }
    drop_journal_folder();
    forget();
    return {};
}

Status JournalFileSystem::commit() {
    if (!journal_) {
        forget();
        return {};
    }
    if (on_disk_) {
        // Every change must be on the disk before the journal that could undo it goes; a file
        // synced since its last change is already there.
        for (const auto& [key, path] : spelling_) {
            auto t = tracked_.find(key);
            if (t != tracked_.end() && !t->second.dirty) continue;
            if (!inner_.file_exists(path)) continue;
            auto f = inner_.open(path, OpenMode::read_write);
            if (!f) return f.error();
            MV_TRY((*f)->sync());
            MV_TRY((*f)->close());
        }
        bool final = false;
        Status cut = make_cuts(final);
        if (final) return stand(cut);
        if (!cut) return cut;
        Status closed = journal_->close();
        journal_.reset();
        if (!closed) {
            // The journal may lack its last records' bytes: what it holds is still put back.
            auto reopened = inner_.open(journal_path_, OpenMode::read);
            if (reopened) journal_ = std::move(*reopened);
            return closed;
        }
        // Removing the journal is the one step that makes the run final.
        Status removed = inner_.remove_file(journal_path_);
        if (!removed) removed = inner_.remove_file(journal_path_);
        if (!removed) {
            // Left as it is, the journal would undo a finished run at the next start. Marked
            // finished, it undoes nothing; when even that fails the run is not final, and the
            // caller rolls it back from the journal, which is still whole.
            if (Status marked = mark_finished(); !marked) {
                auto reopened = inner_.open(journal_path_, OpenMode::read);
                if (reopened) journal_ = std::move(*reopened);
                return removed;
            }
            left_behind_ = journal_path_;
            forget();
            return {};
        }
        // Were the removal lost in a power cut, the next start would undo a complete run, which
        // leaves the folder whole as well. A Marvenko folder the journal alone needed goes too (a
        // run that changed nothing); left empty by a cut, the next start removes it.
        drop_journal_folder();
    }
    forget();
    return {};
}

// A run whose cut records are on the disk is final: a later start that finds them finishes it
// rather than undoing it, so from here on it stands whatever fails. Reporting a failure now would
// have the caller roll back a run whose dead end may be cut already (those bytes were never
// saved): the commit succeeds instead, and what it cannot tidy stays for the next start, named by
// left_behind() and untidied(). forget() drops the journal, so a roll_back() undoes nothing.
Status JournalFileSystem::stand(const Status& cut) {
    // Every record is on the disk already: a late write failure reported by the close changes
    // nothing of what the next start finds.
    (void)journal_->close();
    journal_.reset();
    left_behind_ = journal_path_;
    if (!cut) {
        // The file keeps its dead end for now: the journal stays so that the next start cuts it.
        untidied_ = cut.message();
        forget();
        return {};
    }
    Status removed = inner_.remove_file(journal_path_);
    if (!removed) removed = inner_.remove_file(journal_path_);
    if (removed) {
        left_behind_.clear();
        drop_journal_folder();
    } else if (Status marked = mark_finished(); !marked) {
        // Left whole, the journal is finished by the next start, which finds every cut made.
        untidied_ = removed.message() + "; " + marked.message();
    }
    forget();
    return {};
}

// The commit point of a run with waiting cuts: their records on the disk. When they could not be
// written the run is undone as any other; once they are there, a cut that fails is made by the
// next start (`final` says so).
Status JournalFileSystem::make_cuts(bool& final) {
    final = false;
    if (cuts_.empty()) return {};
    const std::uint64_t before = journal_size_;
    std::uint32_t index = 0;
    Status s;
    for (const auto& [key, c] : cuts_) {
        MemoryFile data{Bytes(16)};
        store_u64(data.data().data(), c.from);
        store_u32(data.data().data() + 8, static_cast<std::uint32_t>(cuts_.size()));
        store_u32(data.data().data() + 12, index++);
        s = record(Kind::final_cut, c.path, c.to, &data, 0, 16);
        if (!s) break;
    }
    if (s) s = settle();
    if (!s) {
        // Some of them may be on the disk: roll_back() takes them out before it undoes the run.
        cut_records_at_ = before;
        return s;
    }
    final = true;
    // A first try that failed late may have cut the file already: trying twice costs nothing.
    for (const auto& [key, c] : cuts_)
        if (Status first = cut_if_as_left(inner_, c.path, c.from, c.to); !first)
            MV_TRY(cut_if_as_left(inner_, c.path, c.from, c.to));
    cuts_.clear();
    return {};
}

// ---- replay ----

namespace {

struct Entry {
    JournalFileSystem::Kind kind;
    bool relative = false;
    std::string stored;  // the path as the record holds it
    std::string path;    // the path to change
    std::uint64_t position = 0;
    std::uint64_t data_at = 0;
    std::uint64_t data_length = 0;
};

struct Parsed {
    std::uint64_t began = 0;
    bool header_ok = false;
    bool finished = false;  // marked finished: nothing to undo
    std::vector<Entry> entries;
    std::string refused;    // why the journal may not be replayed; empty when it may
};

// Reads the header and walks the records up to the first that is cut short or damaged (a power
// cut while it was written). A record that is whole but names something no run of this program
// writes refuses the journal.
Result<Parsed> parse_journal(File& journal, const std::string& game_folder) {
    Parsed out;
    auto size = journal.size();
    if (!size) return size.error();
    const std::uint64_t end = *size;
    std::uint8_t fixed[20];
    if (end < 24) return out;
    auto got = journal.read_at(0, fixed, 20);
    if (!got) return got.error();
    if (std::memcmp(fixed, kDoneMagic, 8) == 0) {
        out.finished = true;
        return out;
    }
    if (std::memcmp(fixed, kMagic, 8) != 0) return out;
    const std::uint64_t folder_length = load_u32(fixed + 16);
    if (20 + folder_length + 4 > end) return out;
    Bytes header(static_cast<std::size_t>(20 + folder_length + 4));
    MV_TRY(journal.read_exact(0, header.data(), header.size(), "the undo journal"));
    if (crc32_update(0, header.data(), header.size() - 4) != load_u32(header.data() + header.size() - 4)) return out;
    out.header_ok = true;
    out.began = load_u64(header.data() + 8);
    const std::string prefix = game_prefix(game_folder);

    std::uint64_t at = header.size();
    std::vector<std::uint8_t> buf;
    while (end - at >= 4 + kRecordFixed + 4) {
        std::uint8_t head[4 + kRecordFixed];
        MV_TRY(journal.read_exact(at, head, sizeof head, "the undo journal"));
        const std::uint64_t length = load_u32(head);
        const std::uint64_t path_length = load_u16(head + 6);
        const std::uint64_t data_length = load_u64(head + 16);
        // Compared without a sum that could wrap: a damaged length ends the walk like a cut.
        if (length < kRecordFixed || length > end - at - 8 || data_length > length ||
            path_length != length - kRecordFixed - data_length)
            break;
        std::uint32_t crc = crc32_update(0, head, sizeof head);
        std::string path(static_cast<std::size_t>(path_length), '\0');
        MV_TRY(journal.read_exact(at + sizeof head, path.data(), path.size(), "the undo journal"));
        crc = crc32_update(crc, path.data(), path.size());
        const std::uint64_t data_at = at + sizeof head + path_length;
        buf.resize(static_cast<std::size_t>(std::min<std::uint64_t>(std::max<std::uint64_t>(data_length, 1), kCopyChunk)));
        const ByteSource data = ByteSource::of(journal, data_at, data_length);
        MV_TRY(for_each_chunk(data_length, [&](std::uint64_t done, std::size_t k) -> Status {
            MV_TRY(data.read(done, buf.data(), k, "the undo journal"));
            crc = crc32_update(crc, buf.data(), k);
            return {};
        }));
        std::uint8_t stored[4];
        MV_TRY(journal.read_exact(data_at + data_length, stored, 4, "the undo journal"));
        if (crc != load_u32(stored)) break;
        const std::string where = "record " + std::to_string(out.entries.size() + 1) + " (at byte " + std::to_string(at) + ")";
        const std::uint8_t kind = head[4];
        if (kind < 1 || kind > 7 || head[5] > 1) {
            out.refused = where + " is of no kind this program writes";
            return out;
        }
        Entry e;
        e.kind = static_cast<JournalFileSystem::Kind>(kind);
        e.relative = head[5] == 1;
        e.stored = path;
        e.path = e.relative ? prefix + path : path;
        e.position = load_u64(head + 8);
        e.data_at = data_at;
        e.data_length = data_length;
        out.entries.push_back(std::move(e));
        at = data_at + data_length + 4;
    }
    return out;
}

struct CutRecord {
    std::uint64_t from = 0;
    std::uint32_t total = 0;
    std::uint32_t index = 0;
};

Result<CutRecord> read_cut(File& journal, const Entry& e) {
    std::uint8_t data[16];
    MV_TRY(journal.read_exact(e.data_at, data, sizeof data, "the undo journal"));
    return CutRecord{load_u64(data), load_u32(data + 8), load_u32(data + 12)};
}

bool ends_with_lnk(const std::string& name) {
    if (name.size() < 5) return false;
    return file_key(name.substr(name.size() - 4)) == ".lnk";
}

// Everything a replay would change must be something a run of this program changes: see the
// journal's header comment. Returns why not, or nothing.
//
// A file the journal would make longer than it now is, with bytes the journal does not hold, was
// shortened by someone else since the run stopped (an archive tool trimming the archive's unused
// end, whose bytes a run never saves): its records go into `changed` and the file is left as it
// is, since refusing the journal would leave every later run refused for a change that is not
// ours to undo. Files in `aside` (set aside by a newer run's replay) are not looked at.
Result<std::string> check_entries(FileSystem& fs, const std::vector<Entry>& entries, const std::string& game_folder,
                                  const std::string& links_folder, const std::string& shadow_folder,
                                  const std::map<std::string, std::string>& aside,
                                  std::map<std::string, std::string>& changed) {
    using Kind = JournalFileSystem::Kind;
    struct Extent {
        bool has_length = false;
        std::uint64_t length = 0;
        std::uint64_t whole = 0;  // the longest whole old file the journal holds
        std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
        std::string path;
    };
    std::map<std::string, Extent> files;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const std::string what = "record " + std::to_string(i + 1) + " (\"" + e.stored + "\")";
        if (e.relative) {
            if (auto inside = read_back_path(game_folder, e.stored, what + ": path"); !inside) return inside.message();
            if (Status linked = no_link_below(fs, game_folder, e.path); !linked) return what + ": " + linked.message();
        } else {
            // The Start-menu folder of the program's links, and a link directly in it.
            const std::string key = file_key(e.path);
            const std::string links = file_key(links_folder);
            const std::size_t cut = e.path.find_last_of("\\/");
            const std::string name = cut == std::string::npos ? std::string() : e.path.substr(cut + 1);
            bool folder = !links.empty() && key == links && e.kind == Kind::created_folder;
            bool link = !links.empty() && cut != std::string::npos && file_key(e.path.substr(0, cut)) == links &&
                        (e.kind == Kind::created_file || e.kind == Kind::old_file) && ends_with_lnk(name) &&
                        std::all_of(name.begin(), name.end(), file_name_character) && !is_device_name(name);
            // A file of the VirtualStore copy of the game folder, checked as one inside the game
            // folder is.
            const std::string shadows = file_key(shadow_folder) + "\\";
            if (!folder && !link && !shadow_folder.empty() && key.size() > shadows.size() &&
                key.compare(0, shadows.size(), shadows) == 0 && e.kind != Kind::created_folder &&
                e.kind != Kind::removed_folder) {
                if (Status ok = check_relative_path(key.substr(shadows.size()), what + ": path"); !ok)
                    return ok.message();
                if (Status linked = no_link_below(fs, shadow_folder, e.path); !linked)
                    return what + ": " + linked.message();
                link = true;
            }
            if (!folder && !link) return what + " names a place outside the game folder";
        }
        if (e.kind == Kind::final_cut && e.data_length != 16) return what + " is a cut of no form this program writes";
        if (e.kind == Kind::old_file) {
            Extent& x = files[file_key(e.path)];
            x.path = e.path;
            x.whole = std::max(x.whole, e.data_length);
        }
        if (e.kind == Kind::old_length || e.kind == Kind::old_range) {
            Extent& x = files[file_key(e.path)];
            x.path = e.path;
            if (e.kind == Kind::old_length) {
                if (!x.has_length) x.length = e.position;
                x.has_length = true;
            } else {
                if (!x.has_length) return what + " saves bytes of a file whose length was not recorded";
                if (e.position > x.length || e.data_length > x.length - e.position)
                    return what + " saves bytes past the end the file had";
                x.ranges.emplace_back(e.position, e.position + e.data_length);
            }
        }
    }
    // A file is made no longer than it is now, except by bytes the journal holds, one run after
    // the other from its present end: never a hole of a size the journal merely claims.
    for (auto& [key, x] : files) {
        if (!x.has_length || aside.count(key)) continue;
        std::uint64_t reach = x.whole;
        if (fs.file_exists(x.path)) {
            auto size = fs.size_of(x.path);
            if (!size) return size.message();
            reach = std::max(reach, *size);
        }
        std::sort(x.ranges.begin(), x.ranges.end());
        for (const auto& [from, to] : x.ranges)
            if (from <= reach) reach = std::max(reach, to);
        if (x.length > reach) changed.emplace(key, x.path);
    }
    return std::string();
}

// The length an IMG archive's directory and the data of its entries reach, in whole sectors: what
// a run of this program keeps when it cuts the archive's dead end (ImgSession's trim). The file is
// read as an archive of each game row in turn (San Andreas's carries "VER2"; the others have the
// same layout without it); one that is none is not an archive, and the first reason says why.
Result<std::uint64_t> archive_floor(FileSystem& fs, const std::string& path) {
    Status first;
    for (int row = kNoGame + 1; row < static_cast<int>(kGameTraits.size()); ++row) {
        ImgOptions options;
        options.game_index = row;
        auto img = ImgSession::open(fs, path, ImgSession::Access::read, options);
        if (!img) {
            if (first.is_ok()) first = img.status();
            continue;
        }
        const auto& entries = (*img)->entries();
        const std::uint64_t directory_end = kImgDirectoryStart + kImgEntrySize * std::uint64_t{entries.size()};
        std::uint64_t sectors = (directory_end + kImgSectorSize - 1) / kImgSectorSize;
        for (const auto& e : entries)
            if (e.size != 0) sectors = std::max<std::uint64_t>(sectors, std::uint64_t{e.offset} + e.size);
        (void)(*img)->close();
        return sectors * kImgSectorSize;
    }
    return first.error();
}

// A final run's cuts are trusted only for what a run of this program writes, or one planted cut
// record would truncate any file of the folder (a data file, the ledger, an uninstaller) and the
// run would read as finished: the cut of an IMG archive that the same run changed (a removal
// rewrites the directory, so old bytes of the file are saved), to a length shorter than the one
// recorded. A file that no longer has the recorded length is not cut (cut_if_as_left), so only one
// that has it is read. An archive whose directory or entries now reach below the cut was written
// into its dead end by another program since: it is not cut but left as that program left it, and
// named (`changed`), so that no later run is refused for it.
Result<std::string> check_cuts(FileSystem& fs, File& journal, const std::vector<Entry>& entries,
                               const std::map<std::string, std::string>& aside,
                               std::map<std::string, std::string>& changed) {
    using Kind = JournalFileSystem::Kind;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (e.kind != Kind::final_cut) continue;
        const std::string key = file_key(e.path);
        if (aside.count(key)) continue;
        const std::string what = "record " + std::to_string(i + 1) + " (\"" + e.stored + "\")";
        auto c = read_cut(journal, e);
        if (!c) return c.error();
        if (e.position >= c->from) return what + " is a cut that would not shorten the file";
        const bool touched = std::any_of(entries.begin(), entries.end(), [&](const Entry& r) {
            return r.kind == Kind::old_range && file_key(r.path) == key;
        });
        if (!touched) return what + " cuts a file the run did not otherwise change";
        if (!fs.file_exists(e.path)) continue;
        auto size = fs.size_of(e.path);
        if (!size) return size.message();
        if (*size != c->from) continue;
        auto floor = archive_floor(fs, e.path);
        if (!floor) return what + " cuts a file that is not an archive: " + floor.message();
        if (e.position < *floor) changed.emplace(key, e.path);
    }
    return std::string();
}

Status undo(FileSystem& fs, File& journal, const Entry& e) {
    using Kind = JournalFileSystem::Kind;
    switch (e.kind) {
        case Kind::old_range:
        case Kind::old_length: {
            if (fs.file_exists(e.path)) (void)fs.set_normal_attributes(e.path);
            auto f = fs.open(e.path, OpenMode::read_write);
            if (!f) return f.error();
            if (e.kind == Kind::old_range)
                MV_TRY(copy_bytes(ByteSource::of(journal, e.data_at, e.data_length), **f, e.position, "the undo journal"));
            else
                MV_TRY((*f)->resize(e.position));
            MV_TRY((*f)->sync());
            return (*f)->close();
        }
        case Kind::old_file: {
            if (fs.file_exists(e.path)) (void)fs.set_normal_attributes(e.path);
            auto f = fs.open(e.path, OpenMode::create_truncate);
            if (!f) return f.error();
            MV_TRY(copy_bytes(ByteSource::of(journal, e.data_at, e.data_length), **f, 0, "the undo journal"));
            MV_TRY((*f)->sync());
            return (*f)->close();
        }
        case Kind::created_file:
            if (!fs.file_exists(e.path)) return {};
            (void)fs.set_normal_attributes(e.path);
            return fs.remove_file(e.path);
        case Kind::created_folder:
            if (!fs.folder_exists(e.path)) return {};
            return fs.remove_folder(e.path);
        case Kind::removed_folder:
            if (fs.folder_exists(e.path)) return {};
            return fs.create_folders(e.path);
        case Kind::final_cut:
            return {};  // made only once the run is final: nothing to undo
    }
    return {};
}

// Whether the journal holds every cut record its commit wrote: the run is then final.
Result<bool> final_run(File& journal, const std::vector<Entry>& entries) {
    std::vector<bool> seen;
    std::size_t count = 0;
    for (const Entry& e : entries) {
        if (e.kind != JournalFileSystem::Kind::final_cut) continue;
        auto c = read_cut(journal, e);
        if (!c) return c.error();
        if (c->total == 0 || c->index >= c->total || c->total > entries.size()) return false;
        if (seen.empty()) seen.assign(c->total, false);
        if (seen.size() != c->total || seen[c->index]) return false;
        seen[c->index] = true;
        ++count;
    }
    return count > 0 && count == seen.size();
}

// Completes the cuts of a final run (cut_if_as_left).
Status finish_cuts(FileSystem& fs, File& journal, const std::vector<Entry>& entries,
                   const std::map<std::string, std::string>& aside) {
    Status first_failure;
    for (const Entry& e : entries) {
        if (e.kind != JournalFileSystem::Kind::final_cut || aside.count(file_key(e.path))) continue;
        auto c = read_cut(journal, e);
        Status s = c ? cut_if_as_left(fs, e.path, c->from, e.position) : c.status();
        if (!s && first_failure.is_ok()) first_failure = s;
    }
    return first_failure;
}

// What a replay found beside what it put back.
struct ReplayNotes {
    bool finished = false;  // the run was final: its cuts were finished, nothing undone
    // Files whose records are set aside (file key -> path): on the way in those a newer run's
    // replay set aside, which this older run does not find as it left them either; on the way out
    // with this replay's own added, which `newly` lists.
    std::map<std::string, std::string> aside;
    std::vector<std::string> newly;
};

// `checked`: the journal comes from the disk (not from this process's memory) and is checked first.
// `own`: it is this process's own run, which is undone whatever it holds.
Status replay_parsed(FileSystem& fs, File& journal, const Parsed& parsed, const std::string& game_folder,
                     const std::string& links_folder, const std::string& shadow_folder, bool checked = true,
                     bool own = false, ReplayNotes* notes = nullptr) {
    if (!parsed.refused.empty()) return make_error("the undo journal is not replayed: " + parsed.refused);
    ReplayNotes none;
    ReplayNotes& n = notes ? *notes : none;
    // A run whose commit got its cut records to the disk is finished, not undone: only its cuts
    // are checked and made. This process's own run is never: it made no cut before all of them
    // were there, and takes them out before it undoes the run.
    bool final = false;
    if (!own) {
        auto all = final_run(journal, parsed.entries);
        if (!all) return all.error();
        final = *all;
    }
    n.finished = final;
    std::vector<Entry> cuts;
    if (final)
        for (const Entry& e : parsed.entries)
            if (e.kind == JournalFileSystem::Kind::final_cut) cuts.push_back(e);
    std::map<std::string, std::string> changed;
    if (checked) {
        auto refused = check_entries(fs, final ? cuts : parsed.entries, game_folder, links_folder, shadow_folder,
                                     n.aside, changed);
        if (!refused) return refused.error();
        if (refused->empty() && final) refused = check_cuts(fs, journal, parsed.entries, n.aside, changed);
        if (!refused) return refused.error();
        if (!refused->empty()) return make_error("the undo journal is not replayed: " + *refused);
    }
    for (const auto& [key, path] : changed) {
        n.aside.emplace(key, path);
        n.newly.push_back(path);
    }
    if (final) return finish_cuts(fs, journal, cuts, n.aside);
    auto set_aside = [&](const Entry& e) { return !n.aside.empty() && n.aside.count(file_key(e.path)) != 0; };
    Status first_failure;
    auto note = [&](Status s) {
        if (!s && first_failure.is_ok()) first_failure = s;
    };
    // Files first, newest change first; then the folders the run made, innermost first, once
    // nothing the run put into them is left. Every step sets a state rather than reverting a
    // difference, so a replay that is itself interrupted can simply be run again.
    const auto& entries = parsed.entries;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->kind != JournalFileSystem::Kind::created_folder && !set_aside(*it)) note(undo(fs, journal, *it));
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->kind == JournalFileSystem::Kind::created_folder) note(undo(fs, journal, *it));
    return first_failure;
}

}  // namespace

Status replay_journal(FileSystem& fs, File& journal, const std::string& game_folder, const std::string& links_folder,
                      const std::string& shadow_folder) {
    auto parsed = parse_journal(journal, game_folder);
    if (!parsed) return parsed.error();
    return replay_parsed(fs, journal, *parsed, game_folder, links_folder, shadow_folder);
}

Status JournalFileSystem::replay_own() {
    auto parsed = parse_journal(*journal_, game_folder_);
    if (!parsed) return parsed.error();
    ReplayNotes notes;
    MV_TRY(replay_parsed(inner_, *journal_, *parsed, game_folder_, links_folder_, shadow_folder_, on_disk_, true,
                         &notes));
    // A file someone else shortened while the run went on is not put back: the roll-back is not
    // whole, and the journal stays for the next start, which leaves the file and says so.
    if (!notes.newly.empty())
        return make_error("\"" + notes.newly.front() + "\" was changed by another program while the run went on; "
                          "it is left as that program left it");
    return {};
}

Recovery recover_game_folder(FileSystem& fs, const std::string& game_folder, const std::string& links_folder,
                             const std::string& shadow_folder) {
    Recovery out;
    const std::string folder = marvenko_folder(game_folder);
    if (!fs.folder_exists(folder)) return out;
    auto keep = [&](const std::string& path, const std::string& why) {
        if (out.problem.empty()) out.problem = why;
        out.kept.push_back(path);
    };
    if (auto link = fs.link_below(game_folder, folder + "\\undo.journal"); !link || !link->empty()) {
        keep(folder, link ? "\"" + *link + "\" is a link to another place; nothing found through it is replayed"
                          : link.message());
        return out;
    }
    auto names = fs.list_folder(folder);
    if (!names) {
        out.problem = names.message();
        return out;
    }
    struct Found {
        std::string path;
        std::uint64_t began;
        bool changed;
    };
    std::vector<Found> found;
    std::vector<std::string> finished;
    for (const auto& name : *names) {
        if (!is_journal_name(name)) continue;
        std::string path = folder + "\\" + name;
        // A pipe or device would hold the read forever, a link lead elsewhere.
        if (!fs.regular_file(path)) {
            keep(path, "\"" + path + "\" is not a file; it is left alone");
            continue;
        }
        auto f = fs.open(path, OpenMode::read);
        if (!f) {
            keep(path, f.message());
            continue;
        }
        auto parsed = parse_journal(**f, game_folder);
        if (!parsed) {
            keep(path, parsed.message());
            continue;
        }
        if (parsed->finished) {
            finished.push_back(path);
            continue;
        }
        found.push_back({path, parsed->began, !parsed->entries.empty()});
    }
    // Runs follow one another: the newest is undone first, so each older one finds the folder as
    // it left it.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.began > b.began; });
    // A file set aside by a newer run stays aside for the older ones: it is not as they left it.
    std::map<std::string, std::string> aside;
    for (const auto& j : found) {
        Status s;
        ReplayNotes notes;
        notes.aside = aside;
        {
            auto f = fs.open(j.path, OpenMode::read);
            if (!f) {
                s = f.status();
            } else {
                auto parsed = parse_journal(**f, game_folder);
                s = parsed ? replay_parsed(fs, **f, *parsed, game_folder, links_folder, shadow_folder, true, false,
                                           &notes)
                           : parsed.status();
                (void)(*f)->close();
            }
        }
        aside = notes.aside;
        if (!s) {
            keep(j.path, "\"" + j.path + "\": " + s.message());
            continue;
        }
        out.left_changed.insert(out.left_changed.end(), notes.newly.begin(), notes.newly.end());
        const bool final = notes.finished;
        // A journal without a record belongs to a run that changed nothing.
        if (final) ++out.finished;
        else if (j.changed) ++out.undone;
        if (Status removed = fs.remove_file(j.path); !removed) keep(j.path, removed.message());
    }
    // A finished run's journal undoes nothing: it goes when it can, and stays quietly otherwise.
    for (const auto& path : finished) (void)fs.remove_file(path);
    if (out.kept.empty()) {
        // Only a run of this program makes the folder; one left empty is what a run killed before
        // its first record leaves.
        auto left = fs.list_folder(folder);
        if (left && left->empty()) (void)fs.remove_folder(folder);
    }
    return out;
}

}  // namespace mv
