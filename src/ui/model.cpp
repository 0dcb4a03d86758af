/*
 * Keeps the state of windows, their controls and timers, and decides what input does to them,
 * while drawing and native windows are left to a Backend. Changes flow out: a setter stores the
 * new value and reports it through changed() or control_changed(). Input flows in through the
 * mouse, key, wheel and drop methods, which find the control concerned and run its handlers. The
 * order of controls_ is shared by several parts: it is the stacking order for hit tests, the page
 * order of tab sheets and the search order of find(). The pressed control (captured_), the
 * keyboard's control (key_target_) and the wheel's first choice (focused_) are three separate
 * things.
 */
#include "ui/model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ui/messages.h"

namespace mv::ui {

// Nothing is reported from here: Form::add does that once the control is in controls_ and can be
// found there.
Control::Control(Form& form, std::string name, ControlKind kind, Rect bounds)
    : form_(&form), name_(std::move(name)), kind_(kind), bounds_(bounds) {
    // The font is the form's at this moment, so a form's font has to be set before its controls
    // are added for them to start with it.
    font_ = form.font();
}

void Control::changed() { form_->control_changed(*this); }

void Control::set_bounds(Rect r) {
    if (r == bounds_) return;
    // Repaint where the control was as well as where it goes.
    changed();
    bounds_ = r;
    changed();
}

void Control::set_visible(bool v) {
    if (v == visible_) return;
    visible_ = v;
    changed();
}

// Writes bounds_ directly instead of going through set_bounds. set_caption and set_font therefore
// call it between two changed() calls, the first reporting the old extent and the second the new
// one. Left and top stay, so a label grows to the right and downwards.
void Control::fit_to_text() {
    if (!auto_size_ || kind_ != ControlKind::label) return;
    Size s = form_->backend().measure_text(font_, caption_);
    bounds_.width = s.width;
    bounds_.height = s.height;
}

void Control::set_caption(std::string text) {
    if (text == caption_) return;
    changed();
    caption_ = std::move(text);
    fit_to_text();
    changed();
}

void Control::set_font(Font f) {
    changed();
    font_ = std::move(f);
    fit_to_text();
    changed();
}

void Control::set_font_color(Color c) {
    if (font_.color == c) return;
    font_.color = c;
    changed();
}

void Control::set_auto_size(bool on) {
    auto_size_ = on;
    fit_to_text();
}

void Control::set_hint(std::string hint, bool show) {
    hint_ = std::move(hint);
    show_hint_ = show;
    changed();
}

void Control::set_cursor(Cursor c) {
    cursor_ = c;
    changed();
}

void Control::set_picture(Picture p) {
    picture_ = std::move(p);
    changed();
}

void Control::set_checked(bool on) {
    if (on == checked_) return;
    checked_ = on;
    changed();
}

// The selection is kept by index, not by text: with item 1 selected, a new list of three leaves 1
// selected whatever it now says, while a selected 4 becomes -1, nothing selected.
void Control::set_items(std::vector<std::string> items) {
    if (items == items_) return;
    items_ = std::move(items);
    if (selected_ >= static_cast<int>(items_.size())) selected_ = -1;
    changed();
}

// Any index is accepted and brought into range: 9 in a list of three selects 2, and in an empty
// list both limits are -1, so nothing is selected.
void Control::set_selected(int index) {
    index = std::clamp(index, -1, static_cast<int>(items_.size()) - 1);
    if (index == selected_) return;
    selected_ = index;
    changed();
}

// Keeps the same range as set_selected but reports nothing, so a selection that the backend passes
// in here is not sent back to it as a change.
void Control::take_selection(int index) { selected_ = std::clamp(index, -1, static_cast<int>(items_.size()) - 1); }

namespace {

// The code point at `at` of a UTF-8 text, and `at` moved past it; a stray byte stands for itself.
char32_t next_code_point(std::string_view s, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b = byte(at);
    // The lead byte tells how many continuation bytes follow. A continuation byte met on its own
    // (0x80 to 0xBF) falls through to 0, like plain ASCII.
    const std::size_t more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    // A sequence cut off by the end of the text is taken byte by byte too, which keeps the reads
    // below inside the text and still moves `at` forward.
    if (more == 0 || at + more >= s.size()) {
        ++at;
        return b;
    }
    // The mask drops the length bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // further bytes. For D0 90 that leaves 0x10, and the loop makes (0x10 << 6) | 0x10 = 0x410,
    // the Cyrillic А.
    char32_t c = b & (0x3F >> more);
    for (std::size_t i = 1; i <= more; ++i) c = (c << 6) | (byte(at + i) & 0x3F);
    at += more + 1;
    return c;
}

}  // namespace

// Works on fixed ranges, so the result does not depend on the system's locale. A letter outside
// them comes back unchanged and so matches only itself. The last range lies 80 below its small
// letters: Ё 0x401 becomes ё 0x451.
char32_t lower_letter(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;  // À..Þ, not ×
    if (c >= 0x410 && c <= 0x42F) return c + 32;             // А..Я
    if (c >= 0x400 && c <= 0x40F) return c + 80;             // Ѐ..Џ, Ё among them
    return c;
}

// Returns the letter after the first single '&', in lower case, or 0 when there is none. A doubled
// '&&' stands for the character itself and is stepped over: "Save && &Close" gives 'c'. An '&'
// that ends the caption marks nothing.
char32_t accelerator_of(std::string_view caption) {
    for (std::size_t at = 0; at + 1 < caption.size(); ++at) {
        if (caption[at] != '&') continue;
        if (caption[at + 1] == '&') {
            ++at;
            continue;
        }
        std::size_t next = at + 1;
        return lower_letter(next_code_point(caption, next));
    }
    return 0;
}

// Finds the first item, in list order, that begins with the prefix, regardless of case. Both texts
// are walked by code point, since their small and capital forms are compared as letters and not as
// bytes. An item shorter than the prefix fails at the test of b. An empty prefix would match
// anything, so it is answered with -1.
int Control::item_with_prefix(std::string_view prefix) const {
    if (prefix.empty()) return -1;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const std::string& item = items_[i];
        std::size_t a = 0, b = 0;
        bool same = true;
        while (same && a < prefix.size())
            same = b < item.size() && lower_letter(next_code_point(prefix, a)) == lower_letter(next_code_point(item, b));
        if (same) return static_cast<int>(i);
    }
    return -1;
}

