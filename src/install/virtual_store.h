// The copies of the game's files that Windows keeps in the user's VirtualStore.
//
// The game's executable carries no manifest, so on Windows Vista and later, run without
// administrator rights, its writes into a protected folder (Program Files, the Windows folder) go
// to "%LOCALAPPDATA%\VirtualStore\<path without the drive>", and from then on it reads that copy
// in place of the file. Old tools without a manifest left such copies when they changed a game
// under Program Files. This program changes the real folder, so a mod installed over a file that
// has a copy there never shows: before any change the engine looks for the copies of everything
// the run changes, refuses, and with the player's word changes the copies instead
// (ShadowFileSystem).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/shell.h"

namespace mv {

// Where the system keeps the copies and the folders it keeps them for, as the shell names them.
// Empty where it keeps none (Linux, or a shell that cannot name them).
struct VirtualStorePlaces {
    std::string store;                    // "%LOCALAPPDATA%\VirtualStore"
    std::vector<std::string> roots;  // Program Files, Program Files (x86), Windows
};
VirtualStorePlaces virtual_store_places(Shell* shell);

// Where the store would keep its copy of `path` (a file or folder): the store and the path without
// its drive. Empty when the path lies in no protected folder.
std::string virtual_store_path(const VirtualStorePlaces& places, const std::string& path);

struct VirtualStoreShadow {
    std::string file;    // the file in the game folder, as the run names it
    std::string shadow;  // its copy in the store, which the game reads
};

// The copies the store holds of `files`: only existing regular files count, each file once
// however it is spelt.
std::vector<VirtualStoreShadow> find_virtual_store_shadows(FileSystem& fs, const VirtualStorePlaces& places,
                                                           const std::vector<std::string>& files);

// The copies as a list for the player: `before_each` and the copy's path, one after the other.
std::string describe_virtual_store_shadows(const std::vector<VirtualStoreShadow>& shadows,
                                           const char* before_each = "\n");

// A file system that sends every use of a file that has a copy to the copy: the run's changes go
// where the game reads. A scratch file made beside such a file (a text file's rewrite) goes beside
// the copy, so the copy is replaced in one step within its own folder. A link on the way is looked
// for below `shadow_folder` (the store's copy of the game folder) for the copies.
class ShadowFileSystem final : public FileSystem {
public:
    ShadowFileSystem(FileSystem& inner, const std::vector<VirtualStoreShadow>& shadows, std::string shadow_folder);

    // The path a use of `path` goes to.
    std::string map(const std::string& path) const;

    Result<std::unique_ptr<File>> open(const std::string& path, OpenMode mode) override {
        return inner_.open(map(path), mode);
    }
    bool file_exists(const std::string& path) override { return inner_.file_exists(map(path)); }
    bool folder_exists(const std::string& path) override { return inner_.folder_exists(path); }
    Result<std::uint64_t> size_of(const std::string& path) override { return inner_.size_of(map(path)); }
    Status create_folders(const std::string& path) override { return inner_.create_folders(path); }
    Status remove_file(const std::string& path) override { return inner_.remove_file(map(path)); }
    Status replace_file(const std::string& from, const std::string& to) override {
        return inner_.replace_file(map(from), map(to));
    }
    Status will_replace(const std::string& path) override { return inner_.will_replace(map(path)); }
    Status set_normal_attributes(const std::string& path) override {
        return inner_.set_normal_attributes(map(path));
    }
    Status remove_folder(const std::string& path) override { return inner_.remove_folder(path); }
    Status sync_folder(const std::string& path) override { return inner_.sync_folder(path); }
    Result<std::vector<std::string>> list_folder(const std::string& path) override {
        return inner_.list_folder(path);
    }
    Result<std::unique_ptr<FileLock>> try_lock(const std::string& path) override { return inner_.try_lock(path); }
    Result<std::string> link_below(const std::string& root, const std::string& path) override;
    bool regular_file(const std::string& path) override { return inner_.regular_file(map(path)); }

private:
    FileSystem& inner_;
    std::map<std::string, std::string> shadows_;  // file_key of the file -> its copy
    std::string shadow_folder_;
};

}  // namespace mv
