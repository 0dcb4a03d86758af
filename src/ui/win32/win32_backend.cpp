#include "ui/win32/win32_backend.h"

#include <commctrl.h>
#include <commdlg.h>
#include <objidl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <windowsx.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "platform/win32/wide.h"
#include "ui/file_dialog.h"
#include "ui/key_colour.h"
#include "ui/text_fit.h"
#include "ui/win32/gdiplus_api.h"

namespace mv::ui::win32 {

namespace {

constexpr wchar_t kWindowClass[] = L"MarvenkoForm";
constexpr COLORREF kKey = RGB(128, 128, 128);

COLORREF colorref(Color c) { return RGB(c.r, c.g, c.b); }

// GDI+ objects of the flat API, released through the table when they go out of scope.
struct ImageRelease {
    void operator()(Gdiplus::GpImage* p) const { gdiplus().GdipDisposeImage(p); }
};
struct GraphicsRelease {
    void operator()(Gdiplus::GpGraphics* p) const { gdiplus().GdipDeleteGraphics(p); }
};
struct AttributesRelease {
    void operator()(Gdiplus::GpImageAttributes* p) const { gdiplus().GdipDisposeImageAttributes(p); }
};
using Bitmap = std::unique_ptr<Gdiplus::GpBitmap, ImageRelease>;
using Graphics = std::unique_ptr<Gdiplus::GpGraphics, GraphicsRelease>;
using ImageAttributes = std::unique_ptr<Gdiplus::GpImageAttributes, AttributesRelease>;

Bitmap new_bitmap(int width, int height, Gdiplus::PixelFormat format) {
    Gdiplus::GpBitmap* b = nullptr;
    if (gdiplus().GdipCreateBitmapFromScan0(width, height, 0, format, nullptr, &b) != Gdiplus::Ok) return nullptr;
    return Bitmap(b);
}

class Win32Picture : public PictureData {
public:
    Win32Picture(Bitmap bitmap, int w, int h) : bitmap_(std::move(bitmap)), w_(w), h_(h) {}
    int width() const override { return w_; }
    int height() const override { return h_; }
    Gdiplus::GpBitmap* bitmap() const { return bitmap_.get(); }

private:
    Bitmap bitmap_;
    int w_, h_;
};

// A decoded picture copied into a bitmap of its own, so that no file or stream stays bound to it.
Picture own_copy(const Bitmap& source) {
    if (!source) return nullptr;
    UINT uw = 0, uh = 0;
    if (gdiplus().GdipGetImageWidth(source.get(), &uw) != Gdiplus::Ok ||
        gdiplus().GdipGetImageHeight(source.get(), &uh) != Gdiplus::Ok)
        return nullptr;
    const int w = static_cast<int>(uw), h = static_cast<int>(uh);
    if (w <= 0 || h <= 0) return nullptr;
    Bitmap copy = new_bitmap(w, h, PixelFormat32bppPARGB);
    if (!copy) return nullptr;
    Gdiplus::GpGraphics* raw = nullptr;
    if (gdiplus().GdipGetImageGraphicsContext(copy.get(), &raw) != Gdiplus::Ok) return nullptr;
    {
        Graphics g(raw);
        gdiplus().GdipSetCompositingMode(g.get(), Gdiplus::CompositingModeSourceCopy);
        gdiplus().GdipDrawImageRectI(g.get(), source.get(), 0, 0, w, h);
    }
    return std::make_shared<Win32Picture>(std::move(copy), w, h);
}

bool is_native_child(ControlKind k) {
    switch (k) {
    case ControlKind::edit:
    case ControlKind::check_box:
    case ControlKind::progress_bar:
    case ControlKind::button:
    case ControlKind::list_box:
    case ControlKind::combo_box: return true;
    default: return false;
    }
}

// A multi-line edit box breaks its lines with "\r\n"; the model's text with "\n".
std::wstring native_lines(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) out += L'\r';
        out += text[i];
    }
    return out;
}

std::wstring model_lines(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] != L'\r' || i + 1 == text.size() || text[i + 1] != L'\n') out += text[i];
    return out;
}

std::wstring window_text(HWND hwnd) {
    const int len = GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<std::size_t>(len) + 1, L'\0');
    const int got = GetWindowTextW(hwnd, text.data(), len + 1);
    text.resize(static_cast<std::size_t>(std::max(0, got)));
    return text;
}

bool shown_in_form(const Control& c) {
    for (const Control* p = &c; p; p = p->parent())
        if (!p->visible()) return false;
    return true;
}

Rect intersect(const Rect& a, const Rect& b) {
    const int l = std::max(a.left, b.left), t = std::max(a.top, b.top);
    const int r = std::min(a.right(), b.right()), btm = std::min(a.bottom(), b.bottom());
    return {l, t, std::max(0, r - l), std::max(0, btm - t)};
}

// Where a control may draw: its own rectangle inside those of its containers (a scroll box cuts
// off what is scrolled out of it).
Rect visible_rect(const Form& f, const Control& c) {
    Rect r = f.client_rect_of(c);
    for (const Control* p = c.parent(); p; p = p->parent()) r = intersect(r, f.client_rect_of(*p));
    return r;
}

constexpr int kScrollLine = 15;  // a click on a scroll bar's arrow moves as far as a wheel notch

// The model is laid out in the units of a 96-DPI screen; each window is drawn at its monitor's DPI,
// so everything (layout, fonts, artwork, pictures) grows with it. Pixels and units convert here.
constexpr int kDesignDpi = 96;
int to_px(int units, int dpi) { return MulDiv(units, dpi, kDesignDpi); }
int to_units(int px, int dpi) { return MulDiv(px, kDesignDpi, dpi); }
// Rounded up: a measured text never comes out narrower than it is drawn.
int to_units_up(int px, int dpi) { return (px * kDesignDpi + dpi - 1) / dpi; }
Rect to_px(const Rect& r, int dpi) {
    const int l = to_px(r.left, dpi), t = to_px(r.top, dpi);
    return {l, t, to_px(r.right(), dpi) - l, to_px(r.bottom(), dpi) - t};
}

// The DPI of the screen the program starts on (all the system offers before Windows 10).
int system_dpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : kDesignDpi;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : kDesignDpi;
}

// A window's DPI: its monitor's where the system tells it per window (Windows 10 and later,
// looked up so that older systems still start), else the system's.
int window_dpi(HWND hwnd) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto get = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    const UINT dpi = get && hwnd ? get(hwnd) : 0;
    return dpi > 0 ? static_cast<int>(dpi) : system_dpi();
}

// The keys the model answers, from a key-down message's virtual key.
std::optional<Key> key_of(WPARAM vk) {
    switch (vk) {
    case VK_TAB: return GetKeyState(VK_SHIFT) < 0 ? Key::back_tab : Key::tab;
    case VK_RETURN: return Key::enter;
    case VK_SPACE: return Key::space;
    case VK_ESCAPE: return Key::escape;
    case VK_LEFT: return Key::left;
    case VK_RIGHT: return Key::right;
    case VK_UP: return Key::up;
    case VK_DOWN: return Key::down;
    default: return std::nullopt;
    }
}

// The characters of those keys, which must not reach a text box (a beep, a tab in the text).
bool key_character(WPARAM ch) { return ch == '\t' || ch == '\r' || ch == 0x1B; }

// The skin's focus mark: a two-pixel amber frame just inside the control, the colour of the
// skin's own accents.
void draw_focus_mark(HDC dc, const Rect& r, int dpi) {
    HBRUSH amber = CreateSolidBrush(RGB(232, 160, 48));
    const int t = std::max(2, to_px(2, dpi));
    const RECT edges[4] = {{r.left, r.top, r.right(), r.top + t},
                           {r.left, r.bottom() - t, r.right(), r.bottom()},
                           {r.left, r.top, r.left + t, r.bottom()},
                           {r.right() - t, r.top, r.right(), r.bottom()}};
    for (const RECT& e : edges) FillRect(dc, &e, amber);
    DeleteObject(amber);
}

DWORD window_style(BorderStyle border) {
    DWORD style = WS_CLIPCHILDREN | WS_SYSMENU;
    switch (border) {
    case BorderStyle::none: style |= WS_POPUP; break;
    case BorderStyle::single: style |= WS_CAPTION; break;
    case BorderStyle::sizeable: style |= WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX; break;
    }
    return style;
}

}  // namespace

