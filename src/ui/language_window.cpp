#include "ui/language_window.h"

namespace mv::ui {

LanguageWindow::LanguageWindow(Backend& backend, MainWindow& main, SettingsAccess settings)
    : Form(backend, "TForm_language", "Form_language", {116, 111}), main_(main), settings_(std::move(settings)) {
    set_border(BorderStyle::none);
    set_color(colors::gradient_active_caption);
    std::vector<Control*> order;
    const struct {
        int top;
        const char* image;
        const char* label;
        const char* caption;
        const char* flag;
        unsigned index;
    } rows[4] = {{8, "Image1", "Label1", "English", "flag_en", 1},
                 {32, "Image2", "Label2", "Русский", "flag_ru", 0},
                 {57, "Image3", "Label3", "Deutsch", "flag_de", 3},
                 {82, "Image4", "Label4", "Française", "flag_fr", 2}};
    for (auto& r : rows) {
        Control& image = add(r.image, ControlKind::image, {8, r.top, 25, 17});
        image.set_picture(backend.skin_picture(r.flag));
        image.set_stretch(true);
        Control& label = add(r.label, ControlKind::label, {40, r.top, 0, 0});
        label.set_font({"Comic Sans MS", -13, true, colors::black});
        label.set_auto_size(true);
        label.set_caption(r.caption);
        unsigned index = r.index;
        for (Control* c : {&image, &label}) {
            c->set_cursor(Cursor::hand);
            c->on_click = [this, index](Control&) { Chose_language(index); };
        }
        order.push_back(&label);
    }
    // The keyboard: the arrows and Tab walk the rows, Enter chooses, Escape goes back to the main
    // window when there is one to go back to.
    set_tab_order(order);
    set_arrow_walk(true);
    on_key = [this](Key k) {
        if (k != Key::escape) return false;
        if (main_.visible()) hide();
        return true;
    };
    on_close = [this](Form&) { FormClose(); };
    center_on_desktop();
}

bool LanguageWindow::apply_stored_language() {
    std::optional<unsigned> stored = settings_.stored_language ? settings_.stored_language() : std::nullopt;
    if (!stored) {
        show();
        return false;
    }
    main_.start_fade_in();
    main_.change_language(*stored);
    return true;
}

void LanguageWindow::Chose_language(unsigned index) {
    hide();
    if (settings_.store_language) settings_.store_language(index);
    main_.change_language(index);
    // Layered at the fade's opacity before it shows, so that it never flashes fully opaque.
    main_.start_fade_in();
    main_.show();
}

// Closed by the system (Alt+F4): on the first start, with nothing chosen and no window behind
// it, the program ends; opened from the main window's flag, only the chooser goes.
void LanguageWindow::FormClose() {
    if (!main_.visible()) backend().exit_process(0);
}

void LanguageWindow::show_for(unsigned current) {
    // The current language is marked, so that Enter keeps it and the arrows start from it.
    const char* labels[4] = {"Label2", "Label1", "Label4", "Label3"};  // by language index
    if (current < 4) set_key_target(&require(labels[current], ControlKind::label));
    show();
    // It takes the keys at once: the arrows, Enter and Escape are for it now.
    set_focus();
}

}  // namespace mv::ui
