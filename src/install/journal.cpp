/*
 * Passes file operations on to an inner file system and, before a change goes through, records
 * what would put the old state back. For each file, tracked_ remembers whether it existed and
 * which ranges of it are saved, while steps_ lists the undoing actions in the order of the
 * changes. The saved bytes lie in memory, or in a spill file when a path for one was given. Writes
 * arrive through JournalFile, which calls before_write ahead of the inner write. A run ends with
 * roll_back, which plays the steps backwards, or with commit, which forgets them and keeps the
 * changes.
 */
#include "install/journal.h"

#include <algorithm>

namespace mv {
namespace {

// The most copied at once to or from the spill file, so saving a large archive needs a 1 MiB
// buffer, not the archive's size.
constexpr std::size_t kChunk = 1 << 20;

// One spelling per file: separators unified and doubled ones collapsed, case ignored as Windows does.
std::string key_of(const std::string& path) {
    // "C:/GTA//Models" and "c:\gta\models" both give "c:\gta\models". The key only looks files up
    // in tracked_; steps keep the path as it was passed.
    std::string k;
    k.reserve(path.size());
    for (char c : path) {
        if (c == '/') c = '\\';
        if (c == '\\' && !k.empty() && k.back() == '\\') continue;
        k += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return k;
}

// A file opened for change: reads go straight through, while writes and shrinking first give
// before_write the bytes about to be lost. It refers to the journal, which must outlive it.
class JournalFile final : public File {
public:
    JournalFile(JournalFileSystem& fs, std::string path, std::unique_ptr<File> inner)
        : fs_(fs), path_(std::move(path)), inner_(std::move(inner)) {}

    Result<std::size_t> read_at(std::uint64_t pos, void* buf, std::size_t n) override {
        return inner_->read_at(pos, buf, n);
    }
    Status write_at(std::uint64_t pos, const void* buf, std::size_t n) override {
        MV_TRY(fs_.before_write(path_, *inner_, pos, n));
        return inner_->write_at(pos, buf, n);
    }
    Result<std::uint64_t> size() override { return inner_->size(); }
    Status sync() override { return inner_->sync(); }
    Status close() override { return inner_->close(); }
    Status resize(std::uint64_t size) override {
        auto now = inner_->size();
        if (!now) return now.error();
        // Shrinking loses the tail, so it is treated as a write over it: going from 100 to 60
        // saves bytes 60 to 99.
        if (size < *now) MV_TRY(fs_.before_write(path_, *inner_, size, static_cast<std::size_t>(*now - size)));
        return inner_->resize(size);
    }

private:
    JournalFileSystem& fs_;
    std::string path_;
    std::unique_ptr<File> inner_;
};

}  // namespace

JournalFileSystem::JournalFileSystem(FileSystem& inner, std::string spill_path)
    : inner_(inner), spill_path_(std::move(spill_path)) {}

// Destruction does not roll back: without a call to roll_back the changes stay, and only the spill
// file goes.
JournalFileSystem::~JournalFileSystem() { drop_spill(); }

// The spill file holds nothing of value once the journal is done with it; a removal that fails (a
// scanner holding the file a moment) is tried once more rather than leaving it in the temporary folder.
void JournalFileSystem::drop_spill() {
    if (!spill_) return;
    spill_.reset();
    if (!inner_.remove_file(spill_path_)) (void)inner_.remove_file(spill_path_);
}

// Finds or makes a file's entry. Existence and length are noted only when `first` comes back true;
// later calls leave them, so they describe the file before the journal's first change to it.
Result<JournalFileSystem::Tracked*> JournalFileSystem::track(const std::string& path, bool& first) {
    auto [it, inserted] = tracked_.try_emplace(key_of(path));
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
    }
    return t;
}

namespace {

bool saved_whole(const std::map<std::uint64_t, std::uint64_t>& saved, std::uint64_t original_size) {
    // Ranges run from start to end, end excluded. before_write merges neighbours, so a fully saved
    // file comes down to one range from 0.
    return saved.size() == 1 && saved.begin()->first == 0 && saved.begin()->second >= original_size;
}

}  // namespace

// Saves the file as it stands, which may already include the run's writes. roll_back puts this
// copy back first, then the older restore_range steps lay the original bytes over it. A file that
// did not exist before has nothing to save.
Status JournalFileSystem::save_whole(const std::string& path, Tracked& t) {
    if (!t.existed || saved_whole(t.saved, t.original_size)) return {};
    auto saved = save_file(path);
    if (!saved) return saved.error();
    steps_.push_back({Kind::restore_file, path, 0, *saved});
    t.saved.clear();
    t.saved[0] = t.original_size;
    return {};
}

// Copies n bytes aside. Without a spill path, spill_offset is an index into memory_; with one, it
// is a byte offset in the spill file. restore makes the same distinction.
Result<JournalFileSystem::Saved> JournalFileSystem::save(File& from, std::uint64_t pos, std::uint64_t n) {
    Saved s;
    s.length = n;
    if (spill_path_.empty()) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
        MV_TRY(from.read_exact(pos, bytes.data(), bytes.size(), "the journal"));
        s.spill_offset = memory_.size();
        memory_.push_back(std::move(bytes));
        return s;
    }
    if (!spill_) {
        auto f = inner_.open(spill_path_, OpenMode::create_truncate);
        if (!f) return f.error();
        spill_ = std::move(*f);
    }
    s.spill_offset = spill_size_;
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(std::min<std::uint64_t>(n, kChunk)));
    for (std::uint64_t done = 0; done < n;) {
        std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), n - done));
        MV_TRY(from.read_exact(pos + done, buf.data(), k, "the journal"));
        MV_TRY(spill_->write_at(spill_size_ + done, buf.data(), k));
        done += k;
    }
    // Advanced only after the whole copy: when one fails, the next save starts at the same offset
    // and overwrites the partial bytes.
    spill_size_ += n;
    return s;
}

