// The window model: forms, controls, timers and the handlers bound to them. It stands in for the
// form designer's framework the installer was designed with. Behaviour code changes the model;
// a Backend turns the changes into native windows (ui/win32) or records them (tests).
//
// Handlers are plain std::function members: behaviour binds and removes them at run time, and a
// control without a click handler simply does nothing when clicked.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mv::ui {

struct Color {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Color&) const = default;
};

// The colours the windows are designed with. The system colours are fixed to the values of a
// standard Windows theme so that the skin looks the same everywhere.
namespace colors {
constexpr Color key{128, 128, 128};  // clGray: painted in it, a layered window is see-through
constexpr Color black{0, 0, 0};
constexpr Color white{255, 255, 255};
constexpr Color hot_light{0, 102, 204};            // clHotLight
constexpr Color dark_shadow{64, 64, 64};            // cl3DDkShadow
constexpr Color inactive_caption_text{96, 96, 96};  // clInactiveCaptionText
constexpr Color btn_face{240, 240, 240};            // clBtnFace
constexpr Color gradient_active_caption{185, 209, 234};  // clGradientActiveCaption
constexpr Color scroll_bar{200, 200, 200};           // clScrollBar
constexpr Color skin_panel{241, 240, 236};           // the skin's light panels, behind check boxes
}  // namespace colors

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
    bool contains(int x, int y) const { return x >= left && y >= top && x < right() && y < bottom(); }
    bool operator==(const Rect&) const = default;
};

struct Size {
    int width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

// A font as the designer gives it: a positive height is the cell height in pixels, a negative
// one the character height.
struct Font {
    std::string family = "MS Sans Serif";
    int height = -11;
    bool bold = false;
    Color color = colors::black;
    bool operator==(const Font&) const = default;
};

enum class Cursor { arrow, hand };
enum class Align { left, center, right };
// The last three (a push button, a list of lines, a drop-down list to choose a line from) are native
// controls of the window system, like the edit box and the check box.
enum class ControlKind {
    image, label, edit, check_box, scroll_box, page_control, tab_sheet, progress_bar,
    button, list_box, combo_box
};

// A decoded picture. The backend that made it knows its pixels; the model needs only its size.
class PictureData {
public:
    virtual ~PictureData() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
};
using Picture = std::shared_ptr<const PictureData>;

// The keys the windows answer; the backend maps the system's keys to these.
enum class Key { tab, back_tab, enter, space, escape, left, right, up, down };

struct MouseEvent {
    int x = 0, y = 0;        // in the coordinates of the control that receives the event
    bool left_down = false;  // the shift state holds the left button
};

class Control;
class Form;
using ClickHandler = std::function<void(Control& sender)>;
using MouseHandler = std::function<void(Control& sender, const MouseEvent& event)>;
using WheelHandler = std::function<void(Control& sender, int notches)>;  // > 0 up, < 0 down
using FormHandler = std::function<void(Form& sender)>;

class Control {
public:
    Control(Form& form, std::string name, ControlKind kind, Rect bounds);

    const std::string& name() const { return name_; }
    ControlKind kind() const { return kind_; }
    Form& form() const { return *form_; }
    // Containers (scroll boxes, tab sheets) hold their own children; nullptr is the form itself.
    Control* parent() const { return parent_; }
    void set_parent(Control* parent) { parent_ = parent; }

    const Rect& bounds() const { return bounds_; }
    void set_bounds(Rect r);
    void set_left(int left) { set_bounds({left, bounds_.top, bounds_.width, bounds_.height}); }
    void set_top(int top) { set_bounds({bounds_.left, top, bounds_.width, bounds_.height}); }
    void set_width(int width) { set_bounds({bounds_.left, bounds_.top, width, bounds_.height}); }
    void set_height(int height) { set_bounds({bounds_.left, bounds_.top, bounds_.width, height}); }

    bool visible() const { return visible_; }
    void set_visible(bool v);
    void show() { set_visible(true); }
    void hide() { set_visible(false); }