void Control::set_multi_line(bool on) {
    if (on == multi_line_) return;
    multi_line_ = on;
    changed();
}

void Control::set_enabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    changed();
}

void Control::set_position(int p) {
    p = std::clamp(p, 0, range_max_);
    if (p == position_) return;
    position_ = p;
    changed();
}

// The result is relative to the control's own top left corner. The modes have a fixed precedence:
// stretch wins over proportional, proportional over centre, and with none of them the picture sits
// unscaled at the corner. An 800 x 600 picture shown proportionally in a 200 x 200 control has
// scale 0.25 and gives {0, 25, 200, 150}.
Rect Control::picture_rect() const {
    if (!picture_) return {};
    int pw = picture_->width(), ph = picture_->height();
    int w = bounds_.width, h = bounds_.height;
    if (stretch_) return {0, 0, w, h};
    if (proportional_ && pw > 0 && ph > 0) {
        // Scaled to fit the control with its proportions kept, and centred: the same box the
        // shadow frame is computed for, so that frame and picture always meet.
        double scale = std::min(static_cast<double>(w) / pw, static_cast<double>(h) / ph);
        // At least one pixel each way: a 2000 x 2 picture fitted into 100 x 100 would otherwise
        // round to a height of 0 and vanish.
        int sw = std::max(1, static_cast<int>(std::lround(pw * scale)));
        int sh = std::max(1, static_cast<int>(std::lround(ph * scale)));
        return {(w - sw) / 2, (h - sh) / 2, sw, sh};
    }
    // A picture larger than the control gets a negative left or top, so its middle is what shows.
    if (center_) return {(w - pw) / 2, (h - ph) / 2, pw, ph};
    return {0, 0, pw, ph};
}

