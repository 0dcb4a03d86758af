// The model files a package puts into the game, looked at before anything changes: a model the game
// cannot read makes it crash at start, long after the installation, with nothing to tell the
// player why.
#pragma once

#include <optional>
#include <string>

#include "package/package.h"
#include "platform/files.h"

namespace mv {

// The first model file (a .dff, .txd or .col among the archive entries and the loose files) of an
// installer package for Vice City or San Andreas that the game could not load: what the player is
// told, in their language, naming the file and why. Nothing when every one loads, for an
// uninstaller (its files are the game's own, whatever they are) and for GTA IV. Warnings are for
// authors (`marvenko check`), not for players.
std::optional<std::string> unloadable_model_file(File& executable, const PackageContents& p, int game_index);

}  // namespace mv