struct Win32Backend::Native {
    Form* form = nullptr;
    HWND hwnd = nullptr;
    std::map<const Control*, HWND> children;
    std::map<const Timer*, UINT_PTR> timer_ids;
    HBITMAP buffer = nullptr;
    void* bits = nullptr;
    int buffer_w = 0, buffer_h = 0;
    std::map<const Control*, HWND> scroll_bars;  // one per scroll box
    bool syncing = false;                         // the model is resizing the window itself
    HWND tooltip = nullptr;
    const Control* hinted = nullptr;
    std::wstring hint_text;
    bool tracking_leave = false;  // asked to be told when the pointer leaves
    int dpi = 96;                 // the DPI the window is drawn at
    std::map<const Control*, std::vector<std::string>> shown_items;  // the lines a list or combo box holds
    std::map<const Control*, int> wrapped_width;  // the width a list's broken lines were fitted to
};

Win32Backend::Win32Backend(HINSTANCE instance) : instance_(instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = window_proc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, L"MAINICON");
    wc.hIconSm = wc.hIcon;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kWindowClass;
    RegisterClassExW(&wc);
    measure_dc_ = CreateCompatibleDC(nullptr);
    dpi_ = system_dpi();
}

Win32Backend::~Win32Backend() {
    for (auto& [key, font] : fonts_) DeleteObject(font);
    for (auto& [key, brush] : brushes_) DeleteObject(brush);
    if (measure_dc_) DeleteDC(measure_dc_);
}

HWND Win32Backend::window_of(const Form& form) const {
    auto it = natives_.find(&form);
    return it == natives_.end() ? nullptr : it->second->hwnd;
}

int Win32Backend::run() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (route_key(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

bool Win32Backend::route_key(const MSG& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSCHAR) return false;
    HWND top = GetAncestor(msg.hwnd, GA_ROOT);
    if (!top || !IsWindowEnabled(top)) return false;
    Form* form = nullptr;
    for (auto& [f, n] : natives_)
        if (n->hwnd == top) form = n->form;
    if (!form) return false;
    if (msg.message == WM_SYSCHAR) return form->accelerator(static_cast<char32_t>(msg.wParam));
    // Ctrl without Alt (Ctrl and Alt together type a character on many keyboards).
    if (GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_MENU) < 0) return false;
    const WPARAM vk = msg.wParam;
    if (!((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))) return false;
    return form->ctrl_key(static_cast<char>(vk));
}

// ---- windows ----

void Win32Backend::form_created(Form& form) {
    auto n = std::make_unique<Native>();
    n->form = &form;
    Native* raw = n.get();
    natives_[&form] = std::move(n);
    // Every window after the first (the main window) is owned by it: one program, one button in
    // the taskbar, and the pickers and previews stay above the window they belong to.
    raw->hwnd = CreateWindowExW(0, kWindowClass, L"", WS_POPUP | WS_SYSMENU, 0, 0, 1, 1, first_window_, nullptr,
                                instance_, raw);
    if (!first_window_) first_window_ = raw->hwnd;
    raw->dpi = window_dpi(raw->hwnd);
    sync_window(*raw);
}

void Win32Backend::form_destroyed(Form& form) {
    auto it = natives_.find(&form);
    if (it == natives_.end()) return;
    Native& n = *it->second;
    if (n.hwnd) {
        // Messages the destruction sends go to no form any more.
        SetWindowLongPtrW(n.hwnd, GWLP_USERDATA, 0);
        for (auto& [control, child] : n.children) RemoveWindowSubclass(child, child_proc, 1);
        if (n.tooltip) DestroyWindow(n.tooltip);
        DestroyWindow(n.hwnd);
        if (first_window_ == n.hwnd) first_window_ = nullptr;
    }
    if (n.buffer) DeleteObject(n.buffer);
    natives_.erase(it);
}

