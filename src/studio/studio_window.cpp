/*
 * Builds the studio's main window from one table and keeps its controls placed, named and
 * reachable by keyboard as the window is resized or its language changes. Each row of
 * kStudioLayout describes one control; build_layout() creates them in table order and records each
 * control and its parent's row in rows_ and parent_rows_, which share the table's indexes.
 * lay_out() later walks those three side by side, working out each place from the designed bounds
 * and the parent's present growth. The constructor runs in a fixed order: font, controls, texts,
 * resize handler, then the fitting to the screen. Nothing here reads or writes a mod; the window
 * hands out its controls through controls_.
 */
#include "studio/studio_window.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace mv::studio {

using ui::ControlKind;
using ui::Rect;

namespace {

// A control's settings beyond the defaults, or-ed together.
namespace look {
// Each flag has a bit of its own, so a row can carry several: wrap | bold is 2 | 4 = 6, and
// build_layout() tests each bit separately.
constexpr unsigned multi_line = 1u << 0;  // an edit box of several lines
constexpr unsigned wrap = 1u << 1;        // a label whose text breaks into lines, a list whose lines do
constexpr unsigned bold = 1u << 2;
// Unlike the other three, which build_layout() applies once, this one is read by set_language()
// each time the captions are written.
constexpr unsigned plain = 1u << 3;  // a caption shown without its accelerator (a second Add on a page)
}  // namespace look

// How a control follows the growth of its parent beyond the designed (smallest) size: the shares,
// in percent, of the parent's extra width its left edge moves by and its width grows by, and the
// same for the extra height. A page's controls follow their tab sheet, which follows the pages.
struct Follow {
    // All zero leaves a control at its designed place and size. The order move_x, grow_x, move_y,
    // grow_y matters, since the constants below are written without field names.
    int move_x = 0, grow_x = 0, move_y = 0, grow_y = 0;
};
// The left edge stays and the width takes all the extra. What stands to the right of such a
// control has to move by the same share, as the limit lines do with kRight, or the two would
// overlap.
constexpr Follow kWide{0, 100, 0, 0};
constexpr Follow kRight{100, 0, 0, 0};
// For what stands below a control that takes all the extra height. On the first page the
// description grows with kGrow, so every row beneath it moves down by the full amount.
constexpr Follow kDown{0, 0, 100, 0};
constexpr Follow kWideDown{0, 100, 100, 0};
constexpr Follow kRightDown{100, 0, 100, 0};
// Used by the tab sheets too, so a sheet gains exactly what the page control gains and its
// controls see the same extra room.
constexpr Follow kGrow{0, 100, 0, 100};
// The Other files page shares its extra height between its two lists.
constexpr Follow kGrowHalf{0, 100, 0, 50};
// For what lies between the two lists of that page: it moves by the half the upper list has grown.
// With 40 extra pixels the upper list grows by 20, these move by 20, and the toolbar rows below
// both lists move by the full 40.
constexpr Follow kDownHalf{0, 0, 50, 0};
constexpr Follow kWideDownHalf{0, 100, 50, 0};
// The lower list starts 50% further down, below the grown upper one, and takes the other 50% as
// height. Its width stays as designed because fields stand to its right.
constexpr Follow kGrowHalfDownHalf{0, 0, 50, 50};
// The findings' column takes half of the extra width, the pages the other half.
constexpr Follow kColumn{50, 50, 0, 0};
// The findings list takes all the extra height, so the two labels under it use kColumnDown and
// move by the full amount.
constexpr Follow kColumnGrow{50, 50, 0, 100};
constexpr Follow kColumnDown{50, 50, 100, 0};
// With 100 extra pixels of width the pages grow from 520 to 570 and end at 578, while the column
// moves from 536 to 586. The gap of 8 stays, also for an odd extra, because both halves are
// rounded down alike.
constexpr Follow kPages{0, 50, 0, 100};

// One control of the window. The table fills rows with designated initialisers, which C++ wants in
// the order of declaration, so a field moved here means reordering the rows that name it. Fields
// left out keep the defaults below, and those defaults mean "nothing to do" in build_layout().
struct StudioRow {
    const char* name;
    ControlKind kind;
    Rect bounds;  // inside its parent, at the smallest size
    // Looked up by name while the table is being walked, so the parent's row has to stand earlier.
    // lay_out() relies on the same order to find a parent already resized.
    const char* parent = nullptr;  // a control made before it; none: the window
    // Kept as the text's identifier and not as words, so set_language() can fetch it again for
    // each language.
    std::optional<StudioText> caption{};
    // The place in StudioControls that receives the created control. Rows without one, such as
    // most captions, are reached by their name.
    Control* StudioControls::*member = nullptr;
    // An index into text_edit. The rows use 0, 1 and 3 to 7; number 2 has no edit box in this
    // table, and the model's choice box stands at that point of the page.
    int text = -1;   // the mod's text (TextField order) whose edit box this is
    int limit = -1;  // ... whose limit line this is
    unsigned look = 0;
    // Relative to the parent named above, so a control on a page reacts to its sheet's growth and
    // not directly to the window's.
    Follow follow{};
    char shortcut = 0;  // Ctrl and this key press it
};

// A caption starting at 10 with this width ends at 128, two pixels before the fields at kField. A
// wider caption needs kField moved as well, and with it the widths of the fields.
constexpr int kLabelWidth = 118;  // the captions left of the fields
constexpr int kField = 130;       // where the fields start
// The place of every tab sheet inside the page control of 520 by 368: 2 pixels are left at the
// left, right and bottom (2 + 516 = 518, 26 + 340 = 366), and 26 at the top for the tabs. A change
// of the page control's designed size has to be repeated here.
constexpr Rect sheet() { return {2, 26, 516, 340}; }
// One line of the mod's texts: a caption, the edit box and its limit (the description is taller).
constexpr int text_top(int i) { return i == 0 ? 8 : i == 1 ? 36 : 148 + 28 * (i - 3); }

using C = StudioControls;
using T = StudioText;

// The window as designed at its smallest size, in z-order from the bottom and in the tab order.
const StudioRow kStudioLayout[] = {
    // Along the top.
    {.name = "new_mod", .kind = ControlKind::button, .bounds = {8, 8, 80, 28}, .caption = T::new_mod, .member = &C::new_mod, .shortcut = 'N'},
    {.name = "open_mod", .kind = ControlKind::button, .bounds = {92, 8, 80, 28}, .caption = T::open_mod, .member = &C::open_mod, .shortcut = 'O'},
    {.name = "import_mod", .kind = ControlKind::button, .bounds = {176, 8, 86, 28}, .caption = T::import_mod, .member = &C::import_mod},
    {.name = "save", .kind = ControlKind::button, .bounds = {266, 8, 76, 28}, .caption = T::save, .member = &C::save, .shortcut = 'S'},
    {.name = "build", .kind = ControlKind::button, .bounds = {346, 8, 72, 28}, .caption = T::build, .member = &C::build, .shortcut = 'B'},
    {.name = "try_it", .kind = ControlKind::button, .bounds = {422, 8, 190, 28}, .caption = T::try_it, .member = &C::try_it},
    {.name = "preview", .kind = ControlKind::button, .bounds = {616, 8, 80, 28}, .caption = T::preview, .member = &C::preview},
    {.name = "language_caption", .kind = ControlKind::label, .bounds = {704, 14, 56, 16}, .caption = T::language,
     .member = &C::language_caption, .follow = kRight},
    {.name = "language", .kind = ControlKind::combo_box, .bounds = {762, 10, 90, 200}, .member = &C::language, .follow = kRight},

    {.name = "pages", .kind = ControlKind::page_control, .bounds = {8, 44, 520, 368}, .member = &C::pages, .follow = kPages},

    // The mod.
    {.name = "sheet_mod", .kind = ControlKind::tab_sheet, .bounds = sheet(), .parent = "pages", .caption = T::page_mod, .follow = kGrow},
    {.name = "mod_name_caption", .kind = ControlKind::label, .bounds = {10, text_top(0) + 4, kLabelWidth, 16}, .parent = "sheet_mod", .caption = T::mod_name},
    {.name = "mod_name", .kind = ControlKind::edit, .bounds = {kField, text_top(0), 260, 22}, .parent = "sheet_mod", .text = 0, .follow = kWide},
    {.name = "mod_name_limit", .kind = ControlKind::label, .bounds = {396, text_top(0) + 4, 110, 16}, .parent = "sheet_mod", .limit = 0, .follow = kRight},
    {.name = "description_caption", .kind = ControlKind::label, .bounds = {10, text_top(1) + 4, kLabelWidth, 16}, .parent = "sheet_mod", .caption = T::description},
    {.name = "description", .kind = ControlKind::edit, .bounds = {kField, text_top(1), 260, 72}, .parent = "sheet_mod", .text = 1, .look = look::multi_line, .follow = kGrow},
    {.name = "description_limit", .kind = ControlKind::label, .bounds = {396, text_top(1) + 4, 110, 16}, .parent = "sheet_mod", .limit = 1, .follow = kRight},
    {.name = "model_caption", .kind = ControlKind::label, .bounds = {10, 120, kLabelWidth, 16}, .parent = "sheet_mod", .caption = T::replaces, .follow = kDown},
    {.name = "model", .kind = ControlKind::combo_box, .bounds = {kField, 116, 200, 300}, .parent = "sheet_mod", .member = &C::model, .follow = kDown},
    {.name = "choose_model", .kind = ControlKind::button, .bounds = {336, 114, 110, 26}, .parent = "sheet_mod", .caption = T::choose_model, .member = &C::choose_model, .follow = kDown},
    {.name = "author_caption", .kind = ControlKind::label, .bounds = {10, text_top(3) + 4, kLabelWidth, 16}, .parent = "sheet_mod", .caption = T::author, .follow = kDown},
    {.name = "author", .kind = ControlKind::edit, .bounds = {kField, text_top(3), 260, 22}, .parent = "sheet_mod", .text = 3, .follow = kWideDown},
    {.name = "author_limit", .kind = ControlKind::label, .bounds = {396, text_top(3) + 4, 110, 16}, .parent = "sheet_mod", .limit = 3, .follow = kRightDown},
    {.name = "email_caption", .kind = ControlKind::label, .bounds = {10, text_top(4) + 4, kLabelWidth, 16}, .parent = "sheet_mod", .caption = T::email, .follow = kDown},
    {.name = "email", .kind = ControlKind::edit, .bounds = {kField, text_top(4), 260, 22}, .parent = "sheet_mod", .text = 4, .follow = kWideDown},
    {.name = "email_limit", .kind = ControlKind::label, .bounds = {396, text_top(4) + 4, 110, 16}, .parent = "sheet_mod", .limit = 4, .follow = kRightDown},
    {.name = "site_caption", .kind = ControlKind::label, .bounds = {10, text_top(5) + 4, kLabelWidth, 16}, .parent = "sheet_mod", .caption = T::site, .follow = kDown},
    {.name = "site", .kind = ControlKind::edit, .bounds = {kField, text_top(5), 260, 22}, .parent = "sheet_mod", .text = 5, .follow = kWideDown},
    {.name = "site_limit", .kind = ControlKind::label, .bounds = {396, text_top(5) + 4, 110, 16}, .parent = "sheet_mod", .limit = 5, .follow = kRightDown},
    {.name = "converter_caption", .kind = ControlKind::label, .bounds = {10, text_top(6) + 4, kLabelWidth, 16}, .parent = "sheet_mod", .caption = T::converter, .follow = kDown},
    {.name = "converter", .kind = ControlKind::edit, .bounds = {kField, text_top(6), 260, 22}, .parent = "sheet_mod", .text = 6, .follow = kWideDown},
    {.name = "converter_limit", .kind = ControlKind::label, .bounds = {396, text_top(6) + 4, 110, 16}, .parent = "sheet_mod", .limit = 6, .follow = kRightDown},
    {.name = "uploader_caption", .kind = ControlKind::label, .bounds = {10, text_top(7) + 4, kLabelWidth, 16}, .parent = "sheet_mod", .caption = T::uploader, .follow = kDown},
    {.name = "uploader", .kind = ControlKind::edit, .bounds = {kField, text_top(7), 260, 22}, .parent = "sheet_mod", .text = 7, .follow = kWideDown},
    {.name = "uploader_limit", .kind = ControlKind::label, .bounds = {396, text_top(7) + 4, 110, 16}, .parent = "sheet_mod", .limit = 7, .follow = kRightDown},

    // Model files, and the entries the mod takes out of an archive.
    {.name = "sheet_models", .kind = ControlKind::tab_sheet, .bounds = sheet(), .parent = "pages", .caption = T::page_models, .follow = kGrow},
    {.name = "models", .kind = ControlKind::list_box, .bounds = {10, 8, 496, 70}, .parent = "sheet_models", .member = &C::models, .follow = kGrow},
    {.name = "add_models", .kind = ControlKind::button, .bounds = {10, 84, 110, 26}, .parent = "sheet_models", .caption = T::add, .member = &C::add_models, .follow = kDown},
    {.name = "remove_model", .kind = ControlKind::button, .bounds = {126, 84, 110, 26}, .parent = "sheet_models", .caption = T::remove, .member = &C::remove_model, .follow = kDown},
    {.name = "entry_name_caption", .kind = ControlKind::label, .bounds = {10, 122, kLabelWidth, 16}, .parent = "sheet_models", .caption = T::entry_name, .follow = kDown},
    {.name = "entry_name", .kind = ControlKind::edit, .bounds = {kField, 118, 200, 22}, .parent = "sheet_models", .member = &C::entry_name, .follow = kDown},
    {.name = "entry_limit", .kind = ControlKind::label, .bounds = {336, 122, 170, 16}, .parent = "sheet_models", .member = &C::entry_limit, .follow = kDown},
    {.name = "archive_caption", .kind = ControlKind::label, .bounds = {10, 150, kLabelWidth, 16}, .parent = "sheet_models", .caption = T::archive, .follow = kDown},
    {.name = "archive", .kind = ControlKind::edit, .bounds = {kField, 146, 200, 22}, .parent = "sheet_models", .member = &C::archive, .follow = kDown},
    {.name = "model_source", .kind = ControlKind::label, .bounds = {10, 174, 496, 16}, .parent = "sheet_models", .member = &C::model_source, .follow = kWideDown},
    {.name = "removes_caption", .kind = ControlKind::label, .bounds = {10, 196, 496, 16}, .parent = "sheet_models", .caption = T::img_removes, .follow = kWideDown},
    {.name = "removes", .kind = ControlKind::list_box, .bounds = {10, 214, 200, 116}, .parent = "sheet_models", .member = &C::removes, .follow = kDown},
    {.name = "remove_archive_caption", .kind = ControlKind::label, .bounds = {218, 214, 288, 16}, .parent = "sheet_models", .caption = T::archive, .follow = kWideDown},
    {.name = "remove_archive", .kind = ControlKind::edit, .bounds = {218, 230, 288, 22}, .parent = "sheet_models", .member = &C::remove_archive, .follow = kWideDown},
    {.name = "remove_name_caption", .kind = ControlKind::label, .bounds = {218, 256, 288, 16}, .parent = "sheet_models", .caption = T::entry_name, .follow = kWideDown},
    {.name = "remove_name", .kind = ControlKind::edit, .bounds = {218, 272, 288, 22}, .parent = "sheet_models", .member = &C::remove_name, .follow = kWideDown},
    {.name = "add_remove", .kind = ControlKind::button, .bounds = {218, 302, 110, 26}, .parent = "sheet_models", .caption = T::add, .member = &C::add_remove, .look = look::plain, .follow = kDown},
    {.name = "remove_remove", .kind = ControlKind::button, .bounds = {334, 302, 110, 26}, .parent = "sheet_models", .caption = T::remove, .member = &C::remove_remove, .look = look::plain, .follow = kDown},

    // Other files.
    {.name = "sheet_files", .kind = ControlKind::tab_sheet, .bounds = sheet(), .parent = "pages", .caption = T::page_files, .follow = kGrow},
    {.name = "loose_caption", .kind = ControlKind::label, .bounds = {10, 6, 496, 16}, .parent = "sheet_files", .caption = T::loose_files, .follow = kWide},
    {.name = "loose", .kind = ControlKind::list_box, .bounds = {10, 24, 496, 60}, .parent = "sheet_files", .member = &C::loose, .follow = kGrowHalf},
    {.name = "add_loose", .kind = ControlKind::button, .bounds = {10, 90, 110, 26}, .parent = "sheet_files", .caption = T::add, .member = &C::add_loose, .follow = kDownHalf},
    {.name = "remove_loose", .kind = ControlKind::button, .bounds = {126, 90, 110, 26}, .parent = "sheet_files", .caption = T::remove, .member = &C::remove_loose, .follow = kDownHalf},
    {.name = "target_caption", .kind = ControlKind::label, .bounds = {10, 126, kLabelWidth, 16}, .parent = "sheet_files", .caption = T::target_path, .follow = kDownHalf},
    {.name = "target_path", .kind = ControlKind::edit, .bounds = {kField, 122, 376, 22}, .parent = "sheet_files", .member = &C::target_path, .follow = kWideDownHalf},
    {.name = "delete_on_removal", .kind = ControlKind::check_box, .bounds = {kField, 148, 376, 20}, .parent = "sheet_files", .caption = T::delete_on_removal, .member = &C::delete_on_removal, .follow = kWideDownHalf},
    {.name = "deletes_caption", .kind = ControlKind::label, .bounds = {10, 174, 496, 16}, .parent = "sheet_files", .caption = T::file_deletes, .follow = kWideDownHalf},
    {.name = "deletes", .kind = ControlKind::list_box, .bounds = {10, 192, 200, 64}, .parent = "sheet_files", .member = &C::deletes, .follow = kGrowHalfDownHalf},
    {.name = "delete_path_caption", .kind = ControlKind::label, .bounds = {218, 192, 288, 16}, .parent = "sheet_files", .caption = T::target_path, .follow = kWideDownHalf},
    {.name = "delete_path", .kind = ControlKind::edit, .bounds = {218, 208, 288, 22}, .parent = "sheet_files", .member = &C::delete_path, .follow = kWideDownHalf},
    {.name = "add_delete", .kind = ControlKind::button, .bounds = {218, 234, 110, 26}, .parent = "sheet_files", .caption = T::add, .member = &C::add_delete, .look = look::plain, .follow = kDownHalf},
    {.name = "remove_delete", .kind = ControlKind::button, .bounds = {334, 234, 110, 26}, .parent = "sheet_files", .caption = T::remove, .member = &C::remove_delete, .look = look::plain, .follow = kDownHalf},
    {.name = "toolbar_a_caption", .kind = ControlKind::label, .bounds = {10, 262, 380, 16}, .parent = "sheet_files", .caption = T::toolbar_a, .follow = kWideDown},
    {.name = "toolbar_a", .kind = ControlKind::edit, .bounds = {10, 278, 380, 22}, .parent = "sheet_files", .member = &C::toolbar_a, .follow = kWideDown},
    {.name = "browse_toolbar_a", .kind = ControlKind::button, .bounds = {396, 276, 110, 26}, .parent = "sheet_files", .caption = T::browse, .member = &C::browse_toolbar_a, .follow = kRightDown},
    {.name = "toolbar_b_caption", .kind = ControlKind::label, .bounds = {10, 302, 380, 16}, .parent = "sheet_files", .caption = T::toolbar_b, .follow = kWideDown},
    {.name = "toolbar_b", .kind = ControlKind::edit, .bounds = {10, 318, 380, 22}, .parent = "sheet_files", .member = &C::toolbar_b, .follow = kWideDown},
    {.name = "browse_toolbar_b", .kind = ControlKind::button, .bounds = {396, 314, 110, 26}, .parent = "sheet_files", .caption = T::browse, .member = &C::browse_toolbar_b, .look = look::plain, .follow = kRightDown},

    // Settings lines.
    {.name = "sheet_settings", .kind = ControlKind::tab_sheet, .bounds = sheet(), .parent = "pages", .caption = T::page_settings, .follow = kGrow},
    {.name = "lines", .kind = ControlKind::list_box, .bounds = {10, 8, 496, 100}, .parent = "sheet_settings", .member = &C::lines, .follow = kGrow},
    {.name = "add_line", .kind = ControlKind::button, .bounds = {10, 114, 110, 26}, .parent = "sheet_settings", .caption = T::add, .member = &C::add_line, .follow = kDown},
    {.name = "remove_line", .kind = ControlKind::button, .bounds = {126, 114, 110, 26}, .parent = "sheet_settings", .caption = T::remove, .member = &C::remove_line, .follow = kDown},
    {.name = "line_kind_caption", .kind = ControlKind::label, .bounds = {10, 152, kLabelWidth, 16}, .parent = "sheet_settings", .caption = T::data_file, .follow = kDown},
    {.name = "line_kind", .kind = ControlKind::combo_box, .bounds = {kField, 148, 200, 200}, .parent = "sheet_settings", .member = &C::line_kind, .follow = kDown},
    {.name = "line_text_caption", .kind = ControlKind::label, .bounds = {10, 178, 496, 16}, .parent = "sheet_settings", .caption = T::line_text, .follow = kWideDown},
    {.name = "line_text", .kind = ControlKind::edit, .bounds = {10, 196, 496, 56}, .parent = "sheet_settings", .member = &C::line_text, .look = look::multi_line, .follow = kWideDown},
    {.name = "game_caption", .kind = ControlKind::label, .bounds = {10, 262, 496, 16}, .parent = "sheet_settings", .caption = T::game_folder, .follow = kWideDown},
    {.name = "game_folder", .kind = ControlKind::edit, .bounds = {10, 280, 380, 22}, .parent = "sheet_settings", .member = &C::game_folder, .follow = kWideDown},
    {.name = "browse_game", .kind = ControlKind::button, .bounds = {396, 278, 110, 26}, .parent = "sheet_settings", .caption = T::browse, .member = &C::browse_game, .follow = kRightDown},
    {.name = "take_stock", .kind = ControlKind::button, .bounds = {10, 308, 240, 26}, .parent = "sheet_settings", .caption = T::take_stock_lines, .member = &C::take_stock, .follow = kDown},

    // Text edits.
    {.name = "sheet_edits", .kind = ControlKind::tab_sheet, .bounds = sheet(), .parent = "pages", .caption = T::page_edits, .follow = kGrow},
    {.name = "rules", .kind = ControlKind::list_box, .bounds = {10, 8, 496, 130}, .parent = "sheet_edits", .member = &C::rules, .follow = kGrow},
    {.name = "add_rule", .kind = ControlKind::button, .bounds = {10, 144, 110, 26}, .parent = "sheet_edits", .caption = T::add, .member = &C::add_rule, .follow = kDown},
    {.name = "remove_rule", .kind = ControlKind::button, .bounds = {126, 144, 110, 26}, .parent = "sheet_edits", .caption = T::remove, .member = &C::remove_rule, .follow = kDown},
    {.name = "rule_file_caption", .kind = ControlKind::label, .bounds = {10, 184, kLabelWidth, 16}, .parent = "sheet_edits", .caption = T::text_file, .follow = kDown},
    {.name = "rule_file", .kind = ControlKind::edit, .bounds = {kField, 180, 260, 22}, .parent = "sheet_edits", .member = &C::rule_file, .follow = kWideDown},
    {.name = "rule_match_caption", .kind = ControlKind::label, .bounds = {10, 212, kLabelWidth, 16}, .parent = "sheet_edits", .caption = T::match, .follow = kDown},
    {.name = "rule_match", .kind = ControlKind::combo_box, .bounds = {kField, 208, 260, 200}, .parent = "sheet_edits", .member = &C::rule_match, .follow = kDown},
    {.name = "rule_pattern_caption", .kind = ControlKind::label, .bounds = {10, 240, kLabelWidth, 16}, .parent = "sheet_edits", .caption = T::pattern, .follow = kDown},
    {.name = "rule_pattern", .kind = ControlKind::edit, .bounds = {kField, 236, 376, 22}, .parent = "sheet_edits", .member = &C::rule_pattern, .follow = kWideDown},
    {.name = "rule_action_caption", .kind = ControlKind::label, .bounds = {10, 268, kLabelWidth, 16}, .parent = "sheet_edits", .caption = T::action, .follow = kDown},
    {.name = "rule_action", .kind = ControlKind::combo_box, .bounds = {kField, 264, 260, 200}, .parent = "sheet_edits", .member = &C::rule_action, .follow = kDown},
    {.name = "rule_new_text_caption", .kind = ControlKind::label, .bounds = {10, 296, kLabelWidth, 16}, .parent = "sheet_edits", .caption = T::new_text, .follow = kDown},
    {.name = "rule_new_text", .kind = ControlKind::edit, .bounds = {kField, 292, 376, 22}, .parent = "sheet_edits", .member = &C::rule_new_text, .follow = kWideDown},

    // Pictures.
    {.name = "sheet_pictures", .kind = ControlKind::tab_sheet, .bounds = sheet(), .parent = "pages", .caption = T::page_pictures, .follow = kGrow},
    {.name = "pictures", .kind = ControlKind::list_box, .bounds = {10, 8, 226, 180}, .parent = "sheet_pictures", .member = &C::pictures, .follow = {0, 0, 0, 100}},
    {.name = "add_pictures", .kind = ControlKind::button, .bounds = {10, 194, 110, 26}, .parent = "sheet_pictures", .caption = T::add, .member = &C::add_pictures, .follow = kDown},
    {.name = "remove_picture", .kind = ControlKind::button, .bounds = {126, 194, 110, 26}, .parent = "sheet_pictures", .caption = T::remove, .member = &C::remove_picture, .follow = kDown},
    {.name = "thumbnail", .kind = ControlKind::image, .bounds = {244, 8, 262, 196}, .parent = "sheet_pictures", .member = &C::thumbnail, .follow = kGrow},
    {.name = "picture_size", .kind = ControlKind::label, .bounds = {244, 210, 262, 16}, .parent = "sheet_pictures", .member = &C::picture_size, .follow = kWideDown},
    {.name = "pictures_note", .kind = ControlKind::label, .bounds = {10, 232, 496, 40}, .parent = "sheet_pictures", .caption = T::pictures_note, .look = look::wrap, .follow = kWideDown},

    // Findings and the status line, right of the pages; the status line keeps to the bottom.
    {.name = "findings_caption", .kind = ControlKind::label, .bounds = {536, 48, 316, 16}, .caption = T::findings, .look = look::bold, .follow = kColumn},
    {.name = "findings", .kind = ControlKind::list_box, .bounds = {536, 66, 316, 206}, .member = &C::findings, .look = look::wrap, .follow = kColumnGrow},
    {.name = "finding", .kind = ControlKind::label, .bounds = {536, 278, 316, 40}, .member = &C::finding, .look = look::wrap, .follow = kColumnDown},
    {.name = "status", .kind = ControlKind::label, .bounds = {536, 324, 316, 88}, .member = &C::status, .look = look::wrap | look::bold, .follow = kColumnDown},
};

// A caption without its accelerator: "&&" stays one "&", a lone "&" goes.
std::string plain_caption(const std::string& caption) {
    // Works through the text in one pass, stepping over a "&" and copying whatever follows it.
    // "&Add" gives "Add", and "A && &B" gives "A & B", since the second "&" of a pair is copied as
    // an ordinary character.
    std::string out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // The bounds test comes before the step, so a "&" that ends the text is copied itself and
        // nothing past the end is read.
        if (caption[i] == '&' && i + 1 < caption.size()) ++i;
        out += caption[i];
    }
    return out;
}

}  // namespace

