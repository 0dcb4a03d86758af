#include "archive/img.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <map>
#include <set>

#include "base/codepage.h"

namespace mv {
namespace {

// Entry data is moved through a buffer of this size, so that a block of any size costs little memory.
constexpr std::size_t kEntriesPerRead = kCopyChunk / kImgEntrySize;

std::uint64_t sectors_for(std::uint64_t bytes) { return (bytes + kImgSectorSize - 1) / kImgSectorSize; }

std::uint64_t entry_position(std::size_t i) { return kImgDirectoryStart + kImgEntrySize * std::uint64_t{i}; }

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// The stored name as the player's text: names are single-byte text of the game's code page.
std::string shown_name(std::string_view name) {
    return quoted(cp1251_to_utf8(until_nul(name.substr(0, std::min(name.size(), kImgNameSize)))));
}

constexpr std::uint64_t kNoSector = std::numeric_limits<std::uint64_t>::max();

}  // namespace

namespace {

// The entries' blocks (first sector, end) ordered by their first sector. An archive an
// installation changed is still mostly in directory order, apart from the blocks it moved (to its
// end, or into a gap): those few are taken out, ordered and merged in, rather than sorting all.
std::vector<std::pair<std::uint64_t, std::uint64_t>> blocks_in_order(const std::vector<ImgDirectoryEntry>& entries) {
    using Block = std::pair<std::uint64_t, std::uint64_t>;
    std::vector<Block> kept, moved;
    kept.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ImgDirectoryEntry& e = entries[i];
        if (e.size == 0) continue;
        const Block b{e.offset, std::uint64_t{e.offset} + e.size};
        std::size_t next = i + 1;
        while (next < entries.size() && entries[next].size == 0) ++next;
        const std::uint64_t floor = kept.empty() ? 0 : kept.back().first;
        // A block lower than the last kept one, or higher than the next one while that one goes on
        // in order, is out of place.
        const bool spike = next < entries.size() && entries[next].offset < e.offset && entries[next].offset >= floor;
        if (b.first < floor || spike)
            moved.push_back(b);
        else
            kept.push_back(b);
    }
    auto by_first = [](const Block& a, const Block& b) { return a.first < b.first; };
    std::sort(moved.begin(), moved.end(), by_first);
    std::vector<Block> out(kept.size() + moved.size());
    std::merge(kept.begin(), kept.end(), moved.begin(), moved.end(), out.begin(), by_first);
    return out;
}

}  // namespace

// The sectors new data may take: runs no entry covers between the floor (the first sector past
// the directory as large as the session has let it grow) and the last covered sector, and
// everything from there on. Taking is the only change besides raising the floor: what entries give
// up during a session never comes back here. A planned put that turns out not to fit is undone.
class ImgFreeSpace {
public:
    ImgFreeSpace(const std::vector<ImgDirectoryEntry>& entries, std::uint64_t floor) : floor_(floor) {
        // Archives mostly keep their blocks in directory order: then they need no sorting.
        std::uint64_t last = 0;
        bool in_order = true;
        for (const auto& e : entries) {
            if (e.size == 0) continue;
            in_order = in_order && e.offset >= last;
            last = e.offset;
        }
        std::uint64_t reach = floor;
        auto cover = [&](std::uint64_t first, std::uint64_t end) {
            if (first > reach) insert(reach, first);
            reach = std::max(reach, end);
        };
        if (in_order) {
            for (const auto& e : entries)
                if (e.size != 0) cover(e.offset, std::uint64_t{e.offset} + e.size);
        } else {
            for (const auto& [first, end] : blocks_in_order(entries)) cover(first, end);
        }
        log_.clear();
        end_ = reach;
    }

    // The first of `n` sectors: in the smallest run that holds them (the lowest of equal runs), at
    // its start, else at the end. Nothing for no sectors: they go at the end and take nothing.
    std::uint64_t take(std::uint64_t n) {
        if (n == 0) return end_;
        auto it = by_length_.lower_bound({n, 0});
        if (it == by_length_.end()) {
            std::uint64_t at = end_;
            set_end(end_ + n);
            return at;
        }
        const std::uint64_t at = it->second, run_end = runs_.at(at);
        erase(at);
        if (at + n < run_end) insert(at + n, run_end);
        return at;
    }

    void raise_floor(std::uint64_t sector) {
        if (sector <= floor_) return;
        log_.push_back({Change::floor_moved, floor_, 0});
        floor_ = sector;
        while (!runs_.empty() && runs_.begin()->first < sector) {
            auto [first, end] = *runs_.begin();
            erase(first);
            if (end > sector) insert(sector, end);
        }
        if (end_ < sector) set_end(sector);
    }

    std::size_t mark() const { return log_.size(); }
    // Puts back everything taken since the mark.
    void undo(std::size_t mark) {
        while (log_.size() > mark) {
            Change c = log_.back();
            log_.pop_back();
            switch (c.kind) {
                case Change::inserted: erase(c.a, false); break;
                case Change::erased: insert(c.a, c.b, false); break;
                case Change::end_moved: end_ = c.a; break;
                case Change::floor_moved: floor_ = c.a; break;
            }
        }
    }
    void keep() { log_.clear(); }

private:
    struct Change {
        enum Kind { inserted, erased, end_moved, floor_moved } kind;
        std::uint64_t a, b;
    };