void Win32Backend::sync_window(Native& n) {
    if (!n.hwnd) return;
    n.syncing = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{n.syncing};
    Form& f = *n.form;
    const DWORD style = window_style(f.border());
    DWORD ex = f.layered() ? WS_EX_LAYERED : 0;
    if (f.always_on_top()) ex |= WS_EX_TOPMOST;
    const DWORD old_style = static_cast<DWORD>(GetWindowLongPtrW(n.hwnd, GWL_STYLE));
    const DWORD old_ex = static_cast<DWORD>(GetWindowLongPtrW(n.hwnd, GWL_EXSTYLE));
    const DWORD kept = old_style & WS_VISIBLE;
    bool frame_changed = false;
    if ((old_style & ~WS_VISIBLE) != style) {
        SetWindowLongPtrW(n.hwnd, GWL_STYLE, static_cast<LONG_PTR>(style | kept));
        frame_changed = true;
    }
    if ((old_ex & (WS_EX_LAYERED)) != (ex & WS_EX_LAYERED)) {
        SetWindowLongPtrW(n.hwnd, GWL_EXSTYLE, static_cast<LONG_PTR>((old_ex & ~WS_EX_LAYERED) | (ex & WS_EX_LAYERED)));
        frame_changed = true;
    }
    if (f.layered()) SetLayeredWindowAttributes(n.hwnd, kKey, f.opacity(), LWA_COLORKEY | LWA_ALPHA);
    const bool accepting = (GetWindowLongPtrW(n.hwnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
    if (accepting != f.accepts_files()) DragAcceptFiles(n.hwnd, f.accepts_files() ? TRUE : FALSE);

    std::wstring caption = win::widen(f.caption());
    wchar_t current[512] = {};
    GetWindowTextW(n.hwnd, current, 512);
    if (caption != current) SetWindowTextW(n.hwnd, caption.c_str());

    const int dpi = n.dpi;
    RECT r{0, 0, to_px(f.client_size().width, dpi), to_px(f.client_size().height, dpi)};
    AdjustWindowRectEx(&r, style, FALSE, ex);
    UINT flags = SWP_NOACTIVATE | (frame_changed ? SWP_FRAMECHANGED : 0);
    HWND after = f.always_on_top() ? HWND_TOPMOST : HWND_NOTOPMOST;
    if (!f.always_on_top() && !(old_ex & WS_EX_TOPMOST)) flags |= SWP_NOZORDER;
    RECT now;
    GetWindowRect(n.hwnd, &now);
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int x = to_px(f.left(), dpi), y = to_px(f.top(), dpi);
    if (now.left != x || now.top != y || now.right - now.left != w || now.bottom - now.top != h || frame_changed ||
        !(flags & SWP_NOZORDER))
        SetWindowPos(n.hwnd, after, x, y, w, h, flags);

    const bool visible = IsWindowVisible(n.hwnd);
    if (f.visible() && !visible) {
        ShowWindow(n.hwnd, SW_SHOW);
        UpdateWindow(n.hwnd);
    } else if (!f.visible() && visible) {
        ShowWindow(n.hwnd, SW_HIDE);
    }
}

void Win32Backend::form_changed(Form& form) {
    auto it = natives_.find(&form);
    if (it != natives_.end()) sync_window(*it->second);
}

void Win32Backend::control_changed(Form& form, Control& control) {
    auto it = natives_.find(&form);
    if (it == natives_.end() || !it->second->hwnd) return;
    Native& n = *it->second;
    if (is_native_child(control.kind())) {
        sync_child(n, control);
    } else {
        Rect r = to_px(form.client_rect_of(control), n.dpi);
        RECT rc{r.left - 1, r.top - 1, r.right() + 1, r.bottom() + 1};
        InvalidateRect(n.hwnd, &rc, FALSE);
    }
    // The keyboard's place: the text box takes the system's focus (its caret is its mark); any
    // other control leaves it with the window, which passes the keys to the model.
    if (&control == form.key_target() && GetActiveWindow() == n.hwnd) {
        auto child = n.children.find(&control);
        HWND want = child != n.children.end() && child->second ? child->second : n.hwnd;
        if (GetFocus() != want) SetFocus(want);
    }
    const ControlKind k = control.kind();
    if (k == ControlKind::scroll_box || k == ControlKind::tab_sheet || k == ControlKind::page_control) {
        sync_scroll_bars(n);
        // A container shown, hidden or moved takes the native controls inside it along (a page
        // turned shows its own fields and hides the others').
        for (const auto& owned : form.controls()) {
            if (!is_native_child(owned->kind())) continue;
            for (const Control* p = owned->parent(); p; p = p->parent())
                if (p == &control) {
                    sync_child(n, *owned);
                    break;
                }
        }
    }
    if (form.repaint_at_once() && form.visible()) UpdateWindow(n.hwnd);
}

void Win32Backend::sync_child(Native& n, Control& c) {
    HWND& child = n.children[&c];
    // The system reads an edit box's kind (one line or several) only when it makes it.
    if (child && c.kind() == ControlKind::edit &&
        ((GetWindowLongPtrW(child, GWL_STYLE) & ES_MULTILINE) != 0) != c.multi_line()) {
        const bool had_focus = GetFocus() == child;
        DestroyWindow(child);
        child = nullptr;
        sync_child(n, c);
        if (had_focus && child) SetFocus(child);
        return;
    }
    // ... and a list's, whether its lines break (drawn by the window) or not.
    if (child && c.kind() == ControlKind::list_box &&
        ((GetWindowLongPtrW(child, GWL_STYLE) & LBS_OWNERDRAWVARIABLE) != 0) != c.word_wrap()) {
        const bool had_focus = GetFocus() == child;
        DestroyWindow(child);
        child = nullptr;
        n.shown_items.erase(&c);
        n.wrapped_width.erase(&c);
        sync_child(n, c);
        if (had_focus && child) SetFocus(child);
        return;
    }
    if (!child) {
        const wchar_t* cls = nullptr;
        DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
        DWORD ex = 0;
        switch (c.kind()) {
        case ControlKind::edit:
            cls = L"EDIT";
            if (c.multi_line()) {
                style |= ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL;
                ex |= WS_EX_CLIENTEDGE;
            } else {
                style |= ES_AUTOHSCROLL;
            }
            break;
        case ControlKind::check_box: cls = L"BUTTON"; style |= BS_AUTOCHECKBOX; break;
        case ControlKind::progress_bar: cls = PROGRESS_CLASSW; style |= PBS_SMOOTH; break;
        case ControlKind::button:
            cls = L"BUTTON";
            style |= &c == n.form->default_control() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
            break;
        case ControlKind::list_box:
            cls = L"LISTBOX";
            style |= LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL;
            // Lines that break are drawn by the window, each as high as its text.
            if (c.word_wrap()) style |= LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS;
            ex |= WS_EX_CLIENTEDGE;
            break;
        case ControlKind::combo_box: cls = L"COMBOBOX"; style |= CBS_DROPDOWNLIST | WS_VSCROLL; break;
        default: return;
        }
        Rect r = to_px(n.form->client_rect_of(c), n.dpi);
        child = CreateWindowExW(ex, cls, L"", style, r.left, r.top, r.width, r.height, n.hwnd, nullptr, instance_,
                                nullptr);
        if (!child) return;
        SetWindowSubclass(child, child_proc, 1, reinterpret_cast<DWORD_PTR>(&c));
        if (c.kind() == ControlKind::progress_bar) SendMessageW(child, PBM_SETRANGE32, 0, c.range_max());
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_of(c.font(), n.dpi)), FALSE);
    }
    Rect r = to_px(n.form->client_rect_of(c), n.dpi);
    SetWindowPos(child, nullptr, r.left, r.top, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_of(c.font(), n.dpi)), FALSE);
    switch (c.kind()) {
    case ControlKind::edit: {
        std::wstring text = win::widen(c.caption());
        if (c.multi_line()) text = native_lines(text);
        if (window_text(child) != text) SetWindowTextW(child, text.c_str());
        break;
    }
    case ControlKind::check_box:
        SetWindowTextW(child, win::widen(c.caption()).c_str());
        SendMessageW(child, BM_SETCHECK, c.checked() ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
    case ControlKind::progress_bar: SendMessageW(child, PBM_SETPOS, static_cast<WPARAM>(c.position()), 0); break;
    case ControlKind::button: {
        const std::wstring text = win::widen(c.caption());
        if (window_text(child) != text) SetWindowTextW(child, text.c_str());
        const DWORD type = &c == n.form->default_control() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        if ((GetWindowLongPtrW(child, GWL_STYLE) & BS_TYPEMASK) != type) SendMessageW(child, BM_SETSTYLE, type, TRUE);
        break;
    }
    case ControlKind::list_box:
    case ControlKind::combo_box: {
        const bool list = c.kind() == ControlKind::list_box;
        std::vector<std::string>& shown = n.shown_items[&c];
        if (shown != c.items()) {
            SendMessageW(child, WM_SETREDRAW, FALSE, 0);
            SendMessageW(child, list ? LB_RESETCONTENT : CB_RESETCONTENT, 0, 0);
            for (const std::string& item : c.items()) {
                const std::wstring line = win::widen(item);
                SendMessageW(child, list ? LB_ADDSTRING : CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
            }
            SendMessageW(child, WM_SETREDRAW, TRUE, 0);
            InvalidateRect(child, nullptr, TRUE);
            shown = c.items();
            n.wrapped_width.erase(&c);
        }
        if (list && c.word_wrap()) fit_wrapped_lines(n, c, child);
        const int selected = static_cast<int>(SendMessageW(child, list ? LB_GETCURSEL : CB_GETCURSEL, 0, 0));
        if (selected != c.selected())
            SendMessageW(child, list ? LB_SETCURSEL : CB_SETCURSEL, static_cast<WPARAM>(c.selected()), 0);
        if (!list) {
            // The model's bounds are the closed box, as high as its font makes it; the window
            // reaches down over its open list too, a line per item up to a dozen.
            const int line = static_cast<int>(SendMessageW(child, CB_GETITEMHEIGHT, 0, 0));
            const int lines = std::clamp(static_cast<int>(c.items().size()), 1, 12);
            SetWindowPos(child, nullptr, r.left, r.top, r.width, r.height + std::max(0, line) * lines + to_px(2, n.dpi),
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
        break;
    }
    default: break;
    }
    if ((IsWindowEnabled(child) != FALSE) != c.enabled()) {
        // A disabled window takes no keys: the keyboard goes back to the form.
        if (!c.enabled() && GetFocus() == child) SetFocus(n.hwnd);
        EnableWindow(child, c.enabled() ? TRUE : FALSE);
    }
    ShowWindow(child, shown_in_form(c) ? SW_SHOWNA : SW_HIDE);
    if (n.form->repaint_at_once()) UpdateWindow(child);
}

// Line breaks of a list's lines: a line per item at the list's width, measured as it is drawn.
constexpr int kLinePad = 2;  // px above and below a line's text, and left and right of it

void Win32Backend::fit_wrapped_lines(Native& n, Control& list, HWND child) {
    RECT client;
    GetClientRect(child, &client);
    const int width = std::max(1, static_cast<int>(client.right) - 2 * kLinePad);
    auto fitted = n.wrapped_width.find(&list);
    if (fitted != n.wrapped_width.end() && fitted->second == width) return;
    n.wrapped_width[&list] = width;
    HDC dc = GetDC(child);
    HGDIOBJ old = SelectObject(dc, font_of(list.font(), n.dpi));
    for (std::size_t i = 0; i < list.items().size(); ++i) {
        const std::wstring text = win::widen(list.items()[i]);
        RECT r{0, 0, width, 0};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        const int height = std::clamp(static_cast<int>(r.bottom) + 2 * kLinePad, 1, 255);
        SendMessageW(child, LB_SETITEMHEIGHT, i, height);
    }
    SelectObject(dc, old);
    ReleaseDC(child, dc);
    InvalidateRect(child, nullptr, TRUE);
}

// A native scroll bar along the right edge of every scroll box whose content is taller than it.
void Win32Backend::sync_scroll_bars(Native& n) {
    Form& f = *n.form;
    // As wide as the model keeps clear for it, at the window's DPI.
    const int width = to_px(kScrollBarWidth, n.dpi);
    for (auto& owned : f.controls()) {
        Control& box = *owned;
        if (box.kind() != ControlKind::scroll_box) continue;
        HWND& bar = n.scroll_bars[&box];
        const int extent = f.scroll_extent(box);
        const bool shown = shown_in_form(box) && extent > box.bounds().height;
        if (!bar && !shown) continue;
        const Rect r = to_px(f.client_rect_of(box), n.dpi);
        if (!bar) {
            bar = CreateWindowExW(0, L"SCROLLBAR", L"", WS_CHILD | SBS_VERT, r.right() - width, r.top, width, r.height,
                                  n.hwnd, nullptr, instance_, nullptr);
            if (!bar) continue;
            SetWindowSubclass(bar, wheel_to_parent_proc, 2, 0);
        }
        SetWindowPos(bar, nullptr, r.right() - width, r.top, width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, extent - 1),
                      static_cast<UINT>(box.bounds().height), box.scroll_top(), 0};
        SetScrollInfo(bar, SB_CTL, &si, TRUE);
        ShowWindow(bar, shown ? SW_SHOWNA : SW_HIDE);
    }
}

void Win32Backend::timer_changed(Form& form, Timer& timer) {
    auto it = natives_.find(&form);
    if (it == natives_.end() || !it->second->hwnd) return;
    Native& n = *it->second;
    UINT_PTR& id = n.timer_ids[&timer];
    if (!id) id = n.timer_ids.size();
    if (timer.running())
        SetTimer(n.hwnd, id, static_cast<UINT>(timer.interval()), nullptr);
    else
        KillTimer(n.hwnd, id);
}

void Win32Backend::focus(Form& form) {
    HWND h = window_of(form);
    if (!h) return;
    SetForegroundWindow(h);
    SetFocus(h);
}

// ---- measuring, pictures, messages ----

HFONT Win32Backend::font_of(const Font& f, int dpi) {
    const int height = to_px(f.height, dpi);
    auto key = std::make_tuple(f.family, height, f.bold);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    HFONT font = CreateFontW(height, 0, 0, 0, f.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH,
                             win::widen(f.family).c_str());
    fonts_[key] = font;
    return font;
}

HBRUSH Win32Backend::brush_of(Color c) {
    std::uint32_t key = (static_cast<std::uint32_t>(c.r) << 16) | (c.g << 8) | c.b;
    auto it = brushes_.find(key);
    if (it != brushes_.end()) return it->second;
    HBRUSH b = CreateSolidBrush(colorref(c));
    brushes_[key] = b;
    return b;
}

// Texts are measured as they are drawn, at the screen's DPI, and given back in the model's units.
Size Win32Backend::measure_text(const Font& font, std::string_view text) {
    HGDIOBJ old = SelectObject(measure_dc_, font_of(font, dpi_));
    std::wstring w = win::widen(std::string(text));
    RECT r{0, 0, 0, 0};
    TEXTMETRICW tm{};
    GetTextMetricsW(measure_dc_, &tm);
    if (!w.empty()) DrawTextW(measure_dc_, w.c_str(), static_cast<int>(w.size()), &r, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    SelectObject(measure_dc_, old);
    return {to_units_up(static_cast<int>(r.right - r.left), dpi_), to_units_up(static_cast<int>(tm.tmHeight), dpi_)};
}

Size Win32Backend::measure_wrapped(const Font& font, std::string_view text, int width) {
    HGDIOBJ old = SelectObject(measure_dc_, font_of(font, dpi_));
    std::wstring w = win::widen(std::string(text));
    RECT r{0, 0, to_px(width, dpi_), 0};
    if (!w.empty())
        DrawTextW(measure_dc_, w.c_str(), static_cast<int>(w.size()), &r, DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK);
    SelectObject(measure_dc_, old);
    return {to_units_up(static_cast<int>(r.right - r.left), dpi_), to_units_up(static_cast<int>(r.bottom - r.top), dpi_)};
}

Size Win32Backend::desktop_size() {
    return {to_units(GetSystemMetrics(SM_CXSCREEN), dpi_), to_units(GetSystemMetrics(SM_CYSCREEN), dpi_)};
}

Rect Win32Backend::work_area() {
    RECT r;
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) return Backend::work_area();
    const int l = to_units(r.left, dpi_), t = to_units(r.top, dpi_);
    return {l, t, to_units(r.right, dpi_) - l, to_units(r.bottom, dpi_) - t};
}

Size Win32Backend::frame_size(const Form& form) {
    RECT r{0, 0, 0, 0};
    AdjustWindowRectEx(&r, window_style(form.border()), FALSE, 0);
    return {to_units_up(static_cast<int>(r.right - r.left), dpi_), to_units_up(static_cast<int>(r.bottom - r.top), dpi_)};
}

Picture Win32Backend::load_picture(const std::string& path) {
    std::wstring w = win::widen(path);
    Gdiplus::GpBitmap* source = nullptr;
    if (gdiplus().GdipCreateBitmapFromFile(w.c_str(), &source) != Gdiplus::Ok) return nullptr;
    return own_copy(Bitmap(source));
}

Picture Win32Backend::skin_picture(std::string_view name) {
    auto cached = skin_.find(name);
    if (cached != skin_.end()) return cached->second;
    Picture result;
    std::wstring wname = win::widen(std::string(name));
    if (HRSRC res = FindResourceW(instance_, wname.c_str(), reinterpret_cast<LPCWSTR>(RT_RCDATA))) {
        HGLOBAL mem = LoadResource(instance_, res);
        const void* data = mem ? LockResource(mem) : nullptr;
        DWORD size = SizeofResource(instance_, res);
        if (data && size) {
            if (IStream* stream = SHCreateMemStream(static_cast<const BYTE*>(data), size)) {
                Gdiplus::GpBitmap* source = nullptr;
                if (gdiplus().GdipCreateBitmapFromStream(stream, &source) == Gdiplus::Ok)
                    result = own_copy(Bitmap(source));
                stream->Release();
            }
        }
    }
    skin_.emplace(std::string(name), result);
    return result;
}

Picture Win32Backend::make_picture(int width, int height, const std::vector<std::uint32_t>& argb) {
    Bitmap bmp = new_bitmap(width, height, PixelFormat32bppARGB);
    if (!bmp) return nullptr;
    Gdiplus::BitmapData data;
    Gdiplus::Rect rect(0, 0, width, height);
    if (gdiplus().GdipBitmapLockBits(bmp.get(), &rect, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data) !=
        Gdiplus::Ok)
        return nullptr;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<BYTE*>(data.Scan0) + y * data.Stride);
        for (int x = 0; x < width; ++x) row[x] = argb[static_cast<std::size_t>(y * width + x)];
    }
    gdiplus().GdipBitmapUnlockBits(bmp.get(), &data);
    return std::make_shared<Win32Picture>(std::move(bmp), width, height);
}

