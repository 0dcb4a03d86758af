// The model an installation replaces, as a person or a package gave it. It is made once, where the
// choice is made (the window's picker row, a /REPLACE= switch, the tool's --replace, a package's
// own header), and holds every form the code below needs: the catalogue row (or none), the name
// in UTF-8 (messages, the uninstaller's file name, the list of programs, Mod Loader's checks) and
// in Windows-1251 (entry names, data lines, the uninstaller's header). Nothing below works these
// out again from a string.
#pragma once

#include <string>
#include <string_view>

#include "catalogue/vehicles.h"

namespace mv {

class ChosenModel {
public:
    // None: no model (a package that names none).
    ChosenModel() = default;
    // A name in UTF-8: the catalogue row of that display name, when there is one.
    static ChosenModel named(std::string_view utf8);
    // A catalogue row (0 to kVehicleCount - 1); any other number is no model.
    static ChosenModel of_row(int row);
    // A name as a package holds it (Windows-1251): the header's own model.
    static ChosenModel from_bytes(std::string_view cp1251);

    // The catalogue row, or -1 for a model the catalogue does not hold.
    int row() const { return row_; }
    const VehicleRecord* record() const { return row_ >= 0 ? &kVehicleCatalogue[row_] : nullptr; }
    const std::string& name() const { return name_; }
    const std::string& bytes() const { return bytes_; }
    bool empty() const { return name_.empty(); }

    bool operator==(const ChosenModel& other) const { return bytes_ == other.bytes_; }

private:
    int row_ = -1;
    std::string name_;
    std::string bytes_;
};

}  // namespace mv
