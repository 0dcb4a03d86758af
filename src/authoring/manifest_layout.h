// The layout of a manifest the kit writes (`marvenko new`, `marvenko import`): the fields in the
// order docs/manifest.md describes them, each on its own line, and each item of a list on a line of
// its own, so that an author reads and edits it easily and a diff shows one change a line.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace mv::authoring {

std::string manifest_layout(const nlohmann::ordered_json& fields);

}  // namespace mv::authoring
