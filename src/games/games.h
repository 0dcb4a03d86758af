// The games an installer can serve: their row numbers and the compiled-in game table.
//
// A stub carries its row as game_index (package/stub.h). The row decides where the game's IMG
// archive lies, the names of its settings, and a few differences of the formats: only San
// Andreas archives carry "VER2", GTA IV names its files with a terminating NUL and keeps its data
// files under common\.
#pragma once

#include <array>

namespace mv {

// Rows of the game table. Row 0 is empty and never used.
enum GameRow : int { kNoGame = 0, kViceCity = 1, kSanAndreas = 2, kGtaIV = 3 };

// One supported game: where its IMG archive lies and the names of its settings.
struct GameRecord {
    char img_archive[255];        // path of the IMG archive, relative to the game folder
    char path_value[255];         // setting that holds the game folder
    char manual_path_value[255];  // setting that holds the folder for manual installations
    char default_folder[255];     // the game's default folder
    char type_value[255];         // setting that holds install_type
};
static_assert(sizeof(GameRecord) == 5 * 255);

extern const std::array<GameRecord, 4> kGameTable;

// The row for a game index, or nullptr for row 0 and indexes outside the table (a row of empty
// names would write the key's default value).
const GameRecord* game_record(int game_index);

}  // namespace mv
