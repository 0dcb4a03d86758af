#include "ui/application.h"

namespace mv::ui {

Application::Application(Backend& backend, LanguageAccess language, SettingsAccess settings)
    : backend_(backend), language_(std::move(language)), settings_(std::move(settings)) {}

Status Application::create_windows(const StartupEnvironment& env,
                                   std::function<std::string(const std::string&)> expand_environment) {
    main_ = std::make_unique<MainWindow>(backend_, state_, language_, shadows_);
    main_->expand_environment = std::move(expand_environment);
    order_.push_back(main_.get());
    MV_TRY(load_package(*main_, env, settings_));

    form2_ = std::make_unique<PreviewWindow>(backend_, 2, *main_, shadows_);
    order_.push_back(form2_.get());
    form4_ = std::make_unique<PreviewWindow>(backend_, 4, *main_, shadows_);
    order_.push_back(form4_.get());
    auto specs = picker_specs();
    pickers_.push_back(std::make_unique<PickerWindow>(backend_, specs[0]));
    order_.push_back(pickers_.back().get());
    language_window_ = std::make_unique<LanguageWindow>(backend_, *main_, settings_);
    order_.push_back(language_window_.get());
    for (std::size_t i = 1; i < specs.size(); ++i) {
        pickers_.push_back(std::make_unique<PickerWindow>(backend_, specs[i]));
        order_.push_back(pickers_.back().get());
    }
    progress_ = std::make_unique<ProgressWindow>(backend_);
    order_.push_back(progress_.get());

    main_->attach_progress(*progress_);
    main_->retitle_other_windows = [this] { retitle_pickers(); };
    main_->show_language_chooser = [this] { language_window_->show(); };
    return {};
}

void Application::retitle_pickers() {
    auto text = [this](int n) { return language_.text ? language_.text(n) : std::string(); };
    PickerWindow& cars = picker(5);
    for (int t = 0; t < 5; ++t) cars.at("TabSheet" + std::to_string(t + 1)).set_caption(text(18 + t));
    for (auto& p : pickers_)
        if (p->spec().retitled) p->set_caption(text(28));
}

void Application::start() {
    if (language_window_->apply_stored_language()) main_->show();
}

}  // namespace mv::ui
