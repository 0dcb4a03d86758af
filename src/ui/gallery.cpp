#include "ui/gallery.h"

#include "ui/main_window.h"

namespace mv::ui {

void Gallery::bind() {
    const std::array<Control*, 4> slots = c_.thumbnails();
    for (std::size_t k = 0; k < slots.size(); ++k) {
        Control& slot = *slots[k];
        slot.on_click = [this](Control& s) { clicked(s); };
        slot.on_mouse_down = [this](Control&, const MouseEvent&) {
            if (!host_.previews_fading()) host_.focus_preview();
        };
        // The outer slots border on the arrows.
        if (k == 0 || k == 3) slot.on_mouse_move = [this](Control&, const MouseEvent&) { end_hovers(); };
    }
    c_.Image_arrow_up2->on_mouse_down = [this](Control&, const MouseEvent&) { scroll(-1); };
    c_.Image_arrow_down2->on_mouse_down = [this](Control&, const MouseEvent&) { scroll(1); };
    c_.Image_arrow_up->on_mouse_move = [this](Control&, const MouseEvent&) { light(true); };
    c_.Image_arrow_down->on_mouse_move = [this](Control&, const MouseEvent&) { light(false); };
}

void Gallery::show() {
    load_slots();
    show_arrows();
}

void Gallery::load_slots() {
    for (int k = 0; k < 4; ++k) {
        const auto index = static_cast<unsigned>(first_ + k);
        if (index >= state_.thumbnail_count || index >= state_.thumbnail_paths.size()) continue;
        Control& slot = *c_.thumbnails()[static_cast<std::size_t>(k)];
        // A picture that cannot be read leaves its slot empty, without a frame.
        slot.set_picture(host_.load_thumbnail(state_.thumbnail_paths[index]));
        host_.frame_slot(slot, k);
    }
}

void Gallery::show_arrows() {
    for (Control* arrow : {c_.Image_arrow_up, c_.Image_arrow_up2, c_.Image_arrow_down, c_.Image_arrow_down2})
        arrow->hide();
    if (first_ > 0) {
        if (!up_lit_) c_.Image_arrow_up->show();
        c_.Image_arrow_up2->show();
    }
    if (first_ + 4 < state_.thumbnail_count) {
        if (!down_lit_) c_.Image_arrow_down->show();
        c_.Image_arrow_down2->show();
    }
}

void Gallery::scroll(int by) {
    host_.focus_preview();
    // An arrow's highlight is hidden at the end of the list, so a press there does not come; the
    // bounds are kept all the same.
    const int first = first_ + by;
    if (first < 0 || first + 4 > state_.thumbnail_count) return;
    first_ = first;
    show();
}

void Gallery::light(bool up) {
    bool& lit = up ? up_lit_ : down_lit_;
    if (lit) return;
    lit = true;
    (up ? c_.Image_arrow_up : c_.Image_arrow_down)->hide();
}

void Gallery::end_hovers() {
    if (up_lit_ && c_.Image_arrow_up2->visible()) {
        up_lit_ = false;
        c_.Image_arrow_up->show();
    }
    if (down_lit_ && c_.Image_arrow_down2->visible()) {
        down_lit_ = false;
        c_.Image_arrow_down->show();
    }
}

void Gallery::clicked(Control& slot) {
    if (host_.previews_fading()) return;  // dropped, not queued
    // A picture that could not be loaded left its slot empty: there is nothing to enlarge.
    if (!slot.picture()) return;
    host_.enlarge(slot.picture());
}

}  // namespace mv::ui