void Timer::set_interval(int ms) {
    interval_ = ms;
    form_->timer_changed(*this);
}

Form::Form(Backend& backend, std::string class_name, std::string name, Size client)
    : backend_(&backend), class_name_(std::move(class_name)), name_(std::move(name)), client_(client) {
    // Comes last, when the name and size are already set; the form has no controls yet, and they
    // are reported one by one as add() makes them.
    backend_->form_created(*this);
}

void Form::changed() { backend_->form_changed(*this); }

void Form::set_caption(std::string c) {
    caption_ = std::move(c);
    changed();
}

void Form::set_client_size(Size s) {
    client_ = s;
    changed();
}

// The counterpart of set_client_size for a size the window already has: it is recorded and
// on_resize runs, but changed() is not called, so the size is not sent back to the backend.
void Form::take_client_size(Size s) {
    if (s == client_) return;
    client_ = s;
    if (on_resize) {
        // Run from a copy, so that a handler which replaces or clears on_resize does not destroy
        // the function it is running in.
        FormHandler handler = on_resize;
        handler(*this);
    }
}

void Form::set_position(int left, int top) {
    if (left == left_ && top == top_) return;
    left_ = left;
    top_ = top;
    changed();
}

// Centres by the client size. On a 1920 x 1080 desktop a client of 964 x 600 is placed at 478,
// 240.
void Form::center_on_desktop() {
    Size d = backend_->desktop_size();
    set_position((d.width - client_.width) / 2, (d.height - client_.height) / 2);
}

// There is no comparison with the old opacity, so each call reaches the backend. The first call
// also makes the window layered, and later ones only move the opacity.
void Form::set_layered(std::uint8_t opacity) {
    layered_ = true;
    opacity_ = opacity;
    changed();
}

void Form::show() {
    if (visible_) return;
    // Set before on_show runs, so a show() called from the handler returns at once instead of
    // running the handler again.
    visible_ = true;
    changed();
    if (on_show) {
        FormHandler handler = on_show;
        handler(*this);
    }
}

// A form that is already visible skips the work of show(), on_show included, but is still run
// modally.
void Form::show_modal() {
    show();
    backend_->run_modal(*this);
}

// Decides which control mouse_wheel asks first; the control the keys act on is key_target_, which
// stays as it is.
void Form::focus_control(Control& c) {
    focused_ = &c;
    set_focus();
}

// The lowest bottom edge among the box's visible direct children, measured in the box's unscrolled
// content; 0 when there are none. Hidden children do not lengthen the scroll range.
int Form::scroll_extent(const Control& box) const {
    int extent = 0;
    for (auto& c : controls_)
        if (c->parent() == &box && c->visible()) extent = std::max(extent, c->bounds().bottom());
    return extent;
}

void Form::scroll_to(Control& box, int top) {
    // With content down to 900 in a box 300 high the furthest scroll is 600; content shorter than
    // the box gives 0, so it cannot be scrolled.
    int most = std::max(0, scroll_extent(box) - box.bounds().height);
    top = std::clamp(top, 0, most);
    if (top == box.scroll_top_) return;
    // The children's bounds are left alone: client_rect_of subtracts the scroll position, so only
    // the box is reported.
    box.scroll_top_ = top;
    control_changed(box);
}

// A page's index is its place in this list, which follows controls_. Bringing a sheet to the front
// would therefore also make its page the last one.
std::vector<Control*> Form::tab_sheets(const Control& page_control) const {
    std::vector<Control*> sheets;
    for (auto& c : controls_)
        if (c->parent() == &page_control && c->kind() == ControlKind::tab_sheet) sheets.push_back(c.get());
    return sheets;
}

// The tabs share the strip above the sheets in equal widths: their places do not depend on the
// captions' fonts, so they are the same on every system and in every language.
Rect Form::tab_header_rect(const Control& page_control, int index, int count) {
    if (count <= 0) return {};
    // Two pixels stay free at each side. A page control 404 wide with three tabs gives (404 - 4) /
    // 3 = 133 each, so tab 1 starts at 135; the pixel lost in the division stays empty at the
    // right.
    const int width = (page_control.bounds().width - 4) / count;
    return {2 + index * width, 2, width, 22};
}