    void insert(std::uint64_t first, std::uint64_t end, bool logged = true) {
        runs_.emplace(first, end);
        by_length_.insert({end - first, first});
        if (logged) log_.push_back({Change::inserted, first, end});
    }
    void erase(std::uint64_t first, bool logged = true) {
        auto it = runs_.find(first);
        if (logged) log_.push_back({Change::erased, first, it->second});
        by_length_.erase({it->second - first, first});
        runs_.erase(it);
    }
    void set_end(std::uint64_t end) {
        log_.push_back({Change::end_moved, end_, 0});
        end_ = end;
    }

    std::map<std::uint64_t, std::uint64_t> runs_;                  // first -> end
    std::set<std::pair<std::uint64_t, std::uint64_t>> by_length_;  // (length, first)
    std::uint64_t end_ = 0, floor_ = 0;
    std::vector<Change> log_;
};

// The entries by name: the first entry of each img_name_key, the one the game reads. An open
// table of the keys' hashes over the session's directory, filled in one pass without a string per
// entry (an archive of the game holds some 16,000).
class ImgNameIndex {
public:
    explicit ImgNameIndex(const std::vector<ImgDirectoryEntry>& entries) : entries_(entries) { rebuild(); }

    std::optional<std::size_t> find(std::string_view name) const {
        const std::uint32_t h = key_hash(name);
        for (std::size_t i = h & mask(); slots_[i].entry != kNone; i = (i + 1) & mask())
            if (slots_[i].hash == h && same_key(entry_name(slots_[i].entry), name)) return slots_[i].entry;
        return std::nullopt;
    }
    // Entry `i` (the last one added to the directory) under its name, unless an earlier one has it.
    void add(std::size_t i) {
        if ((used_ + 1) * 2 > slots_.size()) return rebuild();
        insert(i);
    }

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t entry = kNone;
    };

    // The key's bytes: the first 24 up to a NUL, ASCII letters taken in lower case.
    static std::size_t key_length(std::string_view name) {
        const std::size_t n = std::min(name.size(), kImgNameSize);
        const void* nul = std::memchr(name.data(), 0, n);
        return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - name.data()) : n;
    }
    static char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
    static std::uint32_t key_hash(std::string_view name) {
        std::uint32_t h = 2166136261u;  // FNV-1a
        for (std::size_t i = 0, n = key_length(name); i < n; ++i)
            h = (h ^ static_cast<std::uint8_t>(lower(name[i]))) * 16777619u;
        return h;
    }
    static bool same_key(std::string_view a, std::string_view b) {
        const std::size_t n = key_length(a);
        if (key_length(b) != n) return false;
        for (std::size_t i = 0; i < n; ++i)
            if (lower(a[i]) != lower(b[i])) return false;
        return true;
    }
    std::string_view entry_name(std::size_t i) const { return {entries_[i].name.data(), kImgNameSize}; }
    std::size_t mask() const { return slots_.size() - 1; }

    void rebuild() {
        std::size_t size = 16;
        while (size < 2 * (entries_.size() + 1)) size *= 2;
        slots_.assign(size, Slot{});
        used_ = 0;
        for (std::size_t i = 0; i < entries_.size(); ++i) insert(i);
    }
    void insert(std::size_t e) {
        const std::string_view name = entry_name(e);
        const std::uint32_t h = key_hash(name);
        std::size_t i = h & mask();
        for (; slots_[i].entry != kNone; i = (i + 1) & mask())
            if (slots_[i].hash == h && same_key(entry_name(slots_[i].entry), name)) return;
        slots_[i] = Slot{h, static_cast<std::uint32_t>(e)};
        ++used_;
    }

    const std::vector<ImgDirectoryEntry>& entries_;
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

// Where one put goes, worked out in memory before anything is written.
struct ImgPlacement {
    std::optional<std::size_t> entry;  // the entry whose data is replaced; nothing for an add
    bool over_old_block = false;       // in place
    // Blocks the grown directory would reach into: entry, new first sector; lowest block first.
    std::vector<std::pair<std::size_t, std::uint64_t>> moves;
    std::uint64_t sector = 0, sectors = 0;
};

