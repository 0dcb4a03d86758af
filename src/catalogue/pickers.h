// What each of the 24 model picker windows (TForm5 to TForm28) offers: the pictures of one
// category, or for the car picker TForm5 of categories 0 to 3 on five tabs, in their order on
// screen (left to right, top to bottom). Every picture passes on a catalogue display name; the
// label under it shows `caption`, which differs from the name for two pictures.
#pragma once

#include <span>
#include <string_view>

#include "catalogue/vehicles.h"

namespace mv {

struct PickerEntry {
    constexpr PickerEntry(std::string_view name) : display_name(name), caption(name) {}
    constexpr PickerEntry(std::string_view name, std::string_view label) : display_name(name), caption(label) {}

    std::string_view display_name;  // passed to change_model when the picture is clicked
    std::string_view caption;       // the label under the picture
};

// One scroll box of pictures: a tab of the car picker, or the whole of any other picker.
struct PickerPage {
    std::string_view tab_sheet;   // empty outside the car picker
    std::string_view scroll_box;
    std::span<const PickerEntry> entries;
};

struct PickerWindow {
    std::string_view form;  // class name, "TForm5" to "TForm28"
    VehicleCategory first_category;
    VehicleCategory last_category;
    // The car picker's pages are its tabs; page 0 ("all") is the one whose pictures the catalogue
    // rows show.
    std::span<const PickerPage> pages;
};

inline constexpr int kPickerWindowCount = 24;

// TForm5 first, then TForm6 to TForm28 in order.
std::span<const PickerWindow> picker_windows();

// The picker that offers models of a category, and the page it opens on (the car picker opens on
// tab 1 for cars, 2 for trucks and minivans, 3 for jeeps and 4 for other vehicles).
struct PickerChoice {
    int window = -1;  // index into picker_windows()
    int page = 0;
};
PickerChoice picker_for_category(VehicleCategory category);

}  // namespace mv
