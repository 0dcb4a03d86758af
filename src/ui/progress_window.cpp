#include "ui/progress_window.h"

namespace mv::ui {

ProgressWindow::ProgressWindow(Backend& backend)
    : Form(backend, "TForm_progress", "Form_progress", {443, 100}) {
    set_border(BorderStyle::none);
    set_color(colors::btn_face);
    set_font({"Tahoma", -11, false, colors::black});
    // The engines do not return to the message loop while they work.
    set_repaint_at_once(true);
    Control& title = add("Label_title", ControlKind::label, {16, 13, 409, 18});
    title.set_font({"Tahoma", -15, true, colors::black});
    title.set_alignment(Align::center);
    Control& line = add("Label_descr", ControlKind::label, {16, 37, 0, 0});
    line.set_auto_size(true);
    Control& bar = add("ProgressBar1", ControlKind::progress_bar, {16, 56, 409, 33});
    bar.set_range_max(100);
    Label_title_ = &title;
    Label_descr_ = &line;
    ProgressBar1_ = &bar;
    center_on_desktop();
}

void ProgressWindow::set_title(const std::string& text) { Label_title_->set_caption(text); }
void ProgressWindow::set_line(const std::string& text) { Label_descr_->set_caption(text); }
int ProgressWindow::position() const { return ProgressBar1_->position(); }
void ProgressWindow::set_position(int position) { ProgressBar1_->set_position(position); }

}  // namespace mv::ui