// Takes the point relative to the page control, as tab_header_rect gives its rectangles, and
// returns -1 beside the tabs.
int Form::tab_at(const Control& page_control, int x, int y) const {
    const int count = static_cast<int>(tab_sheets(page_control).size());
    for (int i = 0; i < count; ++i)
        if (tab_header_rect(page_control, i, count).contains(x, y)) return i;
    return -1;
}

// An index outside the pages changes nothing. The page already active is not skipped, so the call
// also brings the sheets' visibility into line the first time, when they may all still be visible.
void Form::set_active_page(Control& page_control, int index) {
    std::vector<Control*> sheets = tab_sheets(page_control);
    if (index < 0 || index >= static_cast<int>(sheets.size())) return;
    page_control.active_page_ = index;
    for (int i = 0; i < static_cast<int>(sheets.size()); ++i) sheets[i]->set_visible(i == index);
    control_changed(page_control);
}

void Form::hide() {
    if (!visible_) return;
    visible_ = false;
    // Forgets a press in progress, so a release that arrives after the window is hidden clicks
    // nothing.
    captured_ = nullptr;
    changed();
}

// Runs before the members are destroyed, so the controls and timers still exist while the backend
// lets go of the form.
Form::~Form() { backend_->form_destroyed(*this); }

// on_close_query can refuse by returning false, and then nothing changes. Otherwise the form is
// hidden first, so on_close finds it no longer visible. Closing does not destroy the form.
void Form::close() {
    if (on_close_query && !on_close_query(*this)) return;
    hide();
    if (on_close) on_close(*this);
}

void Form::set_focus() { backend_->focus(*this); }

Control& Form::add(std::string name, ControlKind kind, Rect bounds) {
    // Each control is held by its own pointer, so references handed out here stay valid when the
    // vector grows or bring_to_front reorders it. Being last also puts the new control on top.
    controls_.push_back(std::make_unique<Control>(*this, std::move(name), kind, bounds));
    Control& c = *controls_.back();
    control_changed(c);
    return c;
}

Control* Form::find(std::string_view name) const {
    for (auto& c : controls_)
        if (c->name() == name) return c.get();
    return nullptr;
}

static const char* kind_name(ControlKind kind) {
    switch (kind) {
    case ControlKind::image: return "an image";
    case ControlKind::label: return "a label";
    case ControlKind::edit: return "an edit box";
    case ControlKind::check_box: return "a check box";
    case ControlKind::scroll_box: return "a scroll box";
    case ControlKind::page_control: return "a page control";
    case ControlKind::tab_sheet: return "a tab sheet";
    case ControlKind::progress_bar: return "a progress bar";
    case ControlKind::button: return "a button";
    case ControlKind::list_box: return "a list box";
    case ControlKind::combo_box: return "a combo box";
    }
    return "a control";
}

// A window whose layout lacks a control its behaviour uses is a fault of the build, never of the
// player's machine: it is said (on the console and in a message box, which a windowed program
// without a console still shows) and the program ends before anything is done.
[[noreturn]] static void missing_control(const Form& form, std::string_view name, const std::string& what) {
    const std::string detail = form.name() + ": " + std::string(name) + " (" + what + ")";
    const std::string broken = in_both_languages(ExtraText::broken_window);
    std::fprintf(stderr, "%s\n%s\n", broken.c_str(), detail.c_str());
    // abort() need not write out buffered output, and the message box may wait for the player, so
    // the console text is pushed out before both.
    std::fflush(stderr);
    form.backend().message_box(broken + "\n\n" + detail, kMessageCaption);
    std::abort();
}

// Gets a control that must exist and be of the given kind. It never returns otherwise: an absent
// or mismatched control ends the program through missing_control, with a detail such as "a label
// where an image is expected". Use find() where absence is acceptable.
Control& Form::require(std::string_view name, ControlKind kind) const {
    Control* c = find(name);
    if (!c) missing_control(*this, name, std::string("missing; ") + kind_name(kind) + " expected");
    if (c->kind() != kind)
        missing_control(*this, name, std::string(kind_name(c->kind())) + " where " + kind_name(kind) + " is expected");
    return *c;
}

