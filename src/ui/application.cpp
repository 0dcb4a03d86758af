#include "ui/application.h"

namespace mv::ui {

Application::Application(Backend& backend, LanguageAccess language, SettingsAccess settings)
    : backend_(backend), language_(std::move(language)), settings_(std::move(settings)) {}

Status Application::create_windows(const StartupEnvironment& env,
                                   std::function<std::string(const std::string&)> expand_environment) {
    main_ = std::make_unique<MainWindow>(backend_, state_, language_, shadows_);
    main_->expand_environment = std::move(expand_environment);
    order_.push_back(main_.get());
    MV_TRY(load_package(*main_, state_, env, settings_));

    form2_ = std::make_unique<PreviewWindow>(backend_, 2, *main_, shadows_);
    order_.push_back(form2_.get());
    form4_ = std::make_unique<PreviewWindow>(backend_, 4, *main_, shadows_);
    order_.push_back(form4_.get());
    auto specs = picker_specs();
    auto tables = picker_windows();
    for (std::size_t i = 0; i < specs.size(); ++i) {
        add_picker(specs[i], tables[i]);
        // The language chooser is made between the car picker and the others.
        if (i == 0) {
            language_window_ = std::make_unique<LanguageWindow>(backend_, *main_, settings_);
            order_.push_back(language_window_.get());
        }
    }
    // Every picture has been handed over once the last picker exists.
    main_->show_initial_model_picture();
    progress_ = std::make_unique<ProgressWindow>(backend_);
    order_.push_back(progress_.get());

    main_->attach_progress(*progress_, *progress_);
    main_->retitle_other_windows = [this] { retitle_pickers(); };
    main_->show_language_chooser = [this] { language_window_->show_for(main_->language_index()); };
    main_->open_picker = [this](int window, int page) {
        PickerWindow& p = *pickers_.at(static_cast<std::size_t>(window));
        p.set_page(page);
        p.mark(main_->chosen_model().name());
        p.show_modal();
    };
    return {};
}

void Application::add_picker(const PickerSpec& spec, const mv::PickerWindow& table) {
    pickers_.push_back(std::make_unique<PickerWindow>(backend_, spec, table));
    PickerWindow& p = *pickers_.back();
    order_.push_back(&p);
    // The catalogue rows show the picker's own pictures; the picker keeps owning them.
    for (const PickerWindow::HandOver& h : p.hand_over()) main_->hand_over_picture(h.row, h.image->picture());
    p.on_choose = [this](int row) { main_->change_model(ChosenModel::of_row(row)); };
}

void Application::retitle_pickers() {
    auto text = [this](Text t) { return language_.text ? language_.text(static_cast<int>(t)) : std::string(); };
    const std::vector<Control*>& tabs = picker(5).tab_sheets();
    const Text names[] = {Text::all, Text::passenger_cars, Text::trucks_and_minivans, Text::jeeps, Text::other};
    for (std::size_t t = 0; t < tabs.size() && t < std::size(names); ++t) tabs[t]->set_caption(text(names[t]));
    // Every picker speaks the chosen language, not only those whose title the table has always
    // changed: a Russian title over English tabs would look broken.
    for (auto& p : pickers_) p->set_caption(text(Text::select_model));
}

void Application::start(std::optional<unsigned> language) {
    if (language) {
        main_->start_fade_in();
        main_->change_language(*language);
        main_->show();
        return;
    }
    if (language_window_->apply_stored_language()) main_->show();
}

}  // namespace mv::ui
