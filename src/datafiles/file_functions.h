// The three small file tests shared by the installation engines and the archive editor. They answer
// questions and never fail: a path that cannot be examined simply does not exist, or has length 0.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"

namespace mv {

// True when the file can be opened for reading.
bool file_exists(FileSystem& fs, const std::string& path);
// True when the folder can be listed.
bool folder_exists(FileSystem& fs, const std::string& path);
// Length of the file in bytes; 0 when it cannot be examined (so 0 does not prove the file exists).
std::uint64_t file_size(FileSystem& fs, const std::string& path);

}  // namespace mv
