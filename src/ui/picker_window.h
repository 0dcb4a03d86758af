// The 24 model picker windows TForm5 to TForm28: one implementation configured by a table. Each
// shows the pictures of one category (the car picker TForm5 of four, on five tabs) in a grid of
// three columns; a click on a picture makes that model the replaced one and closes the window.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "catalogue/pickers.h"
#include "ui/model.h"

namespace mv::ui {

struct PickerSpec {
    int number;           // 5 to 28: TForm<number>, instance Form<number>
    Size client;
    BorderStyle border;
    bool wheel;           // ScrollBox1MouseWheelDown / Up bound to its scroll boxes
    bool focus_on_show;   // FormShow gives the focus to ScrollBox1 (TForm5: PageControl1Change)
    bool tabs;            // the car picker's five tab sheets
};

std::span<const PickerSpec> picker_specs();

// The designed title, before a language retitles it.
inline constexpr const char* kPickerTitle = "Выберите модель";

// The grid: three columns, a row every 150 pixels, the name 122 pixels under a picture's top.
inline constexpr int kPickerColumns[3] = {5, 214, 423};
inline constexpr int kPickerRowHeight = 150;
inline constexpr int kPickerLabelOffset = 122;
inline constexpr int kWheelStep = 15;

class PickerWindow : public Form {
public:
    // `pictures` gives the picture of a catalogue row.
    PickerWindow(Backend& backend, const PickerSpec& spec, const mv::PickerWindow& table);
    const PickerSpec& spec() const { return spec_; }
    const mv::PickerWindow& table() const { return table_; }

    // Called with a picture's catalogue row when it is clicked (TForm1::change_model).
    std::function<void(int row)> on_choose;

    // The picture control of each model of page 0, with the catalogue row it stands for: the
    // pictures the catalogue rows show.
    struct HandOver {
        int row;
        Control* image;
    };
    const std::vector<HandOver>& hand_over() const { return hand_over_; }

    // The scroll box of a page (a tab of TForm5, else the only one).
    Control& scroll_box(int page) const;
    // Opens the car picker on a page before it is shown.
    void set_page(int page);
    // Marks the picture of the model in use on the page shown (the keyboard starts from it).
    void mark(const std::string& display_name);
    // The car picker's tab sheets TabSheet1 to TabSheet5, in page order; none for the others.
    const std::vector<Control*>& tab_sheets() const { return sheets_; }

    // Handlers.
    void ImageClick(int row);
    void ScrollBox1MouseWheelDown(Control& sender);
    void ScrollBox1MouseWheelUp(Control& sender);
    void FormShow();
    void PageControl1Change();

private:
    void build_page(const PickerPage& page, Control* parent, bool hand_over, int& number);

    const PickerSpec& spec_;
    const mv::PickerWindow& table_;
    Control* PageControl1_ = nullptr;  // the car picker's pages; nullptr for the others
    std::vector<Control*> sheets_;
    std::vector<Control*> boxes_;
    std::vector<HandOver> hand_over_;
    // Every picture with its model's display name, in the grid's order page by page.
    std::vector<std::pair<Control*, std::string>> tiles_;
};

}  // namespace mv::ui