    // Caption of a label, text of an edit box, check box or tab sheet (UTF-8). An auto-sized
    // control takes the size of its text.
    const std::string& caption() const { return caption_; }
    void set_caption(std::string text);
    // Text typed by the player into a native edit box: taken over without a repaint. The lines of
    // a multi-line edit box end in "\n".
    void take_typed_text(std::string text) { caption_ = std::move(text); }

    // The lines of a list box or a combo box (a drop-down list the user cannot type into), UTF-8,
    // and the line chosen (-1: none). set_selected clamps to -1..size-1; set_items keeps the
    // selection while it is still in range, else it becomes -1.
    const std::vector<std::string>& items() const { return items_; }
    void set_items(std::vector<std::string> items);
    int selected() const { return selected_; }
    void set_selected(int index);
    // The user chose a line in the native control: taken over (clamped the same way) without a
    // repaint, like take_typed_text.
    void take_selection(int index);
    // The first line (from the top) that begins with `prefix`, letters compared without regard to
    // case (Latin, accented Latin and Cyrillic): what typing a few letters into a list jumps to.
    // -1: none.
    int item_with_prefix(std::string_view prefix) const;

    // An edit box of several lines: Enter breaks the line and a vertical scroll bar scrolls them.
    // Changing it after the native box was made makes that box again, with the text kept.
    bool multi_line() const { return multi_line_; }
    void set_multi_line(bool on);
    // A disabled control is greyed out and takes no input: the keyboard skips it and the pointer
    // does not click it.
    bool enabled() const { return enabled_; }
    void set_enabled(bool on);

    const Font& font() const { return font_; }
    void set_font(Font f);
    void set_font_color(Color c);

    bool auto_size() const { return auto_size_; }
    void set_auto_size(bool on);
    bool word_wrap() const { return word_wrap_; }
    void set_word_wrap(bool on) { word_wrap_ = on; }
    Align alignment() const { return alignment_; }
    void set_alignment(Align a) { alignment_ = a; }
    bool vertical_center() const { return vertical_center_; }
    void set_vertical_center(bool on) { vertical_center_ = on; }
    bool transparent() const { return transparent_; }
    void set_transparent(bool on) { transparent_ = on; }
    Color color() const { return color_; }
    void set_color(Color c) { color_ = c; }

    // The panel of the skin a text must stay inside (form coordinates); empty: the form's client
    // area. The layout fits texts into it and the text-fit check measures against it.
    const Rect& frame() const { return frame_; }
    void set_frame(Rect r) { frame_ = r; }

    const std::string& hint() const { return hint_; }
    bool show_hint() const { return show_hint_; }
    void set_hint(std::string hint, bool show);

    Cursor cursor() const { return cursor_; }
    void set_cursor(Cursor c);

    const Picture& picture() const { return picture_; }
    void set_picture(Picture p);
    bool stretch() const { return stretch_; }
    void set_stretch(bool on) { stretch_ = on; }
    bool center() const { return center_; }
    void set_center(bool on) { center_ = on; }
    bool proportional() const { return proportional_; }
    void set_proportional(bool on) { proportional_ = on; }
    // An overlay draws only over what is already shown (shadow tiles): see-through parts of the
    // window stay see-through under it.
    bool overlay() const { return overlay_; }
    void set_overlay(bool on) { overlay_ = on; }

    bool checked() const { return checked_; }
    void set_checked(bool on);
    int position() const { return position_; }
    void set_position(int p);
    int range_max() const { return range_max_; }
    void set_range_max(int m) { range_max_ = m; }

    // A scroll box's vertical scroll position: its children are drawn and hit this many pixels
    // higher. Form::scroll_to keeps it inside the box's content.
    int scroll_top() const { return scroll_top_; }
    // A page control's active page: the index of the tab sheet shown (the others are hidden).
    int active_page() const { return active_page_; }

    // Run-time bindable handlers; empty means not bound.
    // A button: pressed with the pointer, or with Enter or Space while it has the keyboard. A list
    // box: a double click on a line, or Enter while it has the keyboard.
    ClickHandler on_click;
    // The user changed the control's value: typed into an edit box (after take_typed_text), chose
    // a line of a list or combo box (after take_selection), ticked a check box (after on_click).
    // Not called for the program's own changes (set_caption, set_selected, set_checked).
    ClickHandler on_change;
    MouseHandler on_mouse_down;
    MouseHandler on_mouse_move;
    MouseHandler on_mouse_up;
    WheelHandler on_mouse_wheel;

