// An undo journal in front of the file system. An installation or removal runs every change to
// the game folder through it; when a step fails half-way, roll_back() puts every file back as it
// was before the run (contents and length), deletes the files the run created and removes the
// folders it made. Old bytes are saved before they are overwritten, in a spill file when one is
// given (so replacing a large file does not need its size in memory), otherwise in memory.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace mv {

class JournalFileSystem final : public FileSystem {
public:
    // spill_path: a file for saved bytes that this object creates and deletes; empty keeps them
    // in memory. The spill file must not lie in a folder the run changes.
    JournalFileSystem(FileSystem& inner, std::string spill_path = {});
    ~JournalFileSystem() override;

    Result<std::unique_ptr<File>> open(const std::string& path, OpenMode mode) override;
    bool file_exists(const std::string& path) override { return inner_.file_exists(path); }
    bool folder_exists(const std::string& path) override { return inner_.folder_exists(path); }
    Result<std::uint64_t> size_of(const std::string& path) override { return inner_.size_of(path); }
    Status create_folders(const std::string& path) override;
    Status remove_file(const std::string& path) override;
    Status replace_file(const std::string& from, const std::string& to) override;
    Status set_normal_attributes(const std::string& path) override { return inner_.set_normal_attributes(path); }
    Status remove_folder(const std::string& path) override { return inner_.remove_folder(path); }
    Result<std::vector<std::string>> list_folder(const std::string& path) override {
        return inner_.list_folder(path);
    }

    // Undoes every change made through this object, newest first. Returns the first failure but
    // goes on with the rest, so as much as possible is restored.
    Status roll_back();
    // Forgets the journal: the changes stay.
    void commit();
    // Number of changes recorded (for tests and reports).
    std::size_t size() const { return steps_.size(); }

    // Called by the journaled files.
    Status before_write(const std::string& path, File& file, std::uint64_t pos, std::size_t n);

private:
    struct Saved {
        std::uint64_t spill_offset = 0;  // in the spill file, or index into memory_
        std::uint64_t length = 0;
    };
    enum class Kind { restore_range, restore_size, delete_file, restore_file, remove_folder };
    struct Step {
        Kind kind;
        std::string path;
        std::uint64_t pos = 0;   // restore_range: where; restore_size: the old length
        Saved saved;             // restore_range and restore_file: the old bytes
    };
    struct Tracked {
        std::uint64_t original_size = 0;
        bool existed = false;
        // Byte ranges [start, end) of the original contents already saved.
        std::map<std::uint64_t, std::uint64_t> saved;
    };

    void drop_spill();
    Result<Saved> save(File& from, std::uint64_t pos, std::uint64_t n);
    Result<Saved> save_file(const std::string& path);
    Status restore(File& to, std::uint64_t pos, const Saved& s);
    // The file's record; on its first change through this object, whether it existed and its
    // length then (first tells which).
    Result<Tracked*> track(const std::string& path, bool& first);
    // Saves the whole original file, unless it is saved already, before it is truncated,
    // removed or replaced.
    Status save_whole(const std::string& path, Tracked& t);

    FileSystem& inner_;
    std::string spill_path_;
    std::unique_ptr<File> spill_;
    std::uint64_t spill_size_ = 0;
    std::vector<std::vector<std::uint8_t>> memory_;
    std::vector<Step> steps_;
    std::map<std::string, Tracked> tracked_;
};

}  // namespace mv
