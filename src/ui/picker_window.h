// The 24 model picker windows TForm5 to TForm28: one implementation configured by a table.
#pragma once

#include <span>
#include <string>

#include "ui/model.h"

namespace mv::ui {

struct PickerSpec {
    int number;           // 5 to 28: TForm<number>, instance Form<number>
    Size client;
    BorderStyle border;
    bool retitled;        // takes the language's picker title (text 28)
    bool tabs;            // the car picker's five tab sheets
};

std::span<const PickerSpec> picker_specs();

// The designed title, before a language retitles it.
inline constexpr const char* kPickerTitle = "Выберите модель";

class PickerWindow : public Form {
public:
    PickerWindow(Backend& backend, const PickerSpec& spec);
    const PickerSpec& spec() const { return spec_; }

private:
    const PickerSpec& spec_;
};

}  // namespace mv::ui
