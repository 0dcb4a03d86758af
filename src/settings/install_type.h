// The installation type, as the settings store remembers it and the main window switches it.
#pragma once

#include <cstdint>

namespace mv {

// Stored as decimal text. 1 installs into the game folder; any other value stored or read counts as
// manual, and the window's switch writes 2.
enum InstallType : std::int32_t { kAutomaticInstall = 1, kManualInstall = 2 };

}  // namespace mv