// The order of the calls matters. The font is set before the controls copy it, the controls exist
// before set_language() looks them up by name, and the fitting comes last, when there is a full
// set of rows to place.
StudioWindow::StudioWindow(ui::Backend& backend) : Form(backend, "TStudio", "Studio", kStudioMinimum) {
    set_border(ui::BorderStyle::sizeable);
    set_min_client_size(kStudioMinimum);
    // build_layout() gives each control a copy of this font, so setting another one later would
    // not by itself reach them through this code.
    set_font({"Tahoma", -11, false, ui::colors::black});
    build_layout();
    // The controls are created without captions and the match and action boxes without items; this
    // call fills them in for the starting language.
    set_language(language_);
    // Assigned after build_layout(), so the handler meets the complete table.
    on_resize = [this](ui::Form&) { lay_out(); };
    fit_to_work_area();
}

// Chooses the opening size and centres the window. The size is kStudioClient where the screen has
// room for it, less where it has not, but never under kStudioMinimum.
void StudioWindow::fit_to_work_area() {
    const Rect work = backend().work_area();
    // The border and title bar take room as well, while the size set below is that of the client
    // area. The frame is therefore taken off here and added again for the centring.
    const ui::Size frame = backend().frame_size(*this);
    const ui::Size room{work.width - frame.width, work.height - frame.height};
    // The limit to the room is applied first and the minimum last, so the minimum wins. If the
    // work area is 1024 wide and the frame 16, a wish for more than 1008 is cut to 1008, but a
    // room smaller than the minimum still gives the minimum.
    set_client_size({std::max(kStudioMinimum.width, std::min(kStudioClient.width, room.width)),
                     std::max(kStudioMinimum.height, std::min(kStudioClient.height, room.height))});
    // Called directly, so the controls are placed here without depending on the size change having
    // raised on_resize.
    lay_out();
    // On a work area smaller than the window its top left stays on it, where the buttons are.
    const ui::Size outer{client_size().width + frame.width, client_size().height + frame.height};
    // The work area need not start at 0, for example with a taskbar at the left or top, so its
    // origin is added. For a window 900 wide on an area of 800 the half difference is -50, which
    // max() turns into 0: the window then runs over the right edge and not the left.
    set_position(work.left + std::max(0, (work.width - outer.width) / 2), work.top + std::max(0, (work.height - outer.height) / 2));
}