Control& Form::at(std::string_view name) const {
    Control* c = find(name);
    if (!c) missing_control(*this, name, "missing");
    return *c;
}

// Only this control moves, not its children. As control_at searches from the end, a container
// brought forward is met there before its own children.
void Form::bring_to_front(Control& c) {
    auto it = std::find_if(controls_.begin(), controls_.end(), [&](auto& p) { return p.get() == &c; });
    if (it == controls_.end()) return;
    // The pointer is taken out before the slot is erased; erasing it while it still owned the
    // control would destroy the control.
    auto owned = std::move(*it);
    controls_.erase(it);
    controls_.push_back(std::move(owned));
    control_changed(c);
}

Timer& Form::add_timer(std::string name) {
    timers_.push_back(std::make_unique<Timer>(*this, std::move(name)));
    return *timers_.back();
}

Timer* Form::find_timer(std::string_view name) const {
    for (auto& t : timers_)
        if (t->name() == name) return t.get();
    return nullptr;
}

// A control shows only if its whole chain of containers is visible. The form's own visibility is
// not asked.
static bool shown_in_form(const Control& c) {
    for (const Control* p = &c; p; p = p->parent())
        if (!p->visible()) return false;
    return true;
}

// Adds up the containers' offsets, less what each is scrolled by: a child at top 500 in a box at
// top 100, scrolled by 450, lies at 150 in the window.
Rect Form::client_rect_of(const Control& c) const {
    Rect r = c.bounds();
    for (const Control* p = c.parent(); p; p = p->parent()) {
        r.left += p->bounds().left;
        r.top += p->bounds().top - p->scroll_top();
    }
    return r;
}

// A child shows only inside its containers: scrolled out of a box, it is neither drawn nor hit.
static bool inside_containers(const Form& f, const Control& c, int x, int y) {
    for (const Control* p = c.parent(); p; p = p->parent())
        if (!f.client_rect_of(*p).contains(x, y)) return false;
    return true;
}

Control* Form::control_at(int x, int y) const {
    // Children lie above their containers; among siblings the later one is on top. A child is
    // always created after its container, so the last hit in creation order is the topmost.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        Control& c = **it;
        // Only visibility is asked. A disabled control is still hit and covers what lies beneath
        // it; mouse_up is where its click is refused.
        if (!shown_in_form(c)) continue;
        if (client_rect_of(c).contains(x, y) && inside_containers(*this, c, x, y)) return &c;
    }
    return nullptr;
}

static MouseEvent local_event(const Form& f, const Control& c, int x, int y, bool left) {
    Rect r = f.client_rect_of(c);
    return {x - r.left, y - r.top, left};
}

void Form::mouse_down(int x, int y) {
    // A press on the window's own surface takes the keyboard away from the control that had it,
    // and the next Tab starts from an end of the tab order.
    set_key_target(nullptr);
    Control* c = control_at(x, y);
    captured_ = c;
    if (c && c->on_mouse_down) MouseHandler(c->on_mouse_down)(*c, local_event(*this, *c, x, y, true));
}

void Form::mouse_move(int x, int y, bool left_down) {
    // While the button is held, moves keep going to the control that was pressed, even with the
    // pointer outside it; the local coordinates may then be negative or beyond its size. Dragging
    // depends on this.
    Control* c = (captured_ && left_down) ? captured_ : control_at(x, y);
    if (c && c->on_mouse_move) MouseHandler(c->on_mouse_move)(*c, local_event(*this, *c, x, y, left_down));
}

void Form::mouse_up(int x, int y) {
    Control* c = captured_;
    // Released before any handler runs, so a handler that shows another window or presses again
    // does not meet the old capture.
    captured_ = nullptr;
    if (!c) return;
    MouseEvent e = local_event(*this, *c, x, y, false);
    if (c->on_mouse_up) c->on_mouse_up(*c, e);
    // A click needs the release over the control that was pressed, still shown and enabled.
    if (shown_in_form(*c) && c->enabled() && client_rect_of(*c).contains(x, y) && c->on_click) {
        ClickHandler handler = c->on_click;  // the handler may unbind itself
        handler(*c);
    }
}

