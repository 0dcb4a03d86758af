#include "games/games.h"

namespace mv {

// clang-format off
const std::array<GameRecord, 4> kGameTable = {{
    {"", "", "", "", ""},
    {"models\\gta3.img", "GTAVCInstallPath", "GTAVCInstallManualPath",
     "C:\\Program Files\\Grand Theft Auto - Vice City", "GTAVCInstallType"},
    {"models\\gta3.img", "GTASAInstallPath", "GTASAInstallManualPath",
     "C:\\Program Files\\Grand Theft Auto - San Andreas", "GTASAInstallType"},
    {"pc\\models\\cdimages\\vehicles.img", "GTAIVInstallPath", "GTAIVInstallManualPath",
     "C:\\Program Files\\Rockstar Games\\Grand Theft Auto IV", "GTAIVInstallType"},
}};
// clang-format on

const GameRecord* game_record(int game_index) {
    if (game_index <= kNoGame || game_index >= static_cast<int>(kGameTable.size())) return nullptr;
    return &kGameTable[static_cast<std::size_t>(game_index)];
}

}  // namespace mv