void Win32Backend::message_box(const std::string& text, const std::string& caption) {
    MessageBoxW(nullptr, win::widen(text).c_str(), win::widen(caption).c_str(), MB_OK | MB_ICONWARNING);
}

bool Win32Backend::ask_yes_no(const std::string& text, const std::string& caption) {
    return MessageBoxW(nullptr, win::widen(text).c_str(), win::widen(caption).c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool Win32Backend::ask_retry(const std::string& text, const std::string& caption) {
    return MessageBoxW(nullptr, win::widen(text).c_str(), win::widen(caption).c_str(), MB_RETRYCANCEL | MB_ICONWARNING) ==
           IDRETRY;
}

bool Win32Backend::ask_ok_cancel(const std::string& text, const std::string& caption) {
    return MessageBoxW(nullptr, win::widen(text).c_str(), win::widen(caption).c_str(), MB_OKCANCEL | MB_ICONINFORMATION) ==
           IDOK;
}

Backend::Choice Win32Backend::ask_choice(const std::string& text, const std::string& caption, const std::string& first,
                                         const std::string& second, const std::string& remember) {
    // The task dialog of the common controls (version 6, which the manifest asks for): two command
    // buttons and a tick box. Looked up where the loaded controls are, not imported, so a system
    // without it still gets the question as Yes/No.
    using TaskDialogIndirectFn = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);
    HMODULE controls = GetModuleHandleW(L"comctl32.dll");
    auto task_dialog = controls ? reinterpret_cast<TaskDialogIndirectFn>(
                                      reinterpret_cast<void*>(GetProcAddress(controls, "TaskDialogIndirect")))
                                : nullptr;
    if (!task_dialog) return {ask_yes_no(text, caption), false};
    const std::wstring wtext = win::widen(text), wcaption = win::widen(caption), wfirst = win::widen(first),
                       wsecond = win::widen(second), wremember = win::widen(remember);
    const TASKDIALOG_BUTTON buttons[] = {{IDYES, wfirst.c_str()}, {IDNO, wsecond.c_str()}};
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    // Cancel (and Escape) steps back from the installation altogether.
    config.dwFlags = TDF_USE_COMMAND_LINKS | TDF_POSITION_RELATIVE_TO_WINDOW | TDF_ALLOW_DIALOG_CANCELLATION;
    config.dwCommonButtons = TDCBF_CANCEL_BUTTON;
    config.hwndParent = GetActiveWindow();
    config.pszWindowTitle = wcaption.c_str();
    config.pszMainIcon = TD_INFORMATION_ICON;
    config.pszContent = wtext.c_str();
    config.cButtons = 2;
    config.pButtons = buttons;
    config.nDefaultButton = IDYES;
    // No tick box where there is nothing to remember.
    config.pszVerificationText = remember.empty() ? nullptr : wremember.c_str();
    int pressed = 0;
    BOOL ticked = FALSE;
    if (FAILED(task_dialog(&config, &pressed, nullptr, &ticked))) return {ask_yes_no(text, caption), false};
    if (pressed != IDYES && pressed != IDNO) return {false, false, true};
    return {pressed == IDYES, ticked != FALSE, false};
}

void Win32Backend::exit_process(int status) { ExitProcess(static_cast<UINT>(status)); }

namespace {

// A thread of its own that the handle waits for when it goes.
class ThreadWork : public Backend::Work {
public:
    explicit ThreadWork(std::function<void()> work) : thread_(std::move(work)) {}
    ~ThreadWork() override { thread_.join(); }

private:
    std::thread thread_;
};

}  // namespace

std::unique_ptr<Backend::Work> Win32Backend::run_in_background(std::function<void()> work) {
    return std::make_unique<ThreadWork>(std::move(work));
}

void Win32Backend::run_modal(Form& form) {
    sync_scroll_bars(*natives_.at(&form));
    // The other windows take no input while the modal one is up, as with any modal dialog.
    std::vector<HWND> disabled;
    for (auto& [f, n] : natives_)
        if (f != &form && n->hwnd && IsWindowVisible(n->hwnd) && IsWindowEnabled(n->hwnd)) {
            EnableWindow(n->hwnd, FALSE);
            disabled.push_back(n->hwnd);
        }
    MSG msg;
    bool quit = false;
    while (form.visible()) {
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
            quit = true;
            break;
        }
        if (route_key(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    for (HWND h : disabled) EnableWindow(h, TRUE);
    if (HWND owner = disabled.empty() ? nullptr : disabled.front()) SetForegroundWindow(owner);
    if (quit) PostQuitMessage(static_cast<int>(msg.wParam));
}

namespace {

int CALLBACK browse_callback(HWND dialog, UINT msg, LPARAM, LPARAM data) {
    // Once the browser is up, the folder the path box names is selected in it.
    if (msg == BFFM_INITIALIZED && data) SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

}  // namespace

std::optional<std::string> Win32Backend::browse_folder(Form& owner, const std::string& title,
                                                       const std::string& initial) {
    IMalloc* allocator = nullptr;
    if (FAILED(SHGetMalloc(&allocator)) || !allocator) return std::nullopt;
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::wstring wtitle = win::widen(title);
    if (wtitle.size() > 255) wtitle.resize(255);
    std::wstring start = win::widen(initial);
    BROWSEINFOW bi{};
    bi.hwndOwner = window_of(owner);
    bi.pidlRoot = nullptr;  // the desktop
    bi.lpszTitle = wtitle.c_str();
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    bi.lpfn = browse_callback;
    bi.lParam = reinterpret_cast<LPARAM>(start.c_str());
    std::optional<std::string> chosen;
    if (PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&bi)) {
        wchar_t path[MAX_PATH] = {};
        if (SHGetPathFromIDListW(item, path) && path[0]) chosen = win::narrow(path);
        allocator->Free(item);
    }
    allocator->Release();
    if (SUCCEEDED(com)) CoUninitialize();
    return chosen;
}

namespace {

// The dialogs' type list: description and patterns of each line, each ended by a NUL, and one NUL
// more after the last.
std::wstring filter_list(const std::vector<Backend::FileFilter>& filters) {
    std::wstring list;
    for (const Backend::FileFilter& f : filters) {
        list += win::widen(f.description);
        list += L'\0';
        list += win::widen(f.patterns);
        list += L'\0';
    }
    list += L'\0';
    return list;
}

// The dialogs run the shell's COM objects on this thread.
struct ComApartment {
    HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ~ComApartment() {
        if (SUCCEEDED(result)) CoUninitialize();
    }
};

// Room for the chosen names: a long path, or a folder and many names after it.
constexpr std::size_t kOnePath = 32768;
constexpr std::size_t kManyPaths = 1 << 18;

// What the Open and the Save As dialog share: the owner, the title, the list of types (the first
// chosen) and the buffer the names come back in. The structure points into the object's own
// members, so the object stays where it is made.
struct FileDialog {
    std::wstring title, types;
    std::vector<wchar_t> names;
    OPENFILENAMEW ofn{};
    FileDialog(HWND owner, const std::string& caption, const std::vector<Backend::FileFilter>& filters,
               std::size_t room)
        : title(win::widen(caption)), types(filter_list(filters)), names(room, L'\0') {
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = owner;
        ofn.lpstrFilter = filters.empty() ? nullptr : types.c_str();
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = names.data();
        ofn.nMaxFile = static_cast<DWORD>(names.size());
        ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    }
    FileDialog(const FileDialog&) = delete;
    FileDialog& operator=(const FileDialog&) = delete;
};

}  // namespace

std::vector<std::string> Win32Backend::open_files(Form& owner, const std::string& title,
                                                  const std::vector<FileFilter>& filters, bool many) {
    ComApartment com;
    FileDialog dialog(window_of(owner), title, filters, many ? kManyPaths : kOnePath);
    dialog.ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR |
                       (many ? OFN_ALLOWMULTISELECT : 0);
    if (!GetOpenFileNameW(&dialog.ofn)) return {};
    const std::vector<wchar_t>& buffer = dialog.names;
    // Several files come as the folder and then each name, every one ended by a NUL, and a NUL
    // after the last; one file as its whole path.
    std::vector<std::string> parts;
    const wchar_t* const end = buffer.data() + buffer.size();
    for (const wchar_t* p = buffer.data(); p < end && *p;) {
        const wchar_t* stop = std::find(p, end, L'\0');
        parts.push_back(win::narrow(std::wstring(p, stop)));
        if (!many) break;
        p = stop + 1;
    }
    return chosen_files(parts);
}

std::optional<std::string> Win32Backend::save_file(Form& owner, const std::string& title,
                                                   const std::vector<FileFilter>& filters, const std::string& initial) {
    ComApartment com;
    FileDialog dialog(window_of(owner), title, filters, kOnePath);
    const std::wstring extension = win::widen(default_extension(filters)), proposed = win::widen(initial);
    std::copy_n(proposed.begin(), std::min(proposed.size(), dialog.names.size() - 1), dialog.names.begin());
    // With a default extension at all, the dialog gives a bare name that of the type chosen.
    dialog.ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    // A folder typed that is not there yet is the caller's to make (a new mod's folder).
    dialog.ofn.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetSaveFileNameW(&dialog.ofn) || !dialog.names[0]) return std::nullopt;
    return win::narrow(dialog.names.data());
}

// ---- painting ----

// A picture shown at less than half its size is first halved step by step (each step averages
// its pixels), so that the last, bicubic step samples no more than twice over: a photograph's
// fine lines and a caption in it stay readable instead of breaking into stray pixels. The
// reduced copies are kept for the next paint.
Picture Win32Backend::reduced(const Picture& picture, int width, int height) {
    const int w0 = picture->width(), h0 = picture->height();
    if (width <= 0 || height <= 0 || (w0 < 2 * width && h0 < 2 * height)) return picture;
    auto key = std::make_tuple(picture.get(), width, height);
    if (auto it = reduced_.find(key); it != reduced_.end()) {
        // A copy whose source is gone is no copy of a picture at the same address now.
        if (!it->second.first.expired()) return it->second.second;
        reduced_.erase(it);
    }
    Picture step = picture;
    const GdiplusApi& gp = gdiplus();
    while (step->width() >= 2 * width || step->height() >= 2 * height) {
        const int w = std::max(width, (step->width() + 1) / 2), h = std::max(height, (step->height() + 1) / 2);
        if (w == step->width() && h == step->height()) break;
        Bitmap half = new_bitmap(w, h, PixelFormat32bppPARGB);
        if (!half) break;
        Gdiplus::GpGraphics* raw = nullptr;
        if (gp.GdipGetImageGraphicsContext(half.get(), &raw) != Gdiplus::Ok) break;
        {
            Graphics g(raw);
            gp.GdipSetCompositingMode(g.get(), Gdiplus::CompositingModeSourceCopy);
            gp.GdipSetPixelOffsetMode(g.get(), Gdiplus::PixelOffsetModeHalf);
            gp.GdipSetInterpolationMode(g.get(), Gdiplus::InterpolationModeHighQualityBilinear);
            auto* from = static_cast<const Win32Picture*>(step.get());
            gp.GdipDrawImageRectRectI(g.get(), from->bitmap(), 0, 0, w, h, 0, 0, from->width(), from->height(),
                                      Gdiplus::UnitPixel, nullptr, nullptr, nullptr);
        }
        step = std::make_shared<Win32Picture>(std::move(half), w, h);
    }
    // Copies of pictures no longer shown go when a new one is made, not at every paint.
    std::erase_if(reduced_, [](const auto& entry) { return entry.second.first.expired(); });
    reduced_[key] = {picture, step};
    return step;
}

void Win32Backend::draw_control(Native& n, HDC dc, Control& c, const Rect& clip) {
    const Rect units = n.form->client_rect_of(c);
    const Rect r = to_px(units, n.dpi);
    if (r.width <= 0 || r.height <= 0 || clip.width <= 0 || clip.height <= 0) return;
    SaveDC(dc);
    IntersectClipRect(dc, clip.left, clip.top, clip.right(), clip.bottom());
    struct Restore {
        HDC dc;
        ~Restore() { RestoreDC(dc, -1); }
    } restore{dc};
    switch (c.kind()) {
    case ControlKind::image: {
        if (!c.picture()) return;
        const Rect in = c.picture_rect();
        const Rect p = to_px({units.left + in.left, units.top + in.top, in.width, in.height}, n.dpi);
        auto* pic = static_cast<const Win32Picture*>(reduced(c.picture(), p.width, p.height).get());
        const GdiplusApi& gp = gdiplus();
        Gdiplus::GpGraphics* raw_graphics = nullptr;
        if (gp.GdipCreateFromHDC(dc, &raw_graphics) != Gdiplus::Ok) return;
        Graphics g(raw_graphics);
        gp.GdipSetClipRectI(g.get(), clip.left, clip.top, clip.width, clip.height, Gdiplus::CombineModeReplace);
        gp.GdipSetPixelOffsetMode(g.get(), Gdiplus::PixelOffsetModeHalf);
        const bool natural = p.width == pic->width() && p.height == pic->height();
        // Tiles one pixel wide are stretched along an edge: sampling must not fade their ends.
        gp.GdipSetInterpolationMode(g.get(), natural || pic->width() == 1 || pic->height() == 1
                                                 ? Gdiplus::InterpolationModeNearestNeighbor
                                                 : Gdiplus::InterpolationModeHighQualityBicubic);
        Gdiplus::GpImageAttributes* raw_clamp = nullptr;
        if (gp.GdipCreateImageAttributes(&raw_clamp) != Gdiplus::Ok) return;
        ImageAttributes clamp(raw_clamp);
        gp.GdipSetImageAttributesWrapMode(clamp.get(), Gdiplus::WrapModeTileFlipXY, Gdiplus::Color::Black, FALSE);
        gp.GdipDrawImageRectRectI(g.get(), pic->bitmap(), p.left, p.top, p.width, p.height, 0, 0,
                                  pic->width(), pic->height(), Gdiplus::UnitPixel, clamp.get(), nullptr, nullptr);
        break;
    }
    case ControlKind::label: {
        if (!c.transparent()) {
            RECT bg{r.left, r.top, r.right(), r.bottom()};
            FillRect(dc, &bg, brush_of(c.color()));
        }
        std::wstring text = win::widen(c.caption());
        if (text.empty()) return;
        HGDIOBJ old = SelectObject(dc, font_of(c.font(), n.dpi));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, colorref(c.font().color));
        UINT flags = DT_NOPREFIX;
        flags |= c.alignment() == Align::center ? DT_CENTER : c.alignment() == Align::right ? DT_RIGHT : DT_LEFT;
        if (c.word_wrap())
            flags |= DT_WORDBREAK;
        else
            flags |= DT_SINGLELINE | (c.vertical_center() ? DT_VCENTER : DT_TOP);
        RECT rc{r.left, r.top, r.right(), r.bottom()};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rc, flags);
        SelectObject(dc, old);
        break;
    }
    case ControlKind::scroll_box:
    case ControlKind::tab_sheet: {
        RECT bg{r.left, r.top, r.right(), r.bottom()};
        FillRect(dc, &bg, brush_of(c.kind() == ControlKind::scroll_box ? c.color() : n.form->color()));
        break;
    }
    case ControlKind::page_control: draw_tabs(n, dc, c); break;
    default: break;
    }
}

