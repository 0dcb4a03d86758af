/*
 * Looks up catalogue rows by display name and picks from a row the text that finds it in a given
 * data file. The overloads without rows use the shared constant table; the others search the rows
 * they are given. Keys are returned as views into the row, not as copies, so they last only as
 * long as the table searched.
 */
#include "catalogue/vehicles.h"

#include <algorithm>

namespace mv {
namespace {

// A field up to its NUL, never past its width: a window's own copy of the rows is writable.
template <std::size_t N>
std::string_view field(const char (&text)[N]) {
    // Without a NUL, std::find returns text + N and the view has the full width.
    return std::string_view(text, static_cast<std::size_t>(std::find(text, text + N, '\0') - text));
}

}  // namespace

void fill_vehicle_catalogue(VehicleCatalogue& rows) { rows = kVehicleCatalogue; }

int find_vehicle_index(const VehicleCatalogue& rows, std::string_view display_name) {
    for (int i = 0; i < kVehicleCount; ++i)
        if (display_name == field(rows[static_cast<std::size_t>(i)].display_name)) return i;
    return -1;
}

int find_vehicle_index(std::string_view display_name) { return find_vehicle_index(kVehicleCatalogue, display_name); }

std::string_view vehicle_key_of(const VehicleRecord& r, DataFileKind kind) {
    switch (kind) {
        case DataFileKind::vehicles: return field(r.ide_prefix);
        case DataFileKind::handling: return field(r.handling_name);
        case DataFileKind::carcols:
        case DataFileKind::carmods: return field(r.model_name);
    }
    // Reached for a kind not listed above; the key is then empty.
    return {};
}

std::optional<std::string_view> vehicle_key_for(const VehicleCatalogue& rows, std::string_view display_name,
                                                DataFileKind kind) {
    int i = find_vehicle_index(rows, display_name);
    if (i < 0) return std::nullopt;
    return vehicle_key_of(rows[static_cast<std::size_t>(i)], kind);
}

std::optional<std::string_view> vehicle_key_for(std::string_view display_name, DataFileKind kind) {
    return vehicle_key_for(kVehicleCatalogue, display_name, kind);
}

}  // namespace mv