// Places every control for the present client size. Each position is worked out afresh from the
// designed bounds, never from the last position, so rounding does not add up over many resizes and
// a second call at the same size changes nothing.
void StudioWindow::lay_out() {
    const ui::Size client = client_size();
    // One index serves rows_, kStudioLayout and parent_rows_. Going upwards also means a parent
    // gets its new bounds before its children read them.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const StudioRow& row = kStudioLayout[i];
        // What the parent has beyond its designed size.
        int dx = client.width - kStudioMinimum.width, dy = client.height - kStudioMinimum.height;
        // The parent's bounds are already this pass's. If the window is 100 wider, the pages and
        // then their sheet grow by 50, so the mod name's box widens from 260 to 310 and its limit
        // line moves from 396 to 446, keeping the gap of 6 between them.
        if (const int p = parent_rows_[i]; p >= 0) {
            const Rect now = rows_[static_cast<std::size_t>(p)]->bounds(), designed = kStudioLayout[p].bounds;
            dx = now.width - designed.width;
            dy = now.height - designed.height;
        }
        // A parent smaller than designed counts as having no extra. Its controls then keep their
        // designed places and may be cut off, but do not shrink or slide over one another.
        dx = std::max(0, dx);
        dy = std::max(0, dy);
        const Follow& f = row.follow;
        const Rect b = row.bounds;
        // The multiplication comes before the division because these are whole numbers: 7 * 50 /
        // 100 is 3, while 50 / 100 alone would be 0. Fractions are dropped, so a pixel may stay
        // unused where the extra is shared by halves.
        const Rect want{b.left + dx * f.move_x / 100, b.top + dy * f.move_y / 100, b.width + dx * f.grow_x / 100,
                        b.height + dy * f.grow_y / 100};
        if (rows_[i]->bounds() != want) rows_[i]->set_bounds(want);
    }
}

