// Everything the program reads back from a game folder is outside input, as a stranger's package
// is: the undo journals, the ledger of installations and its copy, the originals kept under
// Marvenko\originals and Marvenko\kept, the uninstallers and their marks, the cut records. Anyone
// who can write the game folder (another user, another tool, a mod's own installer) can plant or
// change any of them, and a run may hold administrator rights. So, for every one of them:
//   - a path taken from such a file passes the one path check of package paths
//     (check_relative_path: no drive, colon, "..", device name or control character) before it is
//     joined to the game folder;
//   - no symbolic link, junction or reparse point is followed on the way from the game folder to a
//     file that is read or written (writes are checked again by the journal before each change);
//   - only plain files are read (a pipe would hold the read forever), and a size is checked
//     against its cap before the bytes are read, and before a write that would pass it;
//   - a record is trusted only for what this program could have written there (the journal: a cut
//     only of an archive its run changed, never below its directory and entries; the ledger: a
//     stored original is a plain file name in its folder, a line holds no line break).
// This header is the one place that says so; the journal, the ledger and the removal call it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/result.h"
#include "platform/files.h"

namespace mv {

// A relative path read back from the game folder, checked and joined to it; `what` names it in the
// message.
Result<std::string> read_back_path(const std::string& game_folder, const std::string& relative,
                                   const std::string& what);

// Refuses a path below the game folder that a link leads through.
Status no_link_below(FileSystem& fs, const std::string& game_folder, const std::string& path);

// Opens a file read back from the game folder: reached without a link, a plain file, at most
// `cap` bytes long. `path` is a full path below the game folder.
Result<std::unique_ptr<File>> open_read_back(FileSystem& fs, const std::string& game_folder,
                                             const std::string& path, std::uint64_t cap);

// Refuses a size past its cap, naming what would have it.
Status within_cap(std::uint64_t size, std::uint64_t cap, const std::string& what);

}  // namespace mv
