// File systems for tests: one held in memory, and a wrapper around any file system that counts the
// operations passing through it, records every write and sync, and injects faults: a read, write
// or sync that fails, or a point after which every write is lost as if the process had been killed.
// The recorded writes can be replayed up to any point, keeping any subset of the ones not yet
// synced, to see what a power cut would leave on the disk.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "platform/files.h"

namespace mv::test {

// Files and folders in memory. Paths are taken as they are given (no case folding, no "..").
class MemoryFileSystem final : public FileSystem {
public:
    // The file's bytes, shared with every File opened on it. Creates an empty file when missing.
    Bytes& bytes(const std::string& path);
    bool has(const std::string& path) const { return files_.count(path) != 0; }
    void set_read_only(const std::string& path, bool read_only);
    bool read_only(const std::string& path) const { return read_only_.count(path) != 0; }

    Result<std::unique_ptr<File>> open(const std::string& path, OpenMode mode) override;
    bool file_exists(const std::string& path) override { return has(path); }
    bool folder_exists(const std::string& path) override;
    Result<std::uint64_t> size_of(const std::string& path) override;
    Status create_folders(const std::string& path) override;
    Status remove_file(const std::string& path) override;
    Status replace_file(const std::string& from, const std::string& to) override;
    Status set_normal_attributes(const std::string& path) override;
    Result<std::vector<std::string>> list_folder(const std::string& path) override;
    Status remove_folder(const std::string& path) override;

private:
    std::map<std::string, std::shared_ptr<Bytes>> files_;
    std::set<std::string> folders_;
    std::set<std::string> read_only_;
};

// One change or sync as it reached the wrapped file system.
struct FileEvent {
    enum Kind { write, resize, sync } kind;
    std::string path;
    std::uint64_t position = 0;  // of a write; the new length for a resize
    Bytes data;
};

class FaultyFileSystem final : public FileSystem {
public:
    explicit FaultyFileSystem(FileSystem& inner) : inner_(inner) {}

    // Operations are counted from 1 over every file opened through this object; 0 switches off.
    // A torn failure first lets the write's leading device sectors (512 bytes, counted from the
    // start of the file) within its first half reach the file, as a disk that fills up may.
    void fail_write_at(std::uint64_t k, bool torn = false) {
        fail_write_ = k;
        torn_ = torn;
    }
    // Writes and resizes count as changes. Change k and every later one report success but do
    // nothing: a process killed there.
    void lose_writes_from(std::uint64_t k) { lose_from_ = k; }
    // Every operation that changes the disk counts as a change, from 1: a write or resize, opening a
    // file for anything but reading (which may create or truncate it), a removal, a rename, a folder
    // made or removed. The changes numbered here fail, each once, without touching anything.
    void fail_changes_at(std::set<std::uint64_t> k) { fail_changes_ = std::move(k); }
    std::uint64_t changes() const { return changes_; }
    void fail_read_at(std::uint64_t k) { fail_read_ = k; }
    void fail_sync_at(std::uint64_t k) { fail_sync_ = k; }
    void fail_open(bool on) { fail_open_ = on; }
    void fail_size_of(bool on) { fail_size_of_ = on; }

    std::uint64_t writes() const { return writes_; }
    std::uint64_t reads() const { return reads_; }
    std::uint64_t syncs() const { return syncs_; }
    // Writes attempted after an injected failure: code that stops at an error makes none.
    std::uint64_t writes_after_failure() const { return writes_after_failure_; }
    // Changes and syncs that reached the wrapped file system, in order.
    const std::vector<FileEvent>& log() const { return log_; }

