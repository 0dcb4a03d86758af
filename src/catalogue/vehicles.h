// The vehicle catalogue: every stock vehicle, weapon and item a mod may replace, with the texts
// that find the model's lines in the game's data files. Every lookup is by display name, which is
// what the windows pass around (the caption of Label_model_name).
//
// The rows are the game's own data and never change, so they are one constant table compiled into
// the program; fill_vehicle_catalogue copies it for a window that wants rows of its own. The
// picture each row shows belongs to the picker windows: the window model keeps those references
// beside the rows (indexed like them), because this layer knows nothing of pictures.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "games/data_files.h"

namespace mv {

// Selects the picker window (and, for the car picker, the tab) that offers a model.
enum class VehicleCategory : std::int32_t {
    cars = 0,
    trucks_and_minivans = 1,
    jeeps = 2,
    other_vehicles = 3,  // buses, service and farm machines, Kart, Quad
    motorbikes = 4,
    bicycles = 5,
    planes = 6,
    helicopters = 7,
    boats = 8,
    trains = 9,
    train_trailers = 10,
    trailers = 11,
    rhino = 12,
    tram = 13,
    rc_goblin_raider = 14,
    rc_bandit = 15,
    rc_tiger = 16,
    rc_baron = 17,
    rc_cam = 18,
    weapons = 19,  // weapons and hand-held items
    missile = 20,
    box_big = 21,
    box_small = 22,
    armour = 23,
    parachute = 24,
    jetpack = 25,
    flare = 26,
};
inline constexpr int kVehicleCategoryCount = 27;

// Weapons and items have no lines in the vehicle data files.
constexpr bool is_vehicle_category(VehicleCategory c) { return c < VehicleCategory::weapons; }

struct VehicleRecord {
    // Shown to the player and passed between windows; unique; compared exactly (case-sensitive).
    // ASCII, so the same bytes in UTF-8 and in Windows-1251: a model's text looks a row up as it is.
    char display_name[52];
    VehicleCategory category;
    // The game's model number (400 to 611); 0 for weapons and items.
    std::int32_t model_id;
    // Vehicles: the head of the model's line in the stock data\vehicles.ide, byte for byte, through
    // the comma that ends the sixth field (the seventh for the Utility Van), which is how that line
    // is found and where the model's file names come from. Weapons and items: "number, model
    // name, texture dictionary" of the weapon model.
    char ide_prefix[100];
    // Key of the vehicle's line in data\handling.cfg; empty for weapons and items.
    char handling_name[40];
    // Key of the vehicle's lines in data\carcols.dat and data\carmods.dat; empty for weapons and
    // items.
    char model_name[40];
};

inline constexpr int kVehicleCount = 262;
// Rows 0 to 211 are vehicles, the rest weapons and items.
inline constexpr int kVehicleRowCount = 212;

using VehicleCatalogue = std::array<VehicleRecord, kVehicleCount>;

// The rows in catalogue order.
extern const VehicleCatalogue kVehicleCatalogue;

// Writes all 262 rows.
void fill_vehicle_catalogue(VehicleCatalogue& rows);

// Index of the row whose display name is exactly `display_name`, or -1.
int find_vehicle_index(std::string_view display_name);
int find_vehicle_index(const VehicleCatalogue& rows, std::string_view display_name);

// The row's key in a data file (vehicles.ide: ide_prefix; handling.cfg: handling_name; carcols.dat
// and carmods.dat: model_name). No key for a name outside the catalogue; a weapon's key in every file
// but vehicles.ide is empty.
std::optional<std::string_view> vehicle_key_for(std::string_view display_name, DataFileKind kind);
// The same of a row already found.
std::string_view vehicle_key_of(const VehicleRecord& row, DataFileKind kind);
std::optional<std::string_view> vehicle_key_for(const VehicleCatalogue& rows, std::string_view display_name,
                                                DataFileKind kind);

}  // namespace mv
