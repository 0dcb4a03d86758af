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
constexpr unsigned multi_line = 1u << 0;  // an edit box of several lines
constexpr unsigned wrap = 1u << 1;        // a label whose text breaks into lines
constexpr unsigned bold = 1u << 2;
}  // namespace look

struct StudioRow {
    const char* name;
    ControlKind kind;
    Rect bounds;  // inside its parent
    const char* parent = nullptr;  // a control made before it; none: the window
    std::optional<StudioText> caption{};
    Control* StudioControls::*member = nullptr;
    int text = -1;   // the mod's text (TextField order) whose edit box this is
    int limit = -1;  // ... whose limit line this is
    unsigned look = 0;
};

constexpr int kLabelWidth = 140;  // the captions left of the fields
constexpr int kField = 150;       // where the fields start
constexpr Rect sheet() { return {2, 26, 596, 616}; }
// One line of the mod's texts: a caption, the edit box and its limit (the description is taller).
constexpr int text_top(int i) { return i == 0 ? 12 : i == 1 ? 44 : 190 + 32 * (i - 2); }

using C = StudioControls;
using T = StudioText;

// The window as designed, in z-order from the bottom and in the tab order.
const StudioRow kStudioLayout[] = {
    // Along the top.
    {.name = "new_mod", .kind = ControlKind::button, .bounds = {8, 8, 88, 28}, .caption = T::new_mod, .member = &C::new_mod},
    {.name = "open_mod", .kind = ControlKind::button, .bounds = {102, 8, 88, 28}, .caption = T::open_mod, .member = &C::open_mod},
    {.name = "import_mod", .kind = ControlKind::button, .bounds = {196, 8, 88, 28}, .caption = T::import_mod, .member = &C::import_mod},
    {.name = "save", .kind = ControlKind::button, .bounds = {290, 8, 80, 28}, .caption = T::save, .member = &C::save},
    {.name = "build", .kind = ControlKind::button, .bounds = {376, 8, 78, 28}, .caption = T::build, .member = &C::build},
    {.name = "try_it", .kind = ControlKind::button, .bounds = {460, 8, 200, 28}, .caption = T::try_it, .member = &C::try_it},
    {.name = "preview", .kind = ControlKind::button, .bounds = {666, 8, 96, 28}, .caption = T::preview, .member = &C::preview},
    {.name = "language_caption", .kind = ControlKind::label, .bounds = {772, 14, 80, 16}, .caption = T::language,
     .member = &C::language_caption},
    {.name = "language", .kind = ControlKind::combo_box, .bounds = {856, 10, 136, 200}, .member = &C::language},

    {.name = "pages", .kind = ControlKind::page_control, .bounds = {8, 44, 600, 644}, .member = &C::pages},

    // The mod.
    {.name = "sheet_mod", .kind = ControlKind::tab_sheet, .bounds = sheet(), .parent = "pages", .caption = T::page_mod},
    {.name = "mod_name_caption", .kind = ControlKind::label, .bounds = {10, text_top(0) + 4, kLabelWidth, 16}, .parent = "sheet_mod", .caption = T::mod_name},
    {.name = "mod_name", .kind = ControlKind::edit, .bounds = {kField, text_top(0), 330, 22}, .parent = "sheet_mod", .text = 0},
    {.name = "mod_name_limit", .kind = ControlKind::label, .bounds = {488, text_top(0) + 4, 100, 16}, .parent = "sheet_mod", .limit = 0},
    {.name = "description_caption", .kind = ControlKind::label, .bounds = {10, text_top(1) + 4, kLabelWidth, 16}, .parent = "sheet_mod", .caption = T::description},
    {.name = "description", .kind = ControlKind::edit, .bounds = {kField, text_top(1), 330, 100}, .parent = "sheet_mod", .text = 1, .look = look::multi_line},
    {.name = "description_limit", .kind = ControlKind::label, .bounds = {488, text_top(1) + 4, 100, 16}, .parent = "sheet_mod", .limit = 1},
    {.name = "model_caption", .kind = ControlKind::label, .bounds = {10, 156, kLabelWidth, 16}, .parent = "sheet_mod", .caption = T::replaces},
    {.name = "model", .kind = ControlKind::combo_box, .bounds = {kField, 152, 200, 300}, .parent = "sheet_mod", .member = &C::model},
    {.name = "choose_model", .kind = ControlKind::button, .bounds = {360, 150, 120, 26}, .parent = "sheet_mod", .caption = T::choose_model, .member = &C::choose_model},
    {.name = "author_caption", .kind = ControlKind::label, .bounds = {10, text_top(3) + 4, kLabelWidth, 16}, .parent = "sheet_mod", .caption = T::author},
    {.name = "author", .kind = ControlKind::edit, .bounds = {kField, text_top(3), 330, 22}, .parent = "sheet_mod", .text = 3},
    {.name = "author_limit", .kind = ControlKind::label, .bounds = {488, text_top(3) + 4, 100, 16}, .parent = "sheet_mod", .limit = 3},
    {.name = "email_caption", .kind = ControlKind::label, .bounds = {10, text_top(4) + 4, kLabelWidth, 16}, .parent = "sheet_mod", .caption = T::email},
    {.name = "email", .kind = ControlKind::edit, .bounds = {kField, text_top(4), 330, 22}, .parent = "sheet_mod", .text = 4},
    {.name = "email_limit", .kind = ControlKind::label, .bounds = {488, text_top(4) + 4, 100, 16}, .parent = "sheet_mod", .limit = 4},
    {.name = "site_caption", .kind = ControlKind::label, .bounds = {10, text_top(5) + 4, kLabelWidth, 16}, .parent = "sheet_mod", .caption = T::site},
    {.name = "site", .kind = ControlKind::edit, .bounds = {kField, text_top(5), 330, 22}, .parent = "sheet_mod", .text = 5},
    {.name = "site_limit", .kind = ControlKind::label, .bounds = {488, text_top(5) + 4, 100, 16}, .parent = "sheet_mod", .limit = 5},
    {.name = "converter_caption", .kind = ControlKind::label, .bounds = {10, text_top(6) + 4, kLabelWidth, 16}, .parent = "sheet_mod", .caption = T::converter},
    {.name = "converter", .kind = ControlKind::edit, .bounds = {kField, text_top(6), 330, 22}, .parent = "sheet_mod", .text = 6},
    {.name = "converter_limit", .kind = ControlKind::label, .bounds = {488, text_top(6) + 4, 100, 16}, .parent = "sheet_mod", .limit = 6},
    {.name = "uploader_caption", .kind = ControlKind::label, .bounds = {10, text_top(7) + 4, kLabelWidth, 16}, .parent = "sheet_mod", .caption = T::uploader},
    {.name = "uploader", .kind = ControlKind::edit, .bounds = {kField, text_top(7), 330, 22}, .parent = "sheet_mod", .text = 7},
    {.name = "uploader_limit", .kind = ControlKind::label, .bounds = {488, text_top(7) + 4, 100, 16}, .parent = "sheet_mod", .limit = 7},

    // Model files.
    {.name = "sheet_models", .kind = ControlKind::tab_sheet, .bounds = sheet(), .parent = "pages", .caption = T::page_models},
    {.name = "models", .kind = ControlKind::list_box, .bounds = {10, 10, 576, 220}, .parent = "sheet_models", .member = &C::models},
    {.name = "add_models", .kind = ControlKind::button, .bounds = {10, 238, 120, 26}, .parent = "sheet_models", .caption = T::add, .member = &C::add_models},
    {.name = "remove_model", .kind = ControlKind::button, .bounds = {136, 238, 120, 26}, .parent = "sheet_models", .caption = T::remove, .member = &C::remove_model},
    {.name = "entry_name_caption", .kind = ControlKind::label, .bounds = {10, 282, kLabelWidth, 16}, .parent = "sheet_models", .caption = T::entry_name},
    {.name = "entry_name", .kind = ControlKind::edit, .bounds = {kField, 278, 200, 22}, .parent = "sheet_models", .member = &C::entry_name},
    {.name = "entry_limit", .kind = ControlKind::label, .bounds = {360, 282, 226, 16}, .parent = "sheet_models", .member = &C::entry_limit},
    {.name = "archive_caption", .kind = ControlKind::label, .bounds = {10, 314, kLabelWidth, 16}, .parent = "sheet_models", .caption = T::archive},
    {.name = "archive", .kind = ControlKind::edit, .bounds = {kField, 310, 200, 22}, .parent = "sheet_models", .member = &C::archive},
    {.name = "model_source", .kind = ControlKind::label, .bounds = {10, 344, 576, 16}, .parent = "sheet_models", .member = &C::model_source},

    // Other files.
    {.name = "sheet_files", .kind = ControlKind::tab_sheet, .bounds = sheet(), .parent = "pages", .caption = T::page_files},
    {.name = "loose_caption", .kind = ControlKind::label, .bounds = {10, 8, 576, 16}, .parent = "sheet_files", .caption = T::loose_files},
    {.name = "loose", .kind = ControlKind::list_box, .bounds = {10, 26, 576, 110}, .parent = "sheet_files", .member = &C::loose},
    {.name = "add_loose", .kind = ControlKind::button, .bounds = {10, 142, 120, 26}, .parent = "sheet_files", .caption = T::add, .member = &C::add_loose},
    {.name = "remove_loose", .kind = ControlKind::button, .bounds = {136, 142, 120, 26}, .parent = "sheet_files", .caption = T::remove, .member = &C::remove_loose},
    {.name = "target_caption", .kind = ControlKind::label, .bounds = {10, 180, kLabelWidth, 16}, .parent = "sheet_files", .caption = T::target_path},
    {.name = "target_path", .kind = ControlKind::edit, .bounds = {kField, 176, 436, 22}, .parent = "sheet_files", .member = &C::target_path},
    {.name = "delete_on_removal", .kind = ControlKind::check_box, .bounds = {kField, 204, 436, 20}, .parent = "sheet_files", .caption = T::delete_on_removal, .member = &C::delete_on_removal},
    {.name = "deletes_caption", .kind = ControlKind::label, .bounds = {10, 238, 576, 16}, .parent = "sheet_files", .caption = T::file_deletes},
    {.name = "deletes", .kind = ControlKind::list_box, .bounds = {10, 256, 280, 84}, .parent = "sheet_files", .member = &C::deletes},
    {.name = "delete_path", .kind = ControlKind::edit, .bounds = {300, 256, 286, 22}, .parent = "sheet_files", .member = &C::delete_path},
    {.name = "add_delete", .kind = ControlKind::button, .bounds = {300, 286, 120, 26}, .parent = "sheet_files", .caption = T::add, .member = &C::add_delete},
    {.name = "remove_delete", .kind = ControlKind::button, .bounds = {426, 286, 120, 26}, .parent = "sheet_files", .caption = T::remove, .member = &C::remove_delete},
    {.name = "removes_caption", .kind = ControlKind::label, .bounds = {10, 352, 576, 16}, .parent = "sheet_files", .caption = T::img_removes},
    {.name = "removes", .kind = ControlKind::list_box, .bounds = {10, 370, 280, 84}, .parent = "sheet_files", .member = &C::removes},
    {.name = "remove_archive", .kind = ControlKind::edit, .bounds = {300, 370, 286, 22}, .parent = "sheet_files", .member = &C::remove_archive},
    {.name = "remove_name", .kind = ControlKind::edit, .bounds = {300, 398, 286, 22}, .parent = "sheet_files", .member = &C::remove_name},
    {.name = "add_remove", .kind = ControlKind::button, .bounds = {300, 428, 120, 26}, .parent = "sheet_files", .caption = T::add, .member = &C::add_remove},
    {.name = "remove_remove", .kind = ControlKind::button, .bounds = {426, 428, 120, 26}, .parent = "sheet_files", .caption = T::remove, .member = &C::remove_remove},
    {.name = "toolbar_a_caption", .kind = ControlKind::label, .bounds = {10, 470, 576, 16}, .parent = "sheet_files", .caption = T::toolbar_a},
    {.name = "toolbar_a", .kind = ControlKind::edit, .bounds = {10, 488, 450, 22}, .parent = "sheet_files", .member = &C::toolbar_a},
    {.name = "browse_toolbar_a", .kind = ControlKind::button, .bounds = {466, 486, 120, 26}, .parent = "sheet_files", .caption = T::browse, .member = &C::browse_toolbar_a},
    {.name = "toolbar_b_caption", .kind = ControlKind::label, .bounds = {10, 522, 576, 16}, .parent = "sheet_files", .caption = T::toolbar_b},
    {.name = "toolbar_b", .kind = ControlKind::edit, .bounds = {10, 540, 450, 22}, .parent = "sheet_files", .member = &C::toolbar_b},
    {.name = "browse_toolbar_b", .kind = ControlKind::button, .bounds = {466, 538, 120, 26}, .parent = "sheet_files", .caption = T::browse, .member = &C::browse_toolbar_b},

    // Settings lines.
    {.name = "sheet_settings", .kind = ControlKind::tab_sheet, .bounds = sheet(), .parent = "pages", .caption = T::page_settings},
    {.name = "lines", .kind = ControlKind::list_box, .bounds = {10, 10, 576, 150}, .parent = "sheet_settings", .member = &C::lines},
    {.name = "add_line", .kind = ControlKind::button, .bounds = {10, 168, 120, 26}, .parent = "sheet_settings", .caption = T::add, .member = &C::add_line},
    {.name = "remove_line", .kind = ControlKind::button, .bounds = {136, 168, 120, 26}, .parent = "sheet_settings", .caption = T::remove, .member = &C::remove_line},
    {.name = "line_kind_caption", .kind = ControlKind::label, .bounds = {10, 212, kLabelWidth, 16}, .parent = "sheet_settings", .caption = T::data_file},
    {.name = "line_kind", .kind = ControlKind::combo_box, .bounds = {kField, 208, 200, 200}, .parent = "sheet_settings", .member = &C::line_kind},
    {.name = "line_text_caption", .kind = ControlKind::label, .bounds = {10, 242, 576, 16}, .parent = "sheet_settings", .caption = T::line_text},
    {.name = "line_text", .kind = ControlKind::edit, .bounds = {10, 260, 576, 64}, .parent = "sheet_settings", .member = &C::line_text, .look = look::multi_line},
    {.name = "game_caption", .kind = ControlKind::label, .bounds = {10, 344, 576, 16}, .parent = "sheet_settings", .caption = T::game_folder},
    {.name = "game_folder", .kind = ControlKind::edit, .bounds = {10, 362, 450, 22}, .parent = "sheet_settings", .member = &C::game_folder},
    {.name = "browse_game", .kind = ControlKind::button, .bounds = {466, 360, 120, 26}, .parent = "sheet_settings", .caption = T::browse, .member = &C::browse_game},
    {.name = "take_stock", .kind = ControlKind::button, .bounds = {10, 392, 240, 26}, .parent = "sheet_settings", .caption = T::take_stock_lines, .member = &C::take_stock},

    // Text edits.
    {.name = "sheet_edits", .kind = ControlKind::tab_sheet, .bounds = sheet(), .parent = "pages", .caption = T::page_edits},
    {.name = "rules", .kind = ControlKind::list_box, .bounds = {10, 10, 576, 150}, .parent = "sheet_edits", .member = &C::rules},
    {.name = "add_rule", .kind = ControlKind::button, .bounds = {10, 168, 120, 26}, .parent = "sheet_edits", .caption = T::add, .member = &C::add_rule},
    {.name = "remove_rule", .kind = ControlKind::button, .bounds = {136, 168, 120, 26}, .parent = "sheet_edits", .caption = T::remove, .member = &C::remove_rule},
    {.name = "rule_file_caption", .kind = ControlKind::label, .bounds = {10, 212, kLabelWidth, 16}, .parent = "sheet_edits", .caption = T::text_file},
    {.name = "rule_file", .kind = ControlKind::edit, .bounds = {kField, 208, 300, 22}, .parent = "sheet_edits", .member = &C::rule_file},
    {.name = "rule_match_caption", .kind = ControlKind::label, .bounds = {10, 242, kLabelWidth, 16}, .parent = "sheet_edits", .caption = T::match},
    {.name = "rule_match", .kind = ControlKind::combo_box, .bounds = {kField, 238, 300, 200}, .parent = "sheet_edits", .member = &C::rule_match},
    {.name = "rule_pattern_caption", .kind = ControlKind::label, .bounds = {10, 272, kLabelWidth, 16}, .parent = "sheet_edits", .caption = T::pattern},
    {.name = "rule_pattern", .kind = ControlKind::edit, .bounds = {kField, 268, 436, 22}, .parent = "sheet_edits", .member = &C::rule_pattern},
    {.name = "rule_action_caption", .kind = ControlKind::label, .bounds = {10, 302, kLabelWidth, 16}, .parent = "sheet_edits", .caption = T::action},
    {.name = "rule_action", .kind = ControlKind::combo_box, .bounds = {kField, 298, 300, 200}, .parent = "sheet_edits", .member = &C::rule_action},
    {.name = "rule_new_text_caption", .kind = ControlKind::label, .bounds = {10, 332, kLabelWidth, 16}, .parent = "sheet_edits", .caption = T::new_text},
    {.name = "rule_new_text", .kind = ControlKind::edit, .bounds = {kField, 328, 436, 22}, .parent = "sheet_edits", .member = &C::rule_new_text},

    // Pictures.
    {.name = "sheet_pictures", .kind = ControlKind::tab_sheet, .bounds = sheet(), .parent = "pages", .caption = T::page_pictures},
    {.name = "pictures", .kind = ControlKind::list_box, .bounds = {10, 10, 250, 220}, .parent = "sheet_pictures", .member = &C::pictures},
    {.name = "add_pictures", .kind = ControlKind::button, .bounds = {10, 238, 120, 26}, .parent = "sheet_pictures", .caption = T::add, .member = &C::add_pictures},
    {.name = "remove_picture", .kind = ControlKind::button, .bounds = {136, 238, 120, 26}, .parent = "sheet_pictures", .caption = T::remove, .member = &C::remove_picture},
    {.name = "thumbnail", .kind = ControlKind::image, .bounds = {270, 10, 316, 236}, .parent = "sheet_pictures", .member = &C::thumbnail},
    {.name = "picture_size", .kind = ControlKind::label, .bounds = {270, 252, 316, 16}, .parent = "sheet_pictures", .member = &C::picture_size},
    {.name = "pictures_note", .kind = ControlKind::label, .bounds = {10, 280, 576, 40}, .parent = "sheet_pictures", .caption = T::pictures_note, .look = look::wrap},

    // Findings and the status line, right of the pages.
    {.name = "findings_caption", .kind = ControlKind::label, .bounds = {616, 48, 376, 16}, .caption = T::findings, .look = look::bold},
    {.name = "findings", .kind = ControlKind::list_box, .bounds = {616, 68, 376, 400}, .member = &C::findings},
    {.name = "finding", .kind = ControlKind::label, .bounds = {616, 474, 376, 110}, .member = &C::finding, .look = look::wrap},
    {.name = "status", .kind = ControlKind::label, .bounds = {616, 596, 376, 92}, .member = &C::status, .look = look::wrap | look::bold},
};

}  // namespace