    Result<std::unique_ptr<File>> open(const std::string& path, OpenMode mode) override;
    bool file_exists(const std::string& path) override { return inner_.file_exists(path); }
    bool folder_exists(const std::string& path) override { return inner_.folder_exists(path); }
    Result<std::uint64_t> size_of(const std::string& path) override {
        if (fail_size_of_) return make_error("cannot read the size of \"" + path + "\"");
        return inner_.size_of(path);
    }
    Status create_folders(const std::string& path) override {
        MV_TRY(counted_change("cannot create folder \"" + path + "\""));
        return inner_.create_folders(path);
    }
    Status remove_file(const std::string& path) override {
        MV_TRY(counted_change("cannot delete \"" + path + "\""));
        return inner_.remove_file(path);
    }
    Status replace_file(const std::string& from, const std::string& to) override {
        MV_TRY(counted_change("cannot replace \"" + to + "\""));
        return inner_.replace_file(from, to);
    }
    Status remove_folder(const std::string& path) override {
        MV_TRY(counted_change("cannot remove the folder \"" + path + "\""));
        return inner_.remove_folder(path);
    }
    Status set_normal_attributes(const std::string& path) override { return inner_.set_normal_attributes(path); }
    Result<std::vector<std::string>> list_folder(const std::string& path) override {
        return inner_.list_folder(path);
    }

private:
    friend class FaultyFile;
    Status counted_change(const std::string& what);

    FileSystem& inner_;
    std::set<std::uint64_t> fail_changes_;
    std::uint64_t changes_ = 0;
    std::uint64_t fail_write_ = 0, lose_from_ = 0, fail_read_ = 0, fail_sync_ = 0;
    bool fail_open_ = false, torn_ = false, fail_size_of_ = false;
    std::uint64_t writes_ = 0, reads_ = 0, syncs_ = 0, writes_after_failure_ = 0;
    bool failed_ = false;
    std::vector<FileEvent> log_;
};

// A folder this user may read but not change, as Windows protects Program Files: below it every
// opening for writing, every file or folder made, removed or renamed is refused as access denied.
class ProtectedFileSystem final : public FileSystem {
public:
    ProtectedFileSystem(FileSystem& inner, const std::string& folder) : inner_(inner), folder_(file_key(folder) + "\\") {}
    // Once the program runs as administrator.
    void elevate() { elevated_ = true; }

    Result<std::unique_ptr<File>> open(const std::string& path, OpenMode mode) override {
        if (mode != OpenMode::read) MV_TRY(allowed(path));
        return inner_.open(path, mode);
    }
    bool file_exists(const std::string& path) override { return inner_.file_exists(path); }
    bool folder_exists(const std::string& path) override { return inner_.folder_exists(path); }
    Result<std::uint64_t> size_of(const std::string& path) override { return inner_.size_of(path); }
    Status create_folders(const std::string& path) override {
        MV_TRY(allowed(path));
        return inner_.create_folders(path);
    }
    Status remove_file(const std::string& path) override {
        MV_TRY(allowed(path));
        return inner_.remove_file(path);
    }
    Status replace_file(const std::string& from, const std::string& to) override {
        MV_TRY(allowed(from));
        MV_TRY(allowed(to));
        return inner_.replace_file(from, to);
    }
    Status set_normal_attributes(const std::string& path) override {
        MV_TRY(allowed(path));
        return inner_.set_normal_attributes(path);
    }
    Status remove_folder(const std::string& path) override {
        MV_TRY(allowed(path));
        return inner_.remove_folder(path);
    }
    Result<std::vector<std::string>> list_folder(const std::string& path) override {
        return inner_.list_folder(path);
    }

private:
    Status allowed(const std::string& path) const {
        if (elevated_ || file_key(path).rfind(folder_, 0) != 0) return {};
        return make_error("cannot change \"" + path + "\": Access is denied.", ErrorCode::access_denied);
    }
    FileSystem& inner_;
    std::string folder_;
    bool elevated_ = false;
};

// What `path` would hold after a power cut: `base` with the first `cut` events of the log applied,
// except that of the changes made since the last sync before the cut only those whose bit is set in
// `keep` (bit 0 the earliest) reached the disk.
Bytes replay_writes(const Bytes& base, const std::vector<FileEvent>& log, const std::string& path, std::size_t cut,
                    std::uint64_t keep);
// The number of changes to `path` among the first `cut` events that follow the last sync before it.
std::size_t unsynced_writes(const std::vector<FileEvent>& log, const std::string& path, std::size_t cut);

}  // namespace mv::test
