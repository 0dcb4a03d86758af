// The mod author's kit: a check of a manifest that goes beyond what the installer package can
// hold (names that will not follow another choice of model, settings lines laid out unlike the
// game's own, pictures the gallery cannot show well, edits that find nothing), and a starting
// folder for a new mod.
#pragma once

#include <string>
#include <vector>

#include "authoring/findings.h"
#include "base/result.h"
#include "platform/files.h"

namespace mv::authoring {

// The picture area of the installer's preview window: larger pictures are shown shrunk.
inline constexpr int kPreviewWidth = 792;
inline constexpr int kPreviewHeight = 592;

// Checks the manifest text; data files are resolved against base_folder. reference_data is the
// folder of the stock data files (vehicles.ide, handling.cfg, carcols.dat, carmods.dat and
// veh_mods.ide), or empty: then built-in layouts and part lists stand in for them, and text-edit
// rules are not tried. A manifest the package cannot be built from is one error.
std::vector<Finding> check_manifest(FileSystem& fs, const std::string& json_text, const std::string& base_folder,
                                    const std::string& reference_data);

// Reads the manifest and checks it; a manifest that cannot be read is one error.
std::vector<Finding> check_manifest_file(FileSystem& fs, const std::string& manifest_path,
                                         const std::string& reference_data);

// Writes FOLDER/mod.json with every field, an example for the model's kind, and empty files/ and
// pictures/ folders. Refuses a folder that exists and is not empty, and a display name that is not
// in the catalogue. Settings lines come from the stock files in reference_data when given.
Status new_mod(FileSystem& fs, const std::string& folder, const std::string& display_name,
               const std::string& reference_data);

// The manifest new_mod writes, for the tests.
Result<std::string> new_manifest_text(FileSystem& fs, const std::string& display_name,
                                      const std::string& reference_data);

}  // namespace mv::authoring
