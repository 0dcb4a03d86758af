#include "ui/text_fit.h"

#include <algorithm>

namespace mv::ui {

namespace {

bool shown(const Control& c) {
    for (const Control* p = &c; p; p = p->parent())
        if (!p->visible()) return false;
    return true;
}

}  // namespace

std::vector<TextFit> measure_text_fit(const Form& form) {
    std::vector<TextFit> out;
    Backend& backend = form.backend();
    for (const auto& owned : form.controls()) {
        const Control& c = *owned;
        if (c.kind() != ControlKind::label || c.caption().empty() || !shown(c)) continue;
        const Rect box = form.client_rect_of(c);
        const Size text = c.word_wrap() ? backend.measure_wrapped(c.font(), c.caption(), box.width)
                                        : backend.measure_text(c.font(), c.caption());
        // Where the text lands: a label that sizes itself is its text; another aligns it.
        Rect drawn{box.left, box.top, text.width, text.height};
        if (!c.auto_size()) {
            if (c.alignment() == Align::center) drawn.left = box.left + (box.width - text.width) / 2;
            if (c.alignment() == Align::right) drawn.left = box.right() - text.width;
            if (c.vertical_center() && !c.word_wrap()) drawn.top = box.top + (box.height - text.height) / 2;
        }
        int room = INT32_MAX;
        auto keep_inside = [&](const Rect& outer) {
            room = std::min({room, drawn.left - outer.left, outer.right() - drawn.right(), drawn.top - outer.top,
                             outer.bottom() - drawn.bottom()});
        };
        if (!c.auto_size()) {
            // In its own control a text can run out only on the sides it grows towards.
            room = std::min(room, box.right() - drawn.right());
            room = std::min(room, box.bottom() - drawn.bottom());
            if (c.alignment() != Align::left) room = std::min(room, drawn.left - box.left);
            if (c.vertical_center() && !c.word_wrap()) room = std::min(room, drawn.top - box.top);
        }
        const Control* scroll = c.parent();
        while (scroll && scroll->kind() != ControlKind::scroll_box) scroll = scroll->parent();
        if (scroll) {
            // Inside a scroll box the content runs on downwards; across, it keeps clear of the
            // scroll bar along the box's right edge.
            const Rect inner = form.client_rect_of(*scroll);
            keep_inside({inner.left, drawn.top, inner.width - kScrollBarWidth, drawn.height});
        } else {
            const Size client = form.client_size();
            keep_inside(c.frame().width > 0 ? c.frame() : Rect{0, 0, client.width, client.height});
        }
        out.push_back({c.name(), c.caption(), room});
    }
    return out;
}

}  // namespace mv::ui
