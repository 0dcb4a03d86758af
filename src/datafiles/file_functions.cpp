/*
 * Passes the existence tests straight to FileSystem and turns a size that cannot be read into 0.
 */
#include "datafiles/file_functions.h"

namespace mv {

bool file_exists(FileSystem& fs, const std::string& path) { return fs.file_exists(path); }

bool folder_exists(FileSystem& fs, const std::string& path) { return fs.folder_exists(path); }

std::uint64_t file_size(FileSystem& fs, const std::string& path) {
    auto size = fs.size_of(path);
    return size ? *size : 0;
}

}  // namespace mv