Result<JournalFileSystem::Saved> JournalFileSystem::save_file(const std::string& path) {
    auto f = inner_.open(path, OpenMode::read);
    if (!f) return f.error();
    auto size = (*f)->size();
    if (!size) return size.error();
    return save(**f, 0, *size);
}

Status JournalFileSystem::restore(File& to, std::uint64_t pos, const Saved& s) {
    if (spill_path_.empty()) {
        const auto& bytes = memory_[static_cast<std::size_t>(s.spill_offset)];
        return to.write_at(pos, bytes.data(), bytes.size());
    }
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(std::min<std::uint64_t>(s.length, kChunk)));
    for (std::uint64_t done = 0; done < s.length;) {
        std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), s.length - done));
        MV_TRY(spill_->read_exact(s.spill_offset + done, buf.data(), k, "the journal"));
        MV_TRY(to.write_at(pos + done, buf.data(), k));
        done += k;
    }
    return {};
}

Result<std::unique_ptr<File>> JournalFileSystem::open(const std::string& path, OpenMode mode) {
    if (mode == OpenMode::read) return inner_.open(path, mode);
    bool first = false;
    auto tracked = track(path, first);
    if (!tracked) return tracked.error();
    Tracked* t = *tracked;
    // Truncation loses everything at once: the whole original is kept before it happens.
    bool truncates = mode == OpenMode::create_truncate && t->existed && !saved_whole(t->saved, t->original_size);
    // Recorded before the restore_range steps of this open, so the reversed roll-back runs it
    // after them and cuts off what was added at the end.
    if (first && t->existed && !truncates) steps_.push_back({Kind::restore_size, path, t->original_size, {}});
    if (truncates) MV_TRY(save_whole(path, *t));
    if (first && !t->existed) steps_.push_back({Kind::delete_file, path, 0, {}});
    if (mode == OpenMode::append && t->existed) {
        // Appending never overwrites: the old length is all there is to restore.
        t->saved.clear();
        t->saved[0] = t->original_size;
    }
    auto f = inner_.open(path, mode);
    if (!f) return f.error();
    return std::unique_ptr<File>(new JournalFile(*this, path, std::move(*f)));
}