namespace {

// The directory as planned puts would leave it: the session's, with their changes laid over it,
// so that planning a batch copies nothing of a directory of thousands of entries.
class PlannedDirectory {
public:
    explicit PlannedDirectory(const std::vector<ImgDirectoryEntry>& base) : base_(base) {}
    std::size_t size() const { return base_.size() + added_.size(); }
    const ImgDirectoryEntry& operator[](std::size_t i) const {
        if (i >= base_.size()) return added_[i - base_.size()];
        auto it = changed_.find(i);
        return it == changed_.end() ? base_[i] : it->second;
    }
    ImgDirectoryEntry& change(std::size_t i) {
        if (i >= base_.size()) return added_[i - base_.size()];
        return changed_.try_emplace(i, base_[i]).first->second;
    }
    void push_back(const ImgDirectoryEntry& e) { added_.push_back(e); }

private:
    const std::vector<ImgDirectoryEntry>& base_;
    std::unordered_map<std::size_t, ImgDirectoryEntry> changed_;
    std::vector<ImgDirectoryEntry> added_;
};

ImgDirectoryEntry& change(std::vector<ImgDirectoryEntry>& entries, std::size_t i) { return entries[i]; }
ImgDirectoryEntry& change(PlannedDirectory& entries, std::size_t i) { return entries.change(i); }

// Where `bytes` of data for the entry at `existing` (nothing: a new entry) would go, given the
// directory and the space. Takes the sectors from `space`; a put that does not fit takes none.
template <class Directory>
Result<ImgPlacement> plan_put(const Directory& entries,
                              std::optional<std::size_t> existing, ImgFreeSpace& space, std::uint64_t lowest,
                              const ImgOptions& options, std::string_view name, std::uint64_t bytes) {
    if (img_name_key(name).empty()) return make_error("the entry has no name");
    ImgPlacement plan;
    plan.entry = existing;
    plan.sectors = sectors_for(bytes);
    if (plan.sectors > kImgMaxSector) return make_error("the data is larger than an archive can hold");

    const std::size_t mark = space.mark();
    if (existing && options.replace == ImgReplace::in_place && plan.sectors <= entries[*existing].size) {
        plan.over_old_block = true;
        plan.sector = entries[*existing].offset;
    } else if (existing) {
        plan.sector = space.take(plan.sectors);
    } else {
        // New data never goes where the grown directory will be, even in an archive that is all
        // directory. Blocks it would reach into move out of its way, lowest first (the first entry
        // of equal offsets first). In an archive kept by these rules that is one block at most;
        // several only when entries share the lowest sector.
        const std::uint64_t floor = sectors_for(entry_position(entries.size() + 1));
        space.raise_floor(floor);
        if (lowest < floor) {
            for (std::size_t i = 0; i < entries.size(); ++i)
                if (entries[i].size != 0 && entries[i].offset < floor) plan.moves.push_back({i, 0});
            std::stable_sort(plan.moves.begin(), plan.moves.end(), [&](const auto& a, const auto& b) {
                return entries[a.first].offset < entries[b.first].offset;
            });
            for (auto& [i, to] : plan.moves) to = space.take(entries[i].size);
        }
        plan.sector = space.take(plan.sectors);
    }

    const bool readable_only = game_traits(options.game_index).offsets_in_32_bits;
    const std::uint64_t limit = readable_only ? kImgReadableSectors : kImgMaxSector;
    bool fits = plan.sector + plan.sectors <= limit;
    for (const auto& [i, to] : plan.moves) fits = fits && to + entries[i].size <= limit;
    if (!fits) {
        space.undo(mark);
        if (readable_only)
            return make_error(
                "there is no room for it in the first 4 GiB of the archive, and the game cannot "
                "read data placed beyond them",
                ErrorCode::no_room);
        return make_error("the archive would grow beyond the largest size its format can address", ErrorCode::no_room);
    }
    space.keep();
    return plan;
}

// The directory as the plan leaves it.
template <class Directory>
void apply_plan(const ImgPlacement& plan, std::string_view name, Directory& entries, std::uint64_t& lowest) {
    for (const auto& [i, to] : plan.moves) change(entries, i).offset = static_cast<std::uint32_t>(to);
    if (!plan.moves.empty()) {
        lowest = kNoSector;
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].size != 0) lowest = std::min<std::uint64_t>(lowest, entries[i].offset);
    }
    if (plan.entry) {
        change(entries, *plan.entry).offset = static_cast<std::uint32_t>(plan.sector);
        change(entries, *plan.entry).size = static_cast<std::uint32_t>(plan.sectors);
    } else {
        ImgDirectoryEntry e;
        e.offset = static_cast<std::uint32_t>(plan.sector);
        e.size = static_cast<std::uint32_t>(plan.sectors);
        std::memcpy(e.name.data(), name.data(), std::min(name.size(), kImgNameSize));
        entries.push_back(e);
    }
    if (plan.sectors != 0) lowest = std::min(lowest, plan.sector);
}

}  // namespace

std::string ImgDirectoryEntry::name_text() const { return until_nul(name.data(), name.size()); }

ImgDirectoryEntry ImgDirectoryEntry::decode(const std::uint8_t* p) {
    ImgDirectoryEntry e;
    e.offset = load_u32(p);
    e.size = load_u32(p + 4);
    std::memcpy(e.name.data(), p + 8, kImgNameSize);
    return e;
}

void ImgDirectoryEntry::encode(std::uint8_t* p) const {
    store_u32(p, offset);
    store_u32(p + 4, size);
    std::memcpy(p + 8, name.data(), kImgNameSize);
}

