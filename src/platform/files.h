// The file system as the core sees it. Paths are UTF-8 strings built with backslashes, exactly as
// the installer forms them ("%s\\%s" from a folder and a relative path); each implementation maps
// them onto its own system. Positions are 64-bit everywhere.
//
// Implementations: platform/posix (Linux: tool and tests), platform/win32 (wide-character APIs),
// and wrappers in tests that fail chosen operations to reach the error paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"

namespace mv {

enum class OpenMode {
    read,              // existing file, read only
    read_write,        // existing file, read and write, not truncated ("rb+")
    create_truncate,   // created or truncated, read and write ("w+b")
    create_exclusive,  // created, fails when the name already exists
    append,            // created when missing, writes go to the end ("ab")
};

class File {
public:
    virtual ~File() = default;

    // Reads up to n bytes at pos. Returns fewer only at the end of the file.
    virtual Result<std::size_t> read_at(std::uint64_t pos, void* buf, std::size_t n) = 0;
    // Writes all n bytes at pos (the end of the file in append mode), growing the file as needed.
    virtual Status write_at(std::uint64_t pos, const void* buf, std::size_t n) = 0;
    virtual Result<std::uint64_t> size() = 0;
    // Pushes written data to the device, so later writes cannot overtake it.
    virtual Status sync() = 0;
    // Reports a write that failed late. Dropping a File closes it without a report.
    virtual Status close() = 0;
    // Cuts the file (or extends it with zeros) to `size` bytes; used to undo appended data.
    virtual Status resize(std::uint64_t size);
    // Says that these ranges (position, length) are about to be written, before the first of the
    // writes, so that a layer in front of the file can get ready for all of them at once: the undo
    // journal then saves what they overwrite with one wait for the disk instead of one per write.
    // Changes nothing in the file; a plain file has nothing to do.
    virtual Status will_write(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges);
    // Says that the bytes from `size` on are dead (nothing points at them any more) and may be cut
    // once the run they belong to is final. True: a layer in front of the file took the cut over
    // (the undo journal cuts them at its commit, so it never has to save them); false: the caller
    // cuts them itself, as a plain file has no later.
    virtual Result<bool> cut_when_final(std::uint64_t size);

    // Reads exactly n bytes at pos or fails, naming `what` in the message.
    Status read_exact(std::uint64_t pos, void* buf, std::size_t n, const std::string& what);
};

// An exclusive hold on a lock file, for as long as the object lives. The system lets go of it when
// the process ends in any way, so a killed run never leaves a folder locked.
class FileLock {
public:
    virtual ~FileLock() = default;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual Result<std::unique_ptr<File>> open(const std::string& path, OpenMode mode) = 0;

    // True when the file can be opened for reading.
    virtual bool file_exists(const std::string& path) = 0;
    // True when the folder can be listed.
    virtual bool folder_exists(const std::string& path) = 0;
    virtual Result<std::uint64_t> size_of(const std::string& path) = 0;
    // Creates the folder and every missing parent.
    virtual Status create_folders(const std::string& path) = 0;
    virtual Status remove_file(const std::string& path) = 0;
    // Moves `from` over `to` in one step, replacing `to` when it exists (same folder).
    virtual Status replace_file(const std::string& from, const std::string& to) = 0;
    // Says that `path` is about to be replaced whole (by replace_file from a scratch file written
    // first), so that a layer in front can get ready for both at once: the undo journal then waits
    // for the disk once for the scratch file and the replacement. Changes nothing.
    virtual Status will_replace(const std::string& path);
    // Gives the file the normal attribute, which clears read-only.
    virtual Status set_normal_attributes(const std::string& path) = 0;
    // Removes an empty folder.
    virtual Status remove_folder(const std::string& path);
    // Makes the names created in or removed from the folder durable, where the system needs that
    // asked for apart from the files' own contents.
    virtual Status sync_folder(const std::string& path);
    // Names of the entries of a folder (files and folders, without "." and "..").
    virtual Result<std::vector<std::string>> list_folder(const std::string& path) = 0;

    // Takes the lock of the folder `path` for this holder alone; fails at once, with `ErrorCode::busy`,
    // while another process (or another hold in this one) has it. Linux locks the folder itself;
    // Windows holds a hidden file in it, opened with no sharing and deleted when closed. Either
    // way nothing is left behind when the hold ends, however the process ends. The base class
    // holds locks in this process only, which is all an in-memory file system needs.
    virtual Result<std::unique_ptr<FileLock>> try_lock(const std::string& path);
    // The first symbolic link, junction or other reparse point on the way from `root` to `path`:
    // each piece of `path` below `root` (the root's own pieces are not looked at), the last one
    // included. Empty when there is none, when a piece is missing, or when `path` does not lie
    // below `root`.
    virtual Result<std::string> link_below(const std::string& root, const std::string& path);
    // True when `path` is a regular file: not a folder, link, device or pipe, which nothing may
    // take for data it wrote itself.
    virtual bool regular_file(const std::string& path) { return file_exists(path); }
};

// The file system of the machine the program runs on.
FileSystem& native_file_system();

// Whole-file helpers on top of the interface.
Result<std::vector<std::uint8_t>> read_whole_file(FileSystem& fs, const std::string& path);
Status write_whole_file(FileSystem& fs, const std::string& path, const void* data, std::size_t n);
// Writes `path` whole through a scratch file beside it, "<path>.part": `write` fills the scratch
// file, which is synced, closed and moved over `path`. When anything fails the scratch file goes,
// and `path` is as it was: no half-written file is left under either name.
Status write_through_part(FileSystem& fs, const std::string& path, const std::function<Status(File&)>& write);

// One spelling for every path that names the same file on Windows: separators unified, doubled
// ones collapsed, ASCII letters in lower case. Two paths with the same key are one file.
std::string file_key(const std::string& path);

// Joins a folder and a relative path with one backslash, as "%s\\%s" does.
std::string join_path(const std::string& folder, const std::string& relative);
// The game folder joined to a path relative to it: one backslash between them unless the folder
// ends with one already ("C:\\"), whatever its length ("g" is a folder too). The archive, the
// ledger's pieces and the game check join so.
std::string game_path(const std::string& game_folder, const std::string& relative);
// The last piece of a path (after its last "\\" or "/"); the whole path when it has none.
std::string file_name_of(const std::string& path);

}  // namespace mv
