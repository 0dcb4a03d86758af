// The main window's handlers that lead through an installation: the replaced-model choice, the
// installation type and folder, the gallery, the main button's three actions (automatic
// installation or removal, manual installation, Finish) and the finished screen's options and
// links. The flows behind the main button are presenters' (InstallPresenter, ManualPresenter,
// ElevationPresenter, ExitPresenter): these handlers hand them the press and show what they are
// told.
#include <cstdlib>

#include "catalogue/pickers.h"
#include "extras/toolbar_presence.h"
#include "install/engine.h"
#include "install/installation.h"
#include "install/manual.h"
#include "install/mod_loader.h"
#include "language/extra_texts.h"
#include "settings/settings.h"
#include "ui/main_window.h"
#include "ui/messages.h"
#include "ui/preview_window.h"

namespace mv::ui {

namespace {

// How the window shows what a run tells it: a removal's finished text on Label2 (text 13), the
// change button gone once the model is settled, a notice in a message box.
class EngineEventsOnWindow final : public EngineEvents {
public:
    explicit EngineEventsOnWindow(MainWindow& w) : w_(w) {}
    void notify(const std::string& text) override { w_.backend().message_box(text, kMessageCaption); }
    void removal_begun() override { w_.layout().Label2->set_caption(w_.removed_text()); }
    void changes_made() override {
        const SkinnedButton& change = w_.button(ButtonId::change);
        for (Control* c : {change.label, change.normal, change.highlight}) c->hide();
        change.label->on_click = nullptr;
    }

private:
    MainWindow& w_;
};

}  // namespace

void MainWindow::bind_handlers() {
    auto click = [this](void (MainWindow::*handler)()) { return [this, handler](Control&) { (this->*handler)(); }; };
    button(ButtonId::browse).label->on_click = click(&MainWindow::Label_browseClick);
    button(ButtonId::change).label->on_click = click(&MainWindow::Label_button_changeClick);
    button(ButtonId::install_type).label->on_click = click(&MainWindow::Label_install_typeClick);
    button(ButtonId::exit).label->on_click = click(&MainWindow::Label_exitClick);
    const MainControls& c = layout_;
    c.Label_install_type_save->on_click = click(&MainWindow::Label_install_type_saveClick);
    c.LabelToolbar->on_click = click(&MainWindow::LabelToolbarClick);
    c.LabelFavorites->on_click = click(&MainWindow::LabelFavoritesClick);
    c.LabelDesktop->on_click = click(&MainWindow::LabelDesktopClick);
    c.Label8->on_click = click(&MainWindow::Label7Click);
    c.Label_about_toolbar->on_click = click(&MainWindow::Label_about_toolbarClick);
    c.Label_about_toolbar->set_cursor(Cursor::hand);
    // A folder typed in is looked into once the player stops typing.
    c.Edit1->on_change = [this](Control&) { timer_notice_->set_interval(kNoticeDelay); };
    c.Label_author->on_click = [this](Control& s) { Label_authorClick(s); };
    c.Label_uploader->on_click = [this](Control& s) { Label_uploaderClick(s); };

    gallery_.bind();

    // The keyboard: Tab walks from the path box over the buttons and the finished screen's
    // options to the exit button; Enter anywhere else presses the main button; Escape does
    // nothing here (the installer ends only by its exit button or Finish).
    const std::array<Control*, 4> flags = c.flags();
    set_tab_order({c.Edit1, button(ButtonId::browse).label, c.LabelToolbar, c.Label_about_toolbar, c.LabelFavorites,
                   c.LabelDesktop, button(ButtonId::finish).label, button(ButtonId::change).label,
                   c.Label_install_type_save, button(ButtonId::install_type).label, flags[0], flags[1], flags[2],
                   flags[3], button(ButtonId::exit).label});
    set_default_control(button(ButtonId::finish).label);
    on_key = [](Key k) { return k == Key::escape; };
    // A button lit by the pointer goes dark when the pointer leaves the window or a dialog covers it.
    on_mouse_leave = [this](Form&) { end_hovers(); };
}

// ---- the gallery's previews ----

bool MainWindow::previews_fading() const { return timer_center1_->running() || timer_center2_->running(); }

void MainWindow::focus_preview() {
    if (form2_ && form2_->visible())
        form2_->set_focus();
    else if (form4_ && form4_->visible())
        form4_->set_focus();
}

Picture MainWindow::load_thumbnail(const std::string& path) {
    return backend().load_picture(expand_environment ? expand_environment(path) : path);
}

// The two previews take turns: a picture opens in the one not shown, which fades in over the
// other (that one closes once the fade is done).
void MainWindow::enlarge(const Picture& picture) {
    if (!form2_ || !form4_) return;
    PreviewWindow* target;
    if (!form2_->visible() && !form4_->visible())
        target = preview_toggle_ ? form2_ : form4_;
    else if (form2_->visible())
        target = form4_;
    else
        target = form2_;
    FadeState& fade = target->fade();
    fade.alpha = fade.start;
    fade.step = 16;
    // The opacity is set before the window shows, so that it never flashes fully opaque.
    target->set_layered(static_cast<std::uint8_t>(fade.alpha));
    target->set_position(left(), top());
    target->show();
    target->fade_timer().set_interval(kFadeInterval);
    Control& shown = *target->layout().Image2;
    shown.set_picture(picture);
    set_shadow(shown, target->frame(), target);
    preview_toggle_ = !preview_toggle_;
}

// ---- the replaced model ----

void MainWindow::hand_over_picture(int row, Picture picture) {
    if (row >= 0 && row < kVehicleCount) catalogue_pictures_[static_cast<std::size_t>(row)] = std::move(picture);
}

void MainWindow::show_own_model(const std::string& shown) {
    chosen_model_ = ChosenModel::named(shown);
    layout_.Label_model_name->set_caption(chosen_model_.name());
}

void MainWindow::change_model(const ChosenModel& model) {
    chosen_model_ = model;
    if (model.record()) layout_.Image_zam_model->set_picture(catalogue_picture(model.row()));
    layout_.Label_model_name->set_caption(model.name());
    SkinnedButton& b = skinned_button(ButtonId::change);
    b.normal->show();
    b.label->set_font_color(colors::black);
    b.hover = false;
    show_notice();
}

void MainWindow::Label_button_changeClick() {
    end_hovers();
    const VehicleRecord* row = chosen_model_.record();
    if (!row) return;
    PickerChoice choice = picker_for_category(row->category);
    if (choice.window < 0 || !open_picker) return;
    open_picker(choice.window, choice.page);
}

void MainWindow::show_initial_model_picture() {
    if (chosen_model_.record()) layout_.Image_zam_model->set_picture(catalogue_picture(chosen_model_.row()));
}

// ---- installation type and folder ----

void MainWindow::Label_install_typeClick() {
    const MainControls& c = layout_;
    Control& type = *button(ButtonId::install_type).label;
    c.Label_install_type_save->show();
    c.CheckBox_install_type->show();
    if (state_.install_type == kAutomaticInstall) {
        state_.install_type = kManualInstall;
        type.set_caption(text(Text::manual));
        set_main_button(MainButtonAction::manual_install);
        c.Label1->set_caption(text(Text::select_manual_folder));
    } else {
        state_.install_type = kAutomaticInstall;
        type.set_caption(text(Text::automatic));
        set_main_button(MainButtonAction::install);
        c.Label1->set_caption(text(Text::select_game_folder));
    }
    fit_panel_texts();
    const GameRecord* game = game_record(services_.game_index);
    if (services_.settings && services_.shell && services_.fs && game) {
        std::optional<std::string> folder = folder_for_switched_type(*services_.settings, *services_.shell,
                                                                     *services_.fs, *game, state_.install_type);
        if (folder) c.Edit1->set_caption(*folder);
    }
    show_notice();
}

void MainWindow::Label_install_type_saveClick() {
    Control& box = *layout_.CheckBox_install_type;
    box.set_checked(!box.checked());
}

void MainWindow::Label_browseClick() {
    end_hovers();
    Control& edit = *layout_.Edit1;
    std::optional<std::string> chosen = backend().browse_folder(*this, text(Text::select_game_folder), edit.caption());
    if (!chosen || chosen->empty()) return;
    edit.set_caption(*chosen);
    edit.set_hint(*chosen, true);
    show_notice();
}

void MainWindow::show_notice() {
    timer_notice_->set_interval(0);
    Control& notice = *layout_.Label_notice;
    // Only before the run, and only where the run goes into the game folder.
    const bool asked = state_.install_stage == 1 && (removal() || state_.install_type == kAutomaticInstall);
    const std::string text = asked ? presenter_.notice() : std::string();
    notice.set_caption(text);
    notice.set_hint("", false);
    notice.set_visible(!text.empty());
    place_notice();
}

// ---- the main button ----

void MainWindow::enter_finished_stage() {
    const MainControls& c = layout_;
    for (Control* hidden : {c.Edit1, c.Image2, c.Label1}) hidden->hide();
    for (Control* shown : {c.Label2, c.LabelToolbar, c.Label_about_toolbar, c.CheckBoxToolbar, c.LabelFavorites,
                           c.CheckBoxFavorites, c.LabelDesktop, c.CheckBoxDesktop})
        shown->show();
    // The toolbar is offered only where it is not installed yet, as the current language knows it.
    if (services_.settings && toolbar_already_installed(*services_.settings, static_cast<int>(language_index_)))
        c.CheckBoxToolbar->set_checked(false);
    state_.install_stage = 2;
    offer_toolbar();
    const SkinnedButton& browse = button(ButtonId::browse);
    for (Control* c : {browse.label, browse.normal, browse.highlight}) c->hide();
    button(ButtonId::finish).label->set_caption(text(Text::finish));
    set_main_button(MainButtonAction::finish);
    button(ButtonId::install_type).label->on_click = nullptr;
    // What the game held before the run is told no more.
    show_notice();
    fit_panel_texts();
}

bool MainWindow::toolbar_carried() const {
    if (!package_) return true;
    const ToolbarProgram& program = language_index_ != kRussian ? package_->toolbar_a : package_->toolbar_b;
    return program.data.size > 0;
}

void MainWindow::offer_toolbar() {
    if (state_.install_stage != 2) return;
    const MainControls& c = layout_;
    const bool offered = toolbar_carried();
    for (Control* line : {c.CheckBoxToolbar, c.LabelToolbar, c.Label_about_toolbar}) line->set_visible(offered);
    // What is not offered is not done at Finish either, whatever the box said before.
    if (!offered) c.CheckBoxToolbar->set_checked(false);
}

void MainWindow::Image_install2_ruClick() {
    end_hovers();
    presenter_.install();
}

// ---- what the install flow sees of the window ----

std::string MainWindow::game_folder_text() const { return layout_.Edit1->caption(); }
bool MainWindow::removal() const { return state_.install_mode == kUninstallerMode; }
void MainWindow::tell(const std::string& text) { backend().message_box(text, kMessageCaption); }
bool MainWindow::confirm(const std::string& text) { return backend().ask_ok_cancel(text, kMessageCaption); }
bool MainWindow::retry(const std::string& text) { return backend().ask_retry(text, kMessageCaption); }

Backend::Choice MainWindow::choose_mod_loader() {
    return backend().ask_choice(extra_text(ExtraText::ask_mod_loader), kMessageCaption,
                                extra_text(ExtraText::mod_loader_answer), extra_text(ExtraText::game_files_answer),
                                extra_text(ExtraText::remember_answer));
}

void MainWindow::busy() { set_main_button(MainButtonAction::none); }

void MainWindow::ready_again() {
    set_main_button(removal() || state_.install_type == kAutomaticInstall ? MainButtonAction::install
                                                                          : MainButtonAction::manual_install);
}

void MainWindow::hide_progress() {
    if (progress_ && progress_->visible()) progress_->hide();
}

void MainWindow::finished(const EngineOutcome& made) {
    exit_.set_toolbar({made.toolbar_a_position, made.toolbar_b_position});
    enter_finished_stage();
    button(ButtonId::change).label->on_click = nullptr;
}

EngineEvents& MainWindow::engine_events() {
    if (!engine_events_) engine_events_ = std::make_unique<EngineEventsOnWindow>(*this);
    return *engine_events_;
}

bool MainWindow::offer_administrator(const std::string& detail) { return elevation_.offer(detail); }
bool MainWindow::ask_yes_no(const std::string& text) { return backend().ask_yes_no(text, kMessageCaption); }
void MainWindow::hand_over() { backend().exit_process(1); }

void MainWindow::continue_run(const CommandLine& line) {
    if (state_.install_mode != kUninstallerMode && state_.install_type != kAutomaticInstall) {
        // Only an installation into the game folder asks for an administrator.
        Label_install_typeClick();
        layout_.Label_install_type_save->hide();
        layout_.CheckBox_install_type->hide();
    }
    if (line.game_folder) layout_.Edit1->set_caption(*line.game_folder);
    if (line.mod_loader) presenter_.set_mod_loader_answer(line.mod_loader);
    if (line.use_virtual_store) presenter_.set_use_virtual_store();
    if (line.replace && state_.install_mode != kUninstallerMode) {
        const ChosenModel asked = ChosenModel::named(*line.replace);
        if (!asked.record()) {
            backend().message_box("\"" + *line.replace + "\": not a model of the catalogue", kMessageCaption);
            return;
        }
        change_model(asked);
    }
    Image_install2_ruClick();
}

void MainWindow::recover_interrupted() {
    if (!language_applied_) {
        recovery_pending_ = true;
        return;
    }
    recovery_pending_ = false;
    if (!services_.fs) return;
    const std::string folder = layout_.Edit1->caption();
    // Only a folder that holds the game is looked into; a manual installation's folder is not one.
    if (folder.empty() || check_game_folder(*services_.fs, folder, services_.game_index)) return;
    RecoveryNotice notice = recover_interrupted_run(*services_.fs, folder, services_.shell);
    if (!notice.message.empty()) backend().message_box(notice.message, kMessageCaption);
}

void MainWindow::Manual_install() {
    end_hovers();
    manual_.install();
}

void MainWindow::finished_manually(const ManualOutcome& written) {
    exit_.set_toolbar(written.toolbar);
    enter_finished_stage();
}

void MainWindow::Exit() { (void)exit_.finish(); }

ExitChoices MainWindow::exit_choices() const {
    const MainControls& c = layout_;
    return {c.CheckBoxToolbar->checked(), c.CheckBoxFavorites->checked(), c.CheckBoxDesktop->checked(),
            c.CheckBox_install_type->checked()};
}

// ---- options and links ----

namespace {

void toggle(Control& box) { box.set_checked(!box.checked()); }

}  // namespace

void MainWindow::LabelToolbarClick() { toggle(*layout_.CheckBoxToolbar); }
void MainWindow::LabelFavoritesClick() { toggle(*layout_.CheckBoxFavorites); }
void MainWindow::LabelDesktopClick() { toggle(*layout_.CheckBoxDesktop); }

void MainWindow::open_address(const std::string& address) {
    if (services_.shell) (void)services_.shell->open_address(address);
}

void MainWindow::Label7Click() { open_address(home_page_address()); }
namespace {

// A name too long for the credits block is shown shortened, and whole as the hint.
std::string whole_text(const Control& c) { return c.show_hint() && !c.hint().empty() ? c.hint() : c.caption(); }

}  // namespace

void MainWindow::Label_authorClick(Control& sender) { open_address(author_page_address(whole_text(sender))); }
void MainWindow::Label_uploaderClick(Control& sender) { open_address(uploader_page_address(whole_text(sender))); }
void MainWindow::Label_about_toolbarClick() { open_address(toolbar_page_address(static_cast<int>(language_index_))); }

}  // namespace mv::ui
