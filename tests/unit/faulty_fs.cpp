/*
 * Keeps files as shared byte buffers in a map, and wraps any file system in a layer that numbers
 * operations and makes chosen ones fail or vanish. A write through the wrapper is first counted,
 * then refused, dropped or passed on, and it enters the log after the wrapped file has accepted
 * it. All files opened through one wrapper share its counters, fault settings and log. The replay
 * functions at the end work from that log alone and rebuild what one path would hold after a cut,
 * given its content from before the log began.
 */
#include "faulty_fs.h"

#include <algorithm>
#include <cstring>

namespace mv::test {
namespace {

// An open handle on a buffer it co-owns with the file map. Removing or replacing the path leaves
// the handle working on the old bytes, and handles on the same file see each other's writes at
// once.
class MemoryFsFile final : public File {
public:
    MemoryFsFile(std::shared_ptr<Bytes> data, bool writable, bool append)
        : data_(std::move(data)), writable_(writable), append_(append) {}

    Result<std::size_t> read_at(std::uint64_t pos, void* buf, std::size_t n) override {
        // Reading at or past the end gives 0 bytes, not an error, and keeps the subtraction below
        // from wrapping. With 10 bytes held, reading 5 at position 8 gives 2.
        if (pos >= data_->size()) return std::size_t{0};
        std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(n, data_->size() - pos));
        std::memcpy(buf, data_->data() + pos, k);
        return k;
    }
    Status write_at(std::uint64_t pos, const void* buf, std::size_t n) override {
        if (!writable_) return make_error("cannot write: the file is open for reading");
        // In append mode the caller's position is ignored and the data goes to the current end.
        if (append_) pos = data_->size();
        // Grows but never shortens: 2 bytes written at position 6 of a 4-byte file make it 8 long,
        // while a write inside the file leaves its length alone.
        if (pos + n > data_->size()) data_->resize(static_cast<std::size_t>(pos + n));
        if (n) std::memcpy(data_->data() + pos, buf, n);
        return {};
    }
    Result<std::uint64_t> size() override { return static_cast<std::uint64_t>(data_->size()); }
    Status resize(std::uint64_t size) override {
        if (!writable_) return make_error("cannot resize: the file is open for reading");
        data_->resize(static_cast<std::size_t>(size));
        return {};
    }
    Status sync() override { return {}; }
    Status close() override { return {}; }

private:
    std::shared_ptr<Bytes> data_;
    bool writable_, append_;
};

// Cuts the last part off a path: C:\a\b gives C:\a, then C:, then an empty string, which ends the
// loop in create_folders.
std::string parent_of(const std::string& path) {
    auto slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

Bytes& MemoryFileSystem::bytes(const std::string& path) {
    // The lookup inserts a null pointer for a new path; it is filled at once because the other
    // methods dereference entries unchecked.
    auto& f = files_[path];
    if (!f) f = std::make_shared<Bytes>();
    return *f;
}

void MemoryFileSystem::set_read_only(const std::string& path, bool read_only) {
    if (read_only)
        read_only_.insert(path);
    else
        read_only_.erase(path);
}

Result<std::unique_ptr<File>> MemoryFileSystem::open(const std::string& path, OpenMode mode) {
    auto it = files_.find(path);
    bool exists = it != files_.end();
    // The mark blocks writing to an existing file; a marked path with no file can still be
    // created.
    if (mode != OpenMode::read && exists && read_only(path))
        return make_error("cannot open \"" + path + "\": the file is read-only");
    switch (mode) {
        case OpenMode::read:
        case OpenMode::read_write:
            if (!exists) return make_error("cannot open \"" + path + "\": no such file");
            break;
        case OpenMode::create_exclusive:
            if (exists) return make_error("cannot open \"" + path + "\": the file exists");
            [[fallthrough]];
        case OpenMode::create_truncate:
        case OpenMode::append:
            if (!exists) it = files_.emplace(path, std::make_shared<Bytes>()).first;
            // Clears the shared buffer in place, so handles already open on the file see it become
            // empty too.
            if (mode == OpenMode::create_truncate) it->second->clear();
            break;
    }
    return std::unique_ptr<File>(
        new MemoryFsFile(it->second, mode != OpenMode::read, mode == OpenMode::append));
}

bool MemoryFileSystem::folder_exists(const std::string& path) {
    if (folders_.count(path)) return true;
    // A file below the path implies the folder even if nobody created it. The separator check
    // keeps C:\ab\x from counting as inside C:\a.
    for (const auto& [name, data] : files_)
        if (name.size() > path.size() && name.compare(0, path.size(), path) == 0 && name[path.size()] == '\\')
            return true;
    return false;
}

Result<std::uint64_t> MemoryFileSystem::size_of(const std::string& path) {
    auto it = files_.find(path);
    if (it == files_.end()) return make_error("cannot examine \"" + path + "\": no such file");
    return static_cast<std::uint64_t>(it->second->size());
}

Status MemoryFileSystem::create_folders(const std::string& path) {
    for (std::string p = path; !p.empty(); p = parent_of(p)) folders_.insert(p);
    return {};
}

Status MemoryFileSystem::remove_file(const std::string& path) {
    if (!files_.erase(path)) return make_error("cannot delete \"" + path + "\": no such file");
    // Drops the mark with the file, so a new file at this path starts out writable.
    read_only_.erase(path);
    return {};
}

Status MemoryFileSystem::replace_file(const std::string& from, const std::string& to) {
    auto it = files_.find(from);
    if (it == files_.end()) return make_error("cannot replace \"" + to + "\": no such file");
    // The target takes over the source's buffer without a copy. A handle open on the source now
    // writes to the target, and one open on the old target keeps the old bytes.
    files_[to] = it->second;
    files_.erase(from);
    return {};
}

Status MemoryFileSystem::set_normal_attributes(const std::string& path) {
    if (!has(path)) return make_error("cannot examine \"" + path + "\": no such file");
    read_only_.erase(path);
    return {};
}

Result<std::vector<std::string>> MemoryFileSystem::list_folder(const std::string& path) {
    if (!folder_exists(path)) return make_error("cannot list \"" + path + "\": no such folder");
    // The set merges entries that share a first part and returns them sorted. Listing C:\a with
    // files C:\a\b\x and C:\a\b\y gives b once.
    std::set<std::string> names;
    auto collect = [&](const std::string& p) {
        if (p.size() > path.size() && p.compare(0, path.size(), path) == 0 && p[path.size()] == '\\') {
            std::string rest = p.substr(path.size() + 1);
            names.insert(rest.substr(0, rest.find('\\')));
        }
    };
    for (const auto& [name, data] : files_) collect(name);
    for (const auto& name : folders_) collect(name);
    return std::vector<std::string>(names.begin(), names.end());
}

Status MemoryFileSystem::remove_folder(const std::string& path) {
    auto inside = list_folder(path);
    if (!inside) return inside.status();
    if (!inside->empty()) return make_error("cannot remove the folder \"" + path + "\": it is not empty");
    folders_.erase(path);
    return {};
}

// ---- fault injection ----

class FaultyFile final : public File {
public:
    FaultyFile(FaultyFileSystem& fs, std::unique_ptr<File> inner, std::string path)
        : fs_(fs), inner_(std::move(inner)), path_(std::move(path)) {}

    Result<std::size_t> read_at(std::uint64_t pos, void* buf, std::size_t n) override {
        // Counted before the comparison, so the first read is number 1 and a setting of 0 never
        // matches. The failed read uses up its number, so a retry goes through.
        if (++fs_.reads_ == fs_.fail_read_) {
            fs_.failed_ = true;
            return make_error("cannot read \"" + path_ + "\": injected fault");
        }
        return inner_->read_at(pos, buf, n);
    }
    Status write_at(std::uint64_t pos, const void* buf, std::size_t n) override {
        bool lost = false;
        Status s = change(lost);
        if (!s) {
            // Rounds the middle of the write down to a sector boundary of the file. A write of
            // 1000 bytes at 100 gives 600 / 512 * 512 = 512, so 412 bytes land; with 600 bytes the
            // result is 0, below the start, and nothing does.
            std::uint64_t torn_end = (pos + n / 2) / 512 * 512;
            if (fs_.torn_ && torn_end > pos) {
                MV_TRY(inner_->write_at(pos, buf, static_cast<std::size_t>(torn_end - pos)));
                auto b = static_cast<const std::uint8_t*>(buf);
                // The part that landed is logged as a write of its own, so a replay agrees with
                // the file.
                fs_.log_.push_back({FileEvent::write, path_, pos, Bytes(b, b + (torn_end - pos))});
            }
            return s;
        }
        // A lost write reports success but reaches neither the file nor the log.
        if (lost) return {};
        MV_TRY(inner_->write_at(pos, buf, n));
        auto b = static_cast<const std::uint8_t*>(buf);
        fs_.log_.push_back({FileEvent::write, path_, pos, Bytes(b, b + n)});
        return {};
    }
    // A change of length counts as a write.
    Status resize(std::uint64_t size) override {
        bool lost = false;
        MV_TRY(change(lost));
        if (lost) return {};
        MV_TRY(inner_->resize(size));
        fs_.log_.push_back({FileEvent::resize, path_, size, {}});
        return {};
    }
    Result<std::uint64_t> size() override { return inner_->size(); }
    Status sync() override {
        // A failed sync is not logged, so the writes before it still count as unsynced in a
        // replay.
        if (++fs_.syncs_ == fs_.fail_sync_) {
            fs_.failed_ = true;
            return make_error("cannot flush \"" + path_ + "\": injected fault");
        }
        MV_TRY(inner_->sync());
        fs_.log_.push_back({FileEvent::sync, path_, 0, {}});
        return {};
    }
    Status close() override { return inner_->close(); }

private:
    // Gate for writes and resizes, which carry two numbers: one among all changes and one among
    // writes. After an open for writing as change 1, the first write is change 2 but write 1. A
    // change refused by counted_change returns before it gets a write number.
    Status change(bool& lost) {
        MV_TRY(fs_.counted_change("cannot write \"" + path_ + "\""));
        std::uint64_t k = ++fs_.writes_;
        // Tested before this write can set the flag, so the failing write does not count as one
        // made after the failure.
        if (fs_.failed_) ++fs_.writes_after_failure_;
        if (k == fs_.fail_write_) {
            fs_.failed_ = true;
            return make_error("cannot write \"" + path_ + "\": injected fault");
        }
        lost = fs_.lose_from_ && k >= fs_.lose_from_;
        return {};
    }

    FaultyFileSystem& fs_;
    std::unique_ptr<File> inner_;
    std::string path_;
};

Status FaultyFileSystem::counted_change(const std::string& what) {
    // Refused changes use up their number as well: with 2 and 3 set, the second and third changes
    // fail and the fourth passes.
    if (fail_changes_.count(++changes_)) {
        failed_ = true;
        return make_error(what + ": injected fault (change " + std::to_string(changes_) + ")");
    }
    return {};
}

Result<std::unique_ptr<File>> FaultyFileSystem::open(const std::string& path, OpenMode mode) {
    // Checked ahead of the counter, so an open refused here does not shift the numbers of later
    // changes.
    if (fail_open_) return make_error("cannot open \"" + path + "\": injected fault");
    if (mode != OpenMode::read) MV_TRY(counted_change("cannot open \"" + path + "\" for writing"));
    auto f = inner_.open(path, mode);
    if (!f) return f.error();
    return std::unique_ptr<File>(new FaultyFile(*this, std::move(*f), path));
}

namespace {

// Gives the index just after the path's last sync among the first cut events, or 0 without one.
// For write, sync, write and a cut of 3 it is 2. Syncs of other files do not count.
std::size_t last_sync_before(const std::vector<FileEvent>& log, const std::string& path, std::size_t cut) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < cut && i < log.size(); ++i)
        if (log[i].kind == FileEvent::sync && log[i].path == path) start = i + 1;
    return start;
}

}  // namespace