// A page control: its face, and a header per tab sheet in equal widths; the active one is lighter
// and joins the sheet below it.
void Win32Backend::draw_tabs(Native& n, HDC dc, Control& pc) {
    Form& f = *n.form;
    const int dpi = n.dpi;
    const Rect r = f.client_rect_of(pc);
    const Rect whole = to_px(r, dpi);
    RECT face{whole.left, whole.top, whole.right(), whole.bottom()};
    FillRect(dc, &face, brush_of(n.form->color()));
    std::vector<Control*> sheets = f.tab_sheets(pc);
    const int count = static_cast<int>(sheets.size());
    HGDIOBJ old_font = SelectObject(dc, font_of(pc.font(), dpi));
    SetBkMode(dc, TRANSPARENT);
    HPEN edge = CreatePen(PS_SOLID, 1, RGB(137, 140, 149));
    HGDIOBJ old_pen = SelectObject(dc, edge);
    for (int i = 0; i < count; ++i) {
        Rect h = Form::tab_header_rect(pc, i, count);
        const bool active = i == pc.active_page();
        const Rect t = to_px({r.left + h.left, r.top + h.top + (active ? 0 : 2), h.width, h.height + (active ? 2 : -2)}, dpi);
        RECT tab{t.left, t.top, t.right(), t.bottom()};
        FillRect(dc, &tab, brush_of(active ? colors::white : Color{225, 228, 234}));
        MoveToEx(dc, tab.left, tab.bottom - (active ? 0 : 1), nullptr);
        LineTo(dc, tab.left, tab.top);
        LineTo(dc, tab.right - 1, tab.top);
        LineTo(dc, tab.right - 1, tab.bottom - (active ? 0 : 1));
        SetTextColor(dc, colorref(active ? colors::black : colors::dark_shadow));
        std::wstring caption = win::widen(sheets[i]->caption());
        RECT text{tab.left + to_px(2, dpi), tab.top, tab.right - to_px(2, dpi), tab.bottom};
        // A tab's accelerator is underlined, as a button's is.
        DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    SelectObject(dc, old_pen);
    DeleteObject(edge);
    SelectObject(dc, old_font);
}

void Win32Backend::paint(Native& n, HDC target) {
    Form& f = *n.form;
    const int w = std::max(1, to_px(f.client_size().width, n.dpi)), h = std::max(1, to_px(f.client_size().height, n.dpi));
    if (!n.buffer || n.buffer_w != w || n.buffer_h != h) {
        if (n.buffer) DeleteObject(n.buffer);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        n.buffer = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &n.bits, nullptr, 0);
        n.buffer_w = w;
        n.buffer_h = h;
    }
    if (!n.buffer) return;
    HDC dc = CreateCompatibleDC(target);
    HGDIOBJ old = SelectObject(dc, n.buffer);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, brush_of(f.color()));

    auto* px = static_cast<std::uint32_t*>(n.bits);
    std::vector<std::uint32_t> before;
    for (auto& owned : f.controls()) {
        Control& c = *owned;
        if (is_native_child(c.kind()) || !shown_in_form(c)) continue;
        Rect r = to_px(visible_rect(f, c), n.dpi);
        const int x0 = std::max(0, r.left), y0 = std::max(0, r.top);
        const int x1 = std::min(w, r.right()), y1 = std::min(h, r.bottom());
        if (x0 >= x1 || y0 >= y1) continue;
        // What a control draws must never punch a hole into the window (keep_off_key).
        const bool keyed = f.layered() && f.transparent_color();
        if (keyed) {
            GdiFlush();
            before.resize(static_cast<std::size_t>((x1 - x0) * (y1 - y0)));
            for (int y = y0; y < y1; ++y)
                std::copy(px + y * w + x0, px + y * w + x1, before.begin() + (y - y0) * (x1 - x0));
        }
        draw_control(n, dc, c, r);
        if (&c == f.key_target()) {
            SaveDC(dc);
            IntersectClipRect(dc, r.left, r.top, r.right(), r.bottom());
            draw_focus_mark(dc, to_px(f.client_rect_of(c), n.dpi), n.dpi);
            RestoreDC(dc, -1);
        }
        if (keyed) {
            GdiFlush();
            for (int y = y0; y < y1; ++y) {
                const std::uint32_t* was = before.data() + (y - y0) * (x1 - x0);
                if (c.overlay())
                    keep_cut(was, px + y * w + x0, static_cast<std::size_t>(x1 - x0));
                else
                    keep_off_key(was, px + y * w + x0, static_cast<std::size_t>(x1 - x0));
            }
        }
    }
    GdiFlush();
    BitBlt(target, 0, 0, w, h, dc, 0, 0, SRCCOPY);
    SelectObject(dc, old);
    DeleteDC(dc);
}

