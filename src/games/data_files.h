// The game's four vehicle data files, whose vehicle lines a package's settings lines replace, and
// what each is called in each game row.
//
// Stored forms keep the file's number: a package's settings line (SettingsLineRecord::file_type)
// and the ledger's line pieces ("0" to "3") hold it. It is turned into a DataFileKind once, by
// data_file_kind, where it is read; the code past that point goes by the kind's name.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "games/games.h"

namespace mv {

// In the order of their stored numbers, 0 to 3.
enum class DataFileKind : std::uint8_t { vehicles, handling, carcols, carmods };

inline constexpr std::array<DataFileKind, 4> kDataFileKinds = {DataFileKind::vehicles, DataFileKind::handling,
                                                               DataFileKind::carcols, DataFileKind::carmods};

struct DataFileRecord {
    DataFileKind kind;
    // The file's name by game row (row 0, no game, names them as San Andreas does). San Andreas's
    // names are also the words a manifest and a Mod Loader readme use for the kinds.
    std::array<std::string_view, 4> names;
};

// clang-format off
inline constexpr std::array<DataFileRecord, 4> kDataFiles = {{
    //                       no game         Vice City       San Andreas     GTA IV
    {DataFileKind::vehicles, {"vehicles.ide", "default.ide",  "vehicles.ide", "vehicles.ide"}},
    {DataFileKind::handling, {"handling.cfg", "handling.cfg", "handling.cfg", "handling.dat"}},
    {DataFileKind::carcols,  {"carcols.dat",  "carcols.dat",  "carcols.dat",  "carcols.dat"}},
    {DataFileKind::carmods,  {"carmods.dat",  "carmods.dat",  "carmods.dat",  "carmods.dat"}},
}};
// clang-format on

constexpr bool data_file_rows_in_order() {
    for (std::size_t i = 0; i < kDataFiles.size(); ++i)
        if (kDataFiles[i].kind != kDataFileKinds[i] || static_cast<std::size_t>(kDataFiles[i].kind) != i) return false;
    return true;
}
static_assert(data_file_rows_in_order(), "kDataFiles holds the kinds in the order of their numbers");

// The kind a stored number names; none for a number outside 0 to 3.
constexpr std::optional<DataFileKind> data_file_kind(long long number) {
    if (number < 0 || number >= static_cast<long long>(kDataFileKinds.size())) return std::nullopt;
    return kDataFileKinds[static_cast<std::size_t>(number)];
}

// The number a package or the ledger stores for a kind.
constexpr std::uint8_t data_file_number(DataFileKind kind) { return static_cast<std::uint8_t>(kind); }

// The file's name in a game row ("handling.cfg"; Vice City's vehicles file is "default.ide", GTA
// IV's handling file "handling.dat"); row 0's for an index outside the table.
std::string_view data_file_name(DataFileKind kind, int game_index);

// The file relative to the game folder in a game row: the row's data folder and the file's name
// there ("data\\handling.cfg", "common\\data\\handling.dat").
std::string data_file_path(DataFileKind kind, int game_index);

}  // namespace mv