    // Where the picture lands inside the control (control coordinates), by its settings.
    Rect picture_rect() const;

private:
    void changed();
    void fit_to_text();

    Form* form_;
    Control* parent_ = nullptr;
    std::string name_;
    ControlKind kind_;
    Rect bounds_;
    bool visible_ = true;
    std::string caption_;
    Font font_;
    bool auto_size_ = false;
    bool word_wrap_ = false;
    Align alignment_ = Align::left;
    bool vertical_center_ = false;
    bool transparent_ = true;
    Color color_ = colors::white;
    Rect frame_;
    std::string hint_;
    bool show_hint_ = false;
    Cursor cursor_ = Cursor::arrow;
    Picture picture_;
    bool stretch_ = false, center_ = false, proportional_ = false, overlay_ = false;
    bool checked_ = false;
    int position_ = 0;
    int range_max_ = 100;
    int scroll_top_ = 0;
    int active_page_ = 0;
    std::vector<std::string> items_;
    int selected_ = -1;
    bool multi_line_ = false;
    bool enabled_ = true;

    friend class Form;
};

// A message timer of a form. It runs while its interval is not 0.
class Timer {
public:
    Timer(Form& form, std::string name) : form_(&form), name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    int interval() const { return interval_; }
    bool running() const { return interval_ != 0; }
    void set_interval(int ms);
    std::function<void()> on_timer;

private:
    Form* form_;
    std::string name_;
    int interval_ = 0;
};

enum class BorderStyle { none, single, sizeable };

class Backend;

class Form {
public:
    // Registers with the backend; the native window is made by the backend then.
    Form(Backend& backend, std::string class_name, std::string name, Size client);
    // Tells the backend, which lets go of the native window.
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    Backend& backend() const { return *backend_; }
    const std::string& class_name() const { return class_name_; }
    const std::string& name() const { return name_; }

    const std::string& caption() const { return caption_; }
    void set_caption(std::string c);

    int left() const { return left_; }
    int top() const { return top_; }
    Size client_size() const { return client_; }
    void set_client_size(Size s);
    // The player resized the window (a sizeable border): the model takes the new size and tells
    // on_resize, without resizing the native window again.
    void take_client_size(Size s);
    FormHandler on_resize;
    // The smallest client size the user may give a sizeable window ({0, 0}: none).
    Size min_client_size() const { return min_client_; }
    void set_min_client_size(Size s) { min_client_ = s; }
    void set_position(int left, int top);
    void move_by(int dx, int dy) { set_position(left_ + dx, top_ + dy); }
    void center_on_desktop();

    BorderStyle border() const { return border_; }
    void set_border(BorderStyle b) { border_ = b; }
    Color color() const { return color_; }
    void set_color(Color c) { color_ = c; }
    bool transparent_color() const { return transparent_color_; }
    void set_transparent_color(bool on) { transparent_color_ = on; }
    bool always_on_top() const { return always_on_top_; }
    void set_always_on_top(bool on) { always_on_top_ = on; }
    Font font() const { return font_; }
    void set_font(Font f) { font_ = std::move(f); }
    // Repaint at once on every change, also when no message loop runs (the progress window).
    bool repaint_at_once() const { return repaint_at_once_; }
    void set_repaint_at_once(bool on) { repaint_at_once_ = on; }

    // Layered-window attributes: colour key clGray and a constant opacity, both in force.
    bool layered() const { return layered_; }
    std::uint8_t opacity() const { return opacity_; }
    void set_layered(std::uint8_t opacity);

    bool visible() const { return visible_; }
    void show();
    void hide();
    // Closing a form hides it; forms that end the program on closing bind on_close. on_close_query
    // runs first, and a false from it keeps the form as it is (a question the user answered with
    // Cancel).
    void close();
    std::function<bool(Form& sender)> on_close_query;
    void set_focus();
    FormHandler on_close;
    // Runs each time the form becomes visible (FormShow).
    FormHandler on_show;