void Form::mouse_wheel(int x, int y, int notches) {
    // The focused control takes the wheel wherever the pointer is, provided it handles the wheel
    // and is shown. Otherwise the nearest handler from the control under the pointer outwards
    // takes it, so a tile passes the wheel on to its scroll box.
    if (focused_ && focused_->on_mouse_wheel && shown_in_form(*focused_)) {
        WheelHandler(focused_->on_mouse_wheel)(*focused_, notches);
        return;
    }
    for (Control* c = control_at(x, y); c; c = c->parent())
        if (c->on_mouse_wheel) {
            WheelHandler(c->on_mouse_wheel)(*c, notches);
            return;
        }
}

void Form::child_mouse_down(Control& c, int x, int y) {
    // A text box clicked into is where the next Tab starts from.
    set_key_target(reachable(c) ? &c : nullptr);
    // The coordinates are already the control's own, unlike those of mouse_down, so they are
    // passed on without conversion. No capture is taken here.
    if (c.on_mouse_down) MouseHandler(c.on_mouse_down)(c, {x, y, true});
}

void Form::child_mouse_move(Control& c, int x, int y, bool left_down) {
    if (c.on_mouse_move) MouseHandler(c.on_mouse_move)(c, {x, y, left_down});
}

// Tells whether the keyboard may rest on a control: it must be in tab_order_, shown and enabled.
// Other kinds than those listed, such as an image or a label, count only while they have a click
// handler.
bool Form::reachable(const Control& c) const {
    if (std::find(tab_order_.begin(), tab_order_.end(), &c) == tab_order_.end()) return false;
    if (!shown_in_form(c) || !c.enabled()) return false;
    // A tile scrolled out of its box is reached all the same: reaching it scrolls it in.
    switch (c.kind()) {
    case ControlKind::edit:
    case ControlKind::check_box:
    case ControlKind::button:
    case ControlKind::list_box:
    case ControlKind::combo_box: return true;
    default: return bool(c.on_click);
    }
}

void Form::set_key_target(Control* c) {
    if (c == key_target_) return;
    Control* was = key_target_;
    // Stored before either control is reported, so a backend that repaints at once already sees
    // the new state. The old one is reported even when the new target is null, so its mark can go.
    key_target_ = c;
    if (was) control_changed(*was);
    if (!c) return;
    // Reached inside a scroll box: the box scrolls so that the whole control shows.
    for (Control* box = c->parent(); box; box = box->parent()) {
        if (box->kind() != ControlKind::scroll_box) continue;
        const Rect r = c->bounds();
        // Scrolls no further than needed. In a box 200 high at scroll 0, a control from 250 to 300
        // scrolls it to 300 - 200 = 100, which puts the control at the bottom edge.
        if (r.top < box->scroll_top())
            scroll_to(*box, r.top);
        else if (r.bottom() > box->scroll_top() + box->bounds().height)
            scroll_to(*box, r.bottom() - box->bounds().height);
    }
    control_changed(*c);
}

// Moves the keyboard's place by `step` entries of tab_order_ until a reachable control is met; a
// step of several entries is a row of a grid. If none is found, the place stays where it was.
void Form::walk(int step) {
    const int n = static_cast<int>(tab_order_.size());
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (tab_order_[static_cast<std::size_t>(i)] == key_target_) at = i;
    // Nothing reached yet: the first control going on, the last going back.
    if (at < 0) step = step > 0 ? 1 : -1, at = step > 0 ? -1 : n;
    // Tab wraps round; a step of a whole row stops at the ends of the grid.
    const bool wraps = step == 1 || step == -1;
    // At most n tries, so the search ends when nothing is reachable; with an empty order the body
    // never runs and there is no division by zero.
    for (int tries = 0, i = at; tries < n; ++tries) {
        i += step;
        // The remainder of a negative number is negative in C++, hence the added n: from entry 0
        // of 5 back by one, -1 becomes 4.
        if (wraps) i = ((i % n) + n) % n;
        // Reached only by row steps: with rows of 4 and 8 entries, down from entry 6 gives 10, and
        // the place stays at 6.
        if (i < 0 || i >= n) return;
        Control* c = tab_order_[static_cast<std::size_t>(i)];
        if (reachable(*c)) {
            set_key_target(c);
            return;
        }
    }
}