std::string img_name_key(std::string_view name) {
    std::string key = until_nul(name.data(), std::min(name.size(), kImgNameSize));
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

ImgSink img_sink_to_file(File& out, std::uint64_t position) {
    return [&out, position](const std::uint8_t* data, std::size_t n) mutable -> Status {
        MV_TRY(out.write_at(position, data, n));
        position += n;
        return {};
    };
}

// ---- session ----

ImgSession::ImgSession(std::string path, Access access, const ImgOptions& options)
    : path_(std::move(path)), access_(access), options_(options) {}

ImgSession::~ImgSession() = default;

Result<std::unique_ptr<ImgSession>> ImgSession::open(FileSystem& fs, const std::string& path, Access access,
                                                     const ImgOptions& options) {
    std::unique_ptr<ImgSession> s(new ImgSession(path, access, options));
    if (access == Access::write && fs.file_exists(path)) {
        // A failure here shows up below, when the archive does not open for writing.
        (void)fs.set_normal_attributes(path);
    }
    auto file = fs.open(path, access == Access::write ? OpenMode::read_write : OpenMode::read);
    if (!file) return file.error();
    s->file_ = std::move(*file);
    MV_TRY(s->load());
    return s;
}

Status ImgSession::reopen_for_writing(FileSystem& fs) {
    if (access_ == Access::write) return {};
    if (!file_) return make_error("the archive " + quoted(path_) + " could not be opened again");
    std::uint8_t before[kImgDirectoryStart];
    MV_TRY(file_->read_exact(0, before, sizeof before, "the archive " + quoted(path_)));
    // Windows shares a file opened for reading with no writer, this program included: the reading
    // handle goes first.
    file_.reset();
    (void)fs.set_normal_attributes(path_);
    auto file = fs.open(path_, OpenMode::read_write);
    if (!file) {
        auto again = fs.open(path_, OpenMode::read);
        if (again) file_ = std::move(*again);
        return file.error();
    }
    file_ = std::move(*file);
    access_ = Access::write;
    auto size = file_->size();
    if (!size) return size.error();
    std::uint8_t now[kImgDirectoryStart];
    MV_TRY(file_->read_exact(0, now, sizeof now, "the archive " + quoted(path_)));
    if (*size != file_size_ || std::memcmp(before, now, sizeof now) != 0) return load();
    return {};
}

std::string ImgSession::describe(std::size_t i) const {
    return "entry " + std::to_string(i) + " (" +
           shown_name(std::string_view(entries_[i].name.data(), kImgNameSize)) + ")";
}

namespace {
std::atomic<std::uint64_t> directories_read{0};
}  // namespace

std::uint64_t img_directories_read() { return directories_read.load(); }

Status ImgSession::load() {
    ++directories_read;
    entries_.clear();
    index_.reset();
    auto size = file_->size();
    if (!size) return size.error();
    file_size_ = *size;
    const std::string archive = "the archive " + quoted(path_);
    if (file_size_ < kImgDirectoryStart)
        return make_error(archive + " is " + std::to_string(file_size_) +
                          " bytes long, too short to hold an archive directory");
    std::uint8_t header[kImgDirectoryStart];
    MV_TRY(file_->read_exact(0, header, sizeof header, archive));
    stats_.directory_bytes_read += sizeof header;
    if (game_traits(options_.game_index).archive_signature && std::memcmp(header, "VER2", 4) != 0)
        return make_error(archive + " is not an archive of this game: it does not begin with \"VER2\"");

    const std::uint64_t count = load_u32(header + 4);
    const std::uint64_t directory_end = entry_position(count);
    if (directory_end > file_size_)
        return make_error(archive + " is damaged: its directory of " + std::to_string(count) +
                          " entries needs " + std::to_string(directory_end) +
                          " bytes, but the file holds only " + std::to_string(file_size_));
    const std::uint64_t end = end_sector();

    // The directory is read in pieces: its size comes from the file and is only as good as the file.
    Bytes chunk;
    for (std::uint64_t first = 0; first < count; first += kEntriesPerRead) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kEntriesPerRead, count - first));
        chunk.resize(n * kImgEntrySize);
        MV_TRY(file_->read_exact(entry_position(first), chunk.data(), chunk.size(), archive + ", directory"));
        stats_.directory_bytes_read += chunk.size();
        for (std::size_t k = 0; k < n; ++k) {
            entries_.push_back(ImgDirectoryEntry::decode(chunk.data() + k * kImgEntrySize));
            const ImgDirectoryEntry& e = entries_.back();
            if (e.size == 0) continue;  // no data: its offset points at nothing
            if (std::uint64_t{e.offset} * kImgSectorSize < directory_end)
                return make_error(archive + " is damaged: the data of " + describe(entries_.size() - 1) +
                                  " at sector " + std::to_string(e.offset) + " overlaps the directory");
            if (std::uint64_t{e.offset} + e.size > end)
                return make_error(archive + " is damaged: " + describe(entries_.size() - 1) +
                                  " takes sectors " + std::to_string(e.offset) + " to " +
                                  std::to_string(std::uint64_t{e.offset} + e.size) +
                                  ", but the file ends at sector " + std::to_string(end));
        }
    }
    take_stock();
    return {};
}

void ImgSession::take_stock() {
    lowest_ = kNoSector;
    for (const auto& e : entries_)
        if (e.size != 0) lowest_ = std::min<std::uint64_t>(lowest_, e.offset);
    space_ = std::make_unique<ImgFreeSpace>(entries_, sectors_for(entry_position(entries_.size())));
    loaded_size_ = file_size_;
    synced_ = false;
    index_all();
    stale_ = false;
}

void ImgSession::index_all() {
    // The game reads a directory in order and keeps the first entry of each name: an operation on a
    // name acts on that one, never on a later duplicate the game does not read.
    index_ = std::make_unique<ImgNameIndex>(entries_);
}

std::optional<std::size_t> ImgSession::find(std::string_view name) {
    if (!put_held(name)) return std::nullopt;
    return index_of(name);
}

std::optional<std::size_t> ImgSession::index_of(std::string_view name) const {
    if (!index_) return std::nullopt;
    return index_->find(name);
}

std::uint64_t ImgSession::end_sector() const { return sectors_for(file_size_); }

Status ImgSession::ready(bool for_write) {
    if (!file_) return make_error("the archive " + quoted(path_) + " is already closed");
    if (!held_failure_) return held_failure_;
    if (for_write && access_ != Access::write)
        return make_error("the archive " + quoted(path_) + " is open for reading only");
    if (stale_) MV_TRY(load());
    return {};
}

