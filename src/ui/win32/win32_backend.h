// Renders the window model with Win32 and GDI+. Every form is a top-level window painted from a
// back buffer; pictures are GDI+ bitmaps alpha-blended into it, captions are drawn with GDI. GDI+
// is reached through the table of ui/win32/gdiplus_api.h, never imported.
// Real child controls exist only where a user types, ticks, presses or chooses (edit boxes, check
// boxes, buttons, list and combo boxes) and for the progress bar; the system's Open, Save As and
// folder dialogs are used as they are, and files dropped from the shell are taken. Pointer, wheel, key and timer messages are passed back to the model. The model
// is laid out for 96 DPI; every window is drawn scaled to its monitor's DPI and re-drawn when that
// changes, and pointer positions come back in the model's units.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "ui/model.h"

namespace mv::ui::win32 {

class Win32Backend : public Backend {
public:
    explicit Win32Backend(HINSTANCE instance);
    ~Win32Backend() override;

    // Runs the message loop until the process ends or the loop is told to quit.
    int run();
    HWND window_of(const Form& form) const;

    void form_created(Form& form) override;
    void form_destroyed(Form& form) override;
    void form_changed(Form& form) override;
    void control_changed(Form& form, Control& control) override;
    void timer_changed(Form& form, Timer& timer) override;
    void focus(Form& form) override;
    Size measure_text(const Font& font, std::string_view text) override;
    Size measure_wrapped(const Font& font, std::string_view text, int width) override;
    Size desktop_size() override;
    Rect work_area() override;
    Size frame_size(const Form& form) override;
    Picture load_picture(const std::string& path) override;
    Picture skin_picture(std::string_view name) override;
    Picture make_picture(int width, int height, const std::vector<std::uint32_t>& argb) override;
    void message_box(const std::string& text, const std::string& caption) override;
    bool ask_yes_no(const std::string& text, const std::string& caption) override;
    bool ask_retry(const std::string& text, const std::string& caption) override;
    bool ask_ok_cancel(const std::string& text, const std::string& caption) override;
    Choice ask_choice(const std::string& text, const std::string& caption, const std::string& first,
                      const std::string& second, const std::string& remember) override;
    void exit_process(int status) override;
    void run_modal(Form& form) override;
    std::unique_ptr<Work> run_in_background(std::function<void()> work) override;
    std::optional<std::string> browse_folder(Form& owner, const std::string& title,
                                             const std::string& initial) override;
    std::vector<std::string> open_files(Form& owner, const std::string& title, const std::vector<FileFilter>& filters,
                                        bool many) override;
    std::optional<std::string> save_file(Form& owner, const std::string& title, const std::vector<FileFilter>& filters,
                                         const std::string& initial) override;

    struct Native;

private:
    static LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    static LRESULT CALLBACK child_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR data);
    static LRESULT CALLBACK wheel_to_parent_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id,
                                                 DWORD_PTR data);
    LRESULT handle(Native& n, UINT msg, WPARAM wp, LPARAM lp);
    // A key for a form's shortcuts (Ctrl and a letter) or accelerators (Alt and a letter), taken
    // from the message loop before the window with the focus (a text box, say) sees it: true when
    // the form took it.
    bool route_key(const MSG& msg);
    // A list whose lines break: each line as high as its text at the list's width.
    void fit_wrapped_lines(Native& n, Control& list, HWND child);
    void sync_window(Native& n);
    void sync_child(Native& n, Control& c);
    void sync_scroll_bars(Native& n);
    void paint(Native& n, HDC target);
    void draw_control(Native& n, HDC dc, Control& c, const Rect& clip);
    void draw_tabs(Native& n, HDC dc, Control& page_control);
    void update_hint(Native& n, const Control* c);
    Picture reduced(const Picture& picture, int width, int height);
    // The font at a DPI (the model's heights are for 96).
    HFONT font_of(const Font& f, int dpi);
    HBRUSH brush_of(Color c);

    HINSTANCE instance_;
    std::map<const Form*, std::unique_ptr<Native>> natives_;
    std::map<std::tuple<std::string, int, bool>, HFONT> fonts_;
    std::map<std::uint32_t, HBRUSH> brushes_;
    std::map<std::string, Picture, std::less<>> skin_;
    // Reduced copies by source picture and size; the source is watched, not held, so that a window
    // made again and again (the studio's preview) does not keep every picture it ever showed.
    std::map<std::tuple<const PictureData*, int, int>, std::pair<std::weak_ptr<const PictureData>, Picture>> reduced_;
    HDC measure_dc_ = nullptr;
    int dpi_ = 96;  // the screen's, for measuring and the desktop's size
    HWND first_window_ = nullptr;  // the owner of every later window
    // The letters typed into a drop-down list in a row, which find the line they begin.
    std::wstring typed_;
    DWORD typed_at_ = 0;
    const Control* typed_in_ = nullptr;
};

}  // namespace mv::ui::win32
