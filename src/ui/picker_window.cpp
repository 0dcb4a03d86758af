#include "ui/picker_window.h"

#include <array>

namespace mv::ui {

namespace {

constexpr std::array<PickerSpec, 24> make_specs() {
    std::array<PickerSpec, 24> specs{};
    for (int n = 5; n <= 28; ++n) {
        PickerSpec& s = specs[n - 5];
        s.number = n;
        s.client = n == 5 ? Size{654, 568} : Size{649, 562};
        s.border = (n >= 6 && n <= 20) ? BorderStyle::sizeable : BorderStyle::single;
        s.retitled = n <= 11;
        s.tabs = n == 5;
    }
    return specs;
}

constexpr std::array<PickerSpec, 24> kSpecs = make_specs();

}  // namespace

std::span<const PickerSpec> picker_specs() { return kSpecs; }

PickerWindow::PickerWindow(Backend& backend, const PickerSpec& spec)
    : Form(backend, "TForm" + std::to_string(spec.number), "Form" + std::to_string(spec.number), spec.client),
      spec_(spec) {
    set_caption(kPickerTitle);
    set_border(spec.border);
    set_color(colors::btn_face);
    if (spec.tabs) {
        add("PageControl1", ControlKind::page_control, {0, 0, 654, 569});
        // The tab sheets in page order; each holds its own scroll box.
        const char* boxes[5] = {"ScrollBox1", "ScrollBox2", "ScrollBox3", "ScrollBox5", "ScrollBox4"};
        for (int t = 0; t < 5; ++t) {
            Control& sheet = add("TabSheet" + std::to_string(t + 1), ControlKind::tab_sheet, {0, 0, 650, 542});
            sheet.set_parent(find("PageControl1"));
            Control& box = add(boxes[t], ControlKind::scroll_box, {0, 0, 650, 542});
            box.set_parent(&sheet);
            box.set_color(colors::scroll_bar);
            box.set_transparent(false);
        }
    } else {
        Control& box = add("ScrollBox1", ControlKind::scroll_box, {0, 0, 650, 562});
        box.set_color(colors::scroll_bar);
        box.set_transparent(false);
    }
    center_on_desktop();
}

}  // namespace mv::ui
