#include "ui/picker_window.h"

#include <array>
#include <cstdlib>

#include "ui/skin.h"

namespace mv::ui {

namespace {

constexpr std::array<PickerSpec, 24> make_specs() {
    std::array<PickerSpec, 24> specs{};
    for (int n = 5; n <= 28; ++n) {
        PickerSpec& s = specs[n - 5];
        s.number = n;
        s.client = n == 5 ? Size{654, 568} : Size{649, 562};
        s.border = (n >= 6 && n <= 20) ? BorderStyle::sizeable : BorderStyle::single;
        s.wheel = n <= 10 || n == 21;
        s.focus_on_show = n == 5 || n == 6 || n == 8 || n == 10 || n == 21;
        s.tabs = n == 5;
    }
    return specs;
}

constexpr std::array<PickerSpec, 24> kSpecs = make_specs();

}  // namespace

std::span<const PickerSpec> picker_specs() { return kSpecs; }

PickerWindow::PickerWindow(Backend& backend, const PickerSpec& spec, const mv::PickerWindow& table)
    : Form(backend, "TForm" + std::to_string(spec.number), "Form" + std::to_string(spec.number), spec.client),
      spec_(spec), table_(table) {
    set_caption(kPickerTitle);
    set_border(spec.border);
    set_color(colors::btn_face);
    int number = 1;
    if (spec.tabs) {
        Control& pages = add("PageControl1", ControlKind::page_control, {0, 0, 654, 569});
        PageControl1_ = &pages;
        pages.set_transparent(false);
        pages.set_color(colors::btn_face);
        pages.on_mouse_down = [this](Control& pc, const MouseEvent& e) {
            int tab = tab_at(pc, e.x, e.y);
            if (tab >= 0 && tab != pc.active_page()) {
                set_active_page(pc, tab);
                PageControl1Change();
            }
        };
        for (std::size_t t = 0; t < table.pages.size(); ++t) {
            const PickerPage& page = table.pages[t];
            Control& sheet = add(std::string(page.tab_sheet), ControlKind::tab_sheet, {2, 26, 650, 542});
            sheet.set_parent(&pages);
            sheets_.push_back(&sheet);
            build_page(page, &sheet, t == 0, number);
        }
        set_active_page(pages, 0);
    } else {
        build_page(table.pages[0], nullptr, true, number);
    }
    on_show = [this](Form&) { FormShow(); };
    // The keyboard: the arrows walk the grid (up and down a row of three), Tab walks the pictures,
    // Enter chooses the one reached, Escape closes without a choice.
    std::vector<Control*> order;
    for (auto& tile : tiles_) order.push_back(tile.first);
    set_tab_order(std::move(order));
    set_arrow_walk(true, 3);
    on_key = [this](Key k) {
        if (k != Key::escape) return false;
        close();
        return true;
    };
    // The scroll box fills the client area, also when the player resizes a sizeable picker.
    if (!spec.tabs)
        on_resize = [this](Form&) {
            Control& box = scroll_box(0);
            box.set_bounds({0, 0, client_size().width, client_size().height});
            scroll_by(box, 0);
        };
    center_on_desktop();
}

void PickerWindow::build_page(const PickerPage& page, Control* parent, bool hand_over, int& number) {
    const Rect box_bounds = parent ? Rect{0, 0, 650, 542} : Rect{0, 0, 650, 562};
    Control& box = add(std::string(page.scroll_box), ControlKind::scroll_box, box_bounds);
    box.set_parent(parent);
    box.set_color(colors::scroll_bar);
    box.set_transparent(false);
    if (spec_.wheel)
        box.on_mouse_wheel = [this](Control& s, int notches) {
            for (int i = 0; i < std::abs(notches); ++i) {
                if (notches < 0)
                    ScrollBox1MouseWheelDown(s);
                else
                    ScrollBox1MouseWheelUp(s);
            }
        };
    boxes_.push_back(&box);
    const Font name_font{"Comic Sans MS", -19, true, colors::black};
    for (std::size_t i = 0; i < page.entries.size(); ++i) {
        const PickerEntry& entry = page.entries[i];
        const int left = kPickerColumns[i % 3], top = static_cast<int>(i / 3) * kPickerRowHeight;
        const std::string n = std::to_string(number++);
        const int row = find_vehicle_index(entry.display_name);
        Control& image = add("Image" + n, ControlKind::image, {left, top, 204, 125});
        image.set_parent(&box);
        image.set_center(true);
        image.set_cursor(Cursor::hand);
        if (row >= 0) image.set_picture(backend().skin_picture(model_picture_name(row)));
        std::string name(entry.display_name);
        image.on_click = [this, row](Control&) { ImageClick(row); };
        Control& label = add("Label" + n, ControlKind::label, {left, top + kPickerLabelOffset, 204, 25});
        label.set_parent(&box);
        label.set_font(name_font);
        label.set_alignment(Align::center);
        label.set_caption(std::string(entry.caption));
        if (hand_over && row >= 0) hand_over_.push_back({row, &image});
        tiles_.push_back({&image, name});
    }
}

Control& PickerWindow::scroll_box(int page) const {
    return *boxes_.at(static_cast<std::size_t>(page < 0 || page >= static_cast<int>(boxes_.size()) ? 0 : page));
}

void PickerWindow::set_page(int page) {
    if (PageControl1_) set_active_page(*PageControl1_, page);
}

void PickerWindow::mark(const std::string& display_name) {
    set_key_target(nullptr);
    for (auto& [image, name] : tiles_)
        if (name == display_name && reachable(*image)) {
            set_key_target(image);
            return;
        }
}

void PickerWindow::ImageClick(int row) {
    if (on_choose) on_choose(row);
    close();
}

void PickerWindow::ScrollBox1MouseWheelDown(Control& sender) { scroll_by(sender, kWheelStep); }
void PickerWindow::ScrollBox1MouseWheelUp(Control& sender) { scroll_by(sender, -kWheelStep); }

void PickerWindow::FormShow() {
    if (!spec_.focus_on_show) return;
    if (spec_.tabs)
        PageControl1Change();
    else
        focus_control(scroll_box(0));
}

void PickerWindow::PageControl1Change() {
    if (!PageControl1_) return;
    focus_control(scroll_box(PageControl1_->active_page()));
}

}  // namespace mv::ui