namespace {

void press(Control& c) {
    if (c.kind() == ControlKind::check_box) {
        // Switched before the handlers run, so both read the new state.
        c.set_checked(!c.checked());
        if (c.on_click) ClickHandler(c.on_click)(c);
        if (c.on_change) ClickHandler(c.on_change)(c);
        return;
    }
    if (c.on_click) {
        ClickHandler handler = c.on_click;  // the handler may unbind itself
        handler(c);
    }
}

// The keys a control with the keyboard keeps for itself, as its native control does: the arrows
// move through a list's lines and a text's lines, Enter breaks a line of text, Space types a
// blank or does nothing. Enter in a one-line text box or a combo box presses the default control.
bool keeps_arrows(const Control& c) {
    return c.kind() == ControlKind::list_box || c.kind() == ControlKind::combo_box ||
           (c.kind() == ControlKind::edit && c.multi_line());
}
bool keeps_enter(const Control& c) { return c.kind() == ControlKind::edit && c.multi_line(); }
bool passes_enter(const Control& c) { return c.kind() == ControlKind::edit || c.kind() == ControlKind::combo_box; }
bool keeps_space(const Control& c) {
    return c.kind() == ControlKind::edit || c.kind() == ControlKind::list_box || c.kind() == ControlKind::combo_box;
}

}  // namespace

// Returns true when the key was used up here; false leaves it to the caller, for instance for the
// native control. on_key is asked first and can take any key, Tab and Enter included.
bool Form::key_down(Key k) {
    if (on_key) {
        std::function<bool(Key)> handler = on_key;
        if (handler(k)) return true;
    }
    // The control may have been hidden or disabled since it was reached; it must neither be
    // pressed nor serve as the starting point.
    if (key_target_ && !reachable(*key_target_)) key_target_ = nullptr;
    switch (k) {
    case Key::tab: walk(1); return true;
    case Key::back_tab: walk(-1); return true;
    case Key::left:
    case Key::right:
    case Key::up:
    case Key::down: {
        if (!arrow_walk_ || (key_target_ && keeps_arrows(*key_target_))) return false;
        // A row length that was not set counts as 1, since a step of 0 would go nowhere. Up and
        // down then move like left and right, wrapping included.
        const int row = std::max(1, arrow_row_);
        walk(k == Key::left ? -1 : k == Key::right ? 1 : k == Key::up ? -row : row);
        return true;
    }
    case Key::enter:
        if (key_target_ && keeps_enter(*key_target_)) return false;
        if (key_target_ && !passes_enter(*key_target_)) {
            press(*key_target_);
            return true;
        }
        // Reached with no keyboard target, or from a one-line text box or a combo box. A default
        // control that is hidden or disabled leaves the key unused.
        if (default_control_ && shown_in_form(*default_control_) && default_control_->enabled() &&
            default_control_->on_click) {
            press(*default_control_);
            return true;
        }
        return false;
    case Key::space:
        if (key_target_ && !keeps_space(*key_target_)) {
            press(*key_target_);
            return true;
        }
        return false;
    case Key::escape: return false;
    }
    return false;
}

void Form::add_shortcut(char key, Control& c) {
    // One control for each key: a later binding replaces the earlier one, so ctrl_key need only
    // look at the first match.
    std::erase_if(shortcuts_, [key](const auto& s) { return s.first == key; });
    shortcuts_.emplace_back(key, &c);
}