Status ImgSession::fail(const std::string& what, const Status& why) {
    // Whatever the file now holds is consistent, but not necessarily what the memory says.
    stale_ = true;
    return make_error(what + ": " + why.message());
}

Status ImgSession::write(std::uint64_t pos, const void* p, std::size_t n) {
    if (n == 0) return {};
    changed_ = true;
    MV_TRY(file_->write_at(pos, p, n));
    stats_.bytes_written += n;
    file_size_ = std::max(file_size_, pos + n);
    return {};
}

Status ImgSession::sync() {
    if (staging_) return {};  // the batch syncs once per phase instead
    ++stats_.syncs;
    MV_TRY(file_->sync());
    synced_ = true;
    return {};
}

// Before data goes to `sector`: space inside the file as it was read is free by the directory in
// the file, which may not be on the disk yet (a run killed after its last change, before the
// system wrote it out). Waiting for the disk once makes it so; this session's own changes never
// free space it uses.
Status ImgSession::make_room(std::uint64_t sector) {
    if (synced_ || sector * kImgSectorSize >= loaded_size_) return {};
    ++stats_.syncs;
    MV_TRY(file_->sync());
    synced_ = true;
    return {};
}

Status ImgSession::write_directory(std::uint64_t pos, const void* p, std::size_t n) {
    if (!staging_) return write(pos, p, n);
    auto b = static_cast<const std::uint8_t*>(p);
    if (pos < kImgDirectoryStart)
        staged_header_ = DirectoryWrite{pos, Bytes(b, b + n)};
    else
        (pos < entry_position(staged_count_) ? staged_old_ : staged_new_).push_back({pos, Bytes(b, b + n)});
    return {};
}

Status ImgSession::put_all(const std::vector<ImgPut>& items) {
    MV_TRY(ready(true));
    if (options_.hold_puts) {
        for (const auto& item : items) MV_TRY(put(item.name, item.data));
        return {};
    }
    return put_batch(items);
}

Status ImgSession::put_held(std::string_view name) {
    if (held_.empty() || (!name.empty() && held_names_.count(img_name_key(name)) == 0)) return {};
    std::vector<ImgPut> items = std::move(held_);
    held_.clear();
    held_names_.clear();
    Status s = ready(true);
    if (s) s = put_batch(items);
    if (!s) held_failure_ = s;
    return s;
}

Status ImgSession::put_batch(const std::vector<ImgPut>& items) {
    std::vector<ImgPlannedPut> planned;
    planned.reserve(items.size());
    for (const auto& item : items) planned.push_back({item.name, item.data.size});
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    MV_TRY(try_all(planned, &ranges));
    // Everything the batch will overwrite, data and directory, said at once: an undo journal in
    // front of the file saves it all with one wait for the disk instead of one per entry or phase.
    if (!ranges.empty()) MV_TRY(file_->will_write(ranges));
    staging_ = true;
    staged_count_ = entries_.size();
    staged_old_.clear();
    staged_new_.clear();
    staged_header_.reset();
    Status s;
    for (const auto& item : items) {
        s = put(item.name, item.data);
        if (!s) break;
    }
    staging_ = false;
    if (s) s = flush_staged();
    staged_old_.clear();
    staged_new_.clear();
    if (!s) {
        stale_ = true;
        return s;
    }
    return {};
}

// The batch's data is all in space no entry refers to. Once it is on the disk, the entries that
// were already there switch to their new blocks; once that is on the disk, the new slots (beyond
// the count, over blocks that have moved away) are written; the count that takes them in comes last.
Status ImgSession::flush_staged() {
    const std::string what = "cannot finish putting entries into " + quoted(path_);
    Status s = sync();
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    for (const auto* list : {&staged_old_, &staged_new_})
        for (const auto& w : *list) ranges.push_back({w.position, w.bytes.size()});
    if (staged_header_) ranges.push_back({staged_header_->position, staged_header_->bytes.size()});
    if (s && !ranges.empty()) s = file_->will_write(ranges);
    for (const auto& w : staged_old_)
        if (s) s = write(w.position, w.bytes.data(), w.bytes.size());
    if (s && !staged_new_.empty()) s = sync();
    for (const auto& w : staged_new_)
        if (s) s = write(w.position, w.bytes.data(), w.bytes.size());
    if (s && staged_header_) {
        s = sync();
        if (s)
            s = write(staged_header_->position, staged_header_->bytes.data(), staged_header_->bytes.size());
    }
    if (!s) return make_error(what + ": " + s.message());
    return {};
}

// Small operations keep a small buffer; none needs more than a chunk and a sector of padding.
void ImgSession::grow_buffer(std::size_t n) {
    if (buffer_.size() < n)
        buffer_.resize(std::min<std::size_t>(kCopyChunk + kImgSectorSize, std::max(n, buffer_.size() * 2)));
}