    // Shows the form modally: the backend keeps the other windows from input until the form is
    // hidden again (closing it ends the modal showing). Returns when it is hidden; a backend
    // without a message loop returns at once with the form shown.
    void show_modal();

    // The control that has the keyboard focus, which also receives the mouse wheel. Nullptr:
    // the wheel goes to the control under the pointer.
    Control* focused_control() const { return focused_; }
    void focus_control(Control& c);

    // Scroll boxes: the height of the content (the lowest bottom of the box's children), and the
    // scroll position set within 0 and content - box height.
    int scroll_extent(const Control& box) const;
    void scroll_to(Control& box, int top);
    void scroll_by(Control& box, int dy) { scroll_to(box, box.scroll_top() + dy); }

    // Page controls: the tab sheets (children of the page control, in page order), the header
    // of each tab, and the change of the active page (the sheets' visibility follows it).
    std::vector<Control*> tab_sheets(const Control& page_control) const;
    static Rect tab_header_rect(const Control& page_control, int index, int count);
    int tab_at(const Control& page_control, int x, int y) const;  // control coordinates; -1 none
    void set_active_page(Control& page_control, int index);

    // Controls in z-order, the bottom one first.
    Control& add(std::string name, ControlKind kind, Rect bounds);
    Control* find(std::string_view name) const;
    // The control the designed layout made under this name, of this kind. Each window binds the
    // controls its behaviour uses to typed members with it once, while it is built, so that a
    // control missing from the layout (or of another kind) ends the program at start-up, in every
    // build, with a message naming window and control, and not at its first use.
    Control& require(std::string_view name, ControlKind kind) const;
    // The control of this name, failing like require when there is none: for tests, which look
    // controls up by their designed names. Behaviour code uses its window's bound members.
    Control& at(std::string_view name) const;
    const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }
    void bring_to_front(Control& c);

    Timer& add_timer(std::string name);
    Timer* find_timer(std::string_view name) const;
    const std::vector<std::unique_ptr<Timer>>& timers() const { return timers_; }

    // Topmost visible control under a point of the client area (containers' children first).
    Control* control_at(int x, int y) const;
    // The form-relative rectangle of a control, its containers' offsets added.
    Rect client_rect_of(const Control& c) const;

    // Pointer input in client coordinates, routed like the designer's framework does: a press
    // captures the control under it until the release; a release over the pressed control clicks.
    void mouse_down(int x, int y);
    void mouse_move(int x, int y, bool left_down);
    void mouse_up(int x, int y);
    void mouse_wheel(int x, int y, int notches);
    // The control holding the pointer capture, if any.
    Control* captured() const { return captured_; }
    // A native child control delivers its own pointer events (control coordinates).
    void child_mouse_down(Control& c, int x, int y);
    void child_mouse_move(Control& c, int x, int y, bool left_down);

    // The keyboard. Tab and Shift+Tab walk the tab order over the enabled controls shown in it
    // (the arrows too where the form lets them), Enter and Space press the control walked to
    // (Enter in a text box or a combo box presses the default control), and a form's own keys
    // (on_key, which returns true for a key it took) come first, so Escape does whatever the
    // window means by it. A list box, a combo box and a multi-line edit box keep the arrows, the
    // multi-line box Enter as well, and text and list boxes Space (key_down returns false).
    void set_tab_order(std::vector<Control*> order) { tab_order_ = std::move(order); }
    const std::vector<Control*>& tab_order() const { return tab_order_; }
    // Left/up walk back and right/down on, `row` controls at a time up and down (a grid).
    void set_arrow_walk(bool on, int row = 1) {
        arrow_walk_ = on;
        arrow_row_ = row;
    }
    // The control Enter presses where the control with the keyboard does not take Enter itself; a
    // button shows that it is the default one.
    void set_default_control(Control* c);
    Control* default_control() const { return default_control_; }
    std::function<bool(Key)> on_key;
    // Shortcut keys: Ctrl and a letter or digit ('S', '0') press a control of the form, as a menu's
    // shortcut would, while it is shown and enabled. ctrl_key returns whether one took the key.
    void add_shortcut(char key, Control& c);
    bool ctrl_key(char key);
    // Accelerators: Alt and the letter marked with "&" in a caption (a code point, either case)
    // presses the button or check box, or turns to the tab sheet, that shows it, among the
    // controls that can be reached now. Returns whether one took the letter.
    bool accelerator(char32_t letter);
    // Runs when the pointer leaves the window (or a dialog comes over it).
    FormHandler on_mouse_leave;
    bool key_down(Key k);
    void mouse_leave();
    // The control the keyboard reached, which the skin marks; nullptr when none (the pointer's
    // press clears it, as the system hides its focus marks until the keyboard is used).
    Control* key_target() const { return key_target_; }
    void set_key_target(Control* c);
    // Whether a control can be walked to now: in the tab order and shown.
    bool reachable(const Control& c) const;

