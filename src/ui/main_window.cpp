#include "ui/main_window.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/diagnostics.h"
#include "base/site.h"
#include "ui/preview_window.h"
#include "ui/skin.h"

namespace mv::ui {

namespace {

// A font of the designed layout as the table writes it (a Font holds its family as a string).
struct Face {
    const char* family = nullptr;  // none: the control keeps the form's font
    int height = 0;
    bool bold = false;
    Color color = colors::black;
    operator Font() const { return {family, height, bold, color}; }
};

constexpr Face arial(int height, bool bold, Color color = colors::black) { return {"Arial", height, bold, color}; }
constexpr Face comic(int height) { return {"Comic Sans MS", height, true, colors::black}; }

constexpr const char* kDesignedEditText = "C:\\Program files\\Grand Theft Auto - San Andreas\\";
constexpr const char* kDesignedModelName = "Admiral";
constexpr const char* kDesignedModName = "Mersedes-Benz 450SEL 6.9 AMG (W116)";

constexpr const char* kEllipsis = "\xE2\x80\xA6";  // U+2026

// The credits block: a light panel in the free space right of the path box and above the
// installation type, wide enough for typical names and addresses; the texts keep an inset from
// its edges and run in rows of 16 pixels.
constexpr Rect kCreditsBlock{400, 422, 391, 101};
constexpr int kCreditsInset = 12, kCreditsFirstRow = 10, kCreditsRow = 16;
// In the name and model panel, the model's picture frame starts this far below the panel's top;
// the name lies in the strip above it.
constexpr int kNameStrip = 16;
constexpr int kFrameInset = 8;  // from a panel's left or right edge to its text

// The skin's panels (art/make-skin.sh) inside their one-pixel edges: the content panel, the
// folder and finished-screen panel at the bottom left, the type panel at the bottom right. A text
// keeps inside the panel it lies on.
constexpr Rect kContentPanel{271, 7, 361, 391};
constexpr Rect kLowerLeftPanel{13, 455, 380, 111};
constexpr Rect kLowerRightPanel{401, 547, 389, 49};
// The notice: in the mod's panel below the description's box (160 to 297), to the panel's lower
// edge; it moves up where the description's text ends higher. Dark amber on the light panel.
constexpr Rect kNoticeArea{288, 301, 329, 93};
constexpr Face kNoticeFont{"Arial", 14, true, {150, 72, 0}};
// Texts are never made smaller than this (pixels, the font's height).
constexpr int kSmallestFont = 10;
// A skinned button's caption keeps this far from the button's left and right ends.
constexpr int kButtonPadding = 4;

Font smaller(Font f) {
    f.height += f.height < 0 ? 1 : -1;
    return f;
}
int font_size(const Font& f) { return f.height < 0 ? -f.height : f.height; }

// The text as it fits into `width` pixels: whole, or cut after as many characters as leave room
// for an ellipsis (blanks before the ellipsis dropped).
std::string fit_text(Backend& backend, const Font& font, const std::string& text, int width) {
    if (backend.measure_text(font, text).width <= width) return text;
    std::vector<std::size_t> starts;  // where each character (code point) begins
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    auto cut = [&](std::size_t n) {
        std::string s = text.substr(0, n < starts.size() ? starts[n] : text.size());
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s + kEllipsis;
    };
    std::size_t fits = 0, too_wide = starts.size();  // the whole text is too wide
    while (fits + 1 < too_wide) {
        std::size_t mid = (fits + too_wide) / 2;
        (backend.measure_text(font, cut(mid)).width <= width ? fits : too_wide) = mid;
    }
    return cut(fits);
}

// A label's whole text: a text an earlier layout shortened is kept whole in the label's hint.
std::string whole_text(const Control& c) { return c.show_hint() ? c.hint() : c.caption(); }

// Shows the text in the label, shortened to the label's width if need be, whole in its hint then.
void show_fitted(Backend& backend, Control& c, const std::string& whole) {
    std::string shown = fit_text(backend, c.font(), whole, c.bounds().width);
    c.set_caption(shown);
    if (shown != whole)
        c.set_hint(whole, true);
    else
        c.set_hint("", false);
}

constexpr Face kEditFont{"MS Sans Serif", -11, true, colors::black};

// What a row of the layout makes: one control of the model, a skinned button (its highlight,
// normal picture and caption: Image_<name>2, Image_<name>, Label_<name>) or the holders of the
// sixteen shadow tiles (i1 to i16).
enum class Piece { image, label, edit, check_box, button, shadow_tiles };

// How a control of the layout answers the pointer: not at all (or by handlers bound later), as the
// window's surface (Image1MouseDown and Image1MouseMove, which also bring a shown preview forward
// and put out a lit button), as a drag handle (MouseDown and MouseMove), or as a drag handle that
// puts out a lit button the pointer comes from (MouseDown and Image1MouseMove).
enum class Pointer { none, surface, drag, drag_unlighting };

// A control's settings beyond the defaults, or-ed together.
namespace look {
constexpr unsigned hidden = 1u << 0;
constexpr unsigned auto_size = 1u << 1;
constexpr unsigned word_wrap = 1u << 2;
constexpr unsigned centred_text = 1u << 3;  // across and down
constexpr unsigned stretch = 1u << 4;
constexpr unsigned center = 1u << 5;  // the picture in the middle
constexpr unsigned proportional = 1u << 6;
constexpr unsigned hand = 1u << 7;
constexpr unsigned checked = 1u << 8;
}  // namespace look

struct LayoutRow {
    const char* name;
    Piece piece;
    Rect bounds;  // an auto-sized label's: where it starts; a skinned button's: its pictures'
    Control* MainControls::*member = nullptr;
    Face font{};
    const char* caption = nullptr;
    const char* picture = nullptr;  // of the skin; a skinned button's normal one ("_hot": its highlight)
    unsigned look = 0;
    Pointer pointer = Pointer::none;
    ButtonId button = ButtonId::exit;  // a skinned button's
    Rect caption_bounds{};             // a skinned button's caption
};

constexpr int kCreditsLeft = kCreditsBlock.left + kCreditsInset;
constexpr int kCreditsTop = kCreditsBlock.top + kCreditsFirstRow;
constexpr Rect credits_row(int r) { return {kCreditsLeft, kCreditsTop + kCreditsRow * r, 0, 0}; }
constexpr Face kCredit = arial(15, true), kCreditLink = arial(15, true, colors::hot_light);

// TForm1 as designed, in z-order from the bottom.
constexpr LayoutRow kMainLayout[] = {
    // The skin's pictures.
    {.name = "Image1", .piece = Piece::image, .bounds = {0, 0, 800, 600}, .picture = "background",
     .pointer = Pointer::surface},
    {.name = "Image9", .piece = Piece::image, .bounds = {792, 0, 172, 600}, .member = &MainControls::Image9,
     .picture = "gallery", .pointer = Pointer::surface},
    {.name = "Image_zm_podlogka", .piece = Piece::image, .bounds = {278, 12, 345, 145},
     .member = &MainControls::Image_zm_podlogka, .picture = "name_model_panel", .pointer = Pointer::surface},
    {.name = "Image_nazv_podlogka", .piece = Piece::image, .bounds = {278, 12, 337, 41},
     .member = &MainControls::Image_nazv_podlogka, .picture = "name_panel", .look = look::hidden,
     .pointer = Pointer::drag},
    {.name = "Image_zam_model", .piece = Piece::image, .bounds = {414, 29, 204, 125},
     .member = &MainControls::Image_zam_model, .pointer = Pointer::drag},
    // The skin's credits panel, drawn across the whole block.
    {.name = "ImagePodlogka", .piece = Piece::image, .bounds = kCreditsBlock, .member = &MainControls::ImagePodlogka,
     .picture = "credits_panel", .look = look::stretch, .pointer = Pointer::drag},
    {.name = "Image2", .piece = Piece::image, .bounds = {24, 496, 297, 33}, .member = &MainControls::Image2,
     .picture = "path_frame", .look = look::center, .pointer = Pointer::surface},
    {.name = "i", .piece = Piece::shadow_tiles, .bounds = {}},

    // The mod's texts.
    {.name = "Label_mode_name", .piece = Piece::label, .bounds = {292, 16, 297, 18},
     .member = &MainControls::Label_mode_name, .font = arial(18, true), .caption = kDesignedModName,
     .pointer = Pointer::drag},
    {.name = "Label16", .piece = Piece::label, .bounds = {288, 37, 137, 18}, .member = &MainControls::Label16,
     .font = arial(18, true), .look = look::centred_text, .pointer = Pointer::drag_unlighting},
    {.name = "Label_model_name", .piece = Piece::label, .bounds = {288, 61, 137, 18},
     .member = &MainControls::Label_model_name, .font = arial(18, true, colors::hot_light),
     .caption = kDesignedModelName, .look = look::centred_text, .pointer = Pointer::drag_unlighting},
    {.name = "Label_mode_description", .piece = Piece::label, .bounds = {288, 160, 329, 137},
     .member = &MainControls::Label_mode_description, .font = arial(15, true, colors::dark_shadow),
     .look = look::word_wrap, .pointer = Pointer::drag},
    {.name = "Label_notice", .piece = Piece::label, .bounds = kNoticeArea, .member = &MainControls::Label_notice,
     .font = kNoticeFont, .look = look::word_wrap | look::hidden, .pointer = Pointer::drag},

    // The credits: captions, then values (set_label_auto_size places the values after their captions).
    {.name = "Label9", .piece = Piece::label, .bounds = credits_row(0), .member = &MainControls::Label9,
     .font = kCredit, .look = look::auto_size, .pointer = Pointer::drag},
    {.name = "Label10", .piece = Piece::label, .bounds = credits_row(1), .member = &MainControls::Label10,
     .font = kCredit, .caption = "E-mail:", .look = look::auto_size, .pointer = Pointer::drag},
    {.name = "Label11", .piece = Piece::label, .bounds = credits_row(2), .member = &MainControls::Label11,
     .font = kCredit, .look = look::auto_size, .pointer = Pointer::drag},
    {.name = "Label3", .piece = Piece::label, .bounds = credits_row(3), .member = &MainControls::Label3,
     .font = kCredit, .look = look::auto_size, .pointer = Pointer::drag},
    {.name = "Label4", .piece = Piece::label, .bounds = credits_row(4), .member = &MainControls::Label4,
     .font = kCredit, .look = look::auto_size, .pointer = Pointer::drag},
    {.name = "Label_author", .piece = Piece::label, .bounds = credits_row(0), .member = &MainControls::Label_author,
     .font = kCreditLink, .look = look::auto_size | look::hand, .pointer = Pointer::drag},
    {.name = "Label_email", .piece = Piece::label, .bounds = credits_row(1), .member = &MainControls::Label_email,
     .font = kCredit, .look = look::auto_size, .pointer = Pointer::drag},
    {.name = "Label_site", .piece = Piece::label, .bounds = credits_row(2), .member = &MainControls::Label_site,
     .font = kCredit, .look = look::auto_size, .pointer = Pointer::drag},
    {.name = "Label_converter", .piece = Piece::label, .bounds = credits_row(3),
     .member = &MainControls::Label_converter, .font = kCredit, .look = look::auto_size, .pointer = Pointer::drag},
    {.name = "Label_uploader", .piece = Piece::label, .bounds = credits_row(4), .member = &MainControls::Label_uploader,
     .font = kCreditLink, .look = look::auto_size | look::hand, .pointer = Pointer::drag},

    // The folder line and the path box, the finished screen's text, the version and the site.
    {.name = "Label1", .piece = Piece::label, .bounds = {32, 472, 0, 0}, .member = &MainControls::Label1,
     .font = arial(15, true), .look = look::auto_size, .pointer = Pointer::drag},
    {.name = "Label2", .piece = Piece::label, .bounds = {24, 464, 0, 0}, .member = &MainControls::Label2,
     .font = arial(16, true), .look = look::auto_size | look::hidden, .pointer = Pointer::drag},
    {.name = "Edit1", .piece = Piece::edit, .bounds = {40, 504, 265, 17}, .member = &MainControls::Edit1,
     .font = kEditFont, .caption = kDesignedEditText, .pointer = Pointer::surface},
    {.name = "Label7", .piece = Piece::label, .bounds = {648, 560, 0, 0}, .member = &MainControls::Label7,
     .font = arial(16, false, colors::inactive_caption_text), .caption = kVersionCaption, .look = look::auto_size,
     .pointer = Pointer::drag},
    // Its caption, the site's address, is set as the layout is built.
    {.name = "Label8", .piece = Piece::label, .bounds = {648, 576, 0, 0}, .member = &MainControls::Label8,
     .font = arial(16, false, colors::hot_light), .look = look::auto_size | look::hand, .pointer = Pointer::drag},

    // The extras offered after installation.
    {.name = "CheckBoxToolbar", .piece = Piece::check_box, .bounds = {48, 480, 17, 17},
     .member = &MainControls::CheckBoxToolbar, .look = look::checked | look::hidden},
    {.name = "LabelToolbar", .piece = Piece::label, .bounds = {72, 480, 0, 0}, .member = &MainControls::LabelToolbar,
     .font = arial(16, true), .look = look::auto_size | look::hidden, .pointer = Pointer::drag},
    {.name = "CheckBoxFavorites", .piece = Piece::check_box, .bounds = {48, 496, 17, 17},
     .member = &MainControls::CheckBoxFavorites, .look = look::checked | look::hidden},
    {.name = "LabelFavorites", .piece = Piece::label, .bounds = {72, 496, 0, 0},
     .member = &MainControls::LabelFavorites, .font = arial(16, true), .look = look::auto_size | look::hidden,
     .pointer = Pointer::drag},
    {.name = "CheckBoxDesktop", .piece = Piece::check_box, .bounds = {48, 512, 17, 17},
     .member = &MainControls::CheckBoxDesktop, .look = look::checked | look::hidden},
    {.name = "LabelDesktop", .piece = Piece::label, .bounds = {72, 512, 0, 0}, .member = &MainControls::LabelDesktop,
     .font = arial(16, true), .look = look::auto_size | look::hidden, .pointer = Pointer::surface},
    {.name = "Label_about_toolbar", .piece = Piece::label, .bounds = {72, 480, 0, 0},
     .member = &MainControls::Label_about_toolbar, .font = arial(16, true), .look = look::auto_size | look::hidden,
     .pointer = Pointer::drag},

    // The installation-type switch, inside the type panel (547 to 595): the button's bottom edge
    // clear of the window's.
    {.name = "Label_install_type_text", .piece = Piece::label, .bounds = {504, 550, 0, 0},
     .member = &MainControls::Label_install_type_text, .font = arial(15, true), .look = look::auto_size,
     .pointer = Pointer::drag},
    {.name = "install_type", .piece = Piece::button, .bounds = {512, 569, 121, 26}, .font = comic(-13),
     .picture = "button_type", .button = ButtonId::install_type, .caption_bounds = {512, 569, 121, 26}},
    {.name = "CheckBox_install_type", .piece = Piece::check_box, .bounds = {406, 574, 17, 17},
     .member = &MainControls::CheckBox_install_type, .look = look::hidden},
    {.name = "Label_install_type_save", .piece = Piece::label, .bounds = {424, 574, 0, 0},
     .member = &MainControls::Label_install_type_save, .font = arial(15, true),
     .look = look::auto_size | look::hidden | look::hand},

    // The other skinned buttons.
    {.name = "exit", .piece = Piece::button, .bounds = {720, 16, 57, 25}, .font = comic(-12), .picture = "button_small",
     .button = ButtonId::exit, .caption_bounds = {720, 17, 57, 26}},
    {.name = "browse", .piece = Piece::button, .bounds = {320, 500, 57, 25}, .font = comic(-13),
     .picture = "button_small", .button = ButtonId::browse, .caption_bounds = {320, 500, 57, 26}},
    {.name = "finish", .piece = Piece::button, .bounds = {120, 532, 97, 25}, .font = comic(-13),
     .picture = "button_wide", .button = ButtonId::finish, .caption_bounds = {120, 532, 97, 26}},
    {.name = "button_change", .piece = Piece::button, .bounds = {307, 87, 97, 25}, .font = comic(-13),
     .picture = "button_wide", .button = ButtonId::change, .caption_bounds = {307, 87, 97, 26}},

    // The flags, one shown at a time.
    {.name = "flag_ru", .piece = Piece::image, .bounds = {0, 584, 25, 17}, .member = &MainControls::flag_ru,
     .picture = "flag_ru", .look = look::stretch | look::hand | look::hidden},
    {.name = "flag_en", .piece = Piece::image, .bounds = {0, 584, 25, 17}, .member = &MainControls::flag_en,
     .picture = "flag_en", .look = look::stretch | look::hand | look::hidden},
    {.name = "flag_fr", .piece = Piece::image, .bounds = {0, 584, 25, 17}, .member = &MainControls::flag_fr,
     .picture = "flag_fr", .look = look::stretch | look::hand | look::hidden},
    {.name = "flag_de", .piece = Piece::image, .bounds = {0, 583, 25, 17}, .member = &MainControls::flag_de,
     .picture = "flag_de", .look = look::stretch | look::hand | look::hidden},

    // The gallery: four picture slots and the arrows with their highlights.
    {.name = "Image_thumb1", .piece = Piece::image, .bounds = {817, 40, 115, 115},
     .member = &MainControls::Image_thumb1, .look = look::center | look::proportional | look::hand},
    {.name = "Image_thumb2", .piece = Piece::image, .bounds = {817, 175, 115, 115},
     .member = &MainControls::Image_thumb2, .look = look::center | look::proportional | look::hand},
    {.name = "Image_thumb3", .piece = Piece::image, .bounds = {817, 310, 115, 115},
     .member = &MainControls::Image_thumb3, .look = look::center | look::proportional | look::hand},
    {.name = "Image_thumb4", .piece = Piece::image, .bounds = {817, 445, 115, 115},
     .member = &MainControls::Image_thumb4, .look = look::center | look::proportional | look::hand},
    {.name = "Image_arrow_up2", .piece = Piece::image, .bounds = {857, 8, 35, 33},
     .member = &MainControls::Image_arrow_up2, .picture = "arrow_up_hot", .look = look::center | look::hand},
    {.name = "Image_arrow_up", .piece = Piece::image, .bounds = {857, 8, 35, 33},
     .member = &MainControls::Image_arrow_up, .picture = "arrow_up", .look = look::center | look::hand},
    {.name = "Image_arrow_down2", .piece = Piece::image, .bounds = {857, 560, 35, 33},
     .member = &MainControls::Image_arrow_down2, .picture = "arrow_down_hot", .look = look::center | look::hand},
    {.name = "Image_arrow_down", .piece = Piece::image, .bounds = {857, 560, 35, 33},
     .member = &MainControls::Image_arrow_down, .picture = "arrow_down", .look = look::center | look::hand},
};

// How a control answers the pointer (see Pointer).
void bind_pointer(MainWindow& w, Control& c, Pointer pointer) {
    if (pointer == Pointer::none) return;
    if (pointer == Pointer::surface)
        c.on_mouse_down = [&w](Control& s, const MouseEvent& e) { w.Image1MouseDown(s, e); };
    else
        c.on_mouse_down = [&w](Control& s, const MouseEvent& e) { w.MouseDown(s, e); };
    if (pointer == Pointer::drag)
        c.on_mouse_move = [&w](Control& s, const MouseEvent& e) { w.MouseMove(s, e); };
    else
        c.on_mouse_move = [&w](Control& s, const MouseEvent& e) { w.Image1MouseMove(s, e); };
}

// One control of the layout, made from its row.
Control& make_control(MainWindow& w, const LayoutRow& row) {
    constexpr ControlKind kinds[] = {ControlKind::image, ControlKind::label, ControlKind::edit, ControlKind::check_box};
    Control& c = w.add(row.name, kinds[static_cast<int>(row.piece)], row.bounds);
    if (row.font.family) c.set_font(row.font);
    if (row.look & look::auto_size) c.set_auto_size(true);
    if (row.piece == Piece::edit) {
        // The path box is opaque white, and its hint is on (it holds the folder the player chose).
        c.set_transparent(false);
        c.set_color(colors::white);
    }
    if (row.piece == Piece::check_box) c.set_color(colors::skin_panel);  // they lie on the light panels
    if (row.caption) c.set_caption(row.caption);
    if (row.piece == Piece::edit) c.set_hint("", true);
    if (row.picture) c.set_picture(w.backend().skin_picture(row.picture));
    if (row.look & look::word_wrap) c.set_word_wrap(true);
    if (row.look & look::centred_text) {
        c.set_alignment(Align::center);
        c.set_vertical_center(true);
    }
    if (row.look & look::stretch) c.set_stretch(true);
    if (row.look & look::center) c.set_center(true);
    if (row.look & look::proportional) c.set_proportional(true);
    if (row.look & look::hand) c.set_cursor(Cursor::hand);
    if (row.look & look::checked) c.set_checked(true);
    if (row.look & look::hidden) c.hide();
    bind_pointer(w, c, row.pointer);
    return c;
}

}  // namespace

std::string site_caption() {
    std::string s(site_address());
    for (const char* scheme : {"https://", "http://"})
        if (s.rfind(scheme, 0) == 0) s.erase(0, std::string(scheme).size());
    if (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

ShadowPlacement shadow_geometry(Rect box, int pw, int ph) {
    ShadowPlacement p;
    if (pw <= 0 || ph <= 0 || box.width <= 0 || box.height <= 0) return p;
    const double W = box.width, H = box.height;
    const double a = static_cast<double>(pw) / ph;
    const double d = W / H;
    int e = 0, f = 0;
    // The margins of the picture scaled into the box with its proportions kept, rounded up.
    if (a > d)
        f = static_cast<int>(std::ceil(H * 0.5 - H * d / (a * 2)));
    else
        e = static_cast<int>(std::ceil(W * 0.5 - W * a / (d * 2)));
    const int L = box.left + e, T = box.top + f, R = box.left + box.width - e, B = box.top + box.height - f;
    const int w = box.width - 2 * e, h = box.height - 2 * f;
    // The stretched edges never get a negative length, even round a picture a few pixels small.
    const int across = std::max(0, w - 10), down = std::max(0, h - 10), down_right = std::max(0, h - 11);
    p.shown = true;
    p.pieces = {{
        {L - 4, T - 4, 4, 4},
        {L, T - 4, 6, 4},
        {L + 6, T - 4, across, 4},
        {R - 4, T - 4, 4, 4},
        {R, T - 4, 6, 4},
        {L - 4, T, 4, 6},
        {R, T, 6, 6},
        {L - 4, T + 6, 4, down},
        {R, T + 6, 6, down_right},
        {L - 4, B - 4, 4, 4},
        {R, B - 5, 6, 5},
        {L - 4, B, 4, 6},
        {L, B, 6, 6},
        {L + 6, B, across, 6},
        {R - 4, B, 4, 6},
        {R, B, 6, 6},
    }};
    return p;
}

static bool stretched_piece(int n) { return n == 3 || n == 8 || n == 9 || n == 14; }

MainWindow::MainWindow(Backend& backend, InstallerState& state, LanguageAccess language, ShadowPieces& shadows)
    : Form(backend, "TForm1", "Form1", kMainClient), state_(state), language_(std::move(language)),
      shadows_(shadows) {
    set_caption("Marvenko mode installer");
    set_border(BorderStyle::none);
    set_color(colors::key);
    set_transparent_color(true);
    set_font({"MS Sans Serif", -11, false, colors::black});
    build_layout();
    // The designed caption is a catalogue row's: the window's choice until a package names its own.
    chosen_model_ = ChosenModel::named(kDesignedModelName);
    center_on_desktop();
}

SkinnedButton& MainWindow::make_button(ButtonId id, const std::string& prefix, Rect pictures, Rect caption,
                                       const std::string& picture, int font_height) {
    SkinnedButton& b = buttons_[static_cast<int>(id)];
    b.highlight = &add("Image_" + prefix + "2", ControlKind::image, pictures);
    b.normal = &add("Image_" + prefix, ControlKind::image, pictures);
    b.highlight->set_picture(backend().skin_picture(picture + "_hot"));
    b.normal->set_picture(backend().skin_picture(picture));
    b.label = &add("Label_" + prefix, ControlKind::label, caption);
    b.label->set_font(comic(font_height));
    b.label->set_alignment(Align::center);
    b.label->set_vertical_center(true);
    for (Control* c : {b.highlight, b.normal, b.label}) {
        c->set_center(true);
        c->set_cursor(Cursor::hand);
    }
    return b;
}

void MainWindow::build_layout() {
    for (const LayoutRow& row : kMainLayout) {
        if (row.piece == Piece::button) {
            make_button(row.button, row.name, row.bounds, row.caption_bounds, row.picture, row.font.height);
        } else if (row.piece == Piece::shadow_tiles) {
            // Their holders lie outside the client area, eight to a row.
            for (int n = 1; n <= 16; ++n) {
                const int i = n - 1;
                MV_IGNORE_WRESTRICT_BEGIN
                Control& tile = add(row.name + std::to_string(n), ControlKind::image,
                                    {1024 + 24 * (i % 8), 32 * (i / 8), 25, 25});
                MV_IGNORE_WRESTRICT_END
                layout_.shadow_tiles[static_cast<std::size_t>(i)] = &tile;
                const ShadowTile& t = shadow_tile(n);
                tile.set_picture(backend().make_picture(t.width, t.height, shadow_tile_pixels(n)));
            }
        } else {
            Control& c = make_control(*this, row);
            if (row.member) layout_.*row.member = &c;
        }
    }
    layout_.Label8->set_caption(site_caption());

    auto hover = [this](ButtonId id) { return [this, id](Control&, const MouseEvent&) { start_hover(id); }; };
    button(ButtonId::exit).label->on_mouse_move = hover(ButtonId::exit);
    button(ButtonId::browse).label->on_mouse_move = hover(ButtonId::browse);
    button(ButtonId::finish).label->on_mouse_move = hover(ButtonId::finish);
    button(ButtonId::change).label->on_mouse_move = hover(ButtonId::change);
    button(ButtonId::change).normal->on_mouse_move = hover(ButtonId::change);
    button(ButtonId::install_type).label->on_mouse_move = hover(ButtonId::install_type);

    // A flag opens the language chooser.
    for (Control* flag : layout_.flags())
        flag->on_click = [this](Control&) {
            end_hovers();
            if (show_language_chooser) show_language_chooser();
        };

    bind_handlers();

    timer1_ = &add_timer("Timer1");
    timer1_->on_timer = [this] { SetTransparent(); };
    timer_center1_ = &add_timer("Timer_center1");
    timer_center1_->on_timer = [this] { SetTransparent_center1(); };
    timer_center2_ = &add_timer("Timer_center2");
    timer_center2_->on_timer = [this] { SetTransparent_center2(); };
    timer_notice_ = &add_timer("Timer_notice");
    timer_notice_->on_timer = [this] {
        timer_notice_->set_interval(0);
        show_notice();
    };
}

void MainWindow::attach_preview(int n, PreviewWindow& form) { (n == 2 ? form2_ : form4_) = &form; }

// ---- dragging and focus ----

void MainWindow::drag_by(int dx, int dy) {
    if (dx == 0 && dy == 0) return;
    move_by(dx, dy);
    // The previews follow whether they are shown or not, so they always open over the window.
    if (form2_) form2_->move_by(dx, dy);
    if (form4_) form4_->move_by(dx, dy);
}

void MainWindow::MouseDown(Control&, const MouseEvent& e) {
    x0_ = e.x;
    y0_ = e.y;
}

void MainWindow::MouseMove(Control&, const MouseEvent& e) {
    if (e.left_down) drag_by(e.x - x0_, e.y - y0_);
}

void MainWindow::Image1MouseDown(Control&, const MouseEvent& e) {
    if (progress_ && progress_->visible()) progress_->set_focus();
    x0_ = e.x;
    y0_ = e.y;
    if (!previews_fading()) focus_preview();
}

void MainWindow::Image1MouseMove(Control& sender, const MouseEvent& e) {
    end_hovers();
    MouseMove(sender, e);
}

// ---- hover ----

void MainWindow::start_hover(ButtonId id) {
    SkinnedButton& b = skinned_button(id);
    if (b.hover) return;
    // One button is lit at a time: straight from one onto the next, the first goes dark.
    for (SkinnedButton& other : buttons_)
        if (other.hover) {
            other.hover = false;
            other.normal->show();
            other.label->set_font_color(colors::black);
        }
    b.hover = true;
    b.normal->hide();
    b.label->set_font_color(colors::white);
}

void MainWindow::end_hovers() {
    for (SkinnedButton& b : buttons_) {
        if (!b.hover) continue;
        b.hover = false;
        b.normal->show();
        b.label->set_font_color(colors::black);
    }
    gallery_.end_hovers();
}

// ---- fades ----

void MainWindow::fade_tick(FadeState& f, Timer& t, Form& w) {
    if ((f.alpha < 255 && f.step == 16) || (f.step == -16 && f.alpha >= 0))
        f.alpha += f.step;
    else
        t.set_interval(0);
    w.set_layered(static_cast<std::uint8_t>(f.alpha & 0xFF));
}

// A fade-out reversed before its first tick goes from 15 straight to -1, never meeting 15 on
// the way; the end actions therefore take any opacity at or below 15 as the end of a fade-out.
static bool faded_out(const FadeState& f) { return f.step == -16 && f.alpha <= 15; }
static bool faded_in(const FadeState& f) { return f.step == 16 && f.alpha >= 255; }

void MainWindow::SetTransparent() {
    fade_tick(fade_, *timer1_, *this);
    if (faded_out(fade_)) backend().exit_process(1);
}

void MainWindow::SetTransparent_center1() {
    if (!form2_) return;
    fade_tick(fade_center1_, *timer_center1_, *form2_);
    if (faded_in(fade_center1_) && form4_) form4_->close();
    if (faded_out(fade_center1_)) form2_->close();
}

void MainWindow::SetTransparent_center2() {
    if (!form4_) return;
    fade_tick(fade_center2_, *timer_center2_, *form4_);
    if (faded_in(fade_center2_) && form2_) form2_->close();
    if (faded_out(fade_center2_)) form4_->close();
}

void MainWindow::start_fade_in() {
    set_layered(static_cast<std::uint8_t>(fade_.alpha & 0xFF));
    timer1_->set_interval(kFadeInterval);
}

void MainWindow::start_fade_out() {
    fade_.step = -fade_.step;
    timer1_->set_interval(kFadeInterval);
}

void MainWindow::Label_exitClick() {
    button(ButtonId::browse).label->on_click = nullptr;
    start_fade_out();
}

// ---- shadow frames ----

void MainWindow::set_shadow(Control& image, int frame, Form*) {
    const Picture& pic = image.picture();
    ShadowPlacement p = shadow_geometry(image.bounds(), pic ? pic->width() : 0, pic ? pic->height() : 0);
    for (int n = 1; n <= 16; ++n) {
        Control* piece = shadows_.at(n, frame);
        if (!piece) continue;
        piece->set_picture(layout_.shadow_tiles[static_cast<std::size_t>(n - 1)]->picture());
        piece->set_overlay(true);
        piece->set_stretch(stretched_piece(n));
        piece->set_bounds(p.pieces[n - 1]);
        piece->set_visible(p.shown);
    }
}

void MainWindow::insert_shadow_controls() {
    for (int frame = 0; frame < 4; ++frame)
        for (int n = 1; n <= 16; ++n)
            shadows_.at(n, frame) = &add("shadow" + std::to_string(frame) + "_" + std::to_string(n),
                                         ControlKind::image, {});
}

void MainWindow::close_to_front(int n) {
    PreviewWindow* w = n == 2 ? form2_ : n == 4 ? form4_ : nullptr;
    if (!w) return;
    const PreviewControls& c = w->layout();
    for (Control* control : {c.Image_close2, c.Image_close, c.Label_close}) w->bring_to_front(*control);
}

// ---- languages ----

void MainWindow::set_main_button(MainButtonAction action) {
    main_action_ = action;
    Control& finish = *button(ButtonId::finish).label;
    switch (action) {
    case MainButtonAction::none: finish.on_click = nullptr; break;
    case MainButtonAction::install: finish.on_click = [this](Control&) { Image_install2_ruClick(); }; break;
    case MainButtonAction::manual_install: finish.on_click = [this](Control&) { Manual_install(); }; break;
    case MainButtonAction::finish: finish.on_click = [this](Control&) { Exit(); }; break;
    }
}

void MainWindow::change_language(unsigned index) {
    if (index >= 4) return;  // no such language: the table must never be indexed past its end
    language_index_ = index;
    if (language_.select) language_.select(index);

    const MainControls& c = layout_;
    const struct {
        Control* control;
        Text text;
    } captions[] = {{c.Label16, Text::replaces},
                    {c.Label1, Text::select_game_folder},
                    {c.Label9, Text::author},
                    {c.Label4, Text::uploader},
                    {c.Label3, Text::converter},
                    {c.Label11, Text::site},
                    {c.Label2, Text::installed},
                    {c.LabelToolbar, Text::toolbar},
                    {c.Label_about_toolbar, Text::more_info},
                    {c.LabelFavorites, Text::favorites},
                    {c.LabelDesktop, Text::desktop},
                    {button(ButtonId::change).label, Text::change},
                    {button(ButtonId::exit).label, Text::exit},
                    {button(ButtonId::browse).label, Text::browse}};
    for (auto& caption : captions) caption.control->set_caption(text(caption.text));
    // An uninstaller's finished screen reports the removal in whatever language is chosen on it.
    if (state_.install_mode == kUninstallerMode) c.Label2->set_caption(text(Text::removed));

    Control& finish = *button(ButtonId::finish).label;
    if (state_.install_stage == 1 && state_.install_mode == kUninstallerMode) {
        finish.set_caption(text(Text::remove));
        set_main_button(MainButtonAction::install);
    } else if (state_.install_stage == 1) {
        finish.set_caption(text(Text::install));
        if (state_.install_type == kAutomaticInstall) {
            c.Label1->set_caption(text(Text::select_game_folder));
            set_main_button(MainButtonAction::install);
        } else {
            c.Label1->set_caption(text(Text::select_manual_folder));
            set_main_button(MainButtonAction::manual_install);
        }
    } else if (state_.install_stage == 2) {
        finish.set_caption(text(Text::finish));
        set_main_button(MainButtonAction::finish);
        offer_toolbar();
    }

    c.Label_install_type_text->set_caption(text(Text::install_type));
    c.Label_install_type_save->set_caption(text(Text::remember));
    button(ButtonId::install_type).label->set_caption(text(state_.install_type == kAutomaticInstall ? Text::automatic : Text::manual));

    if (retitle_other_windows) retitle_other_windows();
    set_label_auto_size();
    for (PreviewWindow* p : {form2_, form4_})
        if (p) p->layout().Label_close->set_caption(text(Text::close));

    const std::array<Control*, 4> flags = c.flags();
    for (Control* f : flags) {
        f->hide();
        f->set_hint(text(Text::change_language), true);
    }
    flags[index]->show();
    fit_panel_texts();
    language_applied_ = true;
    if (recovery_pending_) recover_interrupted();
    show_notice();
}

// A label's text inside `area`: on one line at the designed font where it fits, else broken into
// lines where `lines` allows more than one, else a step smaller until it fits (down to the
// smallest font). The label starts at the area's left edge and keeps its top, or its bottom with
// `keep_bottom`.
// Returns the label's new bounds.
Rect MainWindow::fit_label(Control& c, const Font& designed, Rect area, int lines, bool keep_bottom) {
    Font font = designed;
    font.color = c.font().color;
    Backend& b = backend();
    const int bottom = c.bounds().bottom();
    for (;;) {
        const Size one = b.measure_text(font, c.caption());
        const bool smallest = font_size(font) <= kSmallestFont;
        if (one.width <= area.width || (smallest && lines <= 1)) {
            c.set_font(font);
            c.set_word_wrap(false);
            c.set_auto_size(true);
            break;
        }
        if (lines > 1) {
            const Size wrapped = b.measure_wrapped(font, c.caption(), area.width);
            const int line = one.height;
            if ((wrapped.height <= line * lines && wrapped.height <= area.height && wrapped.width <= area.width) ||
                smallest) {
                c.set_font(font);
                c.set_auto_size(false);
                c.set_word_wrap(true);
                c.set_bounds({area.left, c.bounds().top, area.width, wrapped.height});
                break;
            }
        }
        font = smaller(font);
    }
    Rect r = c.bounds();
    r.left = area.left;
    if (keep_bottom) r.top = bottom - r.height;
    r.top = std::max(r.top, area.top);
    if (r.bottom() > area.bottom()) r.top = std::max(area.top, area.bottom() - r.height);
    c.set_bounds(r);
    return c.bounds();
}

// A skinned button's caption in its button: the designed size where it fits, else smaller.
void MainWindow::fit_button_caption(const SkinnedButton& button, const Font& designed) {
    Control& label = *button.label;
    Font font = designed;
    font.color = label.font().color;
    while (font_size(font) > kSmallestFont &&
           backend().measure_text(font, label.caption()).width > label.bounds().width - 2 * kButtonPadding)
        font = smaller(font);
    label.set_font(font);
}

void MainWindow::fit_panel_texts() {
    const MainControls& c = layout_;
    for (Control* t : {c.Label1, c.Label2, c.LabelToolbar, c.Label_about_toolbar, c.LabelFavorites, c.LabelDesktop})
        t->set_frame(kLowerLeftPanel);
    for (Control* t : {c.Label_install_type_text, c.Label_install_type_save, c.Label7, c.Label8})
        t->set_frame(kLowerRightPanel);
    for (Control* t : {c.Label_mode_name, c.Label16, c.Label_model_name, c.Label_mode_description, c.Label_notice})
        t->set_frame(kContentPanel);
    place_notice();
    for (Control* t : c.credit_captions()) t->set_frame(kCreditsBlock);
    for (Control* t : c.credit_values()) t->set_frame(kCreditsBlock);
    for (ButtonId id : {ButtonId::exit, ButtonId::browse, ButtonId::finish, ButtonId::change, ButtonId::install_type})
        fit_button_caption(button(id), comic(id == ButtonId::exit ? -12 : -13));

    // The folder line above the path box, which it must not reach: on one line where it fits,
    // else on two, ending where the one line would.
    Control& label1 = *c.Label1;
    const int line1 = backend().measure_text(arial(15, true), "Ag").height;
    label1.set_bounds({32, 472, 0, line1});
    const int path_top = 494;
    const int right = kLowerLeftPanel.right() - 4;
    if (backend().measure_text(arial(15, true), label1.caption()).width <= right - 32)
        fit_label(label1, arial(15, true), {32, 472, right - 32, line1}, 1, false);
    else
        fit_label(label1, arial(15, true), {24, kLowerLeftPanel.top + 2, right - 24, path_top - kLowerLeftPanel.top - 2}, 2,
                  true);

    // The finished screen: its line (two where it needs them), then the options one under the
    // other, then the main button, which goes down as far as the panel lets it when the lines
    // above need the room.
    Control& label2 = *c.Label2;
    const int line2 = backend().measure_text(arial(16, true), "Ag").height;
    label2.set_bounds({24, 464, 0, line2});
    Rect line;
    if (backend().measure_text(arial(16, true), label2.caption()).width <= right - 24) {
        line = fit_label(label2, arial(16, true), {24, 464, right - 24, line2}, 1, false);
    } else {
        label2.set_top(kLowerLeftPanel.top + 2);
        line = fit_label(label2, arial(16, true), {24, kLowerLeftPanel.top + 2, right - 24, 2 * line2 + 2}, 2, false);
    }
    int top = std::max(480, line.bottom());
    const struct {
        Control* box;
        Control* text;
    } rows[3] = {{c.CheckBoxToolbar, c.LabelToolbar}, {c.CheckBoxFavorites, c.LabelFavorites},
                 {c.CheckBoxDesktop, c.LabelDesktop}};
    Control& about = *c.Label_about_toolbar;
    for (const auto& row : rows) {
        if (!row.text->visible() && state_.install_stage == 2) continue;
        row.box->set_top(top);
        row.text->set_bounds({72, top, row.text->bounds().width, row.text->bounds().height});
        int room = right - 72;
        if (row.text == c.LabelToolbar) {
            about.set_font(arial(16, true));
            room -= backend().measure_text(about.font(), about.caption()).width + 5;
        }
        fit_label(*row.text, arial(16, true), {72, top, room, 16}, 1, false);
        if (row.text == c.LabelToolbar) {
            about.set_font(row.text->font());
            about.set_bounds({row.text->bounds().right() + 5, top, about.bounds().width, about.bounds().height});
        }
        top += 16;
    }
    const SkinnedButton& finish = button(ButtonId::finish);
    const int lowest = kLowerLeftPanel.bottom() - 1 - finish.normal->bounds().height;
    const int button_top = state_.install_stage == 2 ? std::clamp(top + 1, 532, lowest) : 532;
    finish.normal->set_top(button_top);
    finish.highlight->set_top(button_top);
    finish.label->set_top(button_top);

    // The type panel: its title and "remember?".
    fit_label(*c.Label_install_type_text, arial(15, true),
              {504, kLowerRightPanel.top + 2, kLowerRightPanel.right() - 504 - 4, 18}, 1, false);
    fit_label(*c.Label_install_type_save, arial(15, true), {424, 574, 512 - 4 - 424, 18}, 1, false);
}

void MainWindow::place_notice() {
    Control& notice = *layout_.Label_notice;
    const std::string whole = whole_text(notice);
    if (whole.empty()) return;
    notice.set_caption(whole);
    notice.set_hint("", false);
    const Control& description = *layout_.Label_mode_description;
    const Rect box = description.bounds();
    const int text =
        std::min(box.height, backend().measure_wrapped(description.font(), description.caption(), box.width).height);
    const int top = std::min(kNoticeArea.top, box.top + text + 6);
    const Rect area{kNoticeArea.left, top, kNoticeArea.width, kNoticeArea.bottom() - top};
    const Font font = kNoticeFont;
    const int line = backend().measure_text(font, "Ag").height;
    notice.set_auto_size(false);
    notice.set_bounds({area.left, area.bottom() - line, area.width, line});
    Rect placed = fit_label(notice, font, area, std::max(1, area.height / std::max(1, line)), true);
    if (placed.height <= area.height) return;
    // Even at the smallest size it needs more lines than the panel has: the lines it has end in an
    // ellipsis, and the whole text is the hint.
    std::vector<std::size_t> starts;  // where each character (code point) begins
    for (std::size_t i = 0; i < whole.size(); ++i)
        if ((static_cast<unsigned char>(whole[i]) & 0xC0) != 0x80) starts.push_back(i);
    auto cut = [&](std::size_t n) {
        std::string s = whole.substr(0, n < starts.size() ? starts[n] : whole.size());
        while (!s.empty() && (s.back() == ' ' || s.back() == '\n')) s.pop_back();
        return s + kEllipsis;
    };
    auto height = [&](std::size_t n) { return backend().measure_wrapped(notice.font(), cut(n), area.width).height; };
    std::size_t fits = 0, too_long = starts.size();
    while (fits + 1 < too_long) {
        const std::size_t mid = (fits + too_long) / 2;
        (height(mid) <= area.height ? fits : too_long) = mid;
    }
    notice.set_caption(cut(fits));
    notice.set_hint(whole, true);
    notice.set_bounds({area.left, area.bottom() - height(fits), area.width, height(fits)});
}

void MainWindow::set_label_auto_size() {
    layout_.Label_model_name->set_height(25);
    place_mod_name();

    const std::array<Control*, 5> captions = layout_.credit_captions(), values = layout_.credit_values();
    const int right = kCreditsBlock.right() - kCreditsInset;
    int r = 0;
    for (std::size_t i = 0; i < 5; ++i) {
        Control& caption = *captions[i];
        Control& value = *values[i];
        const std::string whole = whole_text(value);
        if (whole.empty()) {
            caption.hide();
            continue;
        }
        caption.show();
        const int top = kCreditsBlock.top + kCreditsFirstRow + kCreditsRow * r++;
        caption.set_bounds({kCreditsBlock.left + kCreditsInset, top, caption.bounds().width, caption.bounds().height});
        // The value follows its caption (captions change with the language) up to the block's
        // inset; what does not fit there ends in an ellipsis.
        const int left = std::min(caption.bounds().right() + 5, right);
        value.set_auto_size(false);
        value.set_bounds({left, top, right - left, backend().measure_text(value.font(), whole).height});
        show_fitted(backend(), value, whole);
        value.set_width(std::min(right - left, backend().measure_text(value.font(), value.caption()).width));
    }
    layout_.ImagePodlogka->set_visible(r > 0);
    const Control& toolbar = *layout_.LabelToolbar;
    layout_.Label_about_toolbar->set_left(toolbar.bounds().left + toolbar.bounds().width + 5);
}

void MainWindow::place_mod_name() {
    // With a replaced model the name lies in the strip of the name and model panel above the
    // model's picture frame, in a font that strip holds; alone it is centred in the name panel.
    const bool with_model = layout_.Image_zm_podlogka->visible();
    const Rect frame = (with_model ? layout_.Image_zm_podlogka : layout_.Image_nazv_podlogka)->bounds();
    Control& name = *layout_.Label_mode_name;
    const std::string whole = whole_text(name);
    name.set_font(arial(with_model ? 16 : 18, true));
    name.set_vertical_center(true);
    name.set_bounds({frame.left + kFrameInset, frame.top, frame.width - 2 * kFrameInset,
                     with_model ? kNameStrip : frame.height});
    show_fitted(backend(), name, whole);
}

}  // namespace mv::ui