// Creates the controls and wires up the pages. It appends to rows_ and parent_rows_ without
// clearing them, so it has to run exactly once; a second run would break their match with the
// table's indexes.
void StudioWindow::build_layout() {
    // The keyboard's path through the window, gathered in table order. Moving a row in the table
    // therefore changes the tab order too.
    std::vector<Control*> order;
    for (const StudioRow& row : kStudioLayout) {
        Control& c = add(row.name, row.kind, row.bounds);
        // -1 stands for the window itself, which has no row; lay_out() then measures the growth
        // against kStudioMinimum.
        int parent_row = -1;
        if (row.parent) {
            c.set_parent(&at(row.parent));
            // Turns the parent into its row number, so lay_out() needs no search by name. "pages"
            // is row 9, for example, so "sheet_mod", row 10, stores 9, and the controls on that
            // sheet store 10.
            parent_row = static_cast<int>(std::find(rows_.begin(), rows_.end(), c.parent()) - rows_.begin());
        }
        // Both lists get one entry for every row, with or without a parent. Skipping either would
        // shift every later index against the table.
        rows_.push_back(&c);
        parent_rows_.push_back(parent_row);
        if (row.shortcut) add_shortcut(row.shortcut, c);
        // A fresh copy of the window's font for each row, so bold set for one control does not
        // carry over to the next.
        ui::Font f = font();
        if (row.look & look::bold) f.bold = true;
        c.set_font(f);
        if (row.look & look::multi_line) c.set_multi_line(true);
        if (row.look & look::wrap) c.set_word_wrap(true);
        // A picture is shown whole with its proportions kept, however the window sizes its box.
        if (row.kind == ControlKind::image) {
            c.set_center(true);
            c.set_proportional(true);
        }
        // row.member points to a field of StudioControls, and the control's address is stored in
        // that field. A row that names none holds a null member pointer, which must not be
        // applied, hence the test.
        if (row.member) controls_.*row.member = &c;
        // The default of -1 has to be kept out before the cast, as it would become a huge index.
        // Entry 2 of both arrays is not written here, so code looping over them has to allow for
        // that.
        if (row.text >= 0) controls_.text_edit[static_cast<std::size_t>(row.text)] = &c;
        if (row.limit >= 0) controls_.text_limit[static_cast<std::size_t>(row.limit)] = &c;
        // Labels, images and tab sheets are left out, as the keyboard has nothing to do there. The
        // page control is left out as well and gets its place after the loop.
        const bool walked = row.kind == ControlKind::edit || row.kind == ControlKind::button ||
                            row.kind == ControlKind::list_box || row.kind == ControlKind::combo_box ||
                            row.kind == ControlKind::check_box;
        if (walked) order.push_back(&c);
    }
    // The pages are walked to too: the arrows turn them, as a page control's tabs do.
    order.insert(std::find(order.begin(), order.end(), controls_.language) + 1, controls_.pages);
    // The pages come straight after the language box, before the controls on the sheets. The
    // insertion counts on that box being in the list, which holds as long as it is a combo box:
    // were it not found, the place after it would lie beyond the end.
    set_tab_order(std::move(order));
    Control& pages = *controls_.pages;
    pages.set_transparent(false);
    pages.set_color(ui::colors::btn_face);
    pages.on_mouse_down = [this](Control& pc, const ui::MouseEvent& e) {
        // The position is tested against the tabs alone; a press elsewhere on the page control
        // gives a negative number and leaves the page as it is.
        const int tab = tab_at(pc, e.x, e.y);
        if (tab >= 0) set_active_page(pc, tab);
    };
    // Turns by one page and wraps round at both ends. The count is added before the remainder
    // because C++ gives a negative one for a negative number: with six sheets, left from page 0 is
    // (0 - 1 + 6) % 6 = 5, and right from page 5 is 12 % 6 = 0.
    auto turn = [this](int by) {
        const int count = static_cast<int>(tab_sheets(*controls_.pages).size());
        set_active_page(*controls_.pages, (controls_.pages->active_page() + by + count) % count);
    };
    // The pointer turns a page as it presses a tab; the click after it has nothing left to do, but
    // makes the pages a place the keyboard walks to, where the arrows, Enter and Space turn them.
    pages.on_click = [](Control&) {};
    // The handler keeps its own copy of turn, since the local one ends with this method while the
    // keys arrive much later.
    on_key = [this, turn](ui::Key k) {
        // The key handler belongs to the whole window, so it first checks that the keyboard is on
        // the pages. Without this, arrows and spaces meant for an edit box would turn the page.
        if (key_target() != controls_.pages) return false;
        if (k == ui::Key::left) turn(-1);
        else if (k == ui::Key::right || k == ui::Key::enter || k == ui::Key::space) turn(1);
        else return false;
        return true;
    };
    // Each language is named in itself, so these do not pass through text() and stay the same in
    // every language. Their order is the language number used by set_language(): 2 is French, for
    // example.
    controls_.language->set_items({"Русский", "English", "Français", "Deutsch"});
    // Done once all the sheets exist and have their parent, as the page is chosen by its position
    // among them.
    set_active_page(*controls_.pages, 0);
}

