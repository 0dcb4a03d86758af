/*
 * Joins the pickers, the presenter and the preview through callbacks. A model chosen in a picker
 * goes to the presenter, which later reports a changed face, and a visible preview is then
 * rebuilt. The callbacks capture this object, so it must stay in place while they can run.
 */
#include "studio/studio.h"

#include "catalogue/pickers.h"
#include "language/language.h"

namespace mv::studio {

Studio::Studio(ui::Backend& backend, StudioServices services, int language)
    : backend_(backend), window_(backend), presenter_(window_, std::move(services)), preview_(backend) {
    auto specs = ui::picker_specs();
    auto tables = picker_windows();
    for (std::size_t i = 0; i < specs.size(); ++i) {
        // Specs and tables are paired by index, and that index is also the number by which
        // open_picker finds the window.
        pickers_.push_back(std::make_unique<ui::PickerWindow>(backend_, specs[i], tables[i]));
        ui::PickerWindow& p = *pickers_.back();
        for (const ui::PickerWindow::HandOver& h : p.hand_over()) preview_.hand_over_picture(h.row, h.image->picture());
        p.on_choose = [this](int row) {
            if (row >= 0 && row < kVehicleCount) presenter_.choose_model(kVehicleCatalogue[row].display_name);
        };
    }
    presenter_.open_picker = [this](const std::string& model) { open_picker(model); };
    presenter_.toggle_preview = [this] {
        if (preview_.shown())
            preview_.close();
        else
            show_preview();
    };
    presenter_.on_face_changed = [this] {
        // A hidden preview is left alone; the toggle builds it from the current face anyway.
        if (preview_.shown()) show_preview();
    };
    // This also fires on_face_changed, which does nothing yet because no preview is shown.
    presenter_.set_language(language);
    // Closing with changes not saved asks first. The process may end without unwinding once the
    // window goes, so an import not saved takes its temporary folder with it here.
    window_.on_close_query = [this](ui::Form&) {
        // A cancelled question or a failed save ends here, with the window open and the import's
        // folder kept.
        if (!presenter_.may_close()) return false;
        presenter_.close();
        return true;
    };
}

void Studio::open_picker(const std::string& model) {
    // A name not in the catalogue, such as an empty one, opens the first picker at its first page;
    // a negative window means there is none to open.
    const int row = find_vehicle_index(model);
    PickerChoice choice = row >= 0 ? picker_for_category(kVehicleCatalogue[static_cast<std::size_t>(row)].category)
                                   : PickerChoice{0, 0};
    if (choice.window < 0) return;
    ui::PickerWindow& p = picker(choice.window);
    // The pickers speak the window's language, as the installer's do.
    set_language_index(window_.language());
    p.set_caption(lang_text(Text::select_model));
    const Text tabs[] = {Text::all, Text::passenger_cars, Text::trucks_and_minivans, Text::jeeps, Text::other};
    // Stops at the shorter of the two, so a picker with two sheets takes only the first two
    // captions.
    for (std::size_t t = 0; t < p.tab_sheets().size() && t < std::size(tabs); ++t)
        p.tab_sheets()[t]->set_caption(lang_text(tabs[t]));
    p.set_page(choice.page);
    p.mark(model);
    p.show_modal();
}

void Studio::show_preview() {
    const ui::Size frame = backend_.frame_size(window_);
    const ui::Rect studio{window_.left(), window_.top(), window_.client_size().width + frame.width,
                          window_.client_size().height + frame.height};
    preview_.show(presenter_.face(), window_.language(), studio);
}

}  // namespace mv::studio