// Tells a test how many bits of keep matter to replay_writes: a result of 3 means 8 possible
// outcomes at that cut.
std::size_t unsynced_writes(const std::vector<FileEvent>& log, const std::string& path, std::size_t cut) {
    std::size_t n = 0;
    for (std::size_t i = last_sync_before(log, path, cut); i < cut && i < log.size(); ++i)
        if (log[i].kind != FileEvent::sync && log[i].path == path) ++n;
    return n;
}

// Applies the path's events in log order, leaving out unsynced ones whose bit is clear. With
// write, sync, write, write and keep 2, the first write stays as synced, the second is dropped and
// the third is kept. keep has 64 bits, so no more than 64 changes may be unsynced at the cut.
Bytes replay_writes(const Bytes& base, const std::vector<FileEvent>& log, const std::string& path, std::size_t cut,
                    std::uint64_t keep) {
    Bytes out = base;
    std::size_t synced = last_sync_before(log, path, cut);
    std::size_t unsynced = 0;
    for (std::size_t i = 0; i < cut && i < log.size(); ++i) {
        const FileEvent& e = log[i];
        if (e.kind == FileEvent::sync || e.path != path) continue;
        // The bit index advances only for this path's unsynced changes, since the test on the left
        // stops evaluation for synced ones.
        if (i >= synced && !((keep >> unsynced++) & 1)) continue;
        if (e.kind == FileEvent::resize) {
            out.resize(static_cast<std::size_t>(e.position));
            continue;
        }
        // A kept write may lie beyond the end when an earlier one that extended the file was
        // dropped, so the buffer grows before the copy.
        if (e.position + e.data.size() > out.size()) out.resize(static_cast<std::size_t>(e.position + e.data.size()));
        std::copy(e.data.begin(), e.data.end(), out.begin() + static_cast<std::ptrdiff_t>(e.position));
    }
    return out;
}

}  // namespace mv::test
