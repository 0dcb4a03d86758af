// The main window's designed layout as it comes out of the build: every control in z-order with
// what the screen shows of it (kind, bounds, font, caption, picture, visibility and the drawing
// settings), which pointer handlers it answers, then the timers, the tab order and the default
// control. A change to how the layout is written must leave all of it as it is.
#include <gtest/gtest.h>

#include <sstream>

#include "fake_backend.h"
#include "ui/main_window.h"

namespace mv::ui {
namespace {

// Gives the second word of a control's line. Kinds without a case of their own all read "other",
// so two of them could not be told apart here. No expected row holds "other", so a control of such
// a kind fails the test until it gets a case and a row.
const char* kind_name(ControlKind k) {
    switch (k) {
    case ControlKind::image: return "image";
    case ControlKind::label: return "label";
    case ControlKind::edit: return "edit";
    case ControlKind::check_box: return "check";
    default: return "other";
    }
}

// Decimal components joined by dots, red first: 0.102.204 is red 0, green 102, blue 204. to_string
// writes digits even for a byte-sized component, which a stream would print as a character.
std::string color_text(Color c) {
    return std::to_string(c.r) + "." + std::to_string(c.g) + "." + std::to_string(c.b);
}

// The last two numbers are a size, not the right and bottom edges: "792,0,172,600" reaches from x
// 792 to x 964.
std::string rect_text(const Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

// Turns one control into one line. Name, kind, bounds and font come first for every control; the
// rest is written only where it differs from the unmarked state, so a missing word is also a
// statement. The lines are compared as whole strings, so the order of these checks and their
// spacing are part of the expected rows: moving a check or adding one means editing each row it
// touches.
std::string describe(const Control& c) {
    std::ostringstream out;
    out << c.name() << " " << kind_name(c.kind()) << " " << rect_text(c.bounds());
    const Font& f = c.font();
    // The height is printed with its sign as stored, so -11 and 11 count as different. Images
    // carry a font here too, so a change to the font they start with shows up in their rows.
    out << " font=" << f.family << "/" << f.height << (f.bold ? "b" : "") << "/" << color_text(f.color);
    if (!c.caption().empty()) out << " caption=\"" << c.caption() << "\"";
    if (c.picture()) {
        // source() belongs to FakePicture, so the picture has to be cast down to it. The cast
        // gives null for another picture type, and the line then says "?" instead of going through
        // a null pointer. The size after the slash is the picture's own and may differ from the
        // bounds: ImagePodlogka is 391 wide with a picture of 188, which goes with its stretch
        // mark.
        auto* p = dynamic_cast<const FakePicture*>(c.picture().get());
        out << " picture=" << (p ? p->source() : "?") << "/" << c.picture()->width() << "x" << c.picture()->height();
    }
    if (!c.visible()) out << " hidden";
    if (c.auto_size()) out << " auto";
    if (c.word_wrap()) out << " wrap";
    // The alignment is written as its enumerator's number, so reordering Align would change the
    // "align=1" rows even if the window looked the same.
    if (c.alignment() != Align::left) out << " align=" << static_cast<int>(c.alignment());
    if (c.vertical_center()) out << " vcenter";
    // Reversed on purpose of brevity: transparent is the unmarked state, and Edit1 is the one row
    // that says opaque.
    if (!c.transparent()) out << " opaque";
    // White is the unmarked colour; the check boxes are the rows that name another, 241.240.236.
    if (c.color() != colors::white) out << " color=" << color_text(c.color());
    // The hint's text and its show flag are separate settings, and either one brings out the mark.
    // Edit1 has the flag on with an empty text, which gives hint=""+; a text with the flag off
    // would appear without the plus.
    if (!c.hint().empty() || c.show_hint()) out << " hint=\"" << c.hint() << "\"" << (c.show_hint() ? "+" : "");
    // Only the hand is reported. A change between two other cursors leaves the line as it was.
    if (c.cursor() == Cursor::hand) out << " hand";
    if (c.stretch()) out << " stretch";
    if (c.center()) out << " center";
    if (c.proportional()) out << " proportional";
    if (c.overlay()) out << " overlay";
    if (c.checked()) out << " checked";
    // From here on a word says only that a handler is set. Nothing is called, so binding the wrong
    // function to a control would not be noticed.
    if (c.on_click) out << " click";
    if (c.on_mouse_down) out << " down";
    if (c.on_mouse_move) out << " move";
    // No expected row holds "up" or "wheel", so giving any control one of these handlers fails the
    // test.
    if (c.on_mouse_up) out << " up";
    if (c.on_mouse_wheel) out << " wheel";
    return out.str();
}

// One row per control in the order of the window's list, then the timers, the tab order, the
// default control and the window's own handlers, the same sequence in which the test builds its
// lines. A new control needs its row at the matching place, not at the end. Keep the comma after
// each row: without it the compiler joins two neighbouring literals into one, and the count comes
// out one short.
const char* const kDesignedLayout[] = {
    "Image1 image 0,0,800,600 font=MS Sans Serif/-11/0.0.0 picture=background/800x600 down move",
    "Image9 image 792,0,172,600 font=MS Sans Serif/-11/0.0.0 picture=gallery/172x600 down move",
    "Image_zm_podlogka image 278,12,345,145 font=MS Sans Serif/-11/0.0.0 picture=name_model_panel/345x145 down move",
    "Image_nazv_podlogka image 278,12,337,41 font=MS Sans Serif/-11/0.0.0 picture=name_panel/337x41 hidden down move",
    "Image_zam_model image 414,29,204,125 font=MS Sans Serif/-11/0.0.0 down move",
    "ImagePodlogka image 400,422,391,101 font=MS Sans Serif/-11/0.0.0 picture=credits_panel/188x101 stretch down move",
    "Image2 image 24,496,297,33 font=MS Sans Serif/-11/0.0.0 picture=path_frame/297x33 center down move",
    "i1 image 1024,0,25,25 font=MS Sans Serif/-11/0.0.0 picture=pixels/4x4",
    "i2 image 1048,0,25,25 font=MS Sans Serif/-11/0.0.0 picture=pixels/6x4",
    "i3 image 1072,0,25,25 font=MS Sans Serif/-11/0.0.0 picture=pixels/1x4",
    "i4 image 1096,0,25,25 font=MS Sans Serif/-11/0.0.0 picture=pixels/4x4",
    "i5 image 1120,0,25,25 font=MS Sans Serif/-11/0.0.0 picture=pixels/6x4",
    "i6 image 1144,0,25,25 font=MS Sans Serif/-11/0.0.0 picture=pixels/4x6",
    "i7 image 1168,0,25,25 font=MS Sans Serif/-11/0.0.0 picture=pixels/6x6",
    "i8 image 1192,0,25,25 font=MS Sans Serif/-11/0.0.0 picture=pixels/4x1",
    "i9 image 1024,32,25,25 font=MS Sans Serif/-11/0.0.0 picture=pixels/6x1",
    "i10 image 1048,32,25,25 font=MS Sans Serif/-11/0.0.0 picture=pixels/4x4",
    "i11 image 1072,32,25,25 font=MS Sans Serif/-11/0.0.0 picture=pixels/6x5",
    "i12 image 1096,32,25,25 font=MS Sans Serif/-11/0.0.0 picture=pixels/4x6",
    "i13 image 1120,32,25,25 font=MS Sans Serif/-11/0.0.0 picture=pixels/6x6",
    "i14 image 1144,32,25,25 font=MS Sans Serif/-11/0.0.0 picture=pixels/1x6",
    "i15 image 1168,32,25,25 font=MS Sans Serif/-11/0.0.0 picture=pixels/4x6",
    "i16 image 1192,32,25,25 font=MS Sans Serif/-11/0.0.0 picture=pixels/6x6",
    "Label_mode_name label 292,16,297,18 font=Arial/18b/0.0.0 caption=\"Mersedes-Benz 450SEL 6.9 AMG (W116)\" down move",
    "Label16 label 288,37,137,18 font=Arial/18b/0.0.0 align=1 vcenter down move",
    "Label_model_name label 288,61,137,18 font=Arial/18b/0.102.204 caption=\"Admiral\" align=1 vcenter down move",
    "Label_mode_description label 288,160,329,137 font=Arial/15b/64.64.64 wrap down move",
    "Label_notice label 288,301,329,93 font=Arial/14b/150.72.0 hidden wrap down move",
    "Label9 label 412,432,0,18 font=Arial/15b/0.0.0 auto down move",
    "Label10 label 412,448,49,18 font=Arial/15b/0.0.0 caption=\"E-mail:\" auto down move",
    "Label11 label 412,464,0,18 font=Arial/15b/0.0.0 auto down move",
    "Label3 label 412,480,0,18 font=Arial/15b/0.0.0 auto down move",
    "Label4 label 412,496,0,18 font=Arial/15b/0.0.0 auto down move",
    "Label_author label 412,432,0,18 font=Arial/15b/0.102.204 auto hand click down move",
    "Label_email label 412,448,0,18 font=Arial/15b/0.0.0 auto down move",
    "Label_site label 412,464,0,18 font=Arial/15b/0.0.0 auto down move",
    "Label_converter label 412,480,0,18 font=Arial/15b/0.0.0 auto down move",
    "Label_uploader label 412,496,0,18 font=Arial/15b/0.102.204 auto hand click down move",
    "Label1 label 32,472,0,18 font=Arial/15b/0.0.0 auto down move",
    "Label2 label 24,464,0,19 font=Arial/16b/0.0.0 hidden auto down move",
    "Edit1 edit 40,504,265,17 font=MS Sans Serif/-11b/0.0.0 caption=\"C:\\Program files\\Grand Theft Auto - San Andreas\\\" opaque hint=\"\"+ down move",
    "Label7 label 648,560,91,19 font=Arial/16/96.96.96 caption=\"Kantrel v1.45\" auto down move",
    "Label8 label 648,576,112,19 font=Arial/16/0.102.204 caption=\"marvenko.example\" auto hand click down move",
    "CheckBoxToolbar check 48,480,17,17 font=MS Sans Serif/-11/0.0.0 hidden color=241.240.236 checked",
    "LabelToolbar label 72,480,0,19 font=Arial/16b/0.0.0 hidden auto click down move",
    "CheckBoxFavorites check 48,496,17,17 font=MS Sans Serif/-11/0.0.0 hidden color=241.240.236 checked",
    "LabelFavorites label 72,496,0,19 font=Arial/16b/0.0.0 hidden auto click down move",
    "CheckBoxDesktop check 48,512,17,17 font=MS Sans Serif/-11/0.0.0 hidden color=241.240.236 checked",
    "LabelDesktop label 72,512,0,19 font=Arial/16b/0.0.0 hidden auto click down move",
    "Label_about_toolbar label 72,480,0,19 font=Arial/16b/0.0.0 hidden auto hand click down move",
    "Label_install_type_text label 504,550,0,18 font=Arial/15b/0.0.0 auto down move",
    "Image_install_type2 image 512,569,121,26 font=MS Sans Serif/-11/0.0.0 picture=button_type_hot/121x26 hand center",
    "Image_install_type image 512,569,121,26 font=MS Sans Serif/-11/0.0.0 picture=button_type/121x26 hand center",
    "Label_install_type label 512,569,121,26 font=Comic Sans MS/-13b/0.0.0 align=1 vcenter hand center click move",
    "CheckBox_install_type check 406,574,17,17 font=MS Sans Serif/-11/0.0.0 hidden color=241.240.236",
    "Label_install_type_save label 424,574,0,18 font=Arial/15b/0.0.0 hidden auto hand click",
    "Image_exit2 image 720,16,57,25 font=MS Sans Serif/-11/0.0.0 picture=button_small_hot/57x25 hand center",
    "Image_exit image 720,16,57,25 font=MS Sans Serif/-11/0.0.0 picture=button_small/57x25 hand center",
    "Label_exit label 720,17,57,26 font=Comic Sans MS/-12b/0.0.0 align=1 vcenter hand center click move",
    "Image_browse2 image 320,500,57,25 font=MS Sans Serif/-11/0.0.0 picture=button_small_hot/57x25 hand center",
    "Image_browse image 320,500,57,25 font=MS Sans Serif/-11/0.0.0 picture=button_small/57x25 hand center",
    "Label_browse label 320,500,57,26 font=Comic Sans MS/-13b/0.0.0 align=1 vcenter hand center click move",
    "Image_finish2 image 120,532,97,25 font=MS Sans Serif/-11/0.0.0 picture=button_wide_hot/97x25 hand center",
    "Image_finish image 120,532,97,25 font=MS Sans Serif/-11/0.0.0 picture=button_wide/97x25 hand center",
    "Label_finish label 120,532,97,26 font=Comic Sans MS/-13b/0.0.0 align=1 vcenter hand center move",
    "Image_button_change2 image 307,87,97,25 font=MS Sans Serif/-11/0.0.0 picture=button_wide_hot/97x25 hand center",
    "Image_button_change image 307,87,97,25 font=MS Sans Serif/-11/0.0.0 picture=button_wide/97x25 hand center move",
    "Label_button_change label 307,87,97,26 font=Comic Sans MS/-13b/0.0.0 align=1 vcenter hand center click move",
    "flag_ru image 0,584,25,17 font=MS Sans Serif/-11/0.0.0 picture=flag_ru/25x17 hidden hand stretch click",
    "flag_en image 0,584,25,17 font=MS Sans Serif/-11/0.0.0 picture=flag_en/25x17 hidden hand stretch click",
    "flag_fr image 0,584,25,17 font=MS Sans Serif/-11/0.0.0 picture=flag_fr/25x17 hidden hand stretch click",
    "flag_de image 0,583,25,17 font=MS Sans Serif/-11/0.0.0 picture=flag_de/25x17 hidden hand stretch click",
    "Image_thumb1 image 817,40,115,115 font=MS Sans Serif/-11/0.0.0 hand center proportional click down move",
    "Image_thumb2 image 817,175,115,115 font=MS Sans Serif/-11/0.0.0 hand center proportional click down",
    "Image_thumb3 image 817,310,115,115 font=MS Sans Serif/-11/0.0.0 hand center proportional click down",
    "Image_thumb4 image 817,445,115,115 font=MS Sans Serif/-11/0.0.0 hand center proportional click down move",
    "Image_arrow_up2 image 857,8,35,33 font=MS Sans Serif/-11/0.0.0 picture=arrow_up_hot/35x33 hand center down",
    "Image_arrow_up image 857,8,35,33 font=MS Sans Serif/-11/0.0.0 picture=arrow_up/35x33 hand center move",
    "Image_arrow_down2 image 857,560,35,33 font=MS Sans Serif/-11/0.0.0 picture=arrow_down_hot/35x33 hand center down",
    "Image_arrow_down image 857,560,35,33 font=MS Sans Serif/-11/0.0.0 picture=arrow_down/35x33 hand center move",
    "timer Timer1 0",
    "timer Timer_center1 0",
    "timer Timer_center2 0",
    "timer Timer_notice 0",
    "tab order: Edit1 Label_browse LabelToolbar Label_about_toolbar LabelFavorites LabelDesktop Label_finish Label_button_change Label_install_type_save Label_install_type flag_ru flag_en flag_fr flag_de Label_exit",
    "default: Label_finish",
    "keys: bound, leave: bound",
};

TEST(MainLayout, TheBuiltWindowIsTheDesignedOne) {
    // These are declared before the window so that they outlive it: locals are destroyed in
    // reverse order.
    FakeBackend backend;
    InstallerState state;
    ShadowPieces shadows;
    // Nothing is called on the window after its constructor, so the rows show the state that
    // construction alone leaves, such as Label9 with no caption and a width of 0.
    MainWindow w(backend, state, LanguageAccess{}, shadows);

    std::vector<std::string> built;
    for (const auto& c : w.controls()) built.push_back(describe(*c));
    // Only a timer's name and interval are recorded; whether it is running is not compared.
    for (const auto& t : w.timers()) built.push_back("timer " + t->name() + " " + std::to_string(t->interval()));
    // The whole tab order makes a single line, so a swap of two controls gives one failure and
    // does not shift other rows.
    std::string tabs = "tab order:";
    for (const Control* c : w.tab_order()) tabs += " " + c->name();
    built.push_back(tabs);
    // A window without a default control reads "none", which also keeps the null pointer from
    // being used.
    built.push_back("default: " + (w.default_control() ? w.default_control()->name() : std::string("none")));
    // These two handlers belong to the window itself, not to a control. The line starts from a
    // std::string because two character pointers cannot be added.
    built.push_back(std::string("keys: ") + (w.on_key ? "bound" : "none") + ", leave: " + (w.on_mouse_leave ? "bound" : "none"));

    const std::vector<std::string> expected(std::begin(kDesignedLayout), std::end(kDesignedLayout));
    // A wrong count does not stop the test, so the loop below still shows which rows differ.
    EXPECT_EQ(built.size(), expected.size());
    // Runs to the longer of the two lists and reads the shorter one as empty past its end: with 3
    // lines built and 2 expected, i = 2 compares the third line with "". One control too many
    // shifts the rows after it, so look at the first failure reported. The number counts from 0
    // and runs on through the timers and the closing lines, although the message says "control".
    for (std::size_t i = 0; i < std::max(built.size(), expected.size()); ++i)
        EXPECT_EQ(i < built.size() ? built[i] : "", i < expected.size() ? expected[i] : "") << "control " << i;
}

}  // namespace
}  // namespace mv::ui