bool Form::ctrl_key(char key) {
    for (const auto& [k, c] : shortcuts_)
        if (k == key) {
            // The key counts as unused while its control cannot be pressed. Keys are compared
            // exactly, so the caller must pass the same case as add_shortcut was given.
            if (!shown_in_form(*c) || !c->enabled()) return false;
            press(*c);
            return true;
        }
    return false;
}

bool Form::accelerator(char32_t letter) {
    letter = lower_letter(letter);
    // Captions without a mark give 0 in accelerator_of, so a letter of 0 would match the first of
    // them.
    if (!letter) return false;
    for (const auto& owned : controls_) {
        Control& c = *owned;
        const ControlKind k = c.kind();
        if (k != ControlKind::button && k != ControlKind::check_box && k != ControlKind::tab_sheet) continue;
        if (accelerator_of(c.caption()) != letter) continue;
        if (k == ControlKind::tab_sheet) {
            // A page's tab shows while its page control does, the page itself or not.
            Control* pages = c.parent();
            if (!pages || !shown_in_form(*pages) || !pages->enabled()) continue;
            const std::vector<Control*> sheets = tab_sheets(*pages);
            const auto at = std::find(sheets.begin(), sheets.end(), &c);
            // The sheet's place among its siblings is its page index, and c is itself one of these
            // sheets, so the search finds it.
            set_active_page(*pages, static_cast<int>(at - sheets.begin()));
            return true;
        }
        // Goes on searching instead of stopping, so the same letter can serve on several pages:
        // the one on the page now shown is pressed.
        if (!shown_in_form(c) || !c.enabled()) continue;
        press(c);
        return true;
    }
    return false;
}

// Null is allowed and leaves Enter without a default control.
void Form::set_default_control(Control* c) {
    if (c == default_control_) return;
    Control* was = default_control_;
    default_control_ = c;
    // Only a button looks different as the default one.
    for (Control* b : {was, c})
        if (b && b->kind() == ControlKind::button) control_changed(*b);
}

void Form::set_accepts_files(bool on) {
    if (on == accepts_files_) return;
    accepts_files_ = on;
    changed();
}

void Form::drop_files(const std::vector<std::string>& paths, int x, int y) {
    if (!accepts_files_ || paths.empty() || !on_files_dropped) return;
    auto handler = on_files_dropped;  // the handler may unbind itself
    handler(*this, paths, x, y);
}

void Form::mouse_leave() {
    if (on_mouse_leave) {
        FormHandler handler = on_mouse_leave;
        handler(*this);
    }
}

void Form::control_changed(Control& c) { backend_->control_changed(*this, c); }

// Measures text broken at blanks to fit `width`, with '\n' as a forced break. Words are added to a
// line as long as they fit: with words of 40, a blank of 5 and a width of 100, three words make
// two lines, the first 85 wide. The width returned is that of the widest line, not the width asked
// for.
Size Backend::measure_wrapped(const Font& font, std::string_view text, int width) {
    Size all{0, 0};
    // One height for all lines, taken from a sample with a tall and a hanging letter, so an empty
    // line takes up as much room as a full one.
    const int line_height = measure_text(font, "Ag").height;
    std::size_t start = 0;
    // The end itself counts as a start: an empty text measures as one line, and a text ending in
    // '\n' has an empty line after it.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        std::string_view paragraph = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        std::string line;
        auto flush = [&] {
            all.width = std::max(all.width, measure_text(font, line).width);
            all.height += line_height;
            line.clear();
        };
        std::size_t at = 0;
        while (at < paragraph.size()) {
            std::size_t blank = paragraph.find(' ', at);
            std::string_view word = paragraph.substr(at, blank == std::string_view::npos ? std::string_view::npos : blank - at);
            std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
            // A word too wide on its own is neither split nor preceded by an empty line; it
            // overhangs, and the result is then wider than `width`.
            if (!line.empty() && measure_text(font, candidate).width > width) {
                flush();
                line = std::string(word);
            } else {
                line = std::move(candidate);
            }
            if (blank == std::string_view::npos) break;
            at = blank + 1;
        }
        flush();
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return all;
}
void Form::timer_changed(Timer& t) { backend_->timer_changed(*this, t); }

}  // namespace mv::ui
