#include "ui/preview_window.h"

namespace mv::ui {

PreviewWindow::PreviewWindow(Backend& backend, int number, MainWindow& main, ShadowPieces& shadows)
    : Form(backend, "TForm" + std::to_string(number), "Form" + std::to_string(number), {800, 600}),
      number_(number), main_(main), shadows_(shadows) {
    main_.attach_preview(number, *this);
    set_border(BorderStyle::none);
    set_color(colors::key);
    set_transparent_color(true);
    set_always_on_top(true);
    set_font({"MS Sans Serif", -11, false, colors::black});
    set_layered(static_cast<std::uint8_t>(fade().start));
    // Over the main window's picture area, where it opens and whence it is dragged along.
    set_position(main.left(), main.top());

    auto down = [this](Control& s, const MouseEvent& e) { Image1MouseDown(s, e); };
    auto move = [this](Control& s, const MouseEvent& e) { Image1MouseMove(s, e); };
    Control& fon = add("Image_fon", ControlKind::image, {3, 4, 794, 592});
    fon.set_picture(backend.skin_picture("preview_background"));
    fon.set_stretch(true);
    fon.on_mouse_move = move;
    Control& picture = add("Image2", ControlKind::image, {4, 4, 792, 592});
    picture.set_center(true);
    picture.set_proportional(true);
    picture.on_mouse_move = move;
    Control& border = add("Image1", ControlKind::image, {0, 0, 800, 600});
    border.set_picture(backend.skin_picture("preview_border"));
    border.on_mouse_down = down;
    border.on_mouse_move = move;
    Control& edge = add("Image_ugolki", ControlKind::image, {792, 0, 8, 600});
    edge.set_picture(backend.skin_picture("preview_edge"));
    edge.on_mouse_move = move;

    Control& close2 = add("Image_close2", ControlKind::image, {736, 8, 57, 25});
    close2.set_picture(backend.skin_picture("button_small_hot"));
    Control& close = add("Image_close", ControlKind::image, {736, 8, 57, 25});
    close.set_picture(backend.skin_picture("button_small"));
    Control& caption = add("Label_close", ControlKind::label, {736, 9, 57, 26});
    caption.set_font({"Comic Sans MS", -12, true, colors::black});
    caption.set_alignment(Align::center);
    caption.set_vertical_center(true);
    for (Control* c : {&close2, &close, &caption}) {
        c->set_center(true);
        c->set_cursor(Cursor::hand);
    }
    // The caption covers the pictures, so it carries the hover for both windows alike.
    caption.on_mouse_move = [this](Control&, const MouseEvent&) { Image_closeMouseMove(); };
    close.on_mouse_move = [this](Control&, const MouseEvent&) { Image_closeMouseMove(); };
    caption.on_click = [this](Control&) { Image_close2Click(); };
    close2.on_click = [this](Control&) { Image_close2Click(); };

    layout_ = {&picture, &close2, &close, &caption};
    insert_shadow_controls();

    // The keyboard: Escape closes as the button does, which Tab reaches and Enter presses.
    set_tab_order({&caption});
    set_default_control(&caption);
    on_key = [this](Key k) {
        if (k != Key::escape) return false;
        if (fade().step > 0) Image_close2Click();
        return true;
    };
    on_mouse_leave = [this](Form&) {
        if (!close_hover_) return;
        close_hover_ = false;
        layout_.Image_close->show();
        layout_.Label_close->set_font_color(colors::black);
    };
}

void PreviewWindow::insert_shadow_controls() {
    for (int n = 1; n <= 16; ++n)
        shadows_.at(n, frame()) = &add("shadow" + std::to_string(frame()) + "_" + std::to_string(n),
                                       ControlKind::image, {});
    main_.close_to_front(number_);
}

void PreviewWindow::Image1MouseDown(Control&, const MouseEvent& e) {
    x0_ = e.x;
    y0_ = e.y;
}

void PreviewWindow::Image1MouseMove(Control&, const MouseEvent& e) {
    if (close_hover_) {
        close_hover_ = false;
        layout_.Image_close->show();
        layout_.Label_close->set_font_color(colors::black);
    }
    if (e.left_down) main_.drag_by(e.x - x0_, e.y - y0_);
}

void PreviewWindow::Image_closeMouseMove() {
    if (close_hover_) return;
    close_hover_ = true;
    layout_.Image_close->hide();
    layout_.Label_close->set_font_color(colors::white);
}

void PreviewWindow::Image_close2Click() {
    fade().step = -fade().step;
    fade_timer().set_interval(kFadeInterval);
}

}  // namespace mv::ui