    // Files dropped from the shell onto the window, where the form accepts them: their full paths
    // (UTF-8) and the client point of the drop. The backend calls drop_files, which tells
    // on_files_dropped.
    bool accepts_files() const { return accepts_files_; }
    void set_accepts_files(bool on);
    std::function<void(Form& sender, const std::vector<std::string>& paths, int x, int y)> on_files_dropped;
    void drop_files(const std::vector<std::string>& paths, int x, int y);

    void control_changed(Control& c);
    void timer_changed(Timer& t);

private:
    void changed();
    void walk(int step);

    Backend* backend_;
    std::string class_name_, name_, caption_;
    int left_ = 0, top_ = 0;
    Size client_;
    BorderStyle border_ = BorderStyle::none;
    Color color_ = colors::btn_face;
    bool transparent_color_ = false;
    bool always_on_top_ = false;
    Font font_;
    bool repaint_at_once_ = false;
    bool layered_ = false;
    std::uint8_t opacity_ = 255;
    bool visible_ = false;
    std::vector<std::unique_ptr<Control>> controls_;
    std::vector<std::unique_ptr<Timer>> timers_;
    Control* captured_ = nullptr;
    Control* focused_ = nullptr;
    std::vector<Control*> tab_order_;
    bool arrow_walk_ = false;
    int arrow_row_ = 1;
    Control* default_control_ = nullptr;
    Control* key_target_ = nullptr;
    bool accepts_files_ = false;
    Size min_client_;
    std::vector<std::pair<char, Control*>> shortcuts_;
};

// The letter a caption marks with "&" as its accelerator ("&Save": 's'; "&&" is a plain "&"), in
// lower case; 0: none.
char32_t accelerator_of(std::string_view caption);
// A letter in lower case (Latin, accented Latin, Cyrillic); any other code point as it is.
char32_t lower_letter(char32_t c);

// What the model needs from a window system.
class Backend {
public:
    virtual ~Backend() = default;

    virtual void form_created(Form& form) = 0;
    // The form is going (a window made anew, as the studio's preview is): whatever stands for it
    // goes too. Its controls and timers still exist while this runs.
    virtual void form_destroyed(Form& form) { (void)form; }
    // Caption, position, size, visibility, layered attributes or z-order changed.
    virtual void form_changed(Form& form) = 0;
    virtual void control_changed(Form& form, Control& control) = 0;
    virtual void timer_changed(Form& form, Timer& timer) = 0;
    virtual void focus(Form& form) = 0;

    // Size of a text drawn in one line with a font (UTF-8).
    virtual Size measure_text(const Font& font, std::string_view text) = 0;
    // Size of a text broken into lines at blanks to fit `width` (a word wider than that stands
    // alone on its line and is as wide as it is). The default breaks with measure_text.
    virtual Size measure_wrapped(const Font& font, std::string_view text, int width);
    virtual Size desktop_size() = 0;
    // The part of the desktop windows are placed in (without the taskbar); the default is the
    // whole desktop.
    virtual Rect work_area() {
        const Size d = desktop_size();
        return {0, 0, d.width, d.height};
    }
    // How much larger than its client area a form's window is (its caption and borders, by its
    // border style); the default has none.
    virtual Size frame_size(const Form& form) {
        (void)form;
        return {};
    }

