// The check's findings on the model files a manifest puts into the game: what the installer would
// refuse (errors) and what an author should look at (warnings), each at the JSON path of the file.
#pragma once

#include <string>
#include <vector>

#include "authoring/checks.h"
#include "platform/files.h"

namespace mv::authoring {

struct ModelFileRef {
    std::string where;  // JSON path of the file's value: "img_imports[0].file"
    std::string name;   // the name it goes into the game under (entry name or file name)
    std::string path;   // where the file is read from
    bool loose = false; // a loose file copied into the game folder, not an archive entry
};

// Files whose name is no model file's (.dff, .txd, .col) and files that cannot be read are passed
// over: the package's own check reports those. Texture names a model asks for are compared with
// the texture dictionary of the same name in the same list, when there is one; names of the game's
// shared vehicle dictionary (vehicle*) are the game's to give.
std::vector<Finding> check_model_files(FileSystem& fs, const std::vector<ModelFileRef>& files);

}  // namespace mv::authoring
