// Checks on the relative paths a package carries. Every one of them is joined to a folder the
// player chose, so none may leave it: no absolute path, drive letter, UNC prefix or ".." piece,
// and no piece that Windows takes for a device (CON, NUL, COM1 ...).
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace mv {

// A relative path as a package carries it (Windows-1251 bytes, pieces separated by "\\" or "/")
// as the core's paths are written: UTF-8 with backslashes. Every package path goes through this.
std::string package_relative_path(std::string_view raw);

// Whether Windows takes the character in a file name: not a control character, nor one of <>:"/\|?*.
bool file_name_character(char c);

// Whether Windows opens a device for a name (CON, NUL, COM1 ...) in any folder, whatever extension
// follows and however many blanks the stem ends in.
bool is_device_name(std::string_view name);

// What keeps a path from staying inside its root, the first found; none for a good path.
enum class PathFault { none, empty, absolute, drive, climbs, colon, device, control_character };
PathFault path_fault(std::string_view path);

// `what` names the field in the message, e.g. "file copy record 2: path".
Status check_relative_path(std::string_view path, const std::string& what);

}  // namespace mv
