// The window of the program for mod authors: its designed layout (one table, as the installer's
// main window has) and the controls its presenter works with. The window itself has no behaviour
// beyond its captions in the chosen language; StudioPresenter binds the handlers.
#pragma once

#include <array>
#include <vector>

#include "language/studio_texts.h"
#include "ui/model.h"

namespace mv::studio {

using ui::Control;

// The window is sizeable: the layout is designed at its smallest client size, which fits a
// 1366 x 768 screen at 144 DPI with the taskbar and the window's frame, and it opens at the larger
// size where the screen's work area has room for it. Each control follows the window's size by a
// rule of its row, so the findings and the status line always stay inside the window.
constexpr ui::Size kStudioMinimum{860, 420};
constexpr ui::Size kStudioClient{1000, 640};

// The controls by the names of the layout, bound once when the window is built.
struct StudioControls {
    // Along the top.
    Control *new_mod = nullptr, *open_mod = nullptr, *import_mod = nullptr, *save = nullptr, *build = nullptr, *try_it = nullptr,
            *preview = nullptr, *language_caption = nullptr, *language = nullptr;
    Control* pages = nullptr;
    // The mod's texts: one edit box and one limit line per text, in the manifest's order.
    std::array<Control*, 8> text_edit{};
    std::array<Control*, 8> text_limit{};
    Control *model = nullptr, *choose_model = nullptr;
    // Model files.
    Control *models = nullptr, *add_models = nullptr, *remove_model = nullptr, *entry_name = nullptr,
            *entry_limit = nullptr, *archive = nullptr, *model_source = nullptr;
    // Other files.
    Control *loose = nullptr, *add_loose = nullptr, *remove_loose = nullptr, *target_path = nullptr,
            *delete_on_removal = nullptr;
    Control *deletes = nullptr, *add_delete = nullptr, *remove_delete = nullptr, *delete_path = nullptr;
    Control *removes = nullptr, *add_remove = nullptr, *remove_remove = nullptr, *remove_archive = nullptr,
            *remove_name = nullptr;
    Control *toolbar_a = nullptr, *browse_toolbar_a = nullptr, *toolbar_b = nullptr, *browse_toolbar_b = nullptr;
    // Settings lines.
    Control *lines = nullptr, *add_line = nullptr, *remove_line = nullptr, *line_kind = nullptr, *line_text = nullptr,
            *game_folder = nullptr, *browse_game = nullptr, *take_stock = nullptr;
    // Text edits.
    Control *rules = nullptr, *add_rule = nullptr, *remove_rule = nullptr, *rule_file = nullptr, *rule_match = nullptr,
            *rule_action = nullptr, *rule_pattern = nullptr, *rule_new_text = nullptr;
    // Pictures.
    Control *pictures = nullptr, *add_pictures = nullptr, *remove_picture = nullptr, *thumbnail = nullptr,
            *picture_size = nullptr;
    // Findings, the whole text of the one chosen, and the status line.
    Control *findings = nullptr, *finding = nullptr, *status = nullptr;
};

// The pages of the page control, in their order.
enum class StudioPage { mod, models, files, settings, edits, pictures };

class StudioWindow : public ui::Form {
public:
    explicit StudioWindow(ui::Backend& backend);

    const StudioControls& layout() const { return controls_; }
    // The interface language (0 Russian, 1 English, 2 French, 3 German): every caption is set
    // again, and the choice boxes' lines keep their selection.
    void set_language(int language);
    int language() const { return language_; }
    std::string text(StudioText which, const std::string& detail = {}) const {
        return studio_text(language_, which, detail);
    }
    void show_page(StudioPage page);
    // The title: the program's name, then the manifest open (empty: none) and a star when it has
    // changes not saved.
    void set_title(const std::string& manifest, bool modified);

    // Places every control for the client size the window has now, from its designed bounds and
    // its rule (the window does it itself whenever the user resizes it).
    void lay_out();

private:
    void build_layout();
    // The size the window opens at: the designed one, or as much of the work area as there is
    // (never below the smallest size), placed in the middle of it.
    void fit_to_work_area();

    StudioControls controls_;
    // The controls of the layout's rows, in its order, and the row of each one's parent (-1: the
    // window).
    std::vector<Control*> rows_;
    std::vector<int> parent_rows_;
    int language_ = 1;
};

}  // namespace mv::studio
