/*
 * Each of the three factories fills the catalogue row and both encodings of the name from one
 * starting form, so the accessors never convert.
 */
#include "install/chosen_model.h"

#include "base/codepage.h"

namespace mv {

ChosenModel ChosenModel::named(std::string_view utf8) {
    ChosenModel m;
    m.name_ = std::string(utf8);
    m.bytes_ = utf8_to_cp1251(utf8);
    // The catalogue's display names are ASCII: the same bytes in both forms.
    m.row_ = find_vehicle_index(m.name_);
    return m;
}

ChosenModel ChosenModel::of_row(int row) {
    // Checked before the table is indexed; the default model returned has row -1, so its record()
    // is null.
    if (row < 0 || row >= kVehicleCount) return {};
    ChosenModel m;
    m.row_ = row;
    m.name_ = kVehicleCatalogue[row].display_name;
    m.bytes_ = m.name_;
    return m;
}

ChosenModel ChosenModel::from_bytes(std::string_view cp1251) {
    ChosenModel m;
    // Kept exactly as given, since equality compares these bytes alone.
    m.bytes_ = std::string(cp1251);
    m.name_ = cp1251_to_utf8(cp1251);
    m.row_ = find_vehicle_index(m.bytes_);
    return m;
}

}  // namespace mv