// Saves the original bytes a coming write would cover, unless they are saved already. Nothing past
// the original length is kept: with 100 original bytes, a write of 20 at 90 saves only 90 to 99.
Status JournalFileSystem::before_write(const std::string& path, File& file, std::uint64_t pos, std::size_t n) {
    auto it = tracked_.find(key_of(path));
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
        // With 10 to 20 saved, a write over 5 to 30 saves 5 to 10, skips to 20 and saves 20 to 30;
        // merging leaves the one range 5 to 30.
        std::uint64_t gap_end = next == t.saved.end() ? end : std::min(end, next->first);
        auto saved = save(file, at, gap_end - at);
        if (!saved) return saved.error();
        steps_.push_back({Kind::restore_range, path, at, *saved});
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
    // Remember which levels are new, so a roll-back removes exactly those.
    std::vector<std::string> created;
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '\\' && path[i] != '/') continue;
        std::string prefix = path.substr(0, i);
        // A bare drive is not a level to create: "C:\Games\mods" gives "C:\Games" and
        // "C:\Games\mods".
        if (prefix.empty() || prefix.back() == ':' || prefix.back() == '\\' || prefix.back() == '/') continue;
        if (!inner_.folder_exists(prefix)) created.push_back(prefix);
    }
    Status s = inner_.create_folders(path);
    // Checked whatever the call returned: if creation stopped halfway, the levels it did make
    // still get their step.
    for (const auto& c : created)
        if (inner_.folder_exists(c)) steps_.push_back({Kind::remove_folder, c, 0, {}});
    return s;
}

Status JournalFileSystem::remove_file(const std::string& path) {
    bool first = false;
    auto t = track(path, first);
    if (!t) return t.error();
    MV_TRY(save_whole(path, **t));
    return inner_.remove_file(path);
}

Status JournalFileSystem::replace_file(const std::string& from, const std::string& to) {
    for (const std::string* p : {&from, &to}) {
        bool first = false;
        auto t = track(*p, first);
        if (!t) return t.error();
        if (first && !(*t)->existed) steps_.push_back({Kind::delete_file, *p, 0, {}});
        MV_TRY(save_whole(*p, **t));
    }
    return inner_.replace_file(from, to);
}

// Works on inner_ directly, so undoing adds no steps and the pointers into steps_ stay valid. A
// failing step does not stop the rest; the first failure is returned.
Status JournalFileSystem::roll_back() {
    Status first_failure;
    auto note = [&](Status s) {
        if (!s && first_failure.is_ok()) first_failure = s;
    };
    // Files first, newest change first; then the folders the run made, innermost first, once
    // nothing the run put into them is left.
    std::vector<const Step*> order;
    // Folder A, file A\x, folder A\B, file A\B\y are undone as y, x, A\B, A.
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it)
        if (it->kind != Kind::remove_folder) order.push_back(&*it);
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it)
        if (it->kind == Kind::remove_folder) order.push_back(&*it);
    for (const Step* step : order) {
        const Step& s = *step;
        switch (s.kind) {
            case Kind::restore_range: {
                (void)inner_.set_normal_attributes(s.path);
                auto f = inner_.open(s.path, OpenMode::read_write);
                if (!f) { note(f.status()); break; }
                note(restore(**f, s.pos, s.saved));
                note((*f)->close());
                break;
            }
            case Kind::restore_size: {
                (void)inner_.set_normal_attributes(s.path);
                auto f = inner_.open(s.path, OpenMode::read_write);
                if (!f) { note(f.status()); break; }
                // In this kind of step pos holds the original length, not a position.
                note((*f)->resize(s.pos));
                note((*f)->close());
                break;
            }
            case Kind::restore_file: {
                if (inner_.file_exists(s.path)) (void)inner_.set_normal_attributes(s.path);
                auto f = inner_.open(s.path, OpenMode::create_truncate);
                if (!f) { note(f.status()); break; }
                note(restore(**f, 0, s.saved));
                note((*f)->close());
                break;
            }
            case Kind::delete_file:
                if (inner_.file_exists(s.path)) {
                    (void)inner_.set_normal_attributes(s.path);
                    note(inner_.remove_file(s.path));
                }
                break;
            case Kind::remove_folder:
                if (inner_.folder_exists(s.path)) note(inner_.remove_folder(s.path));
                break;
        }
    }
    // The saved bytes are dropped even when a step failed, so a second roll_back has nothing to
    // play.
    commit();
    return first_failure;
}

// Afterwards the journal can be used again: the next save that needs a spill file creates it anew
// and fills it from offset 0.
void JournalFileSystem::commit() {
    steps_.clear();
    tracked_.clear();
    memory_.clear();
    drop_spill();
    spill_size_ = 0;
}

}  // namespace mv
