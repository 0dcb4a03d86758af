// The Internet shortcut to the site's home page: the same small file goes on the desktop, into the
// browser's Favorites and into every manual-installation folder.
#pragma once

#include <string>

#include "base/result.h"
#include "platform/files.h"

namespace mv {

// "[InternetShortcut]\r\nURL=" and the home address, with no line break at the end.
std::string internet_shortcut_content();

// The shortcut's path in a folder: "%s\\%s.url" with the folder and text 12, which reads the same
// in every language, so one file is overwritten whatever language wrote it.
std::string site_shortcut_path(const std::string& folder, int language);

// Writes the shortcut into `folder`, resetting the attributes of an existing file (a read-only one
// included) so that it can be overwritten. Returns the file's path. A file that could not be
// written whole is removed, so that no broken shortcut stays behind.
Result<std::string> write_site_shortcut(FileSystem& fs, const std::string& folder, int language);

}  // namespace mv