// ---- hints ----

// One tooltip per window covers its whole client area; it shows the hint of the control under
// the pointer, and starts over when the pointer moves onto another control.
void Win32Backend::update_hint(Native& n, const Control* c) {
    if (c == n.hinted) return;
    n.hinted = c;
    n.hint_text = c && c->show_hint() ? win::widen(c->hint()) : std::wstring();
    if (!n.tooltip && !n.hint_text.empty()) {
        n.tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, n.hwnd, nullptr,
                                    instance_, nullptr);
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_SUBCLASS;
        tool.hwnd = n.hwnd;
        tool.uId = 1;
        GetClientRect(n.hwnd, &tool.rect);
        tool.rect.right = 4096;
        tool.rect.bottom = 4096;
        tool.lpszText = LPSTR_TEXTCALLBACKW;
        SendMessageW(n.tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        SendMessageW(n.tooltip, TTM_SETMAXTIPWIDTH, 0, 400);
    }
    if (n.tooltip) {
        SendMessageW(n.tooltip, TTM_POP, 0, 0);
        SendMessageW(n.tooltip, TTM_ACTIVATE, n.hint_text.empty() ? FALSE : TRUE, 0);
    }
}

// ---- messages ----

LRESULT CALLBACK Win32Backend::window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* n = reinterpret_cast<Native*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_NCCREATE) {
        n = static_cast<Native*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        n->hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(n));
    }
    if (!n || !n->form) return DefWindowProcW(hwnd, msg, wp, lp);
    auto* self = static_cast<Win32Backend*>(&n->form->backend());
    return self->handle(*n, msg, wp, lp);
}

