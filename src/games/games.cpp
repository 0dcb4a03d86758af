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

// clang-format off
const std::array<GameTraits, 4> kGameTraits = {{
    // entry names                  VER2   4 GiB  data folder       model files             Mod Loader
    {EntryNameForm::padded_field,   false, false, "data\\",         ModelFileForm::none,    false},  // no game
    {EntryNameForm::padded_field,   false, false, "data\\",         ModelFileForm::dff_txd, false},  // Vice City
    {EntryNameForm::padded_field,   true,  true,  "data\\",         ModelFileForm::dff_txd, true},   // San Andreas
    {EntryNameForm::nul_terminated, false, false, "common\\data\\", ModelFileForm::wtd_wft, false},  // GTA IV
}};
// clang-format on

const GameTraits& game_traits(int game_index) {
    if (game_index <= kNoGame || game_index >= static_cast<int>(kGameTraits.size())) return kGameTraits[kNoGame];
    return kGameTraits[static_cast<std::size_t>(game_index)];
}

const GameRecord* game_record(int game_index) {
    if (game_index <= kNoGame || game_index >= static_cast<int>(kGameTable.size())) return nullptr;
    return &kGameTable[static_cast<std::size_t>(game_index)];
}

}  // namespace mv