// Writes the data at the sector and, when `pad` is set, zeros up to the next sector boundary.
Status ImgSession::write_data(std::uint64_t sector, const ByteSource& data, bool pad) {
    const std::uint64_t start = sector * kImgSectorSize;
    const std::size_t padding =
        pad ? static_cast<std::size_t>((kImgSectorSize - data.size % kImgSectorSize) % kImgSectorSize) : 0;
    return for_each_chunk(data.size, [&](std::uint64_t done, std::size_t n) -> Status {
        bool last = done + n == data.size;
        std::size_t total = n + (last ? padding : 0);
        grow_buffer(total);
        MV_TRY(data.read(done, buffer_.data(), n, "the data to put"));
        std::memset(buffer_.data() + n, 0, total - n);
        return write(start + done, buffer_.data(), total);
    });
}

// Copies entry i's block to the sector; the directory is not touched.
Status ImgSession::move_block(std::size_t i, std::uint64_t to_sector) {
    const std::uint64_t from = std::uint64_t{entries_[i].offset} * kImgSectorSize;
    const std::uint64_t to = to_sector * kImgSectorSize;
    const std::uint64_t total = std::uint64_t{entries_[i].size} * kImgSectorSize;
    return for_each_chunk(total, [&](std::uint64_t done, std::size_t n) -> Status {
        grow_buffer(n);
        auto got = file_->read_at(from + done, buffer_.data(), n);
        if (!got) return got.error();
        stats_.data_bytes_read += *got;
        // Only the last sector of a file that is not whole sectors long reads short.
        std::memset(buffer_.data() + *got, 0, n - *got);
        return write(to + done, buffer_.data(), n);
    });
}

std::string ImgSession::put_failure(std::string_view name) const {
    return "cannot put " + shown_name(name) + " into " + quoted(path_);
}

Status ImgSession::put(std::string_view name, const ByteSource& data) {
    MV_TRY(ready(true));
    if (options_.hold_puts && !staging_) {
        held_.push_back({std::string(name), data});
        held_names_[img_name_key(name)] = held_.size();
        return {};
    }
    auto plan = plan_put(entries_, index_of(name), *space_, lowest_, options_, name, data.size);
    if (!plan) return make_error(put_failure(name) + ": " + plan.message(), plan.error().code);
    Status s = carry_out(*plan, name, data);
    if (!s) return fail(put_failure(name), s);
    apply_plan(*plan, name, entries_, lowest_);
    if (!plan->entry) index_->add(entries_.size() - 1);
    return {};
}

Status ImgSession::check_room(const std::vector<ImgPlannedPut>& puts) const {
    if (!file_) return make_error("the archive " + quoted(path_) + " is already closed");
    if (stale_)
        return make_error("the archive " + quoted(path_) + " must be read again after a failed change");
    return try_all(puts, nullptr);
}

// The puts planned one after another on a copy of the directory and the space, so that a batch
// that would not fit is refused before it begins. `ranges` receives the byte ranges the batch's
// data and moved blocks will be written to, as the same plans carried out in order place them.
Status ImgSession::try_all(const std::vector<ImgPlannedPut>& puts,
                           std::vector<std::pair<std::uint64_t, std::uint64_t>>* ranges) const {
    if (puts.empty()) return {};
    struct {
        PlannedDirectory entries;
        std::unordered_map<std::string, std::size_t> added;  // names not in the session's directory
        ImgFreeSpace space;
        std::uint64_t lowest;
    } t{PlannedDirectory(entries_), {}, *space_, lowest_};
    for (const auto& p : puts) {
        std::optional<std::size_t> existing;
        auto added = t.added.find(img_name_key(p.name));
        if (added != t.added.end())
            existing = added->second;
        else
            existing = index_of(p.name);
        auto plan = plan_put(t.entries, existing, t.space, t.lowest, options_, p.name, p.size);
        if (!plan) return make_error(put_failure(p.name) + ": " + plan.message(), plan.error().code);
        if (ranges) {
            // The blocks it writes, and the directory fields it changes: a moved block's offset, a
            // replaced entry's offset and size, a new entry's slot and the count.
            for (const auto& [i, to] : plan->moves) {
                ranges->push_back({to * kImgSectorSize, std::uint64_t{t.entries[i].size} * kImgSectorSize});
                ranges->push_back({entry_position(i), 4});
            }
            if (plan->sectors != 0) ranges->push_back({plan->sector * kImgSectorSize, plan->sectors * kImgSectorSize});
            if (existing) {
                ranges->push_back({entry_position(*existing), 8});
            } else {
                ranges->push_back({entry_position(t.entries.size()), kImgEntrySize});
                ranges->push_back({4, 4});
            }
        }
        apply_plan(*plan, p.name, t.entries, t.lowest);
        if (!existing) t.added[img_name_key(p.name)] = t.entries.size() - 1;
    }
    return {};
}