    // A picture file decoded by its extension; nullptr when it cannot be read or decoded.
    virtual Picture load_picture(const std::string& path) = 0;
    // A picture of the skin, carried by the program; nullptr when there is no such picture.
    virtual Picture skin_picture(std::string_view name) = 0;
    // A picture from 32-bit pixels, 0xAARRGGBB, rows from the top, alpha not premultiplied.
    virtual Picture make_picture(int width, int height, const std::vector<std::uint32_t>& argb) = 0;

    // A modal message box with one OK button (UTF-8).
    virtual void message_box(const std::string& text, const std::string& caption) = 0;
    // A modal question with Yes and No: true for Yes.
    virtual bool ask_yes_no(const std::string& text, const std::string& caption) = 0;
    // A modal notice the player may go on from (OK, true) or step back from (Cancel or Escape).
    virtual bool ask_ok_cancel(const std::string& text, const std::string& caption) {
        return ask_yes_no(text, caption);
    }
    // A modal question with two answers, the first the default, a tick box under them (none for an
    // empty `remember`) and Cancel (UTF-8). Without such a dialog it is a Yes/No question whose answer is not remembered.
    struct Choice {
        bool first = false;
        bool remember = false;
        bool cancelled = false;  // Cancel or Escape: neither answer
    };
    virtual Choice ask_choice(const std::string& text, const std::string& caption, const std::string& first,
                              const std::string& second, const std::string& remember) {
        (void)first, (void)second, (void)remember;
        return {ask_yes_no(text, caption), false};
    }
    // A modal message with Retry and Cancel (a file held by another program): true for Retry.
    // Without such a box it is a Yes/No question.
    virtual bool ask_retry(const std::string& text, const std::string& caption) { return ask_yes_no(text, caption); }
    // Ends the process at once with this exit status.
    virtual void exit_process(int status) = 0;

    // Work on a thread of its own, so that the windows keep answering while it runs (the studio's
    // try of an installer). It starts at once and ends on its own; dropping the handle waits for
    // it. The work never touches the window model: it leaves what it found where a timer of the
    // window picks it up. A backend without threads runs the work before this returns.
    class Work {
    public:
        virtual ~Work() = default;
    };
    virtual std::unique_ptr<Work> run_in_background(std::function<void()> work) {
        work();
        return std::make_unique<Work>();
    }

    // Runs a modal loop for a form just shown, until it is hidden. The default (no loop) returns.
    virtual void run_modal(Form& form) { (void)form; }
    // The shell's folder browser, owned by a window: the folder chosen, or nothing when the player
    // cancels or picks something that is not a folder of the file system. `initial` is
    // pre-selected.
    virtual std::optional<std::string> browse_folder(Form& owner, const std::string& title,
                                                     const std::string& initial) {
        (void)owner, (void)title, (void)initial;
        return std::nullopt;
    }

    // A line of a file dialog's type list: {"Model files", "*.dff;*.txd;*.col"}.
    struct FileFilter {
        std::string description;
        std::string patterns;  // separated by ';'
    };
    // The system's Open dialog, owned by a window: the chosen files' full paths (several only when
    // `many`), none when the user cancels. A backend without such a dialog chooses none.
    virtual std::vector<std::string> open_files(Form& owner, const std::string& title,
                                                const std::vector<FileFilter>& filters, bool many) {
        (void)owner, (void)title, (void)filters, (void)many;
        return {};
    }
    // The system's Save As dialog, owned by a window: the path chosen, or nothing when the user
    // cancels. `initial` (a name or a full path) is proposed; a name typed without an extension
    // gets that of the type chosen in the list.
    virtual std::optional<std::string> save_file(Form& owner, const std::string& title,
                                                 const std::vector<FileFilter>& filters, const std::string& initial) {
        (void)owner, (void)title, (void)filters, (void)initial;
        return std::nullopt;
    }
};

}  // namespace mv::ui