// Writes every text the window owns in the given language. A number outside 0 to 3 is ignored and
// the present language stays. The title bar is not touched here, so set_title() has to be called
// again after a change.
void StudioWindow::set_language(int language) {
    if (language < 0 || language >= 4) return;
    // Stored before the first text() below, since those calls do not pass a language of their own.
    language_ = language;
    for (const StudioRow& row : kStudioLayout)
        if (row.caption) at(row.name).set_caption(row.look & look::plain ? plain_caption(text(*row.caption)) : text(*row.caption));
    // Keeps the box in step when the language was set by code, as at the start, and not picked in
    // the box.
    controls_.language->set_selected(language);
    // Replaces a box's items without losing the choice. The position is read before set_items()
    // and put back after it, which is right because each list has the same entries in the same
    // order in every language.
    auto keep = [](Control& box, std::vector<std::string> items) {
        const int chosen = box.selected();
        box.set_items(std::move(items));
        box.set_selected(chosen);
    };
    // The position stands for the meaning: 1 is "equals" whatever the words are. A new entry put
    // in the middle would change what a stored position selects.
    keep(*controls_.rule_match, {text(T::match_begins), text(T::match_equals), text(T::match_contains)});
    keep(*controls_.rule_action, {text(T::action_replace), text(T::action_delete), text(T::action_insert_before),
                                  text(T::action_insert_after)});
    // The new captions were set on the sheets, but the tabs that show them belong to the page
    // control, so that is the control reported as changed.
    control_changed(*controls_.pages);
}

// The page's numeric value is used as the sheet's position, so StudioPage has to keep the order of
// the sheets in kStudioLayout: the mod, model files, other files, settings lines, text edits,
// pictures.
void StudioWindow::show_page(StudioPage page) { set_active_page(*controls_.pages, static_cast<int>(page)); }

// Puts the manifest and a mark for unsaved changes after the window's own title, as in "Title -
// car.ini *". With no manifest the title stands alone and `modified` has no effect.
void StudioWindow::set_title(const std::string& manifest, bool modified) {
    // Fetched anew on each call, so a repeated call after a language change is enough to translate
    // the title.
    std::string title = text(T::title);
    if (!manifest.empty()) title += " - " + manifest + (modified ? " *" : "");
    set_caption(title);
}

}  // namespace mv::studio
