// The check an installation makes before it changes anything: every text file the package edits
// (section 5 and the vehicle data files of section 6) must be there, readable, and replaceable, and
// every edit must go through. It runs the package's edits on copies of the files in memory, in
// package order, so that an edit that would fail halfway through an installation fails here, with
// the game folder untouched.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "package/package.h"
#include "platform/files.h"

namespace mv {

struct TextFileProblem {
    std::string path;    // full path of the file (or the record's path when it leaves the game folder)
    std::string reason;  // what is wrong, for a log or a detailed message
    // ErrorCode::no_access: the file cannot be read or replaced, and the player sees
    // ExtraText::text_file_no_access with the path. ErrorCode::failed: the package itself asks for something this
    // installer refuses to do.
    ErrorCode code = ErrorCode::failed;
};

// The first problem in package order, or nothing when every text edit can be made. The chosen
// display name is the vehicle the settings lines go to (the text of Label_model_name).
std::optional<TextFileProblem> check_package_text_files(FileSystem& fs, const std::string& game_folder,
                                                        const PackageContents& package,
                                                        std::string_view chosen_display_name);

}  // namespace mv