LRESULT Win32Backend::handle(Native& n, UINT msg, WPARAM wp, LPARAM lp) {
    Form& f = *n.form;
    switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(n.hwnd, &ps);
        paint(n, dc);
        EndPaint(n.hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetCapture(n.hwnd);
        f.mouse_down(to_units(GET_X_LPARAM(lp), n.dpi), to_units(GET_Y_LPARAM(lp), n.dpi));
        return 0;
    case WM_KEYDOWN:
        if (auto key = key_of(wp); key && f.key_down(*key)) return 0;
        break;
    case WM_CHAR:
        if (key_character(wp)) return 0;
        break;
    case WM_MOUSELEAVE:
        n.tracking_leave = false;
        update_hint(n, nullptr);
        f.mouse_leave();
        return 0;
    case WM_MOUSEMOVE: {
        const int x = to_units(GET_X_LPARAM(lp), n.dpi), y = to_units(GET_Y_LPARAM(lp), n.dpi);
        if (!n.tracking_leave) {
            TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, n.hwnd, 0};
            n.tracking_leave = TrackMouseEvent(&t) != FALSE;
        }
        update_hint(n, f.control_at(x, y));
        f.mouse_move(x, y, (wp & MK_LBUTTON) != 0);
        return 0;
    }
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        if (hdr->hwndFrom == n.tooltip && hdr->code == TTN_GETDISPINFOW) {
            auto* info = reinterpret_cast<NMTTDISPINFOW*>(lp);
            info->lpszText = n.hint_text.data();
            return 0;
        }
        break;
    }
    case WM_LBUTTONUP:
        if (GetCapture() == n.hwnd) ReleaseCapture();
        f.mouse_up(to_units(GET_X_LPARAM(lp), n.dpi), to_units(GET_Y_LPARAM(lp), n.dpi));
        return 0;
    case WM_MOUSEWHEEL: {
        POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        ScreenToClient(n.hwnd, &p);
        f.mouse_wheel(to_units(p.x, n.dpi), to_units(p.y, n.dpi), GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA);
        return 0;
    }
    case WM_VSCROLL: {
        HWND bar = reinterpret_cast<HWND>(lp);
        for (auto& [box, h] : n.scroll_bars) {
            if (h != bar) continue;
            SCROLLINFO si{sizeof si, SIF_ALL};
            GetScrollInfo(bar, SB_CTL, &si);
            int pos = box->scroll_top();
            switch (LOWORD(wp)) {
            case SB_LINEUP: pos -= kScrollLine; break;
            case SB_LINEDOWN: pos += kScrollLine; break;
            case SB_PAGEUP: pos -= static_cast<int>(si.nPage); break;
            case SB_PAGEDOWN: pos += static_cast<int>(si.nPage); break;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION: pos = si.nTrackPos; break;
            case SB_TOP: pos = 0; break;
            case SB_BOTTOM: pos = si.nMax; break;
            default: return 0;
            }
            f.scroll_to(*const_cast<Control*>(box), pos);
            return 0;
        }
        break;
    }
    case WM_SETCURSOR:
        if (LOWORD(lp) == HTCLIENT && reinterpret_cast<HWND>(wp) == n.hwnd) {
            POINT p;
            GetCursorPos(&p);
            ScreenToClient(n.hwnd, &p);
            Control* c = f.control_at(to_units(p.x, n.dpi), to_units(p.y, n.dpi));
            SetCursor(LoadCursorW(nullptr, c && c->cursor() == Cursor::hand ? IDC_HAND : IDC_ARROW));
            return TRUE;
        }
        break;
    case WM_TIMER:
        for (auto& [timer, id] : n.timer_ids)
            if (id == wp) {
                if (timer->running() && timer->on_timer) timer->on_timer();
                return 0;
            }
        return 0;
    case WM_CLOSE: f.close(); return 0;
    case WM_SIZE:
        // Only a sizeable border lets the player resize; the model's own changes come back here
        // with the size it already has. What moved is drawn again where it is now.
        if (f.border() == BorderStyle::sizeable && wp != SIZE_MINIMIZED && !n.syncing) {
            f.take_client_size({to_units(LOWORD(lp), n.dpi), to_units(HIWORD(lp), n.dpi)});
            InvalidateRect(n.hwnd, nullptr, FALSE);
        }
        return 0;
    case WM_GETMINMAXINFO: {
        const Size least = f.min_client_size();
        if (f.border() != BorderStyle::sizeable || least.width <= 0 || least.height <= 0) break;
        RECT r{0, 0, to_px(least.width, n.dpi), to_px(least.height, n.dpi)};
        AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(n.hwnd, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(n.hwnd, GWL_EXSTYLE)));
        reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = {r.right - r.left, r.bottom - r.top};
        return 0;
    }
    case WM_MEASUREITEM: {
        // A list whose lines break asks once per line as it is filled; fit_wrapped_lines sets them.
        auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
        if (m->CtlType != ODT_LISTBOX) break;
        m->itemHeight = static_cast<UINT>(to_px(16, n.dpi));
        return TRUE;
    }
    case WM_DRAWITEM: {
        auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        if (d->CtlType != ODT_LISTBOX) break;
        const Control* list = nullptr;
        for (auto& [control, h] : n.children)
            if (h == d->hwndItem) list = control;
        if (!list) break;
        const bool chosen = (d->itemState & ODS_SELECTED) != 0;
        FillRect(d->hDC, &d->rcItem, GetSysColorBrush(chosen ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        if (d->itemID < list->items().size()) {
            const std::wstring text = win::widen(list->items()[d->itemID]);
            HGDIOBJ old = SelectObject(d->hDC, font_of(list->font(), n.dpi));
            SetBkMode(d->hDC, TRANSPARENT);
            SetTextColor(d->hDC, GetSysColor(chosen ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            RECT r{d->rcItem.left + kLinePad, d->rcItem.top + kLinePad, d->rcItem.right - kLinePad, d->rcItem.bottom};
            DrawTextW(d->hDC, text.c_str(), static_cast<int>(text.size()), &r, DT_WORDBREAK | DT_NOPREFIX);
            SelectObject(d->hDC, old);
            // A hairline between the lines, so that where one ends shows.
            RECT rule{d->rcItem.left, d->rcItem.bottom - 1, d->rcItem.right, d->rcItem.bottom};
            if (!chosen) FillRect(d->hDC, &rule, brush_of({225, 228, 234}));
        }
        if (d->itemState & ODS_FOCUS) DrawFocusRect(d->hDC, &d->rcItem);
        return TRUE;
    }
    case WM_MOVE: {
        // The system moved the window (keyboard, another program): the model follows.
        RECT r;
        GetWindowRect(n.hwnd, &r);
        f.set_position(to_units(r.left, n.dpi), to_units(r.top, n.dpi));
        return 0;
    }
    case 0x02E0: {  // WM_DPICHANGED: moved onto a monitor of another DPI, or its DPI changed
        n.dpi = HIWORD(wp) ? HIWORD(wp) : n.dpi;
        const RECT* suggested = reinterpret_cast<const RECT*>(lp);
        f.set_position(to_units(suggested->left, n.dpi), to_units(suggested->top, n.dpi));
        sync_window(n);
        for (auto& owned : f.controls())
            if (is_native_child(owned->kind())) sync_child(n, *owned);
        sync_scroll_bars(n);
        InvalidateRect(n.hwnd, nullptr, FALSE);
        return 0;
    }
    case WM_COMMAND: {
        HWND child = reinterpret_cast<HWND>(lp);
        for (auto& [control, h] : n.children) {
            if (h != child) continue;
            auto* c = const_cast<Control*>(control);
            const WORD code = HIWORD(wp);
            // What the user changed is taken over and told; the model's own changes, which the
            // native control reports as well, already match it and are not told again.
            auto changed = [c] {
                if (c->on_change) ClickHandler(c->on_change)(*c);
            };
            auto clicked = [c] {
                if (c->on_click) ClickHandler(c->on_click)(*c);
            };
            // A list tells of a click on the line already chosen too, and an open drop-down list
            // of every line passed over and then, closing, of what it settled on.
            auto chose = [&](int line) {
                if (line == c->selected()) return;
                c->take_selection(line);
                changed();
            };
            switch (c->kind()) {
            case ControlKind::edit:
                if (code == EN_CHANGE) {
                    const std::wstring text = window_text(child);
                    std::wstring had = win::widen(c->caption());
                    if (c->multi_line()) had = native_lines(had);
                    c->take_typed_text(win::narrow(c->multi_line() ? model_lines(text) : text));
                    if (text != had) changed();
                }
                break;
            case ControlKind::check_box:
                if (code == BN_CLICKED) {
                    c->set_checked(SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED);
                    clicked();
                    changed();
                }
                break;
            case ControlKind::button:
                if (code == BN_CLICKED) clicked();
                break;
            case ControlKind::list_box:
                if (code == LBN_SELCHANGE)
                    chose(static_cast<int>(SendMessageW(child, LB_GETCURSEL, 0, 0)));
                else if (code == LBN_DBLCLK)
                    clicked();
                break;
            case ControlKind::combo_box:
                if (code == CBN_SELCHANGE || code == CBN_CLOSEUP)
                    chose(static_cast<int>(SendMessageW(child, CB_GETCURSEL, 0, 0)));
                break;
            default: break;
            }
            return 0;
        }
        break;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN: {
        HWND child = reinterpret_cast<HWND>(lp);
        for (auto& [control, h] : n.children)
            if (h == child) {
                // A disabled control keeps the system's greyed colours; only a push button asks
                // for a button's.
                if (!control->enabled() || (msg == WM_CTLCOLORBTN) != (control->kind() == ControlKind::button)) break;
                HDC dc = reinterpret_cast<HDC>(wp);
                // Round a push button's face: the form.
                const Color back = msg == WM_CTLCOLORBTN ? f.color() : control->color();
                SetTextColor(dc, colorref(control->font().color));
                SetBkColor(dc, colorref(back));
                return reinterpret_cast<LRESULT>(brush_of(back));
            }
        break;
    }
    case WM_DROPFILES: {
        auto drop = reinterpret_cast<HDROP>(wp);
        std::vector<std::string> paths;
        const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            const UINT len = DragQueryFileW(drop, i, nullptr, 0);
            std::wstring path(len + 1, L'\0');
            path.resize(DragQueryFileW(drop, i, path.data(), len + 1));
            if (!path.empty()) paths.push_back(win::narrow(path));
        }
        POINT p{};
        DragQueryPoint(drop, &p);
        DragFinish(drop);
        f.drop_files(paths, to_units(p.x, n.dpi), to_units(p.y, n.dpi));
        return 0;
    }
    default: break;
    }
    return DefWindowProcW(n.hwnd, msg, wp, lp);
}

// The wheel over a native child belongs to the window: it scrolls what has the focus there.
LRESULT CALLBACK Win32Backend::wheel_to_parent_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
    if (msg == WM_MOUSEWHEEL) return SendMessageW(GetParent(hwnd), msg, wp, lp);
    return DefSubclassProc(hwnd, msg, wp, lp);
}

namespace {

// Enter and Escape that a native control needs itself: a multi-line edit box breaks its line with
// Enter, and an open drop-down list closes with either (taking the line or not).
bool keeps_own_key(const Control& c, HWND hwnd, WPARAM key) {
    if (key != VK_RETURN && key != VK_ESCAPE) return false;  // the characters have the keys' codes
    if (c.kind() == ControlKind::edit) return c.multi_line() && key == VK_RETURN;
    if (c.kind() == ControlKind::combo_box) return SendMessageW(hwnd, CB_GETDROPPEDSTATE, 0, 0) != 0;
    return false;
}

}  // namespace

LRESULT CALLBACK Win32Backend::child_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
    auto* c = reinterpret_cast<Control*>(data);
    switch (msg) {
    case WM_MOUSEWHEEL:
        // A list or a text of several lines scrolls itself; elsewhere the wheel is the window's.
        if (c->kind() == ControlKind::list_box || (c->kind() == ControlKind::edit && c->multi_line())) break;
        return SendMessageW(GetParent(hwnd), msg, wp, lp);
    case WM_KEYDOWN:
        // Tab, Enter and Escape belong to the window, not to the text being typed.
        if (keeps_own_key(*c, hwnd, wp)) break;
        if (wp == VK_TAB || wp == VK_RETURN || wp == VK_ESCAPE) {
            if (auto key = key_of(wp)) c->form().key_down(*key);
            return 0;
        }
        break;
    case WM_CHAR:
        if (key_character(wp) && !keeps_own_key(*c, hwnd, wp)) return 0;
        if (c->kind() == ControlKind::combo_box && wp >= 0x20) {
            // Letters typed in a row (less than a second apart) find the first line they begin, as
            // a name is typed; a letter that begins none starts the search again.
            auto& self = *static_cast<Win32Backend*>(&c->form().backend());
            const DWORD now = GetTickCount();
            if (self.typed_in_ != c || now - self.typed_at_ > 1000) self.typed_.clear();
            self.typed_in_ = c;
            self.typed_at_ = now;
            self.typed_ += static_cast<wchar_t>(wp);
            int line = c->item_with_prefix(win::narrow(self.typed_));
            if (line < 0) {
                self.typed_.assign(1, static_cast<wchar_t>(wp));
                line = c->item_with_prefix(win::narrow(self.typed_));
            }
            if (line >= 0 && line != c->selected()) {
                SendMessageW(hwnd, CB_SETCURSEL, static_cast<WPARAM>(line), 0);
                c->take_selection(line);
                if (c->on_change) ClickHandler(c->on_change)(*c);
            }
            return 0;
        }
        break;
    case WM_LBUTTONDOWN: {
        const int dpi = window_dpi(hwnd);
        c->form().child_mouse_down(*c, to_units(GET_X_LPARAM(lp), dpi), to_units(GET_Y_LPARAM(lp), dpi));
        break;
    }
    case WM_MOUSEMOVE: {
        const int dpi = window_dpi(hwnd);
        c->form().child_mouse_move(*c, to_units(GET_X_LPARAM(lp), dpi), to_units(GET_Y_LPARAM(lp), dpi),
                                   (wp & MK_LBUTTON) != 0);
        break;
    }
    default: break;
    }
    return DefSubclassProc(hwnd, msg, wp, lp);
}

}  // namespace mv::ui::win32
