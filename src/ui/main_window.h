// The main window TForm1 (instance Form1): the skinned, borderless window that shows the mod. This
// file holds its designed layout and the shell's mechanics: dragging, hover swapping of the
// skinned buttons, the three fades, the shadow frames and the exit button.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "catalogue/vehicles.h"
#include "extras/exit_extras.h"
#include "install/mod_loader.h"
#include "install/progress.h"
#include "language/language.h"
#include "package/package.h"
#include "ui/command_line.h"
#include "ui/elevation_presenter.h"
#include "ui/exit_presenter.h"
#include "ui/gallery.h"
#include "ui/install_presenter.h"
#include "ui/manual_presenter.h"
#include "ui/model.h"
#include "ui/state.h"

namespace mv::ui {

class PreviewWindow;

// The fade of a layered window: alpha moves from 15 in steps of 16, up to 255 or back to 15.
struct FadeState {
    int alpha = 15;
    int step = 16;
    int start = 15;
};

constexpr int kFadeInterval = 25;  // ms
constexpr int kNoticeDelay = 300;  // ms after the last key typed into the path box
constexpr Size kMainClient{964, 600};
constexpr Size kMainClientNoGallery{800, 600};

// The sixteen pieces of a shadow frame, placed around a picture of a box.
struct ShadowPlacement {
    bool shown = false;  // false for an empty picture: there is nothing to frame
    std::array<Rect, 16> pieces{};
};

// Where the frame goes for a picture of pw x ph pixels shown scaled to fit, proportions kept
// and centred, in a box.
ShadowPlacement shadow_geometry(Rect box, int pw, int ph);

// shadow_pieces: piece 1 to 16 of frame 0 to 5 (0 to 3 the gallery slots of the main window,
// 4 the picture of TForm2, 5 that of TForm4).
class ShadowPieces {
public:
    Control*& at(int piece, int frame) { return pieces_[piece - 1][frame]; }

private:
    std::array<std::array<Control*, 6>, 16> pieces_{};
};

// One skinned button: highlight picture, normal picture and caption label.
struct SkinnedButton {
    Control* highlight = nullptr;
    Control* normal = nullptr;
    Control* label = nullptr;
    bool hover = false;
};

// The controls of TForm1 that its behaviour uses, by their designed names, bound once from the
// designed layout when the window is built (the skinned buttons are held by their SkinnedButton).
struct MainControls {
    // The skin's panels and frames.
    Control *Image9 = nullptr, *Image_zm_podlogka = nullptr, *Image_nazv_podlogka = nullptr,
            *Image_zam_model = nullptr, *ImagePodlogka = nullptr, *Image2 = nullptr;
    // i1 to i16: the tiles of a shadow frame, pieces 1 to 16.
    std::array<Control*, 16> shadow_tiles{};
    // The mod's texts.
    Control *Label_mode_name = nullptr, *Label16 = nullptr, *Label_model_name = nullptr,
            *Label_mode_description = nullptr;
    // Under the description: what the game holds of the model (the same mod installed before, other
    // mods that stay), shown before the main button is pressed.
    Control* Label_notice = nullptr;
    // The credits: captions and their values, row by row.
    Control *Label9 = nullptr, *Label10 = nullptr, *Label11 = nullptr, *Label3 = nullptr, *Label4 = nullptr;
    Control *Label_author = nullptr, *Label_email = nullptr, *Label_site = nullptr, *Label_converter = nullptr,
            *Label_uploader = nullptr;
    std::array<Control*, 5> credit_captions() const { return {Label9, Label10, Label11, Label3, Label4}; }
    std::array<Control*, 5> credit_values() const {
        return {Label_author, Label_email, Label_site, Label_converter, Label_uploader};
    }
    // The folder line, the finished screen's text, the version and the site link.
    Control *Label1 = nullptr, *Label2 = nullptr, *Edit1 = nullptr, *Label7 = nullptr, *Label8 = nullptr;
    // The extras offered after installation.
    Control *CheckBoxToolbar = nullptr, *LabelToolbar = nullptr, *CheckBoxFavorites = nullptr,
            *LabelFavorites = nullptr, *CheckBoxDesktop = nullptr, *LabelDesktop = nullptr,
            *Label_about_toolbar = nullptr;
    // The installation-type switch beside its skinned button.
    Control *Label_install_type_text = nullptr, *CheckBox_install_type = nullptr,
            *Label_install_type_save = nullptr;
    // The flags, by language index (0 Russian, 1 English, 2 French, 3 German).
    Control *flag_ru = nullptr, *flag_en = nullptr, *flag_fr = nullptr, *flag_de = nullptr;
    std::array<Control*, 4> flags() const { return {flag_ru, flag_en, flag_fr, flag_de}; }
    // The gallery: Image_thumb1 to Image_thumb4 and the arrows with their highlights.
    Control *Image_thumb1 = nullptr, *Image_thumb2 = nullptr, *Image_thumb3 = nullptr, *Image_thumb4 = nullptr;
    std::array<Control*, 4> thumbnails() const { return {Image_thumb1, Image_thumb2, Image_thumb3, Image_thumb4}; }
    Control *Image_arrow_up2 = nullptr, *Image_arrow_up = nullptr, *Image_arrow_down2 = nullptr,
            *Image_arrow_down = nullptr;
};

enum class ButtonId { exit, browse, finish, change, install_type };
enum class MainButtonAction { none, install, manual_install, finish };

class MainWindow : public Form,
                   private InstallView,
                   private ManualView,
                   private ElevationView,
                   private ExitView,
                   private GalleryHost {
public:
    MainWindow(Backend& backend, InstallerState& state, LanguageAccess language, ShadowPieces& shadows);

    // Windows created after this one that the shell moves and focuses with it (n: 2 or 4).
    void attach_preview(int n, PreviewWindow& form);
    void attach_progress(Form& progress, ProgressSink& sink) {
        progress_ = &progress;
        progress_sink_ = &sink;
    }
    // The flag opens the language chooser.
    std::function<void()> show_language_chooser;
    // Opens picker window `window` (an index into picker_windows()) modally on a page.
    std::function<void(int window, int page)> open_picker;
    void set_services(InstallServices services) { services_ = std::move(services); }
    // The package as the start-up read and checked it (its records; the data stays in the file).
    void set_package(PackageContents contents) { package_ = std::move(contents); }
    const InstallServices& services() const { return services_; }

    const InstallerState& state() const { return state_; }
    const MainControls& layout() const { return layout_; }
    // Text 13 of the current language, in the form the screen shows.
    std::string removed_text() const { return text(Text::removed); }
    const FadeState& main_fade() const { return fade_; }
    const FadeState& preview1_fade() const { return fade_center1_; }
    const FadeState& preview2_fade() const { return fade_center2_; }
    const Timer& Timer1() const { return *timer1_; }
    const Timer& Timer_center1() const { return *timer_center1_; }
    const Timer& Timer_center2() const { return *timer_center2_; }
    const Timer& Timer_notice() const { return *timer_notice_; }
    const SkinnedButton& button(ButtonId id) const { return buttons_[static_cast<int>(id)]; }
    MainButtonAction main_button_action() const { return main_action_; }
    unsigned language_index() const { return language_index_; }

    // Pointer handlers of the drag surfaces.
    void MouseDown(Control& sender, const MouseEvent& e);
    void MouseMove(Control& sender, const MouseEvent& e);
    void Image1MouseDown(Control& sender, const MouseEvent& e);
    void Image1MouseMove(Control& sender, const MouseEvent& e);
    // Drags everything by the pointer's move from the stored origin (used by the previews too).
    void drag_by(int dx, int dy);

    // Shows the window layered at its fade's opacity and starts the fade timer (the fade-in).
    void start_fade_in();
    // Ends the lit look of a skinned button or a gallery arrow (the pointer left them).
    void end_hovers();

    // The gallery (shown by the start-up once the package's pictures are unpacked).
    const Gallery& gallery() const { return gallery_; }
    void show_gallery() { gallery_.show(); }
    void insert_shadow_controls();
    void close_to_front(int n);

    // Language application: captions of this window and the others, the main button's action,
    // the credits layout and the flag.
    void change_language(unsigned index);
    void set_label_auto_size();
    void set_main_button(MainButtonAction action);

    // Hooks for the windows created later that change_language retitles.
    std::function<void()> retitle_other_windows;
    // Expands environment variables in a path ("%TEMP%").
    std::function<std::string(const std::string&)> expand_environment;


    // The replaced model. The catalogue rows' pictures are the pickers' (handed over as each
    // picker is made); the choice is a catalogue row (or the mod's own model, which may be none),
    // and Label_model_name's caption is drawn from it.
    void hand_over_picture(int row, Picture picture);
    const Picture& catalogue_picture(int row) const { return catalogue_pictures_.at(static_cast<std::size_t>(row)); }
    void change_model(const ChosenModel& model);
    const ChosenModel& chosen_model() const override { return chosen_model_; }
    // The mod's own model as its package names it (the text shown, UTF-8), before any choice.
    void show_own_model(const std::string& shown);
    // Once the last picker exists: the picture of the model the package names.
    void show_initial_model_picture();

    // Installation type and folder.
    void Label_install_typeClick();
    // The notice of what the game holds of the model, for the folder and the model shown now (the
    // first stage of an automatic installation or a removal only); a folder being typed is looked
    // into a moment after the last key (kNoticeDelay).
    void show_notice();

    // The main button's three actions and the finished stage they lead to.
    void Image_install2_ruClick();
    // At start: puts back what an interrupted installation or removal left in the stored game
    // folder and tells the player so. The notice is in the player's language, so when none is
    // applied yet (the chooser is up) the recovery waits for the first one.
    void recover_interrupted();
    // Started again as administrator (/CONTINUE): the folder, the model and the type as they were,
    // and the main button pressed at once.
    void continue_run(const CommandLine& line);

private:
    // The previews' fades run on this window's timers; a preview starts and turns its own.
    friend class PreviewWindow;
    void start_hover(ButtonId id);
    // Fade ticks of Timer1, Timer_center1 and Timer_center2.
    void SetTransparent();
    void SetTransparent_center1();
    void SetTransparent_center2();
    void start_fade_out();
    void Label_exitClick();
    void set_shadow(Control& image, int frame, Form* window = nullptr);
    // The mod's name inside its frame, shortened with an ellipsis (whole in its hint) if need be.
    void place_mod_name();
    void Label_button_changeClick();
    void Label_install_type_saveClick();
    void Label_browseClick();
    void Manual_install();
    void Exit();
    // The finished screen's options and the site links.
    void LabelToolbarClick();
    void LabelFavoritesClick();
    void LabelDesktopClick();
    void Label7Click();
    void Label_authorClick(Control& sender);
    void Label_uploaderClick(Control& sender);
    void Label_about_toolbarClick();
    // What the gallery asks of the window.
    Picture load_thumbnail(const std::string& path) override;
    void frame_slot(Control& slot, int index) override { set_shadow(slot, index); }
    bool previews_fading() const override;
    void focus_preview() override;
    void enlarge(const Picture& picture) override;
    FadeState& preview_fade(int n) { return n == 2 ? fade_center1_ : fade_center2_; }
    Timer& preview_fade_timer(int n) { return n == 2 ? *timer_center1_ : *timer_center2_; }
    SkinnedButton& skinned_button(ButtonId id) { return buttons_[static_cast<int>(id)]; }
    // Going on as administrator is ElevationPresenter's; true when this instance is to end.
    bool offer_administrator(const std::string& detail) override;
    // What the install flows (InstallPresenter, ManualPresenter, ElevationPresenter, ExitPresenter)
    // see of the window.
    std::string game_folder_text() const override;
    std::string target_folder_text() const override { return game_folder_text(); }
    // The model's name as the restart's command line carries it.
    std::string chosen_model_text() const override { return chosen_model_.name(); }
    bool removal() const override;
    std::string language_text(Text t) const override { return text(t); }
    void tell(const std::string& text) override;
    bool confirm(const std::string& text) override;
    bool retry(const std::string& text) override;
    Backend::Choice choose_mod_loader() override;
    void busy() override;
    void ready_again() override;
    void hide_progress() override;
    void finished(const EngineOutcome& made) override;
    EngineEvents& engine_events() override;
    ProgressSink* progress() override { return progress_sink_; }
    int interface_language() const override { return static_cast<int>(language_index_); }
    void finished_manually(const ManualOutcome& written) override;
    bool ask_yes_no(const std::string& text) override;
    void hand_over() override;
    ExitChoices exit_choices() const override;
    std::int32_t install_type() const override { return state_.install_type; }
    void fade_out() override { start_fade_out(); }
    // Makes the controls of the designed layout (the table in main_window.cpp), each bound to its
    // member of the layout as it is made, then binds their handlers.
    void build_layout();
    SkinnedButton& make_button(ButtonId id, const std::string& prefix, Rect pictures, Rect label,
                               const std::string& picture, int font_height);
    void fade_tick(FadeState& f, Timer& t, Form& w);
    void bind_handlers();
    void enter_finished_stage();
    // The toolbar is offered on the finished screen only when the package carries the program
    // Finish would start for the current language (A for every language but Russian, B for it).
    bool toolbar_carried() const;
    void offer_toolbar();
    // Every text of the bottom panels inside its panel and every button's caption inside its
    // button, in whatever language (see fit_label).
    void fit_panel_texts();
    Rect fit_label(Control& c, const Font& designed, Rect area, int lines, bool keep_bottom);
    // The notice at the bottom of the mod's panel, below where the description's text ends.
    void place_notice();
    void fit_button_caption(const SkinnedButton& button, const Font& designed);
    void open_address(const std::string& address);
    std::string text(Text t) const { return language_.text ? language_.text(static_cast<int>(t)) : std::string(); }

    InstallerState& state_;
    LanguageAccess language_;
    ShadowPieces& shadows_;
    MainControls layout_;
    InstallServices services_;
    PreviewWindow* form2_ = nullptr;
    PreviewWindow* form4_ = nullptr;
    Form* progress_ = nullptr;
    ProgressSink* progress_sink_ = nullptr;

    FadeState fade_, fade_center1_, fade_center2_;
    Timer* timer1_ = nullptr;
    Timer* timer_center1_ = nullptr;
    Timer* timer_center2_ = nullptr;
    Timer* timer_notice_ = nullptr;
    int x0_ = 0, y0_ = 0;
    std::array<SkinnedButton, 5> buttons_{};
    MainButtonAction main_action_ = MainButtonAction::none;
    bool preview_toggle_ = false;
    unsigned language_index_ = 0;
    bool language_applied_ = false;
    bool recovery_pending_ = false;
    std::optional<PackageContents> package_;
    ChosenModel chosen_model_;
    std::array<Picture, kVehicleCount> catalogue_pictures_{};
    // The automatic installation's flow; it keeps the answers given (the Mod Loader question, the
    // VirtualStore copies) across tries.
    InstallPresenter presenter_{*this, services_, package_};
    ManualPresenter manual_{*this, presenter_};
    ElevationPresenter elevation_{*this, services_, presenter_};
    // Finish; it keeps where the run that ended found the toolbar programs.
    ExitPresenter exit_{*this, services_};
    std::unique_ptr<EngineEvents> engine_events_;
    Gallery gallery_{*this, layout_, state_};
};

// The site's home address as Label8 shows it: without the scheme and the closing slash.
std::string site_caption();
inline constexpr const char* kVersionCaption = "Kantrel v1.45";

}  // namespace mv::ui