StudioWindow::StudioWindow(ui::Backend& backend) : Form(backend, "TStudio", "Studio", kStudioClient) {
    set_border(ui::BorderStyle::single);
    set_font({"Tahoma", -11, false, ui::colors::black});
    build_layout();
    set_language(language_);
    center_on_desktop();
    // On a desktop smaller than the window (a small screen at a high DPI) its top left stays on it,
    // where the buttons are.
    set_position(std::max(left(), 0), std::max(top(), 0));
}

void StudioWindow::build_layout() {
    std::vector<Control*> order;
    for (const StudioRow& row : kStudioLayout) {
        Control& c = add(row.name, row.kind, row.bounds);
        if (row.parent) c.set_parent(&at(row.parent));
        ui::Font f = font();
        if (row.look & look::bold) f.bold = true;
        c.set_font(f);
        if (row.look & look::multi_line) c.set_multi_line(true);
        if (row.look & look::wrap) c.set_word_wrap(true);
        if (row.kind == ControlKind::image) {
            c.set_center(true);
            c.set_proportional(true);
            c.set_stretch(true);
        }
        if (row.member) controls_.*row.member = &c;
        if (row.text >= 0) controls_.text_edit[static_cast<std::size_t>(row.text)] = &c;
        if (row.limit >= 0) controls_.text_limit[static_cast<std::size_t>(row.limit)] = &c;
        const bool walked = row.kind == ControlKind::edit || row.kind == ControlKind::button ||
                            row.kind == ControlKind::list_box || row.kind == ControlKind::combo_box ||
                            row.kind == ControlKind::check_box;
        if (walked) order.push_back(&c);
    }
    // The pages are walked to too: the arrows turn them, as a page control's tabs do.
    order.insert(std::find(order.begin(), order.end(), controls_.language) + 1, controls_.pages);
    set_tab_order(std::move(order));
    Control& pages = *controls_.pages;
    pages.set_transparent(false);
    pages.set_color(ui::colors::btn_face);
    pages.on_mouse_down = [this](Control& pc, const ui::MouseEvent& e) {
        const int tab = tab_at(pc, e.x, e.y);
        if (tab >= 0) set_active_page(pc, tab);
    };
    auto turn = [this](int by) {
        const int count = static_cast<int>(tab_sheets(*controls_.pages).size());
        set_active_page(*controls_.pages, (controls_.pages->active_page() + by + count) % count);
    };
    // The pointer turns a page as it presses a tab; the click after it has nothing left to do, but
    // makes the pages a place the keyboard walks to, where the arrows, Enter and Space turn them.
    pages.on_click = [](Control&) {};
    on_key = [this, turn](ui::Key k) {
        if (key_target() != controls_.pages) return false;
        if (k == ui::Key::left) turn(-1);
        else if (k == ui::Key::right || k == ui::Key::enter || k == ui::Key::space) turn(1);
        else return false;
        return true;
    };
    controls_.language->set_items({"Русский", "English", "Français", "Deutsch"});
    set_active_page(*controls_.pages, 0);
}

void StudioWindow::set_language(int language) {
    if (language < 0 || language >= 4) return;
    language_ = language;
    for (const StudioRow& row : kStudioLayout)
        if (row.caption) at(row.name).set_caption(text(*row.caption));
    controls_.language->set_selected(language);
    auto keep = [](Control& box, std::vector<std::string> items) {
        const int chosen = box.selected();
        box.set_items(std::move(items));
        box.set_selected(chosen);
    };
    keep(*controls_.rule_match, {text(T::match_begins), text(T::match_equals), text(T::match_contains)});
    keep(*controls_.rule_action, {text(T::action_replace), text(T::action_delete), text(T::action_insert_before),
                                  text(T::action_insert_after)});
    control_changed(*controls_.pages);
}

void StudioWindow::show_page(StudioPage page) { set_active_page(*controls_.pages, static_cast<int>(page)); }

void StudioWindow::set_title(const std::string& manifest, bool modified) {
    std::string title = text(T::title);
    if (!manifest.empty()) title += " - " + manifest + (modified ? " *" : "");
    set_caption(title);
}

}  // namespace mv::studio