Status ImgSession::carry_out(const ImgPlacement& plan, std::string_view name, const ByteSource& data) {
    if (plan.entry && plan.over_old_block) {
        const std::size_t m = *plan.entry;
        if (plan.sectors == entries_[m].size) {
            // Same span: the tail of the last sector keeps its old bytes, the directory stays.
            return write_data(plan.sector, data, false);
        }
        MV_TRY(write_data(plan.sector, data, true));
        MV_TRY(sync());
        std::uint8_t field[4];
        store_u32(field, static_cast<std::uint32_t>(plan.sectors));
        return write_directory(entry_position(m) + 4, field, sizeof field);
    }

    if (plan.entry) {
        if (data.size != 0) MV_TRY(make_room(plan.sector));
        MV_TRY(write_data(plan.sector, data, true));
        MV_TRY(sync());
        // Offset and size in one write, so the entry never pairs the new offset with the old size.
        std::uint8_t fields[8];
        store_u32(fields, static_cast<std::uint32_t>(plan.sector));
        store_u32(fields + 4, static_cast<std::uint32_t>(plan.sectors));
        return write_directory(entry_position(*plan.entry), fields, sizeof fields);
    }

    for (const auto& [i, to] : plan.moves) {
        // The copy must be on the disk before the entry points at it, and the entry must point at it
        // before the directory grows over the old block.
        MV_TRY(make_room(to));
        MV_TRY(move_block(i, to));
        MV_TRY(sync());
        std::uint8_t field[4];
        store_u32(field, static_cast<std::uint32_t>(to));
        MV_TRY(write_directory(entry_position(i), field, sizeof field));
        MV_TRY(sync());
    }
    const std::size_t n = entries_.size();
    ImgDirectoryEntry entry;
    entry.offset = static_cast<std::uint32_t>(plan.sector);
    entry.size = static_cast<std::uint32_t>(plan.sectors);
    std::memcpy(entry.name.data(), name.data(), std::min(name.size(), kImgNameSize));
    if (data.size != 0) MV_TRY(make_room(plan.sector));
    MV_TRY(write_data(plan.sector, data, true));
    // The slot lies beyond the count until the count is raised, so it may go with the data.
    std::uint8_t slot[kImgEntrySize];
    entry.encode(slot);
    MV_TRY(write_directory(entry_position(n), slot, sizeof slot));
    MV_TRY(sync());
    std::uint8_t count[4];
    store_u32(count, static_cast<std::uint32_t>(n + 1));
    return write_directory(4, count, sizeof count);
}

Status ImgSession::remove(std::string_view name) {
    MV_TRY(ready(true));
    MV_TRY(put_held());
    auto m = index_of(name);
    if (!m) return {};
    Status s = drop(*m);
    if (!s) return fail("cannot delete " + shown_name(name) + " from " + quoted(path_), s);
    return {};
}

Status ImgSession::drop(std::size_t m) {
    const std::size_t n = entries_.size();
    // The entries after the dropped one move up a slot, as they are stored; the shrunken count goes
    // after them, so until then the directory holds every remaining entry (one of them twice, which
    // is harmless: the same data under the same name). Once the count is on the disk, the old last
    // slot, now beyond it, is zeroed: an archive whose slack after the directory was zeros gets its
    // bytes back when an added entry is removed again.
    // The three writes below, said at once (see put_batch).
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges{{4, 4}, {entry_position(n - 1), kImgEntrySize}};
    if (m + 1 < n) ranges.push_back({entry_position(m), entry_position(n - 1) - entry_position(m)});
    MV_TRY(file_->will_write(ranges));
    if (m + 1 < n) {
        Bytes chunk;
        for (std::size_t first = m; first + 1 < n; first += kEntriesPerRead) {
            std::size_t count = std::min(kEntriesPerRead, n - 1 - first);
            chunk.assign(count * kImgEntrySize, 0);
            for (std::size_t k = 0; k < count; ++k)
                entries_[first + k + 1].encode(chunk.data() + k * kImgEntrySize);
            MV_TRY(write(entry_position(first), chunk.data(), chunk.size()));
        }
        MV_TRY(sync());
    }
    std::uint8_t field[4];
    store_u32(field, static_cast<std::uint32_t>(n - 1));
    MV_TRY(write(4, field, sizeof field));
    MV_TRY(sync());
    const std::uint8_t zeros[kImgEntrySize] = {};
    MV_TRY(write(entry_position(n - 1), zeros, sizeof zeros));
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(m));
    index_all();
    return {};
}

Result<std::size_t> ImgSession::read_sectors(std::size_t m, std::string_view name, std::uint64_t offset,
                                             std::uint8_t* out, std::size_t n) {
    const std::uint64_t total = std::uint64_t{entries_[m].size} * kImgSectorSize;
    if (offset >= total) return std::size_t{0};
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, total - offset));
    auto got = file_->read_at(std::uint64_t{entries_[m].offset} * kImgSectorSize + offset, out, n);
    if (!got)
        return make_error("cannot read " + shown_name(name) + " from " + quoted(path_) + ": " +
                          got.message());
    stats_.data_bytes_read += *got;
    // The last sector of a file that is not whole sectors long reads short: its tail is zeros.
    std::memset(out + *got, 0, n - *got);
    return n;
}

Result<bool> ImgSession::copy(std::string_view name, const ImgSink& sink) {
    MV_TRY(put_held(name));
    MV_TRY(ready(false));
    auto m = index_of(name);
    if (!m) return false;
    const std::uint64_t total = std::uint64_t{entries_[*m].size} * kImgSectorSize;
    MV_TRY(for_each_chunk(total, [&](std::uint64_t done, std::size_t n) -> Status {
        grow_buffer(n);
        auto got = read_sectors(*m, name, done, buffer_.data(), n);
        if (!got) return got.error();
        return sink(buffer_.data(), *got);
    }));
    return true;
}

Result<std::size_t> ImgSession::read(std::string_view name, std::uint64_t offset, std::uint8_t* out,
                                     std::size_t n) {
    MV_TRY(put_held(name));
    MV_TRY(ready(false));
    auto m = index_of(name);
    if (!m)
        return make_error("cannot read " + shown_name(name) + " from " + quoted(path_) + ": no such entry");
    return read_sectors(*m, name, offset, out, n);
}

