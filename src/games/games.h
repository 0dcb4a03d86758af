// The games an installer can serve: their row numbers and the compiled-in game table.
//
// A stub carries its row as game_index (package/stub.h). The row decides where the game's IMG
// archive lies, the names of its settings (kGameTable), and the differences of the formats and
// files between the games (kGameTraits): code that differs by game asks the row's traits, never
// the row's number.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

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

// How a row's packages (and the engine for its archive) give an IMG entry's name.
enum class EntryNameForm : std::uint8_t {
    padded_field,    // the directory's 24-byte field, zero-padded
    nul_terminated,  // a text of its own length (a u16 in packages) ending in a NUL
};

// The model files a row's vehicles are made of, which decides how a package's model files are
// renamed for the chosen vehicle and whether the model reader checks them.
enum class ModelFileForm : std::uint8_t {
    none,     // no names can be derived; nothing is renamed or checked
    dff_txd,  // "<model name>.dff" and "<texture dictionary>[1-4].txd", the forms the model reader knows
    wtd_wft,  // "<model number>.wtd" (".wdr" for trains) and "<model name>.wft"
};

// What differs between the games beyond their names and settings.
struct GameTraits {
    EntryNameForm entry_names;
    // The archive begins with "VER2", and one that does not is refused.
    bool archive_signature;
    // The game computes a block's byte offset in 32 bits: no block may end beyond 4 GiB.
    bool offsets_in_32_bits;
    // The folder of the vehicle data files, relative to the game folder, with its closing backslash.
    std::string_view data_folder;
    ModelFileForm model_files;
    // A package may be installed as a Mod Loader mod (the rules known here are San Andreas's).
    bool mod_loader;
};

// By game row; row 0 holds what a game of no row gets.
extern const std::array<GameTraits, 4> kGameTraits;

// The traits of a game index; row 0's for indexes outside the table.
const GameTraits& game_traits(int game_index);

}  // namespace mv