Result<std::optional<Bytes>> ImgSession::get(std::string_view name) {
    Bytes out;
    auto m = file_ ? find(name) : std::nullopt;
    if (m) out.reserve(static_cast<std::size_t>(std::uint64_t{entries_[*m].size} * kImgSectorSize));
    auto found = copy(name, [&](const std::uint8_t* p, std::size_t n) -> Status {
        out.insert(out.end(), p, p + n);
        return {};
    });
    if (!found) return found.error();
    if (!*found) return std::optional<Bytes>();
    return std::optional<Bytes>(std::move(out));
}

// The file is cut after the last sector the directory or an entry covers, never lengthened. The
// directory that no longer points there goes to the disk first: a cut that got there before it
// would leave entries pointing past the end of the file. Under the undo journal the cut waits for
// the run's commit, which has every change on the disk first.
Status ImgSession::trim() {
    std::uint64_t keep = sectors_for(entry_position(entries_.size()));
    for (const auto& e : entries_)
        if (e.size != 0) keep = std::max(keep, std::uint64_t{e.offset} + e.size);
    if (keep * kImgSectorSize >= file_size_) return {};
    auto later = file_->cut_when_final(keep * kImgSectorSize);
    if (!later) return later.error();
    if (!*later) {
        ++stats_.syncs;
        MV_TRY(file_->sync());
        MV_TRY(file_->resize(keep * kImgSectorSize));
    }
    file_size_ = keep * kImgSectorSize;
    return {};
}

// What ends a part of the session, closed or renewed: the held puts made, the free end cut. After a
// failure half way the directory in memory is not the file's: the end stays. A held batch that
// failed fails the session, whichever operation carried it out.
Status ImgSession::finish_part() {
    Status s = put_held();
    if (s && !held_failure_) s = held_failure_;
    if (s && changed_ && !stale_) s = trim();
    return s;
}

Status ImgSession::close() {
    if (!file_) return {};
    Status s = finish_part();
    Status closed = file_->close();
    file_.reset();
    if (s && !closed) s = closed;
    if (!s) return make_error("cannot close the archive " + quoted(path_) + ": " + s.message());
    return {};
}

Status ImgSession::renew() {
    if (!file_) return make_error("the archive " + quoted(path_) + " is already closed");
    if (Status s = finish_part(); !s) return make_error("cannot close the archive " + quoted(path_) + ": " + s.message());
    changed_ = false;
    // After a failure half way the directory in memory is not the file's: it is read again.
    if (stale_) return load();
    auto size = file_->size();
    if (!size) return size.error();
    file_size_ = *size;
    take_stock();
    return {};
}

// ---- one-shot operations ----

namespace {

template <class T, class Op>
Result<T> with_session(FileSystem& fs, const std::string& archive, ImgSession::Access access,
                       const ImgOptions& options, Op op) {
    auto session = ImgSession::open(fs, archive, access, options);
    if (!session) return session.error();
    Result<T> r = op(**session);
    Status closed = (*session)->close();
    if (!r) return r;
    if (!closed) return closed.error();
    return r;
}

}  // namespace

Status img_put_file(FileSystem& fs, const std::string& archive, std::string_view name, const ByteSource& data,
                    const ImgOptions& options) {
    return with_session<bool>(fs, archive, ImgSession::Access::write, options,
                              [&](ImgSession& s) -> Result<bool> {
                                  MV_TRY(s.put(name, data));
                                  return true;
                              })
        .status();
}

Result<std::optional<Bytes>> img_get_file(FileSystem& fs, const std::string& archive, std::string_view name,
                                          const ImgOptions& options) {
    return with_session<std::optional<Bytes>>(fs, archive, ImgSession::Access::read, options,
                                              [&](ImgSession& s) { return s.get(name); });
}

Result<bool> img_copy_file(FileSystem& fs, const std::string& archive, std::string_view name,
                           const ImgSink& sink, const ImgOptions& options) {
    return with_session<bool>(fs, archive, ImgSession::Access::read, options,
                              [&](ImgSession& s) { return s.copy(name, sink); });
}

Result<std::optional<ImgDirectoryEntry>> img_find_file(FileSystem& fs, const std::string& archive,
                                                       std::string_view name, const ImgOptions& options) {
    return with_session<std::optional<ImgDirectoryEntry>>(
        fs, archive, ImgSession::Access::read, options,
        [&](ImgSession& s) -> Result<std::optional<ImgDirectoryEntry>> {
            auto m = s.find(name);
            if (!m) return std::optional<ImgDirectoryEntry>();
            return std::optional<ImgDirectoryEntry>(s.entries()[*m]);
        });
}

Status img_delete_file(FileSystem& fs, const std::string& archive, std::string_view name,
                       const ImgOptions& options) {
    return with_session<bool>(fs, archive, ImgSession::Access::write, options,
                              [&](ImgSession& s) -> Result<bool> {
                                  MV_TRY(s.remove(name));
                                  return true;
                              })
        .status();
}

Result<std::vector<ImgDirectoryEntry>> img_list(FileSystem& fs, const std::string& archive,
                                                const ImgOptions& options) {
    return with_session<std::vector<ImgDirectoryEntry>>(
        fs, archive, ImgSession::Access::read, options,
        [&](ImgSession& s) -> Result<std::vector<ImgDirectoryEntry>> { return s.entries(); });
}

}  // namespace mv
